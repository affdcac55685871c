/*
 * Fetches small replies over GET under an address rule and a size cap. get() puts the address
 * through isAllowedAddress before anything is opened, then checks the status, the announced length
 * and finally the bytes as they arrive; the body and the ok flag are filled in only at the end, so
 * an early return carries no partial data. The server setting is separate: one string for the
 * whole process, reached under a lock.
 */
#include "platform/KvWebFetch.h"

#ifndef VELTRA_MAKER_SERVER
 #define VELTRA_MAKER_SERVER "https://www.quorvane.com"
#endif

namespace
{
    // Handed out by reference, so callers hold serverLock() for as long as they use it.
    juce::String& server()
    {
        static juce::String value (VELTRA_MAKER_SERVER);
        return value;
    }

    juce::CriticalSection& serverLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    juce::String hostOf (const juce::String& rest)
    {
        // "host", "host:port", "[::1]:port", optionally followed by a path or query.
        const auto authority = rest.upToFirstOccurrenceOf ("/", false, false)
                                   .upToFirstOccurrenceOf ("?", false, false)
                                   .upToFirstOccurrenceOf ("#", false, false);
        // Text before an @ is user information, not the host: "localhost:1@elsewhere" would
        // otherwise be taken for localhost. The empty result makes the address refused.
        if (authority.containsChar ('@'))
            return {};

        // An IPv6 host has colons of its own, so it is cut after the bracket, which stays in the
        // result: "[::1]:80" gives "[::1]".
        if (authority.startsWithChar ('['))
            return authority.upToFirstOccurrenceOf ("]", true, false);

        return authority.upToFirstOccurrenceOf (":", false, false);
    }
}

juce::String KvWebFetch::makerServer()
{
    const juce::ScopedLock sl (serverLock());
    return server();
}

void KvWebFetch::setMakerServer (const juce::String& schemeAndHost)
{
    const juce::ScopedLock sl (serverLock());
    server() = schemeAndHost.trimCharactersAtEnd ("/");
}

bool KvWebFetch::isAllowedAddress (const juce::String& address)
{
    if (address.length() > 4096)
        return false;

    // Spaces, control characters and DEL are refused anywhere in the address.
    for (auto c : address)
        if (c <= 0x20 || c == 0x7f)
            return false;

    if (address.startsWithIgnoreCase ("https://"))
        return hostOf (address.substring (8)).isNotEmpty();

    if (address.startsWithIgnoreCase ("http://"))
    {
        const auto host = hostOf (address.substring (7));
        return host == "127.0.0.1" || host.equalsIgnoreCase ("localhost") || host == "[::1]";
    }

    return false;
}

KvWebFetch::Reply KvWebFetch::get (const juce::URL& address, size_t maxBytes, int timeoutMs,
                                   const std::function<bool()>& shouldStop)
{
    Reply reply;

    // The text includes the URL's parameters, so the rule sees the address as it will be
    // requested. A refusal leaves the status at 0.
    if (! isAllowedAddress (address.toString (true)))
        return reply;

    int status = 0;
    auto stream = address.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                 .withConnectionTimeoutMs (timeoutMs)
                                                 .withNumRedirectsToFollow (0)
                                                 .withStatusCode (&status));
    // Set before the early return, so a caller can still see a 404 or an unfollowed redirect.
    reply.status = status;

    if (stream == nullptr || status != 200)
        return reply;

    // The length is negative when the server gives none; the count in the loop then enforces the
    // cap alone.
    const auto announced = stream->getTotalLength();

    if (announced >= 0 && (juce::uint64) announced > maxBytes)
    {
        reply.tooLarge = true;
        return reply;
    }

    juce::MemoryOutputStream body;
    char buffer[16384];

    while (! stream->isExhausted())
    {
        // Asked before each read, so a stop waits for at most the read under way. The reply then
        // has its status but is not ok.
        if (shouldStop && shouldStop())
            return reply;

        const auto got = stream->read (buffer, (int) sizeof (buffer));

        if (got <= 0)
            break;

        // Tested before the bytes are kept. With a cap of 20000, a first read of 16384 fits and a
        // second full one, making 32768, drops the reply; exactly 20000 bytes pass.
        if (body.getDataSize() + (size_t) got > maxBytes)
        {
            reply.tooLarge = true;
            return reply;
        }

        body.write (buffer, (size_t) got);
    }

    reply.body = body.getMemoryBlock();
    reply.ok = true;
    return reply;
}
