/*
 * Drives the real posting function over loopback sockets and checks both what reached the wire and
 * the result handed back. OneRequestServer listens from its constructor on and answers on a thread
 * of its own, which fills requestHead and requestBody; a test posts, calls Finish() to join that
 * thread, and then reads them. The last two tests take out the fixture's recorder and run the
 * client whole, from settings file through session to upload.
 */
#include "Platform/Analytics/Analytics.h"
#include "Platform/Analytics/AnalyticsUpload.h"
#include "Tests/Platform/Analytics/AnalyticsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace
{
// An HTTP server on the loopback address that takes one request, writes it
// down and answers with the given status line.
class OneRequestServer
{
public:
    // A failed socket call returns before the thread starts and leaves Port() at 0, which a test
    // can check before it posts.
    explicit OneRequestServer(const std::string& statusLine, const std::string& extraHeaders = "")
        : m_StatusLine(statusLine), m_ExtraHeaders(extraHeaders)
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        // The port stays 0, so the system picks a free one and getsockname reads it back.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (m_Listener < 0 || bind(m_Listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(m_Listener, 1) != 0 || getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        // listen has succeeded by now, so a client may connect before Serve reaches accept; the
        // connection waits in the queue.
        m_Thread = std::thread([this] { Serve(); });
    }
    ~OneRequestServer()
    {
        // Unblocks accept when no request came.
        shutdown(m_Listener, SHUT_RDWR);
        // The thread uses m_Listener, so it has to end before the descriptor is closed.
        if (m_Thread.joinable())
            m_Thread.join();
        close(m_Listener);
    }

    int Port() const { return m_Port; }
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    // Waits for the request to be served.
    void Finish()
    {
        if (m_Thread.joinable())
            m_Thread.join();
    }

    // Request line and headers, without the blank line that ends them. The serving thread writes
    // this and the body, so read them after Finish().
    std::string requestHead;
    std::string requestBody;

private:
    void Serve()
    {
        int connection = accept(m_Listener, nullptr, nullptr);
        if (connection < 0)
            return;
        std::string received;
        char buffer[4096];
        size_t headEnd = std::string::npos, bodySize = 0;
        for (;;)
        {
            // Searches everything received so far, because the blank line may be split between two
            // reads. Once it is found, the first condition keeps the head from being parsed again.
            if (headEnd == std::string::npos && (headEnd = received.find("\r\n\r\n")) != std::string::npos)
            {
                requestHead = received.substr(0, headEnd);
                size_t at = FindHeader("Content-Length:");
                // 15 is the length of "Content-Length:"; stoul skips the space after it and stops
                // at the line's end. Without that header the body counts as empty.
                bodySize = at != std::string::npos ? std::stoul(requestHead.substr(at + 15)) : 0;
            }
            // 4 is the length of the blank line's "\r\n\r\n": a head of 100 bytes with a body of
            // 17 is complete at 121 bytes.
            if (headEnd != std::string::npos && received.size() >= headEnd + 4 + bodySize)
                break;
            ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            received.append(buffer, got);
        }
        if (headEnd != std::string::npos)
            requestBody = received.substr(headEnd + 4, bodySize);
        std::string answer = "HTTP/1.1 " + m_StatusLine + "\r\n" + m_ExtraHeaders +
                             "Content-Length: 2\r\nConnection: close\r\n\r\nok";
        // With MSG_NOSIGNAL a send to a closed connection returns an error; SIGPIPE would end the
        // whole test program.
        send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
        close(connection);
    }

    // Goes from line end to line end, which passes over the request line, and ignores case as HTTP
    // does for header names. Returns the offset of the name itself, or npos.
    size_t FindHeader(const char* name) const
    {
        for (size_t at = requestHead.find("\r\n"); at != std::string::npos; at = requestHead.find("\r\n", at + 2))
        {
            if (strncasecmp(requestHead.c_str() + at + 2, name, strlen(name)) == 0)
                return at + 2;
        }
        return std::string::npos;
    }

    std::string m_StatusLine;
    std::string m_ExtraHeaders;
    int m_Listener = -1;
    int m_Port = 0;
    std::thread m_Thread;
};

AnalyticsPostRequest Request(const std::string& url, const std::string& body)
{
    AnalyticsPostRequest request;
    request.url = url;
    request.headers = { "Content-Type: application/json", "Content-Encoding: gzip" };
    request.body = body;
    return request;
}
} // namespace

TEST(AnalyticsCurl, PostsTheBodyAndReadsTheStatus)
{
    // The explicit length keeps the zero bytes, where a plain C string would stop at the first
    // one.
    const std::string body("\x1f\x8b\x08\x00 binary\0body", 17);
    struct Case
    {
        const char* statusLine;
        long status;
    };
    // A 500 is still an answer: answered tells that an HTTP reply came, and status what it said.
    const Case cases[] = { { "200 OK", 200 }, { "204 No Content", 204 }, { "500 Internal Server Error", 500 } };
    for (const Case& c : cases)
    {
        OneRequestServer server(c.statusLine);
        ASSERT_NE(0, server.Port());
        AnalyticsPostResult result = PostWithCurl(Request(server.URL("/upload?app=1"), body));
        server.Finish();
        EXPECT_TRUE(result.answered) << result.error;
        EXPECT_EQ(c.status, result.status);
        EXPECT_EQ(0u, server.requestHead.find("POST /upload?app=1 HTTP/1.1\r\n")) << server.requestHead;
        EXPECT_NE(std::string::npos, server.requestHead.find("\r\nContent-Encoding: gzip")) << server.requestHead;
        EXPECT_NE(std::string::npos, server.requestHead.find("\r\nContent-Type: application/json")) << server.requestHead;
        // This server sends no interim 100 answer, so a client that asked for one would hold its
        // body back waiting.
        EXPECT_EQ(std::string::npos, server.requestHead.find("Expect:")) << server.requestHead;
        EXPECT_EQ(body, server.requestBody);
    }
}

TEST(AnalyticsCurl, RedirectsAreNotFollowed)
{
    OneRequestServer elsewhere("200 OK");
    OneRequestServer server("302 Found", "Location: " + elsewhere.URL("/stolen") + "\r\n");
    AnalyticsPostResult result = PostWithCurl(Request(server.URL("/upload"), "body"));
    server.Finish();
    EXPECT_TRUE(result.answered);
    EXPECT_EQ(302, result.status);
    // Finish() is not called on this server: no request is expected, and the join would wait for
    // one.
    EXPECT_EQ("", elsewhere.requestHead) << "the redirect's target got a request";
}

TEST(AnalyticsCurl, NoAnswerIsReportedAsSuch)
{
    int port;
    {
        // Borrows a free port and gives it up again at the end of the block, so that nothing
        // listens there when the post is made.
        OneRequestServer closed("200 OK");
        port = closed.Port();
    }
    const std::string urls[] = {
        "http://127.0.0.1:" + std::to_string(port) + "/upload",
        "file:///etc/passwd",
        "ftp://127.0.0.1/",
    };
    for (const std::string& url : urls)
    {
        AnalyticsPostResult result = PostWithCurl(Request(url, "body"));
        EXPECT_FALSE(result.answered) << url;
        EXPECT_FALSE(result.error.empty()) << url;
    }
}

TEST_F(AnalyticsTest, UploadOverHTTPMarksRecordsSent)
{
    // Null takes out the recorder that SetUp installed, so the upload goes to the server below.
    SetAnalyticsPostFunctionForTests(nullptr);
    OneRequestServer server("200 OK");
    WriteSettings(Settings(kTestApplicationKey, server.URL("/upload")));
    AnalyticsStartSession(AnalyticsApplicationKey());
    AnalyticsCloseSession();
    AnalyticsUpload();
    server.Finish();

    std::string body;
    ASSERT_TRUE(Gunzip(server.requestBody, &body));
    EXPECT_NE(std::string::npos, body.find(kTestApplicationKey)) << body;
    EXPECT_NE(std::string::npos, body.find("\"name\":\"close\"")) << body;
    EXPECT_TRUE(PendingRecords().Empty());
}

TEST_F(AnalyticsTest, UploadWithNoServerKeepsRecordsAndLogsOneLine)
{
    SetAnalyticsPostFunctionForTests(nullptr);
    int port;
    {
        OneRequestServer closed("200 OK");
        port = closed.Port();
    }
    WriteSettings(Settings(kTestApplicationKey, "http://127.0.0.1:" + std::to_string(port) + "/upload"));
    AnalyticsStartSession(AnalyticsApplicationKey());
    AnalyticsCloseSession();
    // Capturing starts after the session calls, so the counts cover the upload alone.
    LogCapture log;
    AnalyticsUpload();
    EXPECT_EQ(1u, log.Count());
    EXPECT_EQ(1u, log.CountContaining("Analytics upload failed: "));
    EXPECT_EQ(1u, log.CountContaining("; the records are kept."));
    // The start and the close, both still waiting for a later upload.
    EXPECT_EQ(2u, PendingRecords().events.size());
}
