/*
 * Carries one request to a device and brings back the body of its reply. requestDevice resolves
 * the endpoint and bounds the body, then httpRequest connects, sends and receives in that order,
 * each phase under its own deadline. The socket never blocks: each phase polls in steps of at most
 * cancelStepMs and looks at the cancel function between them. After a read the whole buffer goes
 * through parseHttpReply again, so no parsing state has to be kept from one read to the next.
 */
#include "VeltraLaserHttp.h"

#include "VeltraDeviceAddress.h"
#include "VeltraDeviceText.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace VeltraLaserHttp
{
namespace
{
    const char* const noResponse = "No HTTP response. Check the address and Wi-Fi connection.";
    const char* const sendFailed = "Could not send the device request.";
    const char* const sizeLimit = "Device response exceeds the size limit.";
    const char* const truncated = "Truncated HTTP response.";
    const char* const badAddress = "Enter a valid Falcon IPv4 address.";

    // Counts from a fixed start rather than the time of day, so setting the clock does not move a
    // deadline.
    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }

    // Closes the descriptor on every way out of httpRequest. Pass it by reference, since a copy
    // would close the same descriptor twice.
    struct Socket
    {
        int fd = -1;
        ~Socket() { if (fd >= 0) ::close (fd); }
    };

    // 1 ready, 0 timed out, -1 failed.
    int waitFor (int fd, short events, int timeoutMs, short& revents)
    {
        pollfd p { fd, events, 0 };
        const int r = ::poll (&p, 1, timeoutMs);
        // An interrupted wait counts as a timeout: the caller loops, checks cancel and deadline,
        // and waits again.
        if (r < 0)
            return errno == EINTR ? 0 : -1;
        // Errors and hang-ups also count as ready. Callers find out which it was from the
        // getsockopt, send or recv that follows.
        revents = p.revents;
        return r > 0 ? 1 : 0;
    }

    enum class ConnectResult { connected, failed, cancelled };

    ConnectResult connectTo (Socket& socket, const juce::String& host, int port,
                             const VeltraLaserFrame::Cancel& cancel)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((uint16_t) port);
        // Takes dotted IPv4 numbers only, so there is no name lookup that could block past the
        // cancel step.
        if (::inet_pton (AF_INET, host.toRawUTF8(), &address.sin_addr) != 1)
            return ConnectResult::failed;

        socket.fd = ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket.fd < 0)
            return ConnectResult::failed;
        if (::connect (socket.fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
            return ConnectResult::connected;
        // EINPROGRESS is the usual answer of a non-blocking connect; any other error is final.
        if (errno != EINPROGRESS)
            return ConnectResult::failed;

        const double deadline = nowMs() + connectTimeLimitMs;
        for (;;)
        {
            if (VeltraLaserFrame::isCancelled (cancel))
                return ConnectResult::cancelled;
            const double left = deadline - nowMs();
            if (left <= 0)
                return ConnectResult::failed;
            short revents = 0;
            // Rounding up keeps a rest below one millisecond from becoming a zero wait that spins:
            // 0.4 ms left waits 1 ms, while 120 ms left waits 50.
            const int r = waitFor (socket.fd, POLLOUT, juce::jmin (cancelStepMs, (int) std::ceil (left)), revents);
            if (r < 0)
                return ConnectResult::failed;
            if (r == 0)
                continue;
            // Writable only means that the attempt is over. A refused connection ends up here too,
            // and SO_ERROR tells the two apart.
            int socketError = 0;
            socklen_t length = sizeof (socketError);
            if (::getsockopt (socket.fd, SOL_SOCKET, SO_ERROR, &socketError, &length) != 0 || socketError != 0)
                return ConnectResult::failed;
            return ConnectResult::connected;
        }
    }

    std::string requestText (const juce::String& host, int port, const char* path,
                             const juce::String& body, bool post)
    {
        const std::string target (path != nullptr ? path : "");
        std::string text = (post ? "POST " : "GET ") + target + " HTTP/1.0\r\n";
        text += "Host: " + host.toStdString() + ":" + std::to_string (port) + "\r\n";
        // Asks the device to close after replying, which is the only thing that ends a body sent
        // without a length.
        text += "Connection: close\r\n";
        text += "Accept: application/json\r\n";
        // Content-Length counts bytes, not characters: a single "é" is two bytes in UTF-8.
        const size_t bodyBytes = body.getNumBytesAsUTF8();
        if (post)
        {
            text += std::string ("Content-Type: ")
                  + (target == "/work/Jog" ? "application/json" : "application/octet-stream") + "\r\n";
            text += "Content-Length: " + std::to_string (bodyBytes) + "\r\n";
        }
        text += "\r\n";
        text.append (body.toRawUTF8(), bodyBytes);
        return text;
    }

    // Ends with an empty error when cancelled: a cancel leaves no error behind.
    bool sendAll (int fd, const std::string& text, double deadline, const VeltraLaserFrame::Cancel& cancel,
                  juce::String& error)
    {
        size_t sent = 0;
        while (sent < text.size())
        {
            if (VeltraLaserFrame::isCancelled (cancel))
                return false;
            if (nowMs() >= deadline)
            {
                error = sendFailed;
                return false;
            }
            short revents = 0;
            const int r = waitFor (fd, POLLOUT, cancelStepMs, revents);
            if (r < 0)
            {
                error = sendFailed;
                return false;
            }
            if (r == 0)
                continue;
            // Small pieces let the cancel and the deadline be checked between them. If each send
            // takes its whole piece, 2500 bytes go out as 1024, 1024 and 452.
            const size_t piece = juce::jmin (writePieceBytes, text.size() - sent);
            // Without MSG_NOSIGNAL, writing to a connection the device has closed would raise
            // SIGPIPE, which by default ends the process.
            const ssize_t written = ::send (fd, text.data() + sent, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (written < 1)
            {
                error = sendFailed;
                return false;
            }
            // send may take fewer bytes than offered, so the next piece starts after those really
            // taken.
            sent += (size_t) written;
        }
        return true;
    }

    std::string trimmed (const std::string& text)
    {
        const auto first = text.find_first_not_of (" \t\r");
        if (first == std::string::npos)
            return {};
        const auto last = text.find_last_not_of (" \t\r");
        return text.substr (first, last - first + 1);
    }

    // Changes ASCII letters only, so the result does not depend on the locale.
    std::string lowerCase (std::string text)
    {
        for (auto& c : text)
            if (c >= 'A' && c <= 'Z')
                c = (char) (c - 'A' + 'a');
        return text;
    }

    // Empty text passes, so callers test for that first.
    bool onlyCharacters (const std::string& text, const char* allowed)
    {
        return text.find_first_not_of (allowed) == std::string::npos;
    }

    int fail (juce::String& error, const char* message)
    {
        error = message;
        return -1;
    }

    // Missing bytes are an error only once the connection has ended; until then 0 asks for another
    // read.
    int incomplete (bool ended, juce::String& error)
    {
        return ended ? fail (error, truncated) : 0;
    }

    // Decodes from the first chunk on every call and sets the body only when the closing zero
    // chunk is complete. "3\r\nabc\r\n0\r\n\r\n" takes three bytes, moves on by eight, meets size
    // 0 and yields "abc".
    int parseChunked (const std::string& received, size_t start, bool ended, juce::String& body, juce::String& error)
    {
        std::string decoded;
        size_t at = start;
        for (;;)
        {
            const auto lineEnd = received.find ("\r\n", at);
            if (lineEnd == std::string::npos)
                return incomplete (ended, error);

            // An extension after a semicolon is dropped: "1a;x=1" leaves "1a", which is 26 bytes.
            auto sizeField = received.substr (at, lineEnd - at);
            sizeField = sizeField.substr (0, sizeField.find (';'));
            // This has to come before stoull, which throws on text without digits and would accept
            // a sign or leading blanks. Eight hex digits also fit in 32 bits.
            if (sizeField.empty() || sizeField.size() > (size_t) maxChunkSizeDigits
                || ! onlyCharacters (sizeField, "0123456789abcdefABCDEF"))
                return fail (error, "Invalid HTTP chunk.");
            const auto size = (size_t) std::stoull (sizeField, nullptr, 16);
            // Testing size by itself first keeps the sum here, and dataStart + size + 2 below,
            // from overflowing.
            if (size > maxBodyBytes || decoded.size() + size > maxBodyBytes)
                return fail (error, sizeLimit);

            const size_t dataStart = lineEnd + 2;
            if (size == 0)
            {
                if (received.size() < dataStart + 2)
                    return incomplete (ended, error);
                // Trailer lines, if any, end with an empty line; they are skipped unread.
                if (received.compare (dataStart, 2, "\r\n") != 0
                    && received.find ("\r\n\r\n", dataStart) == std::string::npos)
                    return incomplete (ended, error);
                body = VeltraDeviceText::fromDeviceBytes (decoded);
                return 1;
            }
            // The two extra bytes are the line break that closes the chunk's data.
            if (received.size() < dataStart + size + 2)
                return incomplete (ended, error);
            if (received.compare (dataStart + size, 2, "\r\n") != 0)
                return fail (error, "Invalid HTTP chunk ending.");
            decoded.append (received, dataStart, size);
            at = dataStart + size + 2;
        }
    }
}

// Checks the total size, the header block, the status and the headers before it looks at the body.
// The body's end then comes from the chunks, from Content-Length or, with neither, from the close
// of the connection.
int parseHttpReply (const std::string& received, bool ended, juce::String& body, juce::String& error)
{
    if (received.size() > maxReplyBytes)
        return fail (error, sizeLimit);

    const auto blockEnd = received.find ("\r\n\r\n");
    if (blockEnd == std::string::npos)
    {
        if (ended || received.size() > maxHeaderBytes)
            return fail (error, "Invalid HTTP headers.");
        return 0;
    }
    // One read can carry the buffer past the limit and bring the blank line with it: 6000 bytes
    // grow to 10096 with the headers ending at 9000, which the test above does not catch.
    if (blockEnd > maxHeaderBytes)
        return fail (error, "HTTP headers exceed the size limit.");
    const size_t bodyStart = blockEnd + 4;

    std::vector<std::string> lines;
    // The last header line ends at blockEnd itself, so the step of two then takes the position
    // past it and ends the loop.
    for (size_t at = 0; at <= blockEnd;)
    {
        auto next = received.find ("\r\n", at);
        if (next == std::string::npos || next > blockEnd)
            next = blockEnd;
        lines.push_back (received.substr (at, next - at));
        at = next + 2;
    }
    // The space after 200 is part of the match, so "HTTP/1.1 2000" is refused. rfind with position
    // 0 compares only the start of the line.
    if (lines.empty() || ! (lines[0].rfind ("HTTP/1.0 200 ", 0) == 0 || lines[0].rfind ("HTTP/1.1 200 ", 0) == 0))
        return fail (error, "Device did not return HTTP 200.");

    // -1 means that no length was given, which differs from a stated length of 0.
    long contentLength = -1;
    bool chunked = false;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const auto colon = lines[i].find (':');
        if (colon == std::string::npos)
            continue;
        const auto name = lowerCase (trimmed (lines[i].substr (0, colon)));
        const auto value = trimmed (lines[i].substr (colon + 1));
        if (name == "content-length")
        {
            // A second length is refused even if it equals the first. At most five digits reach
            // stol, so it cannot overflow; 99999 is then stopped by maxBodyBytes.
            if (contentLength >= 0 || value.empty() || value.size() > (size_t) maxContentLengthDigits
                || ! onlyCharacters (value, "0123456789"))
                return fail (error, "Invalid HTTP content length.");
            contentLength = std::stol (value);
            if ((size_t) contentLength > maxBodyBytes)
                return fail (error, sizeLimit);
        }
        else if (name == "transfer-encoding")
        {
            // Only a single plain "chunked" is decoded here; a list such as "gzip, chunked" is
            // refused.
            if (lowerCase (value) != "chunked" || chunked)
                return fail (error, "Unsupported HTTP encoding.");
            chunked = true;
        }
        else if (name == "content-encoding")
        {
            if (lowerCase (value) != "identity")
                return fail (error, "Unsupported HTTP compression.");
        }
    }

    // The two could disagree about where the body ends, so neither is preferred.
    if (contentLength >= 0 && chunked)
        return fail (error, "Ambiguous HTTP response framing.");
    if (chunked)
        return parseChunked (received, bodyStart, ended, body, error);

    const size_t present = received.size() - bodyStart;
    if (contentLength >= 0)
    {
        // Bytes past the stated length are ignored, not treated as an error.
        if (present < (size_t) contentLength)
            return incomplete (ended, error);
        body = VeltraDeviceText::fromDeviceBytes (received.data() + bodyStart, (size_t) contentLength);
        return 1;
    }
    // Without a length, more bytes could still follow until the connection closes.
    if (! ended)
        return 0;
    if (present > maxBodyBytes)
        return fail (error, sizeLimit);
    body = VeltraDeviceText::fromDeviceBytes (received.data() + bodyStart, present);
    return 1;
}

// Leaves error untouched on a cancel and does not clear it at the start; requestDevice does that
// beforehand.
juce::String httpRequest (const juce::String& host, int port, const char* path,
                          const VeltraLaserFrame::Cancel& cancel, juce::String& error,
                          const juce::String& body, bool post)
{
    if (VeltraLaserFrame::isCancelled (cancel))
        return {};
    // The port must be in range before connectTo narrows it to 16 bits, where 65616 would turn
    // into 80.
    if (! VeltraDeviceAddress::isLocalNetworkAddress (host) || port < 1 || port > 65535)
    {
        error = badAddress;
        return {};
    }

    Socket socket;
    switch (connectTo (socket, host, port, cancel))
    {
        case ConnectResult::cancelled: return {};
        case ConnectResult::failed:    error = noResponse; return {};
        case ConnectResult::connected: break;
    }

    const std::string target (path != nullptr ? path : "");
    // A POST may carry up to maxRequestBodyBytes, hence its much longer limit.
    const double sendDeadline = nowMs() + (post ? postSendTimeLimitMs : getSendTimeLimitMs);
    if (! sendAll (socket.fd, requestText (host, port, path, body, post), sendDeadline, cancel, error))
        return {};

    // AutoFocus answers its probe only once the bed is measured.
    const bool longReply = post || target == "/work/probe";
    // Starts after sending, so a slow upload takes nothing from the time for the reply.
    const double replyDeadline = nowMs() + (longReply ? longReplyTimeLimitMs : getReplyTimeLimitMs);

    std::string received;
    char piece[readPieceBytes];
    while (! VeltraLaserFrame::isCancelled (cancel) && nowMs() < replyDeadline)
    {
        short revents = 0;
        const int r = waitFor (socket.fd, POLLIN, cancelStepMs, revents);
        if (r < 0)
        {
            error = "HTTP connection failed.";
            return {};
        }
        if (r == 0)
            continue;
        const ssize_t got = ::recv (socket.fd, piece, sizeof (piece), MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got > 0)
            received.append (piece, (size_t) got);

        // A close or a failed read is passed on as the end, giving the bytes already held a last
        // judgement: a body without a length completes here, a cut one fails.
        juce::String replyBody;
        const int result = parseHttpReply (received, got < 1, replyBody, error);
        if (result == 1)
            return replyBody;
        if (result < 0)
            return {};
        if (got < 1)
            break;
    }

    // The loop also stops on a cancel, which must not be reported as a timeout.
    if (! VeltraLaserFrame::isCancelled (cancel))
        error = "Device request timed out.";
    return {};
}

juce::String requestDevice (const juce::String& endpoint, const char* path, const juce::String& body,
                            bool post, const VeltraLaserFrame::Cancel& cancel, juce::String& error)
{
    // An old message left here would look like the reason for a request that was merely cancelled.
    error.clear();
    juce::String host;
    int port = 0;
    if (! VeltraDeviceAddress::parseDeviceAddress (endpoint, host, port))
    {
        error = badAddress;
        return {};
    }
    if (body.getNumBytesAsUTF8() > maxRequestBodyBytes)
    {
        error = "Laser file exceeds the 8 MiB size limit.";
        return {};
    }
    return httpRequest (host, port, path, cancel, error, body, post);
}

VeltraLaserFrame::Request requestFunctionFor (const juce::String& endpoint)
{
    // The endpoint is captured by value, so the function may outlive the caller's string. It is
    // parsed anew on each call.
    return [endpoint] (const char* path, const juce::String& body, bool post,
                       const VeltraLaserFrame::Cancel& cancel, juce::String& error)
    {
        return requestDevice (endpoint, path, body, post, cancel, error);
    };
}
}
