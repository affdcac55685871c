/*
 * Checks how raw bytes from a laser's HTTP server become a body, a request to wait, or an error.
 * parseHttpReply returns 1 with the body filled, 0 while an open connection may still deliver the
 * rest, and -1 with a message. One table covers the status line, the headers and the three ways a
 * body can end: by length, by chunks or by closing. The other tests grow one reply byte by byte
 * and repair bad UTF-8. Each call gets the reply from its first byte, so nothing has to be carried
 * over between calls.
 */
#include "laser/transport/VeltraLaserHttp.h"

#include <gtest/gtest.h>

namespace
{
using VeltraLaserHttp::parseHttpReply;

// The ended flag tells the parser that the connection has closed and nothing more can come.
// bodyOrError is read according to result: the body for 1, the exact message for -1, and not at
// all for 0.
struct ReplyCase
{
    const char* name;
    std::string bytes;
    bool ended;
    int result;
    std::string bodyOrError;
};

std::string withLength (size_t length, const std::string& extraHeaders = {})
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string (length) + "\r\n" + extraHeaders + "\r\n"
         + std::string (length, 'a');
}

// The chunk text goes in raw, sizes and line ends included, so a row can pass malformed chunks.
// The caller also supplies the zero chunk and the blank line that end a reply.
std::string chunked (const std::string& chunks)
{
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks;
}

TEST (VeltraLaserHttpReply, ReadsEveryFramingAndRefusesWhatItMustNot)
{
    // Holds the status line and its own line end, no more. A row adds headers and a blank line, or
    // a single further line end for a reply without headers.
    const std::string twoHundred = "HTTP/1.0 200 OK\r\n";
    // The header rows subtract 20 because the status line with its line end takes 17 bytes and "X:
    // " takes 3, so the 8192 limit counts the block without its closing blank line. Chunk size
    // 8001 is hexadecimal for 32769, one over the body limit; 8000 followed by 1 reaches the same
    // sum. An announced size over the limit is refused before its data arrives. Digit limits count
    // leading zeros: 00001 passes as a length, 000001 does not.
    const ReplyCase cases[] = {
        { "1.0 with length", twoHundred + "Content-Length: 4\r\n\r\n{}{}", false, 1, "{}{}" },
        { "1.1 with length, extra ignored", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}xyz", false, 1, "{}" },
        { "status 204", "HTTP/1.1 204 No Content\r\n\r\n", true, -1, "Device did not return HTTP 200." },
        { "200 without space", "HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n", true, -1, "Device did not return HTTP 200." },
        { "lower-case http", "http/1.1 200 OK\r\n\r\n", true, -1, "Device did not return HTTP 200." },
        { "HTTP/2", "HTTP/2 200 OK\r\n\r\n", true, -1, "Device did not return HTTP 200." },
        { "empty header block", "\r\n\r\n", true, -1, "Device did not return HTTP 200." },
        { "length 32768", withLength (32768), false, 1, std::string (32768, 'a') },
        { "length 32769", "HTTP/1.1 200 OK\r\nContent-Length: 32769\r\n\r\n", false, -1, "Device response exceeds the size limit." },
        { "length six digits", "HTTP/1.1 200 OK\r\nContent-Length: 000001\r\n\r\na", false, -1, "Invalid HTTP content length." },
        { "length five digits", "HTTP/1.1 200 OK\r\nContent-Length: 00001\r\n\r\na", false, 1, "a" },
        { "length empty", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\n", false, -1, "Invalid HTTP content length." },
        { "length signed", "HTTP/1.1 200 OK\r\nContent-Length: +1\r\n\r\na", false, -1, "Invalid HTTP content length." },
        { "length twice", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\ncontent-length: 1\r\n\r\na", false, -1, "Invalid HTTP content length." },
        { "length and chunked", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n", false, -1, "Ambiguous HTTP response framing." },
        { "gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n", false, -1, "Unsupported HTTP compression." },
        { "identity any case", "HTTP/1.1 200 OK\r\nContent-Encoding: IDENTITY\r\nContent-Length: 1\r\n\r\nz", false, 1, "z" },
        { "other encoding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", false, -1, "Unsupported HTTP encoding." },
        { "chunked twice", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n", false, -1, "Unsupported HTTP encoding." },
        { "header names trimmed, any case", "HTTP/1.1 200 OK\r\n  CONTENT-length  :  3 \r\nX-Other: 9\r\nno colon here\r\n\r\nabc", false, 1, "abc" },
        { "length short, open", twoHundred + "Content-Length: 5\r\n\r\nab", false, 0, "" },
        { "length short, ended", twoHundred + "Content-Length: 5\r\n\r\nab", true, -1, "Truncated HTTP response." },
        { "no framing, open", twoHundred + "\r\n{\"a\":1}", false, 0, "" },
        { "no framing ends at close", twoHundred + "\r\n{\"a\":1}", true, 1, "{\"a\":1}" },
        { "no framing, 32768 at close", twoHundred + "\r\n" + std::string (32768, 'b'), true, 1, std::string (32768, 'b') },
        { "no framing, 32769 at close", twoHundred + "\r\n" + std::string (32769, 'b'), true, -1, "Device response exceeds the size limit." },
        { "headers incomplete, open", "HTTP/1.1 200 OK\r\nContent-", false, 0, "" },
        { "headers incomplete, ended", "HTTP/1.1 200 OK\r\nContent-", true, -1, "Invalid HTTP headers." },
        { "headers over 8192 without end", "HTTP/1.1 200 OK\r\nX: " + std::string (8200, 'x'), false, -1, "Invalid HTTP headers." },
        { "header block of 8192", "HTTP/1.1 200 OK\r\nX: " + std::string (8192 - 20, 'x') + "\r\n\r\n", true, 1, "" },
        { "header block of 8193", "HTTP/1.1 200 OK\r\nX: " + std::string (8193 - 20, 'x') + "\r\n\r\n", true, -1, "HTTP headers exceed the size limit." },
        { "reply over 65536", twoHundred + "\r\n" + std::string (65537, 'c'), false, -1, "Device response exceeds the size limit." },
        { "chunks", chunked ("4\r\nWiki\r\n5;name=x\r\npedia\r\n0\r\n\r\n"), false, 1, "Wikipedia" },
        { "chunk hex any case", chunked ("A\r\n0123456789\r\na\r\n0123456789\r\n0\r\n\r\n"), false, 1, "01234567890123456789" },
        { "chunk trailers skipped", chunked ("1\r\nx\r\n0\r\nX-T: 1\r\nY: 2\r\n\r\n"), false, 1, "x" },
        { "chunk trailers incomplete", chunked ("1\r\nx\r\n0\r\nX-T: 1\r\n"), false, 0, "" },
        { "zero chunk waiting", chunked ("1\r\nx\r\n0\r\n"), false, 0, "" },
        { "zero chunk, ended", chunked ("1\r\nx\r\n0\r\n"), true, -1, "Truncated HTTP response." },
        { "chunk data short", chunked ("5\r\nab"), false, 0, "" },
        { "chunk data short, ended", chunked ("5\r\nab"), true, -1, "Truncated HTTP response." },
        { "chunk size not hex", chunked ("g\r\nx\r\n0\r\n\r\n"), false, -1, "Invalid HTTP chunk." },
        { "chunk size empty", chunked ("\r\nx\r\n"), false, -1, "Invalid HTTP chunk." },
        { "chunk size signed", chunked ("-1\r\nx\r\n"), false, -1, "Invalid HTTP chunk." },
        { "chunk size 9 digits", chunked ("000000001\r\nx\r\n0\r\n\r\n"), false, -1, "Invalid HTTP chunk." },
        { "chunk size 8 digits", chunked ("00000001\r\nx\r\n0\r\n\r\n"), false, 1, "x" },
        { "chunk size huge", chunked ("FFFFFFFF\r\n"), false, -1, "Device response exceeds the size limit." },
        { "chunk over 32768", chunked ("8001\r\n"), false, -1, "Device response exceeds the size limit." },
        { "chunks summing past 32768", chunked ("8000\r\n" + std::string (32768, 'd') + "\r\n1\r\n"), false, -1, "Device response exceeds the size limit." },
        { "chunks summing to 32768", chunked ("8000\r\n" + std::string (32768, 'd') + "\r\n0\r\n\r\n"), false, 1, std::string (32768, 'd') },
        { "chunk ending wrong", chunked ("1\r\nxy\r\n0\r\n\r\n"), false, -1, "Invalid HTTP chunk ending." },
    };
    for (const auto& c : cases)
    {
        // The starting text gives the row with an empty expected body its force: a parser that
        // returned 1 without writing the body would leave "unchanged" behind and fail.
        juce::String body = "unchanged", error;
        const int result = parseHttpReply (c.bytes, c.ended, body, error);
        EXPECT_EQ (result, c.result) << c.name;
        if (c.result == 1)
            EXPECT_EQ (body.toStdString(), c.bodyOrError) << c.name;
        if (c.result == -1)
            EXPECT_EQ (error.toStdString(), c.bodyOrError) << c.name;
        // Waiting is not a failure, so a result of 0 must leave the error empty. What the body
        // holds at that point is left open.
        if (c.result == 0)
            EXPECT_TRUE (error.isEmpty()) << c.name;
    }
}

TEST (VeltraLaserHttpReply, GrowingReplyCompletesOnlyWhenWhole)
{
    const std::string whole = chunked ("3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
    // Starts with no bytes at all and stops one short of the whole, so the longest prefix lacks
    // just the final line feed of the closing blank line.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        juce::String body, error;
        EXPECT_EQ (parseHttpReply (whole.substr (0, cut), false, body, error), 0) << cut;
        // The same prefix must fail once the connection has closed. The message is not compared
        // because it depends on the cut: inside the headers it differs from the one for a cut
        // inside the chunks.
        EXPECT_EQ (parseHttpReply (whole.substr (0, cut), true, body, error), -1) << cut;
    }
    juce::String body, error;
    // The zero chunk and its blank line complete the reply, so the connection need not close
    // first.
    EXPECT_EQ (parseHttpReply (whole, false, body, error), 1);
    EXPECT_EQ (body, "abcde");
}

TEST (VeltraLaserHttpReply, InvalidUtf8InTheBodyIsRepaired)
{
    // The literal ends at its explicit zero byte, so the string holds five body bytes. Passing
    // size() + 1 below takes in the string's own terminator as the sixth, which matches the
    // Content-Length of 6.
    const std::string bytes = "HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\n{\"a\xff\xc0\x00";
    juce::String body, error;
    ASSERT_EQ (parseHttpReply (std::string (bytes.data(), bytes.size() + 1), false, body, error), 1);
    EXPECT_TRUE (body.startsWith ("{\"a"));
    // Each of the three bad bytes becomes one character. Six also proves that the zero byte was
    // replaced, since left in place it would end the text at five.
    EXPECT_EQ (body.length(), 6);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (body.toRawUTF8(), (int) body.getNumBytesAsUTF8()));
}
}
