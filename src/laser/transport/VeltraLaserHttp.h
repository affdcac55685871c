#pragma once

#include "VeltraLaserRequest.h"

#include <string>

/** The networked laser's transport: one HTTP/1.0 request per call over a fresh TCP
    connection, under fixed time and size limits. Calls block; they run on worker threads
    and poll the cancel function at least every 50 ms. Nothing survives between calls. */
namespace VeltraLaserHttp
{
    constexpr size_t maxRequestBodyBytes = 8388608;
    constexpr size_t maxReplyBytes = 65536;
    constexpr size_t maxHeaderBytes = 8192;
    constexpr size_t maxBodyBytes = 32768;
    constexpr int maxContentLengthDigits = 5;
    constexpr int maxChunkSizeDigits = 8;

    constexpr int connectTimeLimitMs = 800;
    constexpr int getSendTimeLimitMs = 1000;
    constexpr int postSendTimeLimitMs = 60000;
    constexpr int getReplyTimeLimitMs = 2200;
    constexpr int longReplyTimeLimitMs = 60000;
    constexpr int cancelStepMs = 50;
    constexpr size_t writePieceBytes = 1024;
    constexpr size_t readPieceBytes = 4096;

    /** The body of the request function: parses the endpoint, checks the body size and sends
        the request. */
    juce::String requestDevice (const juce::String& endpoint, const char* path, const juce::String& body,
                                bool post, const VeltraLaserFrame::Cancel& cancel, juce::String& error);

    /** A request function bound to one endpoint, as the drivers receive it. */
    VeltraLaserFrame::Request requestFunctionFor (const juce::String& endpoint);

    /** Sends one request and returns the body of a 200 reply, or empty text with the reason
        in error (empty when cancelled before connecting, while sending or while receiving). */
    juce::String httpRequest (const juce::String& host, int port, const char* path,
                              const VeltraLaserFrame::Cancel& cancel, juce::String& error,
                              const juce::String& body, bool post);

    /** Reads the reply bytes received so far: 1 complete (body set), 0 more bytes needed,
        -1 unusable (error set). Called again with the whole buffer after every read. */
    int parseHttpReply (const std::string& received, bool ended, juce::String& body, juce::String& error);
}
