// Scripts' web requests in the real script host against the loopback test
// server (Tests/Managed/WebRequestScripts.cs): the WWW members, textures,
// posts and their headers, not waiting, disposal, a coroutine's wait, forms
// checked by the server's own parse, the transcoder's table and round
// trips, the cache's members, text assets, procedural materials and a clip
// streamed from a slow download.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <regex>

#include "Platform/Audio/AudioKitSeams.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Shell/RunLoop.h"
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/Misc/CachingManager/CacheTestSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunLoopTestSupport.h"
#include "Tests/Support/WebTestServer.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

const double kNone = 0, kNullReference = 1, kZorvaException = 2, kOther = 4;

// The served folder: two pictures of the fixtures, a tone and a packed bundle.
std::string ServedFolder()
{
    const std::string folder = MakeTemporaryWebFolder();
    for (const char* name : { "gamma.png", "colour.jpg" })
    {
        std::string bytes;
        EXPECT_TRUE(ReadFileToString(bytes, std::string(ZORVA_IMAGE_FIXTURES_DIR) + "/" + name));
        EXPECT_TRUE(WriteWebTestFile(folder, name, std::vector<uint8_t>(bytes.begin(), bytes.end())));
    }
    EXPECT_TRUE(WriteWebTestFile(folder, "tone.wav", audiotest::MakeWav(audiotest::Sine(440.0, 3.0, 1, 22050), 1, 22050)));
    std::string bundle;
    EXPECT_TRUE(ReadFileToString(bundle, ZORVA_WEB_BUNDLE_FIXTURE));
    EXPECT_TRUE(WriteWebTestFile(folder, "twin.zorvaweb", std::vector<uint8_t>(bundle.begin(), bundle.end())));
    return folder;
}

WebTestServer& Server()
{
    static WebTestServer server(ServedFolder());
    return server;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
    {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The server's parse of a form: one line per part.
std::string FormLine(const std::string& name, const std::string& file, const std::string& type, const std::string& bytes)
{
    return name + "\t" + file + "\t" + type + "\t" + Hex(bytes) + "\n";
}

class WebRequestScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running());
        ResetScriptTime();
        m_Host = LoadTestScript("WebRequestHost", m_GameObject);
        m_Host->SetEnabled(false);
        m_Creator = WWW::SetCreator(nullptr);
        InstallIPhoneWWW();
        Ask("SetServer", { double(server.Port()) });
        server.Reset();
        TakeTrace();
    }
    void TearDown() override
    {
        Ask("CleanUp");
        DestroyTestGameObject(m_GameObject);
        // The scripts' downloads go with their finalizers.
        Forget();
        CollectGarbageAndRunReleases();
        EXPECT_TRUE(WaitForURLConnectionTransfersToEnd(10.0));
        RunLoop::Current().RunInMode(kRunLoopDefaultMode, 0.0, false);
        WWW::SetCreator(m_Creator);
        TakeTrace();
    }
    void Forget() { Ask("Forget"); }

    std::vector<double> Ask(const char* method, const std::vector<double>& arguments = {})
    {
        return CallProbe("WebRequestProbe", method, arguments);
    }
    void Call(const char* method, const std::string& argument = "")
    {
        CallScript(*m_Host, method, BoxString(argument.c_str()));
    }
    // Pumps the run loop, where the download's callbacks arrive, until it is done.
    void WaitDone()
    {
        EXPECT_TRUE(PumpCurrentRunLoopUntil([&] { return Ask("IsDone")[0] == 1; }));
    }
    void OpenAndWait(const std::string& path)
    {
        Call("Open", path);
        WaitDone();
    }
    // What the scripts traced in answer.
    std::string Traced(const char* method, const std::string& argument = "")
    {
        TakeTrace();
        Call(method, argument);
        return TakeTrace();
    }

    WebTestServer& server = Server();
    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Host = nullptr;
    WWW::Creator m_Creator = nullptr;
};

// ---------------------------------------------------------------- WWW members

TEST_F(WebRequestScriptTest, TheMembersFollowTheDownloadFromStartToFinish)
{
    const size_t size = 200000;
    Call("Open", "/bytes?size=" + std::to_string(size) + "&chunk=10000&delay=20");
    // isDone, progress, uploadProgress, size, bytes, no error.
    EXPECT_EQ((std::vector<double>{ 0, 0, 0, 0, 0, 1 }), Ask("State"));
    EXPECT_EQ((std::vector<double>{ kZorvaException, kZorvaException }), Ask("BeforeDone"));
    EXPECT_EQ((std::vector<double>{ 2, 0, 4 }), Ask("ThreadPriorities"));
    WaitDone();
    EXPECT_EQ((std::vector<double>{ 1, 1, 1, double(size), double(size), 1 }), Ask("State"));
    const std::vector<uint8_t> expected = WebTestBytes(size);
    double sum = 0;
    for (uint8_t b : expected)
        sum += b;
    EXPECT_EQ((std::vector<double>{ double(expected[1234]), sum }), Ask("BytesAt", { 1234 }));
    EXPECT_EQ(server.URL("/bytes?size=200000&chunk=10000&delay=20"), Traced("TraceURL"));
    EXPECT_EQ("<null>", Traced("TraceError"));

    // No header text on this device; no Ogg Vorbis either.
    LogCapture log;
    EXPECT_EQ((std::vector<double>{ 0, 0, 1 }), Ask("HeadersAndOgg"));
    const std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Streaming of 'ogg' on this platform is not supported", entries[0].message);
    EXPECT_EQ("Runtime/ExportGenerated/iPhonePlayer-armv7/Utils", entries[0].file);
    EXPECT_EQ(250, entries[0].line);

    // A failed download: done, with an error text and no bytes.
    Call("OpenURL", "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/none");
    WaitDone();
    EXPECT_EQ((std::vector<double>{ 1, 0, 0, 0, 0, 0 }), Ask("State"));
    EXPECT_NE("<null>", Traced("TraceError"));
}

TEST_F(WebRequestScriptTest, TexturesComeFromPNGAndJPEGBytesAndThePlaceholderOtherwise)
{
    const double kARGB32 = 5, kRGB24 = 3;
    const struct
    {
        const char* path;
        std::vector<double> texture;
    } cases[] = {
        { "/file/gamma.png", { 4, 2, kARGB32 } },
        { "/file/colour.jpg", { 16, 8, kRGB24 } },
        { "/bytes?size=100", { 8, 8, kRGB24 } },
    };
    for (const auto& c : cases)
    {
        OpenAndWait(c.path);
        EXPECT_EQ(c.texture, Ask("Texture")) << c.path;
    }
    // Into an existing texture, which takes the picture's size; a null one raises.
    OpenAndWait("/file/colour.jpg");
    EXPECT_EQ((std::vector<double>{ 16, 8, kNullReference }), Ask("LoadIntoExisting"));

    // Unfinished: the placeholder, and an existing texture left as it is.
    Call("Open", "/bytes?size=100000&chunk=1000&delay=20");
    EXPECT_EQ((std::vector<double>{ 8, 8, kRGB24 }), Ask("Texture"));
    EXPECT_EQ((std::vector<double>{ 2, 2, kNone }), Ask("LoadIntoExisting"));
    EXPECT_EQ((std::vector<double>{ 8, 8 }), Ask("TextureOfURL"));
}

TEST_F(WebRequestScriptTest, PostsCarryTheirBodyAndHeadersAndLeaveOutLineBreakingEntries)
{
    Call("Post", "/echo");
    WaitDone();
    // The echo is UTF-8, read as such without a character set.
    EXPECT_EQ("posted body \xc3\xa9", Traced("TraceText"));
    std::string request = server.LastRequest();
    EXPECT_EQ(0u, request.find("POST /echo HTTP/1.1\r\n")) << request;
    for (const char* line : { "\r\nX-First: one\r\n", "\r\nX-Second: two words\r\n", "\r\nContent-Length: 14\r\n" })
        EXPECT_NE(std::string::npos, request.find(line)) << line << request;

    LogCapture log;
    Call("PostBrokenHeaders", "/echo");
    WaitDone();
    request = server.LastRequest();
    EXPECT_NE(std::string::npos, request.find("\r\nX-Kept: kept\r\n")) << request;
    EXPECT_EQ(std::string::npos, request.find("Injected")) << request;
    EXPECT_EQ(std::string::npos, request.find("X-Value-Break")) << request;
    EXPECT_EQ(2u, log.CountContaining("a request header whose name or value holds a line break was left out"));

    // An odd header array: its last name has no value and is left out.
    Call("OpenWithOddHeaders", "/bytes?size=1");
    WaitDone();
    request = server.LastRequest();
    EXPECT_NE(std::string::npos, request.find("\r\nX-Paired: value\r\n")) << request;
    EXPECT_EQ(std::string::npos, request.find("X-Alone")) << request;
}

TEST_F(WebRequestScriptTest, ABundleDownloadedInSlowChunksGivesItsAssetBundle)
{
    // The bundle's files are registered with a persistent manager of the test's own.
    InitPersistentManager();
    // The property waits for the download itself.
    Call("Open", "/slow/64/5/twin.zorvaweb");
    EXPECT_EQ((std::vector<double>{ 1, 2, 1 }), Ask("BundleOfDownload"));
    // A body that is no web stream gives none, with the error that says so.
    OpenAndWait("/bytes?size=1000");
    LogCapture log;
    EXPECT_EQ(std::vector<double>{ 0 }, Ask("BundleOfDownload"));
    EXPECT_EQ(1u, log.CountContaining("Failed to load asset bundle"));
    DestroyPreloadManager();
    CleanupPersistentManager();
}

TEST_F(WebRequestScriptTest, GetURLAndTextureOfURLDoNotWait)
{
    EXPECT_EQ("[]", Traced("TraceGetURL", "/bytes?size=10"));
    EXPECT_EQ((std::vector<double>{ 8, 8 }), Ask("TextureOfURL"));
}

TEST_F(WebRequestScriptTest, AfterDisposeTheErrorSaysCancelledAndTheRestRaises)
{
    Call("Open", "/bytes?size=100000&chunk=1000&delay=20");
    // Cancelled text, then the codes of bytes, isDone and texture, then the message.
    EXPECT_EQ((std::vector<double>{ 1, kNullReference, kNullReference, kNullReference, 1 }), Ask("AfterDispose"));
}

TEST_F(WebRequestScriptTest, LoadZorvaWebLogsTheURLWithoutItsUserInformation)
{
    const std::string plain = server.URL("/bytes?size=10");
    Call("OpenURL", "http://someone:pw-secret@" + plain.substr(std::string("http://").size()));
    WaitDone();
    EXPECT_EQ(plain, Traced("TraceURL"));
    LogCapture log;
    Call("LoadZorvaWeb");
    const std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Requested loading zorva web file " + plain + ". This will only be loaded in the web player.",
              entries[0].message);
    EXPECT_EQ(kLogModeLog, entries[0].mode);
    EXPECT_EQ(242, entries[0].line);
    EXPECT_EQ(std::string::npos, log.ConsoleText().find("pw-secret"));
    EXPECT_EQ(std::string::npos, server.LastRequest().find("pw-secret"));
}

TEST_F(WebRequestScriptTest, ACoroutineYieldingADownloadResumesInTheFrameAfterItFinished)
{
    ASSERT_NE(nullptr, m_Host->StartCoroutineByName("YieldDownload", BoxString("/bytes?size=60000&chunk=6000&delay=15")));
    std::string trace;
    const auto collect = [&trace] {
        const std::string more = TakeTrace();
        trace += (trace.empty() || more.empty() ? "" : "|") + more;
    };
    bool marked = false;
    for (int frame = 0; frame < 400 && trace.find("www:1") == std::string::npos; ++frame)
    {
        // The callbacks arrive between frames only.
        RunLoop::Current().WaitForSource(kRunLoopDefaultMode, 0.005);
        RunLoop::Current().RunInMode(kRunLoopDefaultMode, 0.0, false);
        if (!marked && Ask("IsDone")[0] == 1)
        {
            AddTraceMark("done");
            marked = true;
        }
        RunFrame();
        collect();
    }
    std::smatch match;
    ASSERT_TRUE(std::regex_search(trace, match, std::regex("\\|done\\|#([0-9]+)\\|www:1 done\\|eof$"))) << trace;
    EXPECT_EQ(0u, trace.find("www:0|#1|eof|#2|eof")) << trace;

    // A download yielded once it is done resumes in the next frame.
    const int frame = std::stoi(match[1]);
    ASSERT_NE(nullptr, m_Host->StartCoroutineByName("YieldFinished", nullptr));
    RunFrames(2);
    EXPECT_EQ("finished:0|#" + std::to_string(frame + 1) + "|finished:1|eof|#" + std::to_string(frame + 2) + "|eof",
              TakeTrace());
}

// ---------------------------------------------------------------- forms

TEST_F(WebRequestScriptTest, FormsAreFramedAsTheirKindAsks)
{
    // Empty, url-encoded type, multipart start and end, boundary characters,
    // the same boundary for the same seed, 40 draws of the shared generator.
    EXPECT_EQ((std::vector<double>{ 0, 1, 1, 1, 1, 1, 1 }), Ask("FormShapes"));
    EXPECT_EQ("name=value&second=two+words+%26+more&count=42", TakeTrace());
}

TEST_F(WebRequestScriptTest, TheServersParseOfAFormIsWhatTheScriptAdded)
{
    Call("PostForm", "text");
    WaitDone();
    EXPECT_EQ(FormLine("name", "-", "-", "value") + FormLine("second", "-", "-", "two words & more") +
                  FormLine("count", "-", "-", "42"),
              Traced("TraceText"));

    Call("PostForm", "mixed");
    WaitDone();
    const std::string utf8 = "text/plain; charset=\"utf-8\"";
    const std::string binary = "application/octet-stream";
    const std::string png(reinterpret_cast<const char*>("\x89PNG\r\n\x1a\n"), 8);
    EXPECT_EQ(FormLine("before", "-", utf8, "text first") +
                  FormLine("wide", "-", "text/plain; charset=\"utf-16\"", std::string("\xe9\0t\0\xe9\0", 6)) +
                  // Exactly the signature is not yet a PNG image; one byte more is.
                  FormLine("eight", "eight.dat", binary, png) +
                  FormLine("nine", "nine.png", "image/png", png + std::string(1, '\x08')) +
                  FormLine("named", "given.bin", binary, std::string("\0\1\2", 3)) +
                  FormLine("typed", "t.txt", "text/x-test", "\3") +
                  // Names outside printable ASCII, with a quote, a backslash or
                  // an encoded word's opening travel as encoded words.
                  FormLine("Gr\xc3\xbc\xc3\x9f" "e", "-", utf8, "non-ASCII name") +
                  FormLine("file", "na\xc3\xafve \"quoted\".bin", binary, "\4") + FormLine("with \"quote\"", "-", utf8, "q") +
                  FormLine("back\\slash", "-", utf8, "b") + FormLine("=?looks-encoded?=", "-", utf8, "e"),
              Traced("TraceText"));

    // Contents holding the boundary: a new one is drawn and the part stays whole.
    TakeTrace();
    Call("PostForm", "collision");
    EXPECT_EQ("new boundary", TakeTrace());
    WaitDone();
    const std::string parse = Traced("TraceText");
    const std::string first = FormLine("first", "first.dat", binary, "\1");
    ASSERT_EQ(0u, parse.find(first)) << parse;
    const std::string trap = parse.substr(first.size());
    EXPECT_EQ(0u, trap.find("trap\ttrap.dat\t" + binary + "\t" + Hex("head\r\n--"))) << parse;
    EXPECT_EQ(trap.size() - Hex("\r\n\r\ntail").size() - 1, trap.rfind(Hex("\r\n\r\ntail"))) << parse;
    EXPECT_EQ(std::string::npos, parse.find("defects")) << parse;
}

// ---------------------------------------------------------------- transcoding and headers

TEST_F(WebRequestScriptTest, TheTranscoderMatchesItsTableAndRestoresRandomBytes)
{
    EXPECT_EQ(std::vector<double>{ 428 }, Ask("Transcoding"));
    EXPECT_EQ("", TakeTrace());
    EXPECT_EQ((std::vector<double>{ 1, 1, 1, 1, 1, 1 }), Ask("EscapeEdges"));
}

TEST_F(WebRequestScriptTest, HeaderTextsParseIntoATableWhateverTheCulture)
{
    EXPECT_EQ((std::vector<double>{ 4, kOther }), Ask("ParseHeaderTexts"));
    EXPECT_EQ("", TakeTrace());
}

// ---------------------------------------------------------------- the cache

TEST_F(WebRequestScriptTest, CachingAnswersWithTheDownloadCache)
{
    TemporaryDeviceHome home;
    EXPECT_EQ((std::vector<double>{ 0, 1 }), Ask("CacheIndexes"));

    LogCapture log;
    const double limit = 5000000;
    // off, on, ready, delay above the cap, the delay, the limit, occupied and
    // used, free and available, DeleteFromCache, GetVersionFromCache,
    // IsVersionCached, MarkAsUsed.
    GetCachingManager().WaitForScan();
    EXPECT_EQ((std::vector<double>{ 0, 1, 1, 12960000, 3600, limit, 0, 0, limit, limit, 0, -1, 0, 0 }),
              Ask("CachingMembers", { limit }));
    EXPECT_EQ(1u, log.CountContaining("Cache expiration may not be higher then 12960000"));

    // Two named caches, the second holding a download.
    CachingManager& caching = GetCachingManager();
    ASSERT_TRUE(caching.SetCache("One", 1u << 30));
    // A cache is listed once it has a folder.
    ASSERT_NE("", GetCachePath("One", true));
    const std::string download = MakeDownloadFolder(GetCachePath("Two", true), "download", int(std::time(nullptr)));
    ASSERT_TRUE(caching.SetCache("Two", 1u << 30));
    caching.WaitForScan();
    const std::int64_t bytes = FolderBytes(download);
    ASSERT_GT(bytes, 0);
    TakeTrace();
    EXPECT_EQ((std::vector<double>{ 2, 1 }), Ask("CacheIndexes"));
    const std::string index = TakeTrace();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(index, match, std::regex("One 0 ([0-9]+)\\|Two ([0-9]+) ([0-9]+)")))
        << index;
    EXPECT_EQ(std::to_string(bytes), match[2].str());
    const long now = long(std::time(nullptr));
    for (int expiry : { 1, 3 })
    {
        EXPECT_GE(std::stol(match[expiry]), now);
        EXPECT_LE(std::stol(match[expiry]), now + 12960000 + 60);
    }
    // Both widths agree below 2 GiB.
    const std::vector<double> members = Ask("CachingMembers", { limit });
    EXPECT_EQ(double(bytes), members[6]);
    EXPECT_EQ(members[6], members[7]);
    EXPECT_EQ(limit - double(bytes), members[8]);
    EXPECT_EQ(members[8], members[9]);

    // Only plain names of the index are cleaned.
    TakeTrace();
    EXPECT_EQ((std::vector<double>{ 1, 0 }), Ask("CleanCaches"));
    EXPECT_EQ("=0|.=0|..=0|../Shared=0|Two/..=0|a\\b=0|Two=1", TakeTrace());
    EXPECT_TRUE(DirectoryExists(GetCachePath("One", false)));
    EXPECT_FALSE(DirectoryExists(GetCachePath("Two", false)));
}

// ---------------------------------------------------------------- text assets and procedural materials

TEST_F(WebRequestScriptTest, TextAssetsGiveTextUpToAZeroByteAndAllTheirBytes)
{
    const struct
    {
        std::string bytes;
        const char* text;
    } cases[] = {
        { "plain text", "[plain text]" },
        { std::string("before\0after", 12), "[before]" },
        { "caf\xc3\xa9", "[caf\xc3\xa9]" },
        { "bad \xff\xfe bytes", "[]" },
        { "cut \xc3", "[]" },
    };
    std::vector<TextAsset*> assets;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    {
        TextAsset* asset = Object::Produce<TextAsset>();
        asset->Reset();
        asset->SetName(("Text" + std::to_string(i)).c_str());
        asset->SetScript(cases[i].bytes, true);
        assets.push_back(asset);
    }
    for (size_t i = 0; i < assets.size(); ++i)
    {
        double sum = 0;
        for (unsigned char c : cases[i].bytes)
            sum += c;
        // Every byte, ToString is the text, a new array on each read.
        EXPECT_EQ((std::vector<double>{ double(cases[i].bytes.size()), sum, 1, 1 }), Ask("TextAssetNamed", { double(i) }));
        EXPECT_EQ(cases[i].text, TakeTrace()) << i;
    }
    for (TextAsset* asset : assets)
        DestroySingleObject(asset);
}

TEST_F(WebRequestScriptTest, AProceduralMaterialIsAMaterialWhoseRebuildsStopAtNothing)
{
    EXPECT_EQ((std::vector<double>{ 1, 1, kNone }), Ask("ProceduralMaterials"));
}

// ---------------------------------------------------------------- a streamed clip

TEST_F(WebRequestScriptTest, AClipStreamedFromASlowDownloadPlaysBeforeItEnds)
{
    AudioKitResetSeams();
    AudioKitSetOutputRate(48000);
    AudioManager* manager = Object::Produce<AudioManager>();
    manager->Reset();
    SetManagerInContext(ManagerContext::kAudioManager, manager);
    manager->PostLoad(0);

    Call("Open", "/slow/4096/25/tone.wav");
    // The header and a first part.
    ASSERT_TRUE(PumpCurrentRunLoopUntil([&] { return Ask("State")[1] > 0.15; }));
    EXPECT_EQ((std::vector<double>{ 1, 1 }), Ask("AudioClipOf", { 0, 1 }));
    manager->Update();
    std::vector<float> out(2400 * 2);
    AudioKitRender(manager->GetFMODSystem(), out.data(), 2400);
    EXPECT_EQ(0, Ask("IsDone")[0]);
    EXPECT_GT(audiotest::Rms(audiotest::Channel(out, 2, 0, 1200)), 0.05);
    WaitDone();

    Ask("CleanUp");
    SetManagerInContext(ManagerContext::kAudioManager, nullptr);
    DestroySingleObject(manager);
    AudioKitResetSeams();
}
} // namespace
