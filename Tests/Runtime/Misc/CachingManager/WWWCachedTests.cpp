// Cached downloads against the loopback test server, each test in a device
// home of its own: downloaded into the cache and loaded back, served from
// the cache without a request, with caching off, with a cache too small,
// their data only as the bundle, cancelled while the cached load runs, and
// the URL's password in nothing printed.
#include <gtest/gtest.h>

#include <cstdio>

#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamDiskCache.h"
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Misc/WWWCached.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Runtime/Misc/CachingManager/CacheTestSupport.h"
#include "Tests/Runtime/Serialize/Loading/LoadingTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/WebTestServer.h"

namespace
{
// The served folder, the /file/ URL and the file parameter of /auth all use this one name, so a
// change here keeps them in step.
const char* const kBundleFile = "pack.zorva3d";
// The password test searches the console, the log entries and the last request for this text, so
// it must not occur by chance in a path or a message.
const char* const kPassword = "s3cret";

// The folder the server serves: the packed test bundle.
std::string ServedFolder()
{
    const std::string folder = MakeTemporaryWebFolder();
    EXPECT_TRUE(WriteWebTestFile(folder, kBundleFile, WriteZorvaWebFile(CachedBundleTestFiles(), {})));
    return folder;
}

// One server serves every test, started by the first call. Its request count and last request
// would carry over from test to test, hence the Reset in SetUp.
WebTestServer& Server()
{
    static WebTestServer server(ServedFolder());
    return server;
}

// The cached download's own console lines, in order.
std::vector<std::string> RequestLines(const std::string& console)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // A line counts only once its newline is there: start moves one past each newline found, and
    // text after the last newline is left out.
    for (size_t end = console.find('\n'); end != std::string::npos; start = end + 1, end = console.find('\n', start))
    {
        const std::string line = console.substr(start, end - start);
        // With position 0, rfind can match only at the start of the line, so this is a prefix
        // test; a line that merely mentions a URL further on is skipped.
        if (line.rfind("starting www download: ", 0) == 0 || line.rfind("loading from cache: ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

// Open and Bundle record what they hand out in m_Downloads and m_Bundles, and TearDown gives back
// whatever is still listed there, also after a failed expectation.
class WWWCachedTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        ASSERT_TRUE(server.Running());
        server.Reset();
        m_Home.reset(new TemporaryDeviceHome());
        InstallDownloadCacheAccess();
        // SetCreator returns the creator it replaces, which TearDown puts back.
        m_Creator = WWW::SetCreator(nullptr);
        InstallIPhoneWWW();
    }
    void TearDown() override
    {
        // Bundles go first, while the downloads that gave them are still retained, and both go
        // before the home folder that holds the cache.
        for (AssetBundle* bundle : m_Bundles)
            UnloadAssetBundle(*bundle, true);
        for (WWW* download : m_Downloads)
            download->Release();
        WWW::SetCreator(m_Creator);
        m_Home.reset();
        LoadingTest::TearDown();
    }

    // The query is appended as it is, so it has to bring its own '?'.
    std::string BundleURL(const std::string& query = "") const { return server.URL("/file/" + std::string(kBundleFile) + query); }

    WWWCached& Open(const std::string& url, int version)
    {
        WWWCached* download = new WWWCached(url, version);
        // Matched by the Release in TearDown, so the returned reference stays good to the end of
        // the test, even after Cancel.
        download->Retain();
        m_Downloads.push_back(download);
        return *download;
    }
    // The bundle, checked by its asset, kept until the test ends.
    AssetBundle* Bundle(WWWCached& download)
    {
        // Several tests call this straight after Open, so GetAssetBundle is relied on to wait for
        // the download by itself.
        AssetBundle* bundle = download.GetAssetBundle();
        EXPECT_NE(nullptr, bundle);
        if (bundle == nullptr)
            return nullptr;
        // Listed before the asset is checked, so TearDown unloads the bundle even if a check below
        // fails.
        m_Bundles.push_back(bundle);
        const AssetBundle::AssetInfo* hero = bundle->FindAsset("hero");
        EXPECT_NE(nullptr, hero);
        Object* asset = hero != nullptr ? Object::FindOrLoadObject(hero->asset.GetInstanceID()) : nullptr;
        EXPECT_NE(nullptr, asset);
        if (asset != nullptr)
        {
            EXPECT_EQ(42, static_cast<LoadingTestAsset*>(asset)->m_Value);
        }
        return bundle;
    }
    // Unloads the bundle now, so that its files may be loaded again.
    void Unload(AssetBundle* bundle)
    {
        // Taken off the list first, or TearDown would unload it a second time. The bundle must be
        // one that Bundle has listed, as erase needs an element that exists.
        m_Bundles.erase(std::find(m_Bundles.begin(), m_Bundles.end(), bundle));
        UnloadAssetBundle(*bundle, true);
    }

    WebTestServer& server = Server();
    std::unique_ptr<TemporaryDeviceHome> m_Home;
    WWW::Creator m_Creator = nullptr;
    std::vector<WWW*> m_Downloads;
    std::vector<AssetBundle*> m_Bundles;
};

TEST_F(WWWCachedTest, TheFirstOpenDownloadsIntoTheCacheAndTheSecondMakesNoRequest)
{
    const std::string url = BundleURL("?chunk=8192&delay=1");
    LogCapture log;
    WWWCached& first = Open(url, 3);
    EXPECT_EQ(kWWWTypeCached, first.GetType());
    first.BlockUntilDone();
    EXPECT_EQ("", first.GetError());
    EXPECT_EQ(1, server.RequestCount());
    EXPECT_TRUE(GetCachingManager().IsVersionCached(url, 3));
    EXPECT_EQ(1.0f, first.GetProgress());
    EXPECT_EQ(0.0, first.GetETA());
    Unload(Bundle(first));
    // One open prints two lines, the download into the cache and then the load of what was stored,
    // but only the first of them is a request to the server.
    EXPECT_EQ(std::vector<std::string>({ "starting www download: " + url, "loading from cache: " + url }),
              RequestLines(log.ConsoleText()));

    log.Clear();
    WWWCached& second = Open(url, 3);
    // Read before BlockUntilDone: being in the cache does not make a download finished when it is
    // opened.
    EXPECT_EQ(0.0f, second.GetProgress());
    second.BlockUntilDone();
    EXPECT_EQ(1.0f, second.GetProgress());
    EXPECT_EQ("", second.GetError());
    Bundle(second);
    // Still the one request of the first open. A version found in the cache prints neither line,
    // not even the one about loading from the cache.
    EXPECT_EQ(1, server.RequestCount());
    EXPECT_EQ(std::vector<std::string>(), RequestLines(log.ConsoleText()));

    // Another version is another download.
    Unload(m_Bundles.back());
    WWWCached& other = Open(url, 4);
    Bundle(other);
    EXPECT_EQ(2, server.RequestCount());
}

TEST_F(WWWCachedTest, WithCachingOffEveryOpenDownloadsAndNothingIsWritten)
{
    GetCachingManager().SetEnabled(false);
    const std::string url = BundleURL();
    for (int round = 0; round < 2; ++round)
    {
        WWWCached& download = Open(url, 1);
        Unload(Bundle(download));
        // Round 0 expects 1 request and round 1 expects 2; with caching on, the second open of the
        // same URL and version would have left the count at 1.
        EXPECT_EQ(round + 1, server.RequestCount());
    }
    EXPECT_FALSE(GetCachingManager().IsVersionCached(url, 1));
    // While caching is off, the answer above could be false for that reason alone, so the folder
    // and the space used are checked too.
    EXPECT_FALSE(DirectoryExists(GetCacheFolderName("Shared", url, 1)));
    EXPECT_EQ(0u, GetCachingManager().GetSpaceUsed());
}

TEST_F(WWWCachedTest, ACacheTooSmallFallsBackToADownloadKeptInMemory)
{
    // Less than the bundle's files take.
    GetCachingManager().SetMaximumAvailableDiskSpace(16);
    const std::string url = BundleURL();
    LogCapture log;
    WWWCached& download = Open(url, 2);
    Bundle(download);
    EXPECT_EQ("", download.GetError());
    // A single open makes both requests: the first download does not fit into the cache, and the
    // second is kept in memory. The caller sees a bundle and no error.
    EXPECT_EQ(2, server.RequestCount());
    EXPECT_FALSE(GetCachingManager().IsVersionCached(url, 2));
    // The second download kept nothing in the cache, so nothing was loaded from there.
    EXPECT_EQ(std::vector<std::string>(2, "starting www download: " + url), RequestLines(log.ConsoleText()));
}

TEST_F(WWWCachedTest, ItsDataIsReadOnlyAsTheBundle)
{
    WWWCached& download = Open(BundleURL(), 1);
    download.BlockUntilDone();
    // Made after the download has ended, so that only messages from the calls below are counted.
    LogCapture log;
    EXPECT_EQ(nullptr, download.GetData());
    EXPECT_EQ(0u, download.GetSize());
    download.LockPartialData();
    EXPECT_EQ(nullptr, download.GetPartialData());
    EXPECT_EQ(0u, download.GetPartialSize());
    download.UnlockPartialData();
    // Six calls but four messages, which fits one for each of the data and size getters and none
    // for the lock and unlock.
    EXPECT_EQ(4u, log.CountContaining("WWWCached data can only be accessed using the assetBundle property!"));
    EXPECT_TRUE(download.HasDownloadedOK());
    EXPECT_EQ(0.0f, download.GetUploadProgress());

    // A download that failed says so when its data is asked for.
    const std::string refused = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/none.zorva3d";
    WWWCached& failed = Open(refused, 1);
    failed.BlockUntilDone();
    const std::string error = failed.GetError();
    EXPECT_NE("", error);
    // Drops what the failing download logged, so that the single entry expected below comes from
    // HasDownloadedOK.
    log.Clear();
    EXPECT_FALSE(failed.HasDownloadedOK());
    const std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("You are trying to load data from a www stream which had the following error when downloading.\n" + error,
              entries[0].message);
    EXPECT_EQ(272, entries[0].line);
    EXPECT_EQ(nullptr, failed.GetAssetBundle());
}

TEST_F(WWWCachedTest, CancelEndsTheRequestAndLeavesNoBundleLoaded)
{
    const std::string url = BundleURL("?chunk=4096&delay=20");
    {
        // Cancelled while downloading into the cache.
        WWWCached& download = Open(url, 5);
        download.Cancel();
        EXPECT_TRUE(download.IsDone());
        EXPECT_NE("", download.GetError());
        EXPECT_EQ(nullptr, download.GetAssetBundle());
    }
    // Puts version 6 into the cache, so that the next open of it has a cached load to cancel.
    WWWCached& filler = Open(BundleURL(), 6);
    Unload(Bundle(filler));
    ASSERT_TRUE(GetCachingManager().IsVersionCached(BundleURL(), 6));
    // The stream has to be closed at this point, or the same check after Cancel could not tell the
    // cancelled load's stream from this one.
    EXPECT_FALSE(GetPersistentManager().IsStreamOpen("CustomAssetBundle-pack"));

    // Cancelled while its cached load is queued: the load ends, its bundle goes.
    WWWCached& cached = Open(BundleURL(), 6);
    cached.Cancel();
    EXPECT_TRUE(cached.IsDone());
    EXPECT_EQ("cancelled", cached.GetError());
    EXPECT_FALSE(GetPersistentManager().IsStreamOpen("CustomAssetBundle-pack"));
    EXPECT_EQ(nullptr, cached.GetAssetBundle());
}

TEST_F(WWWCachedTest, TheURLsPasswordIsInNothingPrinted)
{
    // The server is told the password in hex, so it is nowhere in the URL
    // but in its user information.
    std::string hex;
    for (const char* c = kPassword; *c != '\0'; ++c)
    {
        char digits[3];
        // Two digits and the terminator fill the three characters: 's' is written as 73. Without
        // the cast, a negative char would be widened and print more than two digits.
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(*c));
        hex += digits;
    }
    const std::string path = "/auth?user=name&password_hex=" + hex + "&file=" + kBundleFile;
    const std::string plain = server.URL(path);
    const std::string withCredentials = "http://name:" + std::string(kPassword) + "@" + plain.substr(std::string("http://").size());

    LogCapture log;
    WWWCached& download = Open(withCredentials, 1);
    Bundle(download);
    EXPECT_EQ("", download.GetError());
    // The download reports its URL without the user information, and the console lines below carry
    // that same form.
    EXPECT_EQ(plain, download.GetUrl());
    EXPECT_EQ(std::vector<std::string>({ "starting www download: " + plain, "loading from cache: " + plain }),
              RequestLines(log.ConsoleText()));
    EXPECT_EQ(std::string::npos, log.ConsoleText().find(kPassword));
    for (const CapturedLogEntry& entry : log.Entries())
        EXPECT_EQ(std::string::npos, entry.message.find(kPassword)) << entry.message;
    // The path holds the password only in hex, so finding it here would mean that the client sent
    // it as plain text.
    EXPECT_EQ(std::string::npos, server.LastRequest().find(kPassword));
}
} // namespace
