// The device's URL connection against the loopback test server: bodies with
// and without a length, status codes as responses, what a request sends,
// redirects and their limits, failures that must end (refused, cut, stalled,
// untrusted), server trust and credential challenges, cancel, file URLs and
// the environment's proxy.
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Shell/RunLoop.h"
#include "Tests/Support/RunLoopTestSupport.h"
#include "Tests/Support/WebTestServer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace
{
// Writes down every callback; answers challenges as told.
class RecordingDelegate : public URLConnectionDelegate
{
public:
    // How challenges other than server trust are met. kDecline works earlier than the rest: it
    // makes ConnectionCanAuthenticateAgainstProtectionSpace say no, while the other three choose
    // the reply once a challenge has been delivered.
    enum Answer
    {
        kDecline,
        kCredential,
        kCancel,
        kContinue,
    };

    void ConnectionDidReceiveResponse(URLConnection&, const URLResponse& response) override
    {
        responses.push_back(response);
        trace += "response|";
    }
    void ConnectionDidReceiveData(URLConnection& connection, const uint8_t* data, size_t size) override
    {
        // Data callbacks in a row are written as one "data|", so a trace does not depend on how
        // the transfer was split up. Entries have at least five characters, so a trace that isn't
        // empty is long enough for the comparison.
        if (trace.empty() || trace.compare(trace.size() - 5, 5, "data|") != 0)
            trace += "data|";
        body.insert(body.end(), data, data + size);
        ++chunks;
        // Zero turns this off. Cancel is called from inside the callback, and because neither
        // finish nor fail follows it, the flag is what lets Ended() become true.
        if (cancelAfterBytes != 0 && body.size() >= cancelAfterBytes)
        {
            connection.Cancel();
            cancelled = true;
        }
    }
    void ConnectionDidFinishLoading(URLConnection&) override
    {
        finished = true;
        trace += "finish|";
    }
    void ConnectionDidFailWithError(URLConnection&, const std::string& text) override
    {
        error = text;
        trace += "fail|";
    }
    bool ConnectionCanAuthenticateAgainstProtectionSpace(URLConnection&, const URLProtectionSpace& space) override
    {
        // Server trust has its own switch, so a test can vary the answer to credential challenges
        // without touching how certificates are handled.
        return space.authenticationMethod == kURLAuthenticationMethodServerTrust ? answerTrust : answer != kDecline;
    }
    void ConnectionDidReceiveAuthenticationChallenge(URLConnection&,
                                                     const std::shared_ptr<URLAuthenticationChallenge>& challenge) override
    {
        // A copy is kept, so tests can look at the protection space, failure count and trust
        // result after the request is over.
        challenges.push_back(*challenge);
        const URLProtectionSpace& space = challenge->GetProtectionSpace();
        trace += space.authenticationMethod == kURLAuthenticationMethodServerTrust ? "trust|" : "challenge|";
        if (space.authenticationMethod == kURLAuthenticationMethodServerTrust)
        {
            // Follows the system's evaluation instead of overriding it: a certificate that failed
            // it is never accepted here, so the request has to end with an error.
            if (challenge->IsServerTrusted())
                challenge->UseServerTrust();
            else
                challenge->Cancel();
        }
        else if (answer == kCredential)
            challenge->UseCredential(user, password);
        else if (answer == kCancel)
            challenge->Cancel();
        else
            challenge->ContinueWithoutCredential();
    }

    // The condition Run() pumps for. A failure is recognised by its text, so an error reported
    // with an empty string would not count as an end.
    bool Ended() const { return finished || !error.empty() || cancelled; }
    std::string Text() const { return std::string(body.begin(), body.end()); }

    std::vector<URLResponse> responses;
    std::vector<uint8_t> body;
    size_t chunks = 0;
    bool finished = false;
    bool cancelled = false;
    std::string error;
    std::string trace;
    std::vector<URLAuthenticationChallenge> challenges;
    Answer answer = kDecline;
    bool answerTrust = true;
    std::string user, password;
    size_t cancelAfterBytes = 0;
};

class URLConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings are shared by all connections and several tests replace them, so they are
        // saved for TearDown to put back.
        m_Saved = GetURLConnectionSettings();
        ASSERT_TRUE(server.Running());
    }
    void TearDown() override
    {
        // The order of the steps matters. Once the transfers have ended, nothing more can be
        // queued for this thread, so one pass over the run loop without waiting clears what is
        // left. Done the other way round, a late callback could reach the next test.
        SetURLConnectionSettings(m_Saved);
        // Nothing is left running behind a test.
        EXPECT_TRUE(WaitForURLConnectionTransfersToEnd(10.0));
        // What was already on its way to this thread is dropped.
        RunLoop::Current().RunInMode(kRunLoopDefaultMode, 0.0, false);
    }

    // Runs the request to its end (bounded) and gives what the delegate saw.
    std::shared_ptr<RecordingDelegate> Run(const URLRequest& request, std::shared_ptr<RecordingDelegate> delegate = nullptr)
    {
        if (!delegate)
            delegate = std::make_shared<RecordingDelegate>();
        std::shared_ptr<URLConnection> connection = URLConnection::Create(request, delegate);
        // Callbacks arrive through this thread's run loop, so none is seen until the pump below
        // turns it. The local pointer keeps the connection alive for that time.
        EXPECT_TRUE(connection->Start());
        EXPECT_TRUE(PumpCurrentRunLoopUntil([&] { return delegate->Ended(); })) << request.url;
        return delegate;
    }
    // For requests that need nothing but a URL; the delegate is the default one, which declines
    // credential challenges and answers server trust.
    std::shared_ptr<RecordingDelegate> Get(const std::string& url)
    {
        URLRequest request;
        request.url = url;
        return Run(request);
    }

    // One server for the program, started by the first test that runs.
    static WebTestServer& Server()
    {
        // A function-local static is built on first use and then shared, so its request count runs
        // on from test to test. Tests that check the count call Reset() first.
        static WebTestServer instance;
        return instance;
    }
    WebTestServer& server = Server();
    URLConnectionSettings m_Saved;
};

TEST_F(URLConnectionTest, BodiesArriveWholeWithAndWithoutAnAnnouncedLength)
{
    const size_t size = 300000;
    const struct
    {
        const char* query;
        // What expectedContentLength must report: the size when the server announces it, and -1
        // when "length=0" makes the server leave it out.
        int64_t announced;
    } cases[] = {
        { "", static_cast<int64_t>(size) },
        { "&length=0", -1 },
        { "&chunk=7000&delay=1", static_cast<int64_t>(size) },
        { "&length=0&chunk=7000&delay=1", -1 },
    };
    for (const auto& c : cases)
    {
        // Each query is appended to the size, giving for example
        // "/bytes?size=300000&length=0&chunk=7000&delay=1". The small chunks make the body come in
        // many pieces, yet the merged trace must look the same as for a body sent at once.
        auto d = Get(server.URL("/bytes?size=" + std::to_string(size) + c.query));
        EXPECT_EQ("response|data|finish|", d->trace) << c.query;
        ASSERT_EQ(1u, d->responses.size());
        EXPECT_EQ(200, d->responses[0].statusCode);
        EXPECT_EQ(c.announced, d->responses[0].expectedContentLength) << c.query;
        // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes twice.
        EXPECT_TRUE(d->body == WebTestBytes(size)) << c.query;
    }
    // An empty body still has its response.
    auto empty = Get(server.URL("/bytes?size=0"));
    // With no bytes to hand over there is no data callback at all, not one with size zero.
    EXPECT_EQ("response|finish|", empty->trace);
}

TEST_F(URLConnectionTest, AStatusCodeIsAResponseAndItsBodyIsData)
{
    for (int code : { 404, 500, 204 })
    {
        // HTTP allows no body with a 204, so that case asks for an empty text and expects none
        // back. For the others the body must arrive as ordinary data, with finish and no error.
        auto d = Get(server.URL("/status?code=" + std::to_string(code) + "&text=" + (code == 204 ? "" : "gone")));
        EXPECT_TRUE(d->finished) << code;
        EXPECT_EQ("", d->error) << code;
        ASSERT_EQ(1u, d->responses.size());
        EXPECT_EQ(code, d->responses[0].statusCode);
        EXPECT_EQ(code == 204 ? "" : "gone", d->Text());
    }
}

TEST_F(URLConnectionTest, APostSendsItsBodyAndFieldsButNoFieldThatBreaksALine)
{
    URLRequest request;
    request.url = server.URL("/echo");
    request.method = "POST";
    // The 16 takes in 15 written bytes and the literal's closing nul. The zero bytes, the line
    // break and 0xFF show that the body is sent by length and not treated as text, and the same 16
    // is looked for in Content-Length below.
    const std::string body("first\0second\r\n\xff", 16);
    request.body.assign(body.begin(), body.end());
    request.SetValueForHTTPHeaderField("text/plain; charset=utf-8", "Content-Type");
    request.SetValueForHTTPHeaderField("one", "X-Game");
    // Field names are matched without regard to case, so this replaces "one" instead of adding a
    // second field. The checks want "X-Game: two" and no "one" anywhere in the request.
    request.SetValueForHTTPHeaderField("two", "x-game");
    // Sent as it stands, the line break in the value would end the field and start another named
    // X-Injected. The field is dropped whole, not trimmed, so even "X-Split" must be missing from
    // the request.
    request.SetValueForHTTPHeaderField("a\r\nX-Injected: 1", "X-Split");
    request.SetValueForHTTPHeaderField("1", "X-Bad\nName");
    // The framing is the connection's own.
    request.SetValueForHTTPHeaderField("5", "Content-Length");
    // Clears the count left by earlier tests, so that the final check sees this one request.
    server.Reset();
    auto d = Run(request);
    EXPECT_EQ(body, d->Text());
    const std::string raw = server.LastRequest();
    EXPECT_EQ(0u, raw.find("POST /echo HTTP/1.1\r\n")) << raw;
    EXPECT_NE(std::string::npos, raw.find("\r\nContent-Type: text/plain; charset=utf-8\r\n")) << raw;
    EXPECT_NE(std::string::npos, raw.find("\r\nX-Game: two\r\n")) << raw;
    EXPECT_EQ(std::string::npos, raw.find("one")) << raw;
    EXPECT_NE(std::string::npos, raw.find("\r\nContent-Length: 16\r\n")) << raw;
    EXPECT_EQ(std::string::npos, raw.find("Injected")) << raw;
    EXPECT_EQ(std::string::npos, raw.find("X-Bad")) << raw;
    EXPECT_EQ(std::string::npos, raw.find("X-Split")) << raw;
    // An "Expect: 100-continue" field would ask the server to agree before the body is sent, so
    // its absence means the body goes out straight away.
    EXPECT_EQ(std::string::npos, raw.find("Expect")) << raw;
    // The request ends in the body byte for byte, with nothing after it.
    EXPECT_EQ(body, raw.substr(raw.size() - body.size()));
    EXPECT_EQ(1, server.RequestCount());
}

TEST_F(URLConnectionTest, RedirectsAreFollowedOnlyToTheWebAndOnlySoOften)
{
    URLConnectionSettings settings;
    // With a limit of 3, count=2 gives three redirects and then the target, four requests that
    // succeed. count=3 gives four redirects: the fourth is answered but not followed, so again
    // four requests are made and the target is never asked for.
    settings.maximumRedirects = 3;
    SetURLConnectionSettings(settings);
    const struct
    {
        // The target is escaped because it travels inside the query: "%2Fbytes%3Fsize%3D10" stands
        // for "/bytes?size=10". Unescaped, its own "?" and "=" would mix with those of the
        // redirect.
        std::string path;
        std::string error;
        // The server's count shows where following stopped. For the file and ftp targets it stays
        // at 1, since the redirect itself is the only request that reaches the server.
        size_t requests;
    } cases[] = {
        // count=N answers with N + 1 redirects.
        { "/redirect?count=2&then=%2Fbytes%3Fsize%3D10", "", 4 },
        { "/redirect?count=3&then=%2Fbytes%3Fsize%3D10", "too many HTTP redirects", 4 },
        { "/redirect?to=file%3A%2F%2F%2Fetc%2Fpasswd", "unsupported URL", 1 },
        { "/redirect?to=ftp%3A%2F%2F127.0.0.1%2Fx", "unsupported URL", 1 },
    };
    for (const auto& c : cases)
    {
        server.Reset();
        auto d = Get(server.URL(c.path));
        EXPECT_EQ(c.error, d->error) << c.path;
        EXPECT_EQ(c.requests, static_cast<size_t>(server.RequestCount())) << c.path;
        if (c.error.empty())
        {
            ASSERT_EQ(1u, d->responses.size());
            // The response carries the URL that was finally reached, not the one the request was
            // made with, and the redirects on the way give no responses of their own.
            EXPECT_EQ(server.URL("/bytes?size=10"), d->responses[0].url);
            EXPECT_TRUE(d->body == WebTestBytes(10));
        }
        else
            EXPECT_TRUE(d->responses.empty()) << c.path;
    }
}

TEST_F(URLConnectionTest, ARedirectTurnsAPostIntoAGetOnlyWhereTheWebDoes)
{
    const struct
    {
        int status;
        const char* method;
        // The older codes 301, 302 and 303 turn the POST into a GET and lose the body; 307 and 308
        // repeat the request as it was.
        bool keepsBody;
    } cases[] = { { 301, "GET", false }, { 302, "GET", false }, { 303, "GET", false }, { 307, "POST", true }, { 308, "POST", true } };
    for (const auto& c : cases)
    {
        URLRequest request;
        request.url = server.URL("/redirect?to=%2Fecho&status=" + std::to_string(c.status));
        request.method = "POST";
        request.body = { 'h', 'i' };
        auto d = Run(request);
        // /echo returns the body it was sent, so an empty text means that the second request
        // carried none.
        EXPECT_EQ(c.keepsBody ? "hi" : "", d->Text()) << c.status;
        // LastRequest() holds the request made after the redirect, and position 0 pins its method
        // and path to the very start.
        EXPECT_EQ(0u, server.LastRequest().find(std::string(c.method) + " /echo ")) << c.status;
    }
}

TEST_F(URLConnectionTest, FailuresEndTheRequestWithAReadableText)
{
    URLConnectionSettings settings;
    // One second without data is enough to give up, well before the four seconds that "/stall"
    // stays quiet, so the timeout and not the server ends that case.
    settings.stallTimeout = 1;
    settings.connectTimeout = 5;
    SetURLConnectionSettings(settings);
    const struct
    {
        std::string url;
        const char* error;
    } cases[] = {
        { "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/x", "Could not connect to the server." },
        { server.URL("/cut?announce=100000&send=5000"), "The network connection was lost." },
        { server.URL("/stall?send=100&seconds=4"), "The request timed out." },
        { "http://127.0.0.1:8080/a b", "unsupported URL" },
        { "gopher://127.0.0.1/", "unsupported URL" },
        { "file:///nonexistent/zorva-none", "The requested URL was not found on this server." },
    };
    // The cases fail at different stages: before any connection, in the middle of a body, or on
    // the URL itself. Each must come out as an error text and no finish.
    for (const auto& c : cases)
    {
        auto d = Get(c.url);
        EXPECT_EQ(c.error, d->error) << c.url;
        EXPECT_FALSE(d->finished) << c.url;
        // Only the last five characters are compared, because the cut and stalled cases may have
        // delivered a response and some data before failing.
        EXPECT_EQ("fail|", d->trace.substr(d->trace.size() - 5)) << c.url;
    }
}

TEST_F(URLConnectionTest, FileURLsAreRead)
{
    const std::string folder = MakeTemporaryWebFolder();
    const std::string path = folder + "/level data.bin";
    {
        // The inner block closes the stream, which writes the buffered bytes out before the
        // connection reads the file.
        std::ofstream out(path, std::ios::binary);
        out << "stored bytes";
    }
    // The space in the file name has to be written "%20" here and is decoded again before the file
    // is opened.
    auto d = Get("file://" + folder + "/level%20data.bin");
    EXPECT_EQ("stored bytes", d->Text());
    ASSERT_EQ(1u, d->responses.size());
    // The size of the file: "stored bytes" is 12 characters, so a file URL announces its length
    // just as a web response can.
    EXPECT_EQ(12, d->responses[0].expectedContentLength);
    std::remove(path.c_str());
    // rmdir removes empty folders only, so the file has to go first.
    rmdir(folder.c_str());
}

TEST_F(URLConnectionTest, TheEnvironmentsProxyIsNotTaken)
{
    // Nothing listens on this port, so a connection that took up any of these proxies would fail
    // instead of reaching the test server.
    const std::string unused = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort());
    setenv("http_proxy", unused.c_str(), 1);
    setenv("HTTPS_PROXY", unused.c_str(), 1);
    setenv("ALL_PROXY", unused.c_str(), 1);
    auto d = Get(server.URL("/bytes?size=5"));
    // Cleared before the check and not after it, since the environment belongs to the whole
    // process and later tests must not find these values.
    unsetenv("http_proxy");
    unsetenv("HTTPS_PROXY");
    unsetenv("ALL_PROXY");
    EXPECT_TRUE(d->finished) << d->error;
}

TEST_F(URLConnectionTest, CredentialChallengesWaitForTheDelegatesAnswer)
{
    const std::string url = server.URL("/auth?user=ann&password=secret&realm=vault");
    const struct
    {
        RecordingDelegate::Answer answer;
        const char* password;
        const char* trace;
        const char* body;
        // One entry for each challenge the delegate should get, holding the number of failures
        // before it. { 0, 1 } means a first challenge and a second after one refused attempt.
        std::vector<int> failureCounts;
        // Counts the server's side of it. Sending a credential costs a second request, while
        // continuing without one uses the 401 that has already come, so that case stays at 1.
        int requests;
    } cases[] = {
        { RecordingDelegate::kCredential, "secret", "challenge|response|data|finish|", "welcome", { 0 }, 2 },
        // Wrong credentials are refused again; the delegate then gives up.
        { RecordingDelegate::kCredential, "wrong", "challenge|challenge|fail|", "", { 0, 1 }, 2 },
        { RecordingDelegate::kCancel, "secret", "challenge|fail|", "", { 0 }, 1 },
        { RecordingDelegate::kContinue, "secret", "challenge|response|data|finish|", "who are you", { 0 }, 1 },
        // A delegate that does not answer such spaces gets the 401.
        { RecordingDelegate::kDecline, "secret", "response|data|finish|", "who are you", {}, 1 },
    };
    for (const auto& c : cases)
    {
        auto d = std::make_shared<RecordingDelegate>();
        d->answer = c.answer;
        d->user = "ann";
        d->password = c.password;
        server.Reset();
        URLRequest request;
        request.url = url;
        // The plain delegate would send the same wrong password to each new challenge, so this
        // case needs one that gives up.
        if (c.answer == RecordingDelegate::kCredential && std::string(c.password) == "wrong")
        {
            // Answers the first challenge, cancels the second.
            class Once : public RecordingDelegate
            {
                void ConnectionDidReceiveAuthenticationChallenge(URLConnection& connection,
                                                                 const std::shared_ptr<URLAuthenticationChallenge>& challenge) override
                {
                    // The failure count is 0 for the first challenge and 1 after the refusal, so
                    // the credential goes out once. Changing the member and then calling the base
                    // method keeps the recording in one place.
                    answer = challenge->GetPreviousFailureCount() == 0 ? kCredential : kCancel;
                    RecordingDelegate::ConnectionDidReceiveAuthenticationChallenge(connection, challenge);
                }
            };
            auto once = std::make_shared<Once>();
            once->user = "ann";
            once->password = "wrong";
            once->answer = RecordingDelegate::kCredential;
            d = once;
        }
        d = Run(request, d);
        EXPECT_EQ(c.trace, d->trace) << c.answer << c.password;
        EXPECT_EQ(c.body, d->Text());
        // Fatal on a mismatch, because the loop below uses the same index for both lists.
        ASSERT_EQ(c.failureCounts.size(), d->challenges.size());
        for (size_t i = 0; i < c.failureCounts.size(); ++i)
        {
            const URLProtectionSpace& space = d->challenges[i].GetProtectionSpace();
            EXPECT_EQ(c.failureCounts[i], d->challenges[i].GetPreviousFailureCount());
            EXPECT_EQ("127.0.0.1", space.host);
            EXPECT_EQ(server.Port(), space.port);
            EXPECT_EQ("vault", space.realm);
            EXPECT_EQ(kURLAuthenticationMethodHTTPBasic, space.authenticationMethod);
        }
        if (!d->responses.empty())
        {
            // The two cases that end in an error get no response and skip this. Of the others,
            // only the accepted credential leads to 200; continuing or declining shows the 401.
            EXPECT_EQ(c.answer == RecordingDelegate::kCredential ? 200 : 401, d->responses[0].statusCode);
        }
        EXPECT_EQ(c.requests, server.RequestCount());
    }
}

TEST_F(URLConnectionTest, ServerTrustIsEvaluatedAndAFailedOneEndsTheRequest)
{
    const std::string folder = MakeTemporaryWebFolder();
    const std::string address = folder + "/address.pem", addressKey = folder + "/address.key";
    const std::string named = folder + "/named.pem", namedKey = folder + "/named.key";
    ASSERT_TRUE(MakeSelfSignedCertificate({ "127.0.0.1" }, address, addressKey));
    ASSERT_TRUE(MakeSelfSignedCertificate({ "zorva-test.invalid" }, named, namedKey));
    WebTestServer::Options forAddress, forName;
    forAddress.certificateFile = address;
    forAddress.keyFile = addressKey;
    forAddress.lifetimeSeconds = 60;
    forName.certificateFile = named;
    forName.keyFile = namedKey;
    forName.lifetimeSeconds = 60;
    // Two servers of the test's own, since the shared one from the fixture is started without a
    // certificate.
    WebTestServer secure(forAddress), misnamed(forName);
    ASSERT_TRUE(secure.Running());
    ASSERT_TRUE(misnamed.Running());

    const struct
    {
        const WebTestServer* server;
        std::string trusted;
        bool succeeds;
    } cases[] = {
        // Signed by nobody the device trusts.
        { &secure, "", false },
        { &secure, address, true },
        // Trusted, but for another host name.
        { &misnamed, named, false },
    };
    for (const auto& c : cases)
    {
        URLConnectionSettings settings;
        settings.trustedCertificatesFile = c.trusted;
        // Applied for each case before its connection is created, so the same server is refused in
        // the first case and accepted in the second.
        SetURLConnectionSettings(settings);
        auto d = Get(c.server->URL("/bytes?size=20"));
        // Evaluation that fails is still put to the delegate, once, with the result readable from
        // the challenge. This delegate then cancels, which gives the trace "trust|fail|".
        ASSERT_EQ(1u, d->challenges.size()) << d->trace;
        EXPECT_EQ(kURLAuthenticationMethodServerTrust, d->challenges[0].GetProtectionSpace().authenticationMethod);
        EXPECT_EQ(c.succeeds, d->challenges[0].IsServerTrusted());
        if (c.succeeds)
        {
            EXPECT_EQ("trust|response|data|finish|", d->trace);
            EXPECT_TRUE(d->body == WebTestBytes(20));
        }
        else
        {
            EXPECT_EQ("trust|fail|", d->trace);
            EXPECT_EQ("The certificate for this server is invalid.", d->error);
            EXPECT_FALSE(d->challenges[0].GetTrustError().empty());
        }
    }
    // Without a delegate's answer the system's evaluation decides alone.
    auto d = std::make_shared<RecordingDelegate>();
    // The delegate now says it does not handle server trust, so no challenge may appear in the
    // trace, just the failure.
    d->answerTrust = false;
    URLRequest request;
    request.url = secure.URL("/bytes?size=20");
    // Default settings drop the certificate file left by the last case, so this server's signer is
    // unknown again.
    SetURLConnectionSettings(URLConnectionSettings());
    d = Run(request, d);
    EXPECT_EQ("fail|", d->trace);
    for (const std::string& file : { address, addressKey, named, namedKey })
        std::remove(file.c_str());
    rmdir(folder.c_str());
}

TEST_F(URLConnectionTest, NoCallbackComesAfterACancel)
{
    // Cancelled from inside a data callback of a slow body.
    auto d = std::make_shared<RecordingDelegate>();
    // Any first byte reaches this limit, so the cancel happens inside the first data callback
    // while most of the 200000 bytes are still to come.
    d->cancelAfterBytes = 1;
    URLRequest request;
    request.url = server.URL("/bytes?size=200000&chunk=1000&delay=5");
    d = Run(request, d);
    const std::string trace = d->trace;
    // Taken before the run loop is turned again. A callback delivered after the cancel would raise
    // the delegate's count above this copy, even where the merged trace would look unchanged.
    const size_t chunks = d->chunks;
    // Whatever was on its way is dropped.
    ASSERT_TRUE(WaitForURLConnectionTransfersToEnd(10.0));
    RunLoop::Current().RunInMode(kRunLoopDefaultMode, 0.0, false);
    EXPECT_EQ("response|data|", trace);
    EXPECT_EQ(chunks, d->chunks);
    EXPECT_FALSE(d->finished);

    // Cancelled before anything came, and the delegate let go.
    auto early = std::make_shared<RecordingDelegate>();
    std::weak_ptr<RecordingDelegate> watched = early;
    request.url = server.URL("/stall?send=10&seconds=2");
    std::shared_ptr<URLConnection> connection = URLConnection::Create(request, early);
    // From here on the connection's side is the only one that can keep the delegate alive, so the
    // weak pointer tells whether Cancel lets go of it.
    early.reset();
    ASSERT_TRUE(connection->Start());
    connection->Cancel();
    // Checked straight after Cancel, without turning the run loop: the delegate must be released
    // at once and not when the stalled transfer ends.
    EXPECT_TRUE(watched.expired());
    EXPECT_FALSE(connection->Start()) << "a connection starts once";
}

TEST_F(URLConnectionTest, ManyRequestsRunSideBySide)
{
    std::vector<std::shared_ptr<RecordingDelegate> > delegates;
    std::vector<std::shared_ptr<URLConnection> > connections;
    // Sizes run from 20000 to 20007, so bytes that end up with the wrong delegate show as a wrong
    // body.
    for (int i = 0; i < 8; ++i)
    {
        auto d = std::make_shared<RecordingDelegate>();
        URLRequest request;
        request.url = server.URL("/bytes?size=" + std::to_string(20000 + i) + "&chunk=4000&delay=2");
        // Connections are kept in the vector so that all of them live until the pump below is
        // done.
        connections.push_back(URLConnection::Create(request, d));
        delegates.push_back(d);
        ASSERT_TRUE(connections.back()->Start());
    }
    // A single loop on this thread serves the eight transfers and stops when the last of them has
    // ended, in whatever order they do.
    ASSERT_TRUE(PumpCurrentRunLoopUntil([&] {
        return std::all_of(delegates.begin(), delegates.end(), [](const std::shared_ptr<RecordingDelegate>& d) { return d->Ended(); });
    }));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(delegates[i]->body == WebTestBytes(20000 + i)) << i;
}
} // namespace
