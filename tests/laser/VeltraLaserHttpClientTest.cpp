/*
 * Exercises the laser HTTP client over real loopback connections. A FakeFalcon answers with
 * scripted replies and records what it received, while LoopbackSocket stands in for a device that
 * refuses connections or stops reading. Each request returns a body and reports through an error
 * string: success and cancellation leave it empty, and failures give an empty body with a specific
 * message. Timing tests pass cancel callbacks that compare elapsed time with a start taken just
 * before the request.
 */
#include "laser/fakes/FakeFalcon.h"
#include "laser/transport/VeltraLaserHttp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using VeltraLaserHttp::requestDevice;

// Shared by the tests in which a request has to end by itself, through a reply, a failure or a
// time limit.
const VeltraLaserFrame::Cancel never = [] { return false; };

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// A TCP socket on 127.0.0.1 at an ephemeral port: bound but not listening (connections are
// refused), or listening with a tiny receive buffer and never accepting (sends stall).
struct LoopbackSocket
{
    explicit LoopbackSocket (bool listening)
    {
        fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Set before listen, so that on Linux the connections queued on this socket inherit the
        // small buffer. With a default-sized one the kernel would take in more of an upload before
        // the sender stalls.
        int small = 1024;
        ::setsockopt (fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof (small));
        // Zero-initialising leaves the port at 0, which makes bind pick a free one. getsockname
        // then reads the chosen port back into the same structure, in network byte order.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);
        ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        if (listening)
            ::listen (fd, 4);
        ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
        port = ntohs (address.sin_port);
    }
    // Closing gives the port back, so the object has to outlive the requests aimed at it. Until
    // then a bound but non-listening port stays reserved and keeps refusing.
    ~LoopbackSocket() { ::close (fd); }
    juce::String endpoint() const { return "127.0.0.1:" + juce::String (port); }
    int fd = -1;
    int port = 0;
};

TEST (VeltraLaserHttpClient, SendsTheExactGetRequestAndReturnsTheBody)
{
    FakeFalcon falcon;
    falcon.setReply ("/system/getDeviceModel", FakeFalcon::Reply::json ("{\"errorcode\":0}"));
    // Starting from a non-empty text proves that a successful request clears the error.
    juce::String error = "stale";
    // The spaces, the scheme and the trailing slash must all be stripped, since the Host header
    // expected below holds just the address and port.
    const auto body = requestDevice (" http://" + falcon.endpoint() + "/ ", "/system/getDeviceModel", {}, false,
                                     never, error);
    EXPECT_EQ (body, "{\"errorcode\":0}");
    EXPECT_TRUE (error.isEmpty());
    const auto requests = falcon.requests();
    ASSERT_EQ (requests.size(), 1u);
    // Comparing the raw text pins the header order and shows that a GET without a body sends
    // neither Content-Type nor Content-Length.
    EXPECT_EQ (requests[0].raw, "GET /system/getDeviceModel HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string (falcon.port())
                                + "\r\nConnection: close\r\nAccept: application/json\r\n\r\n");
}

TEST (VeltraLaserHttpClient, PostsCarryTheirContentTypeAndLength)
{
    FakeFalcon falcon;
    falcon.setReply ("/work/Jog", FakeFalcon::Reply::json ("{\"errorcode\":0}"));
    falcon.setReply ("/work/upload?action=upload", FakeFalcon::Reply::json ("{\"errorcode\":0}"));
    // Plain ASCII, so its character count equals its byte count and jog.length() can serve as the
    // expected Content-Length below.
    const juce::String jog = "{\"axis\":2,\"distance\":-30.000,\"speed\":1000}";
    const auto gcode = juce::String::fromUTF8 ("; Cut \xc3\xa9\nG0 X1 Y1\n");
    juce::String error;
    EXPECT_TRUE (requestDevice (falcon.endpoint(), "/work/Jog", jog, true, never, error).isNotEmpty());
    EXPECT_TRUE (requestDevice (falcon.endpoint(), "/work/upload?action=upload", gcode, true, never, error).isNotEmpty());
    const auto requests = falcon.requests();
    ASSERT_EQ (requests.size(), 2u);
    const std::string host = "Host: 127.0.0.1:" + std::to_string (falcon.port()) + "\r\n";
    // The caller passes no content type: the client itself sends JSON for the jog and
    // application/octet-stream for the upload.
    EXPECT_EQ (requests[0].head, "POST /work/Jog HTTP/1.0\r\n" + host
                                 + "Connection: close\r\nAccept: application/json\r\nContent-Type: application/json\r\n"
                                   "Content-Length: " + std::to_string (jog.length()) + "\r\n");
    EXPECT_EQ (requests[0].body, jog.toStdString());
    // The length counts UTF-8 bytes (18), not characters (17).
    EXPECT_EQ (requests[1].head, "POST /work/upload?action=upload HTTP/1.0\r\n" + host
                                 + "Connection: close\r\nAccept: application/json\r\nContent-Type: application/octet-stream\r\n"
                                   "Content-Length: 18\r\n");
    EXPECT_EQ (requests[1].body, std::string ("; Cut \xc3\xa9\nG0 X1 Y1\n"));
}

TEST (VeltraLaserHttpClient, BodyOfEightMebibytesIsSentAndOneByteMoreIsRefusedUnconnected)
{
    FakeFalcon falcon;
    falcon.setReply ("/work/upload?action=upload", FakeFalcon::Reply::json ("{\"errorcode\":0}"));
    const std::string limit (VeltraLaserHttp::maxRequestBodyBytes, 'G');
    juce::String error;
    EXPECT_EQ (requestDevice (falcon.endpoint(), "/work/upload?action=upload", juce::String (limit), true, never, error),
               "{\"errorcode\":0}");
    EXPECT_TRUE (error.isEmpty());
    ASSERT_EQ (falcon.requests().size(), 1u);
    EXPECT_EQ (falcon.requests()[0].body.size(), VeltraLaserHttp::maxRequestBodyBytes);

    // One byte more, counted in UTF-8: a two-byte character at the end.
    const auto over = juce::String (std::string (VeltraLaserHttp::maxRequestBodyBytes - 1, 'G')) + juce::String::fromUTF8 ("\xc3\xa9");
    // The body has exactly as many characters as the limit, but one byte more: limit - 1
    // single-byte letters plus 2 bytes for the last character. A check that counted characters
    // would let it through.
    EXPECT_TRUE (requestDevice (falcon.endpoint(), "/work/upload?action=upload", over, true, never, error).isEmpty());
    EXPECT_EQ (error, "Laser file exceeds the 8 MiB size limit.");
    // Still the one request from the accepted upload, so the refused body never reached the
    // device.
    EXPECT_EQ (falcon.requests().size(), 1u);
}

TEST (VeltraLaserHttpClient, AddressesOutsideTheLocalNetworkAreNeverContacted)
{
    // Covers public addresses with and without a port, a multicast address and a host name, which
    // is refused because a numeric IPv4 address is required.
    for (const char* endpoint : { "8.8.8.8", "8.8.8.8:80", "224.0.0.1", "falcon.local", "" })
    {
        juce::String error;
        EXPECT_TRUE (requestDevice (endpoint, "/work/state", {}, false, never, error).isEmpty());
        EXPECT_EQ (error, "Enter a valid Falcon IPv4 address.") << endpoint;
        // Without this, the second check could pass on the message left by the first call.
        error.clear();
        // The lower-level call takes host and port separately, so the port is cut off here; an
        // endpoint without a colon passes through whole. It has to refuse these addresses itself,
        // not rely on requestDevice having done so.
        EXPECT_TRUE (VeltraLaserHttp::httpRequest (juce::String (endpoint).upToFirstOccurrenceOf (":", false, false),
                                                   80, "/work/state", never, error, {}, false).isEmpty());
        EXPECT_EQ (error, "Enter a valid Falcon IPv4 address.") << endpoint;
    }
}

TEST (VeltraLaserHttpClient, RefusedPortGivesNoResponse)
{
    // Stays in scope for the whole test, so no other process can start listening on this port
    // meanwhile.
    LoopbackSocket closed (false);
    juce::String error;
    EXPECT_TRUE (requestDevice (closed.endpoint(), "/work/state", {}, false, never, error).isEmpty());
    EXPECT_EQ (error, "No HTTP response. Check the address and Wi-Fi connection.");
}

TEST (VeltraLaserHttpClient, ProbeWaitsPastTheUsualReplyLimitOtherRequestsTimeOut)
{
    FakeFalcon falcon;
    // Both replies get the same 2600 delay, so the path alone decides the outcome: the probe waits
    // it out and the state request gives up first.
    falcon.setReply ("/work/probe", FakeFalcon::Reply::json ("{\"errorcode\":0,\"payload\":{\"result\":0}}", 2600));
    falcon.setReply ("/work/state", FakeFalcon::Reply::json ("{\"errorcode\":0}", 2600));

    juce::String probeError, stateError, probeBody, stateBody;
    double stateTook = 0;
    // Runs alongside the probe so that the two waits overlap. Each request has its own error and
    // body strings, because both are written at the same time.
    std::thread state ([&]
    {
        const double start = nowMs();
        stateBody = requestDevice (falcon.endpoint(), "/work/state", {}, false, never, stateError);
        stateTook = nowMs() - start;
    });
    probeBody = requestDevice (falcon.endpoint(), "/work/probe", {}, false, never, probeError);
    // The join must come before the checks, which read strings and a duration written by the other
    // thread.
    state.join();

    EXPECT_EQ (probeBody, "{\"errorcode\":0,\"payload\":{\"result\":0}}");
    EXPECT_TRUE (probeError.isEmpty());
    EXPECT_TRUE (stateBody.isEmpty());
    EXPECT_EQ (stateError, "Device request timed out.");
    // A lower bound: it catches a client that gives up too early, while the timeout message above
    // shows that it did give up.
    EXPECT_GE (stateTook, 2150.0);
}

TEST (VeltraLaserHttpClient, CancelLeavesNoErrorBeforeConnectingWhileReceivingAndWhileSending)
{
    juce::String error;
    // Before connecting: nothing is contacted.
    FakeFalcon falcon;
    falcon.setReply ("/work/state", FakeFalcon::Reply::silence());
    EXPECT_TRUE (requestDevice (falcon.endpoint(), "/work/state", {}, false, [] { return true; }, error).isEmpty());
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (falcon.requests().empty());

    // Mid-reply: over before the reply's time limit would have run out.
    const double start = nowMs();
    // Fires about 200 ms into the request, when the silent device has been contacted but has sent
    // nothing.
    const VeltraLaserFrame::Cancel soon = [start] { return nowMs() - start > 200; };
    EXPECT_TRUE (requestDevice (falcon.endpoint(), "/work/state", {}, false, soon, error).isEmpty());
    EXPECT_TRUE (error.isEmpty());
    // Staying under the reply limit shows that the cancel ended the wait, not the timeout.
    EXPECT_LT (nowMs() - start, (double) VeltraLaserHttp::getReplyTimeLimitMs);

    // While the device does not take the upload: the cancel, too, leaves no error, and ends
    // the send long before its minute is up.
    LoopbackSocket stalled (true);
    const double sendStart = nowMs();
    const VeltraLaserFrame::Cancel later = [sendStart] { return nowMs() - sendStart > 300; };
    // Cancelling has to clear an earlier error too, not merely avoid setting a new one.
    error = "stale";
    EXPECT_TRUE (requestDevice (stalled.endpoint(), "/work/upload?action=upload",
                                juce::String (std::string (VeltraLaserHttp::maxRequestBodyBytes, 'G')), true, later, error).isEmpty());
    EXPECT_TRUE (error.isEmpty()) << error;
    // A loose bound for slow machines: the cancel is due after 300 ms, yet the result stays well
    // apart from the full send limit.
    EXPECT_LT (nowMs() - sendStart, 20000.0);
}

TEST (VeltraLaserHttpClient, SendDeadlineOrBadRepliesGiveTheirErrors)
{
    // A GET may carry a body; when the device does not take it within a second, sending fails.
    LoopbackSocket stalled (true);
    juce::String error;
    // The body is far larger than the socket buffers can hold, so the send blocks until its
    // deadline. Passing false keeps this a GET, which has a much shorter send limit than the
    // upload in the cancel test.
    EXPECT_TRUE (requestDevice (stalled.endpoint(), "/work/state", juce::String (std::string (VeltraLaserHttp::maxRequestBodyBytes, 'G')),
                                false, never, error).isEmpty());
    EXPECT_EQ (error, "Could not send the device request.");

    FakeFalcon falcon;
    // Replies for the table below: a success status other than 200 is still refused, 3 bytes where
    // 10 were announced count as truncated, a reply without any framing is taken up to the close,
    // and the chunked one is decoded to its 2 bytes of content.
    falcon.setReply ("/a", FakeFalcon::Reply::bytes ("HTTP/1.1 204 No Content\r\n\r\n"));
    falcon.setReply ("/b", FakeFalcon::Reply::bytes ("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"));
    falcon.setReply ("/c", FakeFalcon::Reply::bytes ("HTTP/1.1 200 OK\r\n\r\n{\"no\":\"framing\"}"));
    falcon.setReply ("/d", FakeFalcon::Reply::bytes ("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n"));
    falcon.setReply ("/e", FakeFalcon::Reply {});
    // A connection that opens and then hangs up is reported as bad headers, unlike the refused
    // port, which gives the no-response message.
    falcon.queueReply ("/e", [] { FakeFalcon::Reply r; r.hangUp = true; return r; }());

    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "/a", "", "Device did not return HTTP 200." },
        { "/b", "", "Truncated HTTP response." },
        { "/c", "{\"no\":\"framing\"}", "" },
        { "/d", "{}", "" },
        { "/e", "", "Invalid HTTP headers." },
    };
    // The error is deliberately carried from case to case: /c expects it empty right after /b has
    // set the truncation message, so the order also checks that success clears it.
    for (const auto& [path, body, message] : cases)
    {
        EXPECT_EQ (requestDevice (falcon.endpoint(), path, {}, false, never, error), juce::String (body)) << path;
        EXPECT_EQ (error, juce::String (message)) << path;
    }
}

TEST (VeltraLaserHttpClient, BoundRequestFunctionReachesItsEndpoint)
{
    FakeFalcon falcon;
    falcon.setReply ("/work/state", FakeFalcon::Reply::json ("{\"errorcode\":0,\"payload\":{\"state\":2}}"));
    // The returned function already holds the endpoint, so callers supply just the path, body,
    // method flag, cancel and error.
    const auto request = VeltraLaserHttp::requestFunctionFor (falcon.endpoint());
    juce::String error;
    EXPECT_EQ (request ("/work/state", {}, false, never, error), "{\"errorcode\":0,\"payload\":{\"state\":2}}");
    EXPECT_EQ (falcon.countRequests ("/work/state"), 1);
}
}
