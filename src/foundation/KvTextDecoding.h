#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** The one way from outside bytes (files, pasted text, device replies) to text.

    The framework's UTF-8 conversion keeps malformed sequences as they are, and its
    parsers then read past the end of such text. Everything that turns untrusted bytes
    into a juce::String goes through here.
*/

/** The bytes as text: valid UTF-8 comes back byte for byte, every malformed sequence
    (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut off at the end)
    becomes U+FFFD. The text ends at the first 0 byte, as the framework's strings do. */
juce::String stringFromUntrustedUtf8 (const void* data, size_t numBytes);

/** True when the bytes are well-formed UTF-8 (no check for 0 bytes). */
bool isValidUtf8 (const void* data, size_t numBytes) noexcept;

/** True when the string's own bytes are well-formed UTF-8: always so for text made by
    stringFromUntrustedUtf8, not necessarily for text the framework built from raw bytes. */
bool isValidUtf8 (const juce::String& text) noexcept;
