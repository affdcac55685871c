/*
 * Runs a small HTTP server on loopback for driver tests. One thread accepts, and a thread per
 * connection reads a single request, picks a reply, waits out its delay and then sends it, holds
 * the line or closes. The scripts, the record of requests and the connection list share one mutex.
 * The atomic stop flag is polled in the accept, read, delay and silence loops, which is how
 * destruction ends them.
 */
#include "FakeFalcon.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }

    // Limits what a misbehaving client can make the fake hold.
    constexpr size_t maxRequestBytes = 9 * 1024 * 1024;

    // Also true for a hang-up or error on the socket, which the recv or accept that follows then
    // reports. A timeout and a failed poll both give false, and callers go round again.
    bool waitReadable (int fd, int timeoutMs)
    {
        pollfd p { fd, POLLIN, 0 };
        return ::poll (&p, 1, timeoutMs) > 0;
    }

    void sendAll (int fd, const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size())
        {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
            // SIGPIPE would end the test process.
            const ssize_t n = ::send (fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
            {
                if (n < 0 && errno == EINTR)
                    continue;
                return;
            }
            sent += (size_t) n;
        }
    }

    // The search text starts with the line break, so a header such as X-Content-Length does not
    // match. Its 17 characters are skipped to reach the number. Without the header the body counts
    // as empty.
    size_t contentLengthOf (const std::string& head)
    {
        const auto lower = juce::String (head).toLowerCase().toStdString();
        const auto at = lower.find ("\r\ncontent-length:");
        if (at == std::string::npos)
            return 0;
        return (size_t) std::strtoull (lower.c_str() + at + 17, nullptr, 10);
    }
}

FakeFalcon::Reply FakeFalcon::Reply::json (const std::string& body, int delay)
{
    Reply reply;
    reply.raw = "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
              + std::to_string (body.size()) + "\r\n\r\n" + body;
    reply.delayMs = delay;
    return reply;
}

FakeFalcon::Reply FakeFalcon::Reply::bytes (const std::string& raw, int delay)
{
    Reply reply;
    reply.raw = raw;
    reply.delayMs = delay;
    return reply;
}

FakeFalcon::Reply FakeFalcon::Reply::silence()
{
    Reply reply;
    reply.silent = true;
    return reply;
}

FakeFalcon::FakeFalcon()
{
    // Port 0 lets the system choose a free port, which getsockname reads back. Listening begins
    // before the thread starts, so a client can connect as soon as the constructor returns.
    listenFd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);
    if (listenFd < 0 || ::bind (listenFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (listenFd, 64) != 0
        || ::getsockname (listenFd, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        throw std::runtime_error ("FakeFalcon could not listen on 127.0.0.1");
    listeningPort = ntohs (address.sin_port);
    acceptThread = std::thread ([this] { acceptLoop(); });
}

FakeFalcon::~FakeFalcon()
{
    stopping = true;
    // The accept thread ends first, so no connection can be added afterwards. The others are
    // joined without the lock, because a serving thread may still need it in replyFor.
    acceptThread.join();
    std::vector<Connection> open;
    {
        const std::lock_guard<std::mutex> guard (lock);
        open.swap (connections);
    }
    for (auto& c : open)
        c.thread.join();
    ::close (listenFd);
}

juce::String FakeFalcon::endpoint() const
{
    return "127.0.0.1:" + juce::String (listeningPort);
}

void FakeFalcon::setReply (const std::string& path, const Reply& reply)
{
    const std::lock_guard<std::mutex> guard (lock);
    standing[path] = reply;
}

void FakeFalcon::queueReply (const std::string& path, const Reply& reply)
{
    const std::lock_guard<std::mutex> guard (lock);
    queued[path].push_back (reply);
}

void FakeFalcon::setHandler (Handler newHandler)
{
    const std::lock_guard<std::mutex> guard (lock);
    handler = std::move (newHandler);
}

void FakeFalcon::actAsFalcon (const std::string& model, const std::string& version)
{
    setReply ("/system/getDeviceModel",
              Reply::json ("{\"errorcode\":0,\"payload\":{\"deviceModel\":\"" + model + "\"}}"));
    setReply ("/system/getCurVersion",
              Reply::json ("{\"errorcode\":0,\"payload\":{\"curversion\":\"" + version + "\"}}"));
}

std::vector<FakeFalcon::Request> FakeFalcon::requests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return received;
}

int FakeFalcon::countRequests (const std::string& path) const
{
    const std::lock_guard<std::mutex> guard (lock);
    int count = 0;
    for (const auto& r : received)
        count += r.path == path ? 1 : 0;
    return count;
}

void FakeFalcon::acceptLoop()
{
    while (! stopping)
    {
        if (! waitReadable (listenFd, 20))
            continue;
        const int connection = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::vector<Connection> finished;
        {
            const std::lock_guard<std::mutex> guard (lock);
            // Threads that are done are moved out under the lock and joined after it is released.
            // Setting the flag is a thread's last step, so these joins are short.
            for (auto c = connections.begin(); c != connections.end();)
            {
                if (c->done->load())
                {
                    finished.push_back (std::move (*c));
                    c = connections.erase (c);
                }
                else
                {
                    ++c;
                }
            }
            // Shared by the thread and its list entry, so the flag stays valid when the vector
            // moves or erases entries.
            auto done = std::make_shared<std::atomic<bool>> (false);
            connections.push_back ({ std::thread ([this, connection, done] { serve (connection); *done = true; }), done });
        }
        for (auto& c : finished)
            c.thread.join();
    }
}

// Records the request, then tries the handler, the path's queue, its standing reply and last a
// 404. The handler runs with the lock held, so it must not call the methods here that take it,
// such as setReply or requests.
FakeFalcon::Reply FakeFalcon::replyFor (const Request& request)
{
    const std::lock_guard<std::mutex> guard (lock);
    received.push_back (request);
    if (handler)
        return handler (request);
    auto q = queued.find (request.path);
    if (q != queued.end() && ! q->second.empty())
    {
        auto reply = q->second.front();
        q->second.pop_front();
        return reply;
    }
    auto s = standing.find (request.path);
    if (s != standing.end())
        return s->second;
    return Reply::bytes ("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
}

// Handles one request per connection and always closes it afterwards; there is no keep-alive.
void FakeFalcon::serve (int connection)
{
    Request request;
    std::string& raw = request.raw;
    size_t headEnd = std::string::npos;
    char piece[65536];
    // Reads the head, then as many body bytes as the Content-Length announces.
    while (! stopping && raw.size() < maxRequestBytes)
    {
        // The 4 is the blank line's "\r\n\r\n". With headEnd at 100 and a Content-Length of 20,
        // the request is complete at 124 bytes.
        if (headEnd != std::string::npos && raw.size() >= headEnd + 4 + contentLengthOf (raw.substr (0, headEnd)))
            break;
        if (! waitReadable (connection, 20))
            continue;
        const ssize_t n = ::recv (connection, piece, sizeof (piece), 0);
        if (n <= 0)
            break;
        raw.append (piece, (size_t) n);
        if (headEnd == std::string::npos)
            headEnd = raw.find ("\r\n\r\n");
    }
    // Without a complete head nothing is recorded or answered. A client that closes early after a
    // full head is still served, with the body as far as it came.
    if (headEnd == std::string::npos || stopping)
    {
        ::close (connection);
        return;
    }

    // Keeps the line break of the last header line and leaves out the blank line.
    request.head = raw.substr (0, headEnd + 2);
    request.body = raw.substr (headEnd + 4);
    const auto firstLine = raw.substr (0, raw.find ("\r\n"));
    const auto space1 = firstLine.find (' ');
    const auto space2 = firstLine.find (' ', space1 + 1);
    // "GET /a?x=1 HTTP/1.0" gives the method "GET" and the path "/a?x=1". A line with fewer than
    // two spaces leaves both empty, and the request is still recorded.
    if (space1 != std::string::npos && space2 != std::string::npos)
    {
        request.method = firstLine.substr (0, space1);
        request.path = firstLine.substr (space1 + 1, space2 - space1 - 1);
    }
    request.timeMs = nowMs();

    const auto reply = replyFor (request);
    const double until = nowMs() + reply.delayMs;
    // Sleeps in short pieces so that a long delay does not hold up the destructor.
    while (! stopping && nowMs() < until)
        juce::Thread::sleep (5);

    if (reply.silent)
    {
        // Holds the connection until the client gives up.
        while (! stopping)
        {
            // Bytes that arrive meanwhile are read and dropped; only a close or an error ends the
            // wait.
            if (waitReadable (connection, 20) && ::recv (connection, piece, sizeof (piece), 0) <= 0)
                break;
        }
    }
    else if (! reply.hangUp && ! stopping)
    {
        sendAll (connection, reply.raw);
    }
    ::shutdown (connection, SHUT_RDWR);
    ::close (connection);
}
