#pragma once

#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPropertySet.h"
#include "foundation/KvSmartPtr.h"

#include <juce_core/juce_core.h>

#include <cstdint>


/**
    A preset file: a saved layer stack with its picture inside.

    Presets are written as "VER3" containers (header, "CPRP" payload, 400 x 400 JPEG).
    The reader also takes "VER2" (the set right after the magic, no picture) and, for
    effect presets only, the plist XML of older versions. Preset files come from anywhere
    (users drop files into the folders), so every form is checked before it is read.
*/
namespace PresetFile
{
    /** "VER2" read as a little-endian 32-bit integer. */
    constexpr std::uint32_t ver2Magic = 0x32524556;

    /** An XML preset must be smaller than this. */
    constexpr juce::int64 maxXmlBytes = 16 * 1024 * 1024;

    /** The payload may inflate to this many bytes. */
    constexpr std::int64_t maxInflatedBytes = 64 * 1024 * 1024;

    enum class Form
    {
        none,
        ver3,
        ver2,
        xml
    };

    /** What a reader found: the set and its form, or why there is none. */
    struct Contents
    {
        KvPropertySet set;
        Form form = Form::none;
        juce::String error;     // empty when the file was read

        bool wasRead() const noexcept   { return error.isEmpty(); }
    };

    /** Reads a preset. A layer preset is read only in a binary form. */
    Contents read (const juce::File& file, bool layerPreset);

    /** Reads a preset of the given size from a stream positioned at its first byte. */
    Contents read (juce::InputStream& input, juce::int64 size, bool layerPreset);

    /** The JPEG bytes of a "VER3" preset's picture; empty when there is none or the
        header points outside the file. */
    juce::MemoryBlock readPicture (const juce::File& file);
    juce::MemoryBlock readPicture (juce::InputStream& input, juce::int64 size);

    //==============================================================================
    /** The file of a preset named name in folder: ".pre", or ".prel" for a layer preset. */
    juce::File fileFor (const juce::File& folder, const juce::String& name, bool layerPreset);

    /**
        The existing preset a new one of that name and kind would replace: a layer preset
        only its ".prel", an effect preset its ".pre" or else its ".prel". A file that
        does not exist when there is no clash.
    */
    juce::File clashFile (const juce::File& folder, const juce::String& name, bool layerPreset);

    /** Everything a save needs, gathered before the writing starts. */
    struct SaveRequest
    {
        juce::File folder;
        juce::String name;
        bool layerPreset = false;
        KvPropertySet payload;
        KvRetained<KvImageRgbaBytes> render;    // the document; none gives a grey picture
    };

    /**
        Writes the preset beside its target as "<name>.pre.tmp" (or ".prel.tmp"), checks
        it and renames it over the target; only then the preset of the other kind and an
        old ".jpg" picture of that name are deleted. On failure nothing but the temporary
        file was touched, and it is removed. Returns the reason of a failure, or empty.
    */
    juce::String save (const SaveRequest& request);
}
