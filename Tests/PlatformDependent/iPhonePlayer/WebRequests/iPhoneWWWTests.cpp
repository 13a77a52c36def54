// The device's download against the loopback test server: bodies with and
// without a length and how the buffer grows, POST bodies and headers, the
// URL's user information and which challenges it answers, failures that
// must end, cancel and destruction while the transfer runs, and a
// "ZorvaWeb" body fed to its web stream as it arrives.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Foundation/URLConnection.h"
#include "Platform/Shell/RunLoop.h"
#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunLoopTestSupport.h"
#include "Tests/Support/WebStreamTestSupport.h"
#include "Tests/Support/WebTestServer.h"

namespace
{
// The folder the server's /file/ paths serve, with a packed bundle in it.
struct ServedFiles
{
    ServedFiles() : folder(MakeTemporaryWebFolder())
    {
        packed = WriteZorvaWebFile(SampleWebFiles(), {});
        FILE* out = std::fopen((folder + "/sample.zorvaweb").c_str(), "wb");
        std::fwrite(packed.data(), 1, packed.size(), out);
        std::fclose(out);
    }
    ~ServedFiles()
    {
        std::remove((folder + "/sample.zorvaweb").c_str());
        rmdir(folder.c_str());
    }
    std::string folder;
    std::vector<uint8_t> packed;
};

ServedFiles& Files()
{
    static ServedFiles files;
    return files;
}

WebTestServer& Server()
{
    static WebTestServer server([] {
        WebTestServer::Options options;
        options.root = Files().folder;
        return options;
    }());
    return server;
}

// Percent-encoded, for a URL inside a query.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
    {
        if (std::isalnum(c))
            out += static_cast<char>(c);
        else
        {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string Bytes(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

class iPhoneWWWTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running());
        m_Settings = GetURLConnectionSettings();
        server.Reset();
    }
    void TearDown() override
    {
        for (iPhoneWWW* download : m_Downloads)
            download->Release();
        m_Downloads.clear();
        SetURLConnectionSettings(m_Settings);
        SetWWWMaximumBodySize(512u << 20);
        SetWWWReallocateForTests(nullptr);
        EXPECT_TRUE(WaitForURLConnectionTransfersToEnd(10.0));
        RunLoop::Current().RunInMode(kRunLoopDefaultMode, 0.0, false);
    }

    iPhoneWWW& Start(const std::string& url, const std::string& post = std::string(), const WWWHeaders& headers = {})
    {
        iPhoneWWW* download = new iPhoneWWW(url, post.empty() ? nullptr : reinterpret_cast<const uint8_t*>(post.data()),
                                            post.empty() ? -1 : static_cast<int>(post.size()), headers, false, 0);
        download->Retain();
        m_Downloads.push_back(download);
        return *download;
    }
    iPhoneWWW& Run(const std::string& url, const std::string& post = std::string(), const WWWHeaders& headers = {})
    {
        iPhoneWWW& download = Start(url, post, headers);
        EXPECT_TRUE(PumpCurrentRunLoopUntil([&] { return download.IsDone(); })) << url;
        return download;
    }

    WebTestServer& server = Server();
    URLConnectionSettings m_Settings;
    std::vector<iPhoneWWW*> m_Downloads;
};

TEST_F(iPhoneWWWTest, ABodyArrivesWholeAndTheBufferGrowsOnlyWithWhatArrived)
{
    const size_t size = 5u << 20;
    for (bool withLength : { true, false })
    {
        iPhoneWWW& download = Start(server.URL("/bytes?size=" + std::to_string(size) + (withLength ? "" : "&length=0")));
        EXPECT_EQ(0.0f, download.GetProgress());
        EXPECT_EQ(0.0f, download.GetUploadProgress());
        EXPECT_FALSE(download.HasDownloadedOK());
        std::vector<float> progress;
        ASSERT_TRUE(PumpCurrentRunLoopUntil([&] {
            progress.push_back(download.GetProgress());
            return download.IsDone();
        }));
        EXPECT_EQ("", download.GetError());
        EXPECT_TRUE(download.HasDownloadedOK());
        ASSERT_EQ(size, download.GetSize());
        EXPECT_TRUE(Bytes(download.GetData(), download.GetSize()) == Bytes(WebTestBytes(size).data(), size));
        EXPECT_EQ(0.0, download.GetETA());
        EXPECT_EQ(1.0f, download.GetUploadProgress());
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        if (withLength)
        {
            EXPECT_EQ(1.0f, download.GetProgress());
            // The announced length caps the last step: no byte to spare.
            EXPECT_EQ(size, download.GetCapacity());
        }
        else
        {
            EXPECT_EQ(0.0f, download.GetProgress());
            EXPECT_EQ(0.0f, progress.back());
            EXPECT_LT(download.GetCapacity(), size * 2);
        }
    }
}

TEST_F(iPhoneWWWTest, AnAnnouncedLengthAloneReservesNothing)
{
    // 4 GiB announced, 100 000 bytes sent, then the connection closes.
    iPhoneWWW& download = Run(server.URL("/cut?announce=4294967296&send=100000"));
    EXPECT_EQ("The network connection was lost.", download.GetError());
    EXPECT_TRUE(download.IsDone());
    EXPECT_EQ(100000u, download.GetSize());
    EXPECT_LT(download.GetCapacity(), 400000u);
    EXPECT_EQ(4294967296ull, download.GetEstimatedSize());
    EXPECT_NEAR(100000.0 / 4294967296.0, download.GetProgress(), 1e-9);
}

TEST_F(iPhoneWWWTest, ABodyThatDoesNotFitEndsTheRequestWithAnError)
{
    static int allowed;
    const struct
    {
        const char* what;
        size_t maximum;
        int reallocations;
    } cases[] = {
        { "larger than the largest body", 100000, 1000 },
        { "memory runs out", 512u << 20, 2 },
    };
    for (const auto& c : cases)
    {
        SetWWWMaximumBodySize(c.maximum);
        allowed = c.reallocations;
        SetWWWReallocateForTests([](void* block, size_t bytes) -> void* {
            return allowed-- > 0 ? std::realloc(block, bytes) : nullptr;
        });
        LogCapture log;
        iPhoneWWW& download = Run(server.URL("/bytes?size=300000&chunk=1000&delay=1"));
        SetWWWReallocateForTests(nullptr);
        EXPECT_EQ("WWW: out of memory", download.GetError()) << c.what;
        EXPECT_TRUE(download.IsDone());
        EXPECT_EQ(1u, log.CountContaining("WWW: out of memory")) << c.what;
        EXPECT_LE(download.GetSize(), 300000u);
        EXPECT_LE(download.GetCapacity(), c.maximum);
    }
}

TEST_F(iPhoneWWWTest, APostSendsItsBodyAndHeadersAndAnEmptyOneIsAGet)
{
    const std::string body("level=3&name=b\xc3\xa9\0end", 20);
    iPhoneWWW& posted = Run(server.URL("/echo"), body, { { "X-Zorva-Mode", "hard" }, { "Content-Type", "text/plain" } });
    EXPECT_EQ(body, Bytes(posted.GetData(), posted.GetSize()));
    std::string raw = server.LastRequest();
    EXPECT_EQ(0u, raw.find("POST /echo HTTP/1.1\r\n")) << raw;
    EXPECT_NE(std::string::npos, raw.find("\r\nContent-Length: 20\r\n")) << raw;
    EXPECT_NE(std::string::npos, raw.find("\r\nX-Zorva-Mode: hard\r\n")) << raw;
    EXPECT_NE(std::string::npos, raw.find("\r\nContent-Type: text/plain\r\n")) << raw;
    EXPECT_EQ(body, raw.substr(raw.size() - body.size()));

    iPhoneWWW& empty = Run(server.URL("/echo"), std::string(), { { "X-Zorva-Mode", "hard" } });
    EXPECT_EQ(0u, empty.GetSize());
    raw = server.LastRequest();
    EXPECT_EQ(0u, raw.find("GET /echo HTTP/1.1\r\n")) << raw;
    EXPECT_EQ(std::string::npos, raw.find("X-Zorva-Mode")) << raw;
    EXPECT_EQ(std::string::npos, raw.find("Content-Length")) << raw;
}

TEST_F(iPhoneWWWTest, TheUserInformationIsTakenOnlyFromTheAuthority)
{
    const struct
    {
        const char* url;
        const char* stripped;
        const char* user;
        const char* password;
    } cases[] = {
        { "http://ann:secret@host/a", "http://host/a", "ann", "secret" },
        { "http://ann@host:8080/", "http://host:8080/", "ann", "" },
        { "http://ann:@host", "http://host", "ann", "" },
        { "http://:pw@host/", "http://host/", "", "pw" },
        // A password holding ':' and an unescaped '@': the last '@' of the authority ends it.
        { "http://ann:a:b@c@host/x", "http://host/x", "ann", "a:b@c" },
        { "ann:secret@host/path", "host/path", "ann", "secret" },
        // Not in the authority: the URL stays as it is.
        { "http://host/a?mail=x@y.org", "http://host/a?mail=x@y.org", "", "" },
        { "http://host/people/@ann", "http://host/people/@ann", "", "" },
        { "http://host#at@x", "http://host#at@x", "", "" },
        { "http://host?q=a://b@c", "http://host?q=a://b@c", "", "" },
        { "", "", "", "" },
        { "@", "", "", "" },
    };
    for (const auto& c : cases)
    {
        std::string stripped, user, password;
        const bool found = SplitURLUserInformation(c.url, &stripped, &user, &password);
        EXPECT_EQ(c.stripped, stripped) << c.url;
        EXPECT_EQ(c.user, user) << c.url;
        EXPECT_EQ(c.password, password) << c.url;
        EXPECT_EQ(std::string(c.url) != c.stripped, found) << c.url;
    }
    std::string stripped, user, password;
    SplitURLUserInformation("http://" + std::string(300, 'u') + ":" + std::string(300, 'p') + "@host/", &stripped, &user, &password);
    EXPECT_EQ(255u, user.size());
    EXPECT_EQ(255u, password.size());
    EXPECT_EQ("http://host/", stripped);
}

TEST_F(iPhoneWWWTest, TheURLsCredentialsAnswerOnlyTheirOwnHostOnceAndNeverTravel)
{
    WebTestServer other;
    ASSERT_TRUE(other.Running());
    const std::string origin = "127.0.0.1:" + std::to_string(server.Port());
    const std::string refused = "The connection failed because the user cancelled required authentication.";
    const struct
    {
        std::string url;
        std::string error;
        std::string body;
        int requests;
        int otherRequests;
    } cases[] = {
        { "http://ann:secret@" + origin + "/auth?user=ann&password=secret", "", "welcome", 2, 0 },
        // Refused once: the second challenge ends the request.
        { "http://ann:wrong@" + origin + "/auth?user=ann&password=secret", refused, "", 2, 0 },
        // No credentials: none are made up.
        { "http://" + origin + "/auth?user=&password=", refused, "", 1, 0 },
        // Sent on to another port, which challenges: it gets none.
        { "http://ann:secret@" + origin + "/redirect?to=" + Escaped(other.URL("/auth?user=ann&password=secret")), refused,
          "", 1, 1 },
        // An at sign in the query leaves the URL and its host alone.
        { "http://" + origin + "/bytes?size=3&mail=ann@example.invalid", "", std::string("\x00\x07\x0e", 3), 1, 0 },
    };
    for (const auto& c : cases)
    {
        server.Reset();
        other.Reset();
        LogCapture log;
        iPhoneWWW& download = Run(c.url);
        EXPECT_EQ(c.error, download.GetError()) << c.url;
        if (c.error.empty())
        {
            EXPECT_EQ(c.body, Bytes(download.GetData(), download.GetSize())) << c.url;
        }
        EXPECT_EQ(c.requests, server.RequestCount()) << c.url;
        EXPECT_EQ(c.otherRequests, other.RequestCount()) << c.url;
        // The kept URL holds no user information, and nothing printed or
        // sent elsewhere carries the password.
        EXPECT_EQ(std::string::npos, download.GetUrl().find("ann:")) << c.url;
        EXPECT_EQ(std::string::npos, download.GetUrl().find("secret@")) << c.url;
        EXPECT_EQ(std::string::npos, log.ConsoleText().find("ann:")) << c.url;
        EXPECT_EQ(std::string::npos, other.LastRequest().find("Authorization")) << c.url;
    }
    // The first request of an answered challenge carries no credentials.
    server.Reset();
    Run("http://ann:secret@" + origin + "/status?code=200&text=open");
    const std::string raw = server.LastRequest();
    EXPECT_EQ(0u, raw.find("GET /status?code=200&text=open HTTP/1.1\r\n")) << raw;
    EXPECT_EQ(std::string::npos, raw.find("Authorization")) << raw;
    EXPECT_EQ(std::string::npos, raw.find("ann")) << raw;
}

TEST_F(iPhoneWWWTest, FailuresEndTheRequestDoneWithAnError)
{
    const std::string folder = MakeTemporaryWebFolder();
    const std::string certificate = folder + "/self.pem", key = folder + "/self.key";
    ASSERT_TRUE(MakeSelfSignedCertificate({ "127.0.0.1" }, certificate, key));
    WebTestServer::Options options;
    options.certificateFile = certificate;
    options.keyFile = key;
    options.lifetimeSeconds = 60;
    WebTestServer secure(options);
    ASSERT_TRUE(secure.Running());
    URLConnectionSettings settings;
    settings.stallTimeout = 1;
    SetURLConnectionSettings(settings);
    const struct
    {
        std::string url;
        const char* error;
    } cases[] = {
        { "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/", "Could not connect to the server." },
        { server.URL("/cut?announce=50000&send=2000"), "The network connection was lost." },
        { server.URL("/stall?send=10&seconds=4"), "The request timed out." },
        { secure.URL("/bytes?size=10"), "The certificate for this server is invalid." },
    };
    for (const auto& c : cases)
    {
        iPhoneWWW& download = Run(c.url);
        EXPECT_TRUE(download.IsDone()) << c.url;
        EXPECT_EQ(c.error, download.GetError()) << c.url;
        EXPECT_EQ(0.0, download.GetETA());
    }
    std::remove(certificate.c_str());
    std::remove(key.c_str());
    rmdir(folder.c_str());
}

TEST_F(iPhoneWWWTest, ACancelStopsTheTransferAtTheNextChunk)
{
    const size_t size = 400000;
    iPhoneWWW& download = Start(server.URL("/bytes?size=" + std::to_string(size) + "&chunk=2000&delay=5"));
    download.Cancel();
    ASSERT_TRUE(PumpCurrentRunLoopUntil([&] { return download.IsDone(); }));
    EXPECT_EQ("cancelled", download.GetError());
    EXPECT_GT(download.GetSize(), 0u);
    EXPECT_LT(download.GetSize(), size / 2);
    // A finished download ignores it.
    iPhoneWWW& finished = Run(server.URL("/bytes?size=10"));
    finished.Cancel();
    EXPECT_EQ("", finished.GetError());
}

TEST_F(iPhoneWWWTest, ADownloadDestroyedWhileItRunsLeavesNothingBehind)
{
    for (int i = 0; i < 4; ++i)
    {
        iPhoneWWW* download = new iPhoneWWW(server.URL("/bytes?size=2000000&chunk=20000&delay=1"), nullptr, -1, {}, false, 0);
        download->Retain();
        PumpCurrentRunLoopUntil([&] { return download->GetPartialSize() > static_cast<size_t>(i) * 20000; }, 10.0);
        download->Release();
    }
    // Whatever the connection had on its way is dropped without a reader.
    EXPECT_TRUE(WaitForURLConnectionTransfersToEnd(10.0));
    RunLoop::Current().RunInMode(kRunLoopDefaultMode, 0.0, false);
}

TEST_F(iPhoneWWWTest, AWebStreamServedInSlowChunksIsFedAsItArrives)
{
    const std::vector<ZorvaWebFileEntry> files = SampleWebFiles();
    iPhoneWWW& download = Start(server.URL("/file/sample.zorvaweb?chunk=7000&delay=1"));
    download.SetThreadPriority(1);
    ZorvaWebStream* stream = nullptr;
    // The stream is there while the body still arrives, and takes its bytes.
    ASSERT_TRUE(PumpCurrentRunLoopUntil([&] { return (stream = download.GetZorvaWebStream()) != nullptr; }));
    EXPECT_FALSE(download.IsDone());
    EXPECT_EQ(1, stream->GetDecompressionPriority());
    ASSERT_TRUE(PumpCurrentRunLoopUntil([&] { return download.IsDone(); }));
    EXPECT_EQ(stream, download.GetZorvaWebStream());
    UpdateUntilSettled(*stream);
    EXPECT_EQ(nullptr, stream->GetError());
    EXPECT_TRUE(stream->IsReady());
    EXPECT_EQ(Files().packed.size(), download.GetEstimatedSize());
    ASSERT_EQ(files.size(), stream->GetEntries().size());
    for (size_t i = 0; i < files.size(); ++i)
    {
        const CompressedFileStream::Entry& entry = stream->GetEntries()[i];
        EXPECT_TRUE(files[i].bytes == ReadDecodedBytes(*stream->GetMemoryDecompressor(), entry.offset, entry.end)) << entry.name;
    }
    // A body that is not one makes none.
    iPhoneWWW& plain = Run(server.URL("/bytes?size=300000&chunk=7000&delay=1"));
    EXPECT_EQ(nullptr, plain.GetZorvaWebStream());
}

TEST_F(iPhoneWWWTest, CreateMakesTheDevicesDownload)
{
    InstallIPhoneWWW();
    WWW* download = WWW::Create(server.URL("/bytes?size=4"), nullptr, -1, {}, false, 0);
    ASSERT_NE(nullptr, download);
    download->Retain();
    EXPECT_EQ(kWWWTypePlatform, download->GetType());
    EXPECT_EQ(1, download->GetSecurityPolicy());
    download->BlockUntilDone();
    EXPECT_TRUE(download->IsDone());
    EXPECT_EQ(4u, download->GetSize());
    EXPECT_EQ("", download->GetResponseHeaders());
    download->Release();
}
} // namespace
