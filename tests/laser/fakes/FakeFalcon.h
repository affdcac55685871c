#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/** A networked laser for tests: an HTTP server on 127.0.0.1 at an ephemeral port that answers
    each path from a script and records every request's bytes. Each connection is served on
    its own thread, so a held-back reply does not block the next request. */
class FakeFalcon
{
public:
    /** One scripted answer. */
    struct Reply
    {
        /** The whole reply as sent on the wire (status line, headers, body). */
        std::string raw;
        /** Waits this long after the request before answering. */
        int delayMs = 0;
        /** Sends nothing and keeps the connection open until the client leaves. */
        bool silent = false;
        /** Closes the connection at once without a reply. */
        bool hangUp = false;

        /** 200 with a Content-Length and the body. */
        static Reply json (const std::string& body, int delayMs = 0);
        /** Exactly these bytes. */
        static Reply bytes (const std::string& raw, int delayMs = 0);
        static Reply silence();
    };

    /** One request as the device received it. */
    struct Request
    {
        std::string method;
        std::string path;
        std::string head;    // request line and header lines, up to the blank line
        std::string body;
        std::string raw;     // every byte received
        double timeMs = 0;   // when the request was complete, on the millisecond counter
    };

    /** Decides the reply itself, overriding the scripts (for state machines in driver tests). */
    using Handler = std::function<Reply (const Request&)>;

    FakeFalcon();
    ~FakeFalcon();

    int port() const noexcept { return listeningPort; }
    /** "127.0.0.1:<port>" */
    juce::String endpoint() const;

    /** The standing reply for a path (the query string is part of the path). */
    void setReply (const std::string& path, const Reply& reply);
    /** A one-off reply for a path, used before the standing one; queued replies go in order. */
    void queueReply (const std::string& path, const Reply& reply);
    void setHandler (Handler handler);

    /** Answers the model and version queries as a Falcon A1C would. */
    void actAsFalcon (const std::string& model = "Creality Falcon A1C", const std::string& version = "V1.2.3");

    std::vector<Request> requests() const;
    int countRequests (const std::string& path) const;

private:
    void acceptLoop();
    void serve (int connection);
    Reply replyFor (const Request& request);

    int listenFd = -1;
    int listeningPort = 0;
    std::atomic<bool> stopping { false };
    std::thread acceptThread;
    mutable std::mutex lock;
    struct Connection
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Finished connections are joined as new ones come, so long driver runs do not pile up threads.
    std::vector<Connection> connections;
    std::map<std::string, Reply> standing;
    std::map<std::string, std::deque<Reply>> queued;
    Handler handler;
    std::vector<Request> received;
};
