#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    Small GET requests to the maker's web server and the addresses it names.

    Only https addresses are fetched, except plain http to this machine's loopback
    address, which tests serve from. Redirects are not followed, so a reply cannot lead
    a request anywhere the address rule refuses. Every reply is read up to a cap given
    by the caller; a longer one is dropped whole.
*/
namespace KvWebFetch
{
    /** The maker's web server: scheme and host, no trailing slash. A build setting
        (VELTRA_MAKER_SERVER); tests point it at a server of their own. */
    juce::String makerServer();
    void setMakerServer (const juce::String& schemeAndHost);

    /** Whether an address may be fetched: https to any host, http only to 127.0.0.1,
        localhost or [::1]. */
    bool isAllowedAddress (const juce::String& address);

    struct Reply
    {
        bool ok = false;             // a 200 reply within the cap
        bool tooLarge = false;       // longer than the cap: body left empty
        int status = 0;
        juce::MemoryBlock body;
    };

    constexpr int defaultTimeoutMs = 20000;

    /** Fetches the address with GET and no extra headers. */
    Reply get (const juce::URL& address, size_t maxBytes, int timeoutMs = defaultTimeoutMs,
               const std::function<bool()>& shouldStop = {});
}
