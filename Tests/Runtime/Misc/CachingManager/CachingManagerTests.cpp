/*
 * Exercises the download cache on a real file system, from the stream that fills it to the load
 * that reads a bundle back. A download is written to a locked folder under "Temp" and moved into
 * the "Shared" cache when complete; the caching manager scans, accounts for, expires and evicts
 * such folders. Each test gets its own device home, and the manager is created lazily inside it.
 * Since the scan runs in the background, tests call WaitForScan before they read sizes or entries.
 * Several tests also check that neighbouring folders outside the cache root survive.
 */
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "PlatformDependent/CommonWebPlugin/CacheInfoFiles.h"
#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamDiskCache.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/Misc/CachingManager/CacheTestSupport.h"
#include "Tests/Runtime/Serialize/Loading/LoadingTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/WebStreamTestSupport.h"

namespace
{
// The path and the query are not part of the cache key: with version 5 this gives
// "pack.zorva3d@5".
const char* const kURL = "http://127.0.0.1/bundles/pack.zorva3d?session=4";

// Computes the expected folder name directly with OpenSSL, giving 40 lower-case hex digits.
std::string SHA1Hex(const std::string& text)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest)
    {
        // High half first: the byte 0xAF becomes "af".
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// Adds a temporary device home to the loading fixture, so nothing a test caches is seen by the
// next one.
class CachingManagerTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        // Created after the base fixture and destroyed before it in TearDown, so that the caching
        // manager, which goes with the home, is taken down while the loading environment still
        // stands.
        m_Home.reset(new TemporaryDeviceHome());
    }
    void TearDown() override
    {
        m_Home.reset();
        LoadingTest::TearDown();
    }

    // The folder of the default cache, worked out on each call because the root follows the
    // current device home.
    std::string Shared() const { return AppendPathName(GetCacheRoot(), "Shared"); }

    std::unique_ptr<TemporaryDeviceHome> m_Home;
};

// Runs the async load to its end.
AsyncCachedZorvaWebStream* LoadCached(const std::string& url, int version)
{
    // The caller owns a reference to the operation and gives it back with Release.
    AsyncCachedZorvaWebStream* operation = GetCachingManager().LoadCachedDownload(url, version);
    PumpUntilDone(*operation);
    return operation;
}
} // namespace

TEST_F(CachingManagerTest, FolderNamesAreTheSHA1OfTheFileNameAndVersion)
{
    struct Case
    {
        const char* url;
        int version;
        const char* key;
    };
    // The key is the last path component up to the first '?', followed by "@" and the version
    // unless that is 0. So "c.zorva3d?q=1?r=2" with -2 gives "c.zorva3d@-2". Changing this rule
    // would orphan the downloads already cached under the old names.
    const Case cases[] = {
        { "a.zorva3d?x=1", 3, "a.zorva3d@3" },
        { "a.zorva3d?x=1", 0, "a.zorva3d" },
        { "http://127.0.0.1/deep/path/b.zorva3d", 12, "b.zorva3d@12" },
        { "http://127.0.0.1/c.zorva3d?q=1?r=2", -2, "c.zorva3d@-2" },
        { "plain", 0, "plain" },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.key, GetCacheKey(c.url, c.version)) << c.url;
        EXPECT_EQ(AppendPathName(Shared(), SHA1Hex(c.key)), GetCacheFolderName("Shared", c.url, c.version)) << c.url;
    }
    EXPECT_EQ(AppendPathName(GetDeviceCachesFolder(), "ZorvaCache"), GetCacheRoot());
}

TEST_F(CachingManagerTest, ADownloadIsWrittenUnderALockedTempFolderAndLandsInTheSharedCache)
{
    InstallDownloadCacheAccess();
    const std::vector<ZorvaWebFileEntry> files = SampleWebFiles();
    const std::vector<std::uint8_t> file = WriteZorvaWebFile(files, {});
    LogCapture log;
    WebStreamHandle stream(kURL, 5);
    // An unchecked cast: it holds only while the stream decompresses through the disk cache.
    const CompressedFileStreamDiskCache& disk = static_cast<const CompressedFileStreamDiskCache&>(*stream->GetDecompressor());
    const std::string temporary = disk.GetTemporaryFolder();
    // The folder is a direct child of "Temp" with a name of 32 characters, unlike the 40 of a
    // finished download.
    EXPECT_EQ(AppendPathName(GetCacheRoot(), "Temp"), PathDirectoryPart(temporary));
    EXPECT_EQ(32u, LastPathComponent(temporary).size());

    // While it writes: the Temp folder is held through its "__lock".
    stream->FeedData(file.data(), 2 * zorvaweb::kChunkSize, false);
    // More than one chunk processed means the writing is under way. The wait is needed because
    // decompression runs apart from the feeding.
    ASSERT_TRUE(WaitUntil([&] { return stream->GetBodyBytesProcessed() > int(zorvaweb::kChunkSize); }));
    EXPECT_TRUE(FileExists(AppendPathName(temporary, "__lock")));
    EXPECT_TRUE(IsFileOrFolderInUse(temporary));
    const std::string final = GetCacheFolderName("Shared", kURL, 5);
    // The final folder must not exist yet. As it appears only once the download is complete, a
    // reader does not find it half written.
    EXPECT_FALSE(DirectoryExists(final));

    // Feeds the remainder from where the first call stopped, now with the end flag set.
    stream->FeedData(file.data() + 2 * zorvaweb::kChunkSize, file.size() - 2 * zorvaweb::kChunkSize, true);
    stream->WaitForDecompression();
    // The decompression must have ended before the stream is updated to its final state; only then
    // are error and folder settled.
    UpdateUntilSettled(*stream);
    ASSERT_EQ(nullptr, stream->GetError());
    EXPECT_TRUE(stream->IsReady());
    EXPECT_EQ(final, disk.GetFinalFolder());
    // The temporary folder is gone because its contents are now the final one.
    EXPECT_FALSE(DirectoryExists(temporary));
    for (const ZorvaWebFileEntry& entry : files)
    {
        std::string text;
        ASSERT_TRUE(ReadFileToString(text, AppendPathName(final, entry.name))) << entry.name;
        EXPECT_TRUE(std::vector<std::uint8_t>(text.begin(), text.end()) == entry.bytes) << entry.name;
    }
    EXPECT_FALSE(FileExists(AppendPathName(final, "__lock")));
    DownloadInfo info;
    ASSERT_TRUE(ReadDownloadInfo(final, info));
    // The list holds the names in the order of the download and leaves out the "__info" file
    // itself.
    EXPECT_EQ((std::vector<std::string>{ files[0].name, files[1].name, files[2].name }), info.files);
    EXPECT_NE(std::string::npos, log.ConsoleText().find(std::string(kURL) + " cached to " + final + "\n"));

    // Accounted with every byte written, the "__info" too.
    std::uint64_t total = 0;
    for (const ZorvaWebFileEntry& entry : files)
        total += entry.bytes.size();
    // The info file's size depends on the names and the stamp, so it is taken from disk instead of
    // being fixed here.
    total += std::uint64_t(GetFileLength(AppendPathName(final, "__info")));
    GetCachingManager().WaitForScan();
    EXPECT_EQ(total, GetCachingManager().GetSpaceUsed());
    EXPECT_TRUE(GetCachingManager().IsVersionCached(kURL, 5));
    // Another version of the same URL has another key and hence another folder.
    EXPECT_FALSE(GetCachingManager().IsVersionCached(kURL, 6));
}

TEST_F(CachingManagerTest, ACachedDownloadLoadsBackOnTheLoadingThread)
{
    InstallDownloadCacheAccess();
    const std::vector<ZorvaWebFileEntry> files = CachedBundleTestFiles();
    {
        // The block destroys the download stream before the load, so that what follows has to come
        // from the files in the cache.
        WebStreamHandle stream(kURL, 2);
        FeedAndFinish(*stream, WriteZorvaWebFile(files, {}));
        ASSERT_EQ(nullptr, stream->GetError());
    }
    const std::string folder = GetCacheFolderName("Shared", kURL, 2);
    // Stamped long ago, so that the load's stamp shows.
    DownloadInfo old;
    ASSERT_TRUE(ReadDownloadInfo(folder, old));
    // Stamps count whole seconds. Without moving this one back, a load within the same second
    // would leave an equal value and the greater-than check would fail.
    old.lastUsed = int(std::time(nullptr)) - 1000;
    ASSERT_TRUE(WriteDownloadInfo(folder, old));

    AsyncCachedZorvaWebStream* operation = LoadCached(kURL, 2);
    EXPECT_EQ("", operation->GetError());
    AssetBundle* bundle = operation->GetAssetBundle();
    ASSERT_NE(nullptr, bundle);
    // The test bundle was written at local ID 1, so the object found must be the one registered
    // for that file and ID.
    EXPECT_EQ(GetPersistentManager().PathAndLocalIDToInstanceID("CustomAssetBundle-pack", 1), bundle->GetInstanceID());
    ASSERT_NE(nullptr, bundle->m_CachedFiles);
    EXPECT_EQ((std::vector<std::string>{ "CustomAssetBundle-pack", "pack.sharedAssets" }), bundle->m_CachedFiles->files);
    EXPECT_EQ(2, bundle->m_CachedFiles->version);
    // The bundle names the asset "hero"; the look-up ignores case.
    const AssetBundle::AssetInfo* hero = bundle->FindAsset("HERO");
    ASSERT_NE(nullptr, hero);
    // Loads the asset through its instance ID. The value 42 shows that the reference inside the
    // bundle resolves to the registered cache file.
    Object* asset = Object::FindOrLoadObject(hero->asset.GetInstanceID());
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(42, static_cast<LoadingTestAsset*>(asset)->m_Value);
    DownloadInfo stamped;
    ASSERT_TRUE(ReadDownloadInfo(folder, stamped));
    EXPECT_GT(stamped.lastUsed, old.lastUsed);
    // Releasing the operation does not unload the bundle, which is why the next load runs into its
    // names.
    operation->Release();

    // The same names again while they are loaded: a conflict, and the first
    // load's files stay.
    AsyncCachedZorvaWebStream* again = LoadCached(kURL, 2);
    EXPECT_EQ("Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.",
              again->GetError());
    EXPECT_TRUE(again->HasNameConflict());
    EXPECT_EQ(0, again->GetAssetBundleInstanceID());
    // A failed load may undo only its own registrations, not those of the bundle that is already
    // loaded.
    EXPECT_TRUE(GetPersistentManager().IsStreamOpen("CustomAssetBundle-pack"));
    again->Release();

    // MarkAsUsed stamps the download and moves its entry.
    ASSERT_TRUE(WriteDownloadInfo(folder, old));
    // The stamp exists twice, in the info file and in the manager's entry. Both are set back here
    // so that MarkAsUsed has to renew both.
    GetCachingManager().TouchDownload(folder, old.lastUsed);
    EXPECT_TRUE(GetCachingManager().MarkAsUsed(kURL, 2));
    ASSERT_TRUE(ReadDownloadInfo(folder, stamped));
    EXPECT_GT(stamped.lastUsed, old.lastUsed);
    // Stamping rewrites the info file, and the list of names must come through unchanged.
    EXPECT_EQ(old.files, stamped.files);
    const std::vector<DownloadCache::Entry> entries = GetCachingManager().GetEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(stamped.lastUsed, entries[0].lastUsed);
    // Version 3 was not downloaded, so there is nothing to mark.
    EXPECT_FALSE(GetCachingManager().MarkAsUsed(kURL, 3));
}

TEST_F(CachingManagerTest, FailedCachedLoadsSayWhyAndLeaveNothingRegistered)
{
    InstallDownloadCacheAccess();
    {
        WebStreamHandle stream(kURL, 1);
        FeedAndFinish(*stream, WriteZorvaWebFile(CachedBundleTestFiles(), {}));
        ASSERT_EQ(nullptr, stream->GetError());
    }
    const std::string folder = GetCacheFolderName("Shared", kURL, 1);

    // Version 9 has no folder. The message names the URL but not the version.
    AsyncCachedZorvaWebStream* missing = LoadCached(kURL, 9);
    EXPECT_EQ(std::string("Cannot find cache folder for ") + kURL, missing->GetError());
    missing->Release();

    // A second file that the persistent manager refuses: the first, already
    // registered, is unloaded again.
    std::string info;
    ASSERT_TRUE(ReadFileToString(info, AppendPathName(folder, "__info")));
    // "pack.sharedAssets" is the second name in the list, so the failure comes after the bundle
    // file has been registered.
    ASSERT_TRUE(WriteBytesToFile("not a serialized file", 21, AppendPathName(folder, "pack.sharedAssets")));
    {
        AsyncCachedZorvaWebStream* refused = LoadCached(kURL, 1);
        EXPECT_EQ("Cannot load cached AssetBundle.", refused->GetError());
        // Leaving the first file registered would make each later load of this bundle fail with a
        // name conflict.
        EXPECT_FALSE(GetPersistentManager().IsStreamOpen("CustomAssetBundle-pack"));
        refused->Release();
    }

    // Unreadable info files, one naming a file outside the folder.
    ASSERT_TRUE(WriteBytesToFile("secret", 6, AppendPathName(GetDeviceCachesFolder(), "outside")));
    // A name that leaves the folder, a stamp that is not a number, and an empty file. The parser
    // refuses them before any file is registered.
    const char* const infos[] = { "-1\n5\n1\n../../outside\n", "-1\nnoon\n1\nCustomAssetBundle-pack\n", "" };
    for (const char* text : infos)
    {
        ASSERT_TRUE(WriteBytesToFile(text, std::strlen(text), AppendPathName(folder, "__info")));
        // An existing folder is not enough to count as cached: its info file must be readable too.
        EXPECT_FALSE(GetCachingManager().IsVersionCached(kURL, 1)) << text;
        AsyncCachedZorvaWebStream* unreadable = LoadCached(kURL, 1);
        EXPECT_EQ("Could not read __info file.", unreadable->GetError()) << text;
        unreadable->Release();
    }
    EXPECT_FALSE(GetPersistentManager().IsStreamOpen("../../outside"));
}

TEST_F(CachingManagerTest, InfoFilesAreReadAsOutsideInput)
{
    struct DownloadCase
    {
        const char* what;
        std::string text;
        bool readable;
    };
    // The lines are a negative first value, the last-used stamp, the number of names and the
    // names. Names beyond the count are ignored, but fewer than the count is an error, and so is a
    // name that could leave the folder or replace its info file. The case with NUL passes its
    // length, as the string would otherwise end at that character.
    const DownloadCase downloads[] = {
        { "sound", "-1\n1700000000\n2\na\nb\n", true },
        { "extra names", "-1\n5\n1\na\nb\n", true },
        { "no files", "-1\n5\n0\n", true },
        { "missing lines", "-1\n5\n", false },
        { "empty", "", false },
        { "first value not negative", "1\n5\n1\na\n", false },
        { "text instead of a number", "-1\nyesterday\n1\na\n", false },
        { "number with trailing text", "-1\n5x\n1\na\n", false },
        { "negative count", "-1\n5\n-3\n", false },
        { "huge count", "-1\n5\n99999999999\na\n", false },
        { "fewer names than the count", "-1\n5\n3\na\nb\n", false },
        { "name with a slash", "-1\n5\n1\nsub/a\n", false },
        { "name with a backslash", "-1\n5\n1\nsub\\a\n", false },
        { "name with dots", "-1\n5\n1\n..\n", false },
        { "absolute name", "-1\n5\n1\n/etc/passwd\n", false },
        { "empty name", "-1\n5\n1\n\n", false },
        { "name with NUL", std::string("-1\n5\n1\na\0b\n", 12), false },
        { "name of the info file", "-1\n5\n1\n__info\n", false },
    };
    for (const DownloadCase& c : downloads)
    {
        DownloadInfo info;
        // The result is compared in both directions, so a parser that became too strict fails as
        // well.
        EXPECT_EQ(c.readable, ParseDownloadInfo(c.text, info)) << c.what;
    }

    struct CacheCase
    {
        const char* what;
        std::string text;
        bool readable;
        std::uint64_t expiration;
    };
    // Either the expiration stands alone or at least three lines are present, not counting empty
    // ones; exactly two are refused. A negative expiration or one too large for the type must fail
    // instead of wrapping around to a huge unsigned value.
    const CacheCase caches[] = {
        { "sound", "1800000000\n1\n1700000000\n", true, 1800000000u },
        { "expiration alone", "1800000000\n", true, 1800000000u },
        { "empty lines dropped", "\n1800000000\n\n1\n\n5\n", true, 1800000000u },
        { "two lines", "1800000000\n1\n", false, 0 },
        { "version below 1", "1800000000\n0\n5\n", false, 0 },
        { "text instead of a number", "tomorrow\n", false, 0 },
        { "negative expiration", "-5\n1\n0\n", false, 0 },
        { "huge expiration", "999999999999999999999999\n", false, 0 },
        { "empty", "", false, 0 },
    };
    for (const CacheCase& c : caches)
    {
        CacheInfo info;
        EXPECT_EQ(c.readable, ParseCacheInfo(c.text, info)) << c.what;
        // After a refusal the contents of info are not part of the contract, so they are checked
        // for readable cases alone.
        if (c.readable)
        {
            EXPECT_EQ(c.expiration, info.expiration) << c.what;
        }
    }

    // What the writers write reads back.
    DownloadInfo written;
    // The round trip shows that writer and parser agree. The literal text below also fixes the
    // format itself, which a matching change to both would otherwise slip past.
    written.lastUsed = 1234;
    written.files = { "CustomAssetBundle-x", "x.sharedAssets" };
    DownloadInfo read;
    ASSERT_TRUE(ParseDownloadInfo(FormatDownloadInfo(written), read));
    EXPECT_EQ(written.files, read.files);
    EXPECT_EQ(1234, read.lastUsed);
    EXPECT_EQ("-1\n1234\n2\nCustomAssetBundle-x\nx.sharedAssets\n", FormatDownloadInfo(written));
}

// Each case starts with two downloads of 450 bytes under a limit of 1000, leaving 100 free. Asking
// for 200 needs one of them to go, which frees 550 in all. The older one goes first unless another
// process holds it.
TEST_F(CachingManagerTest, EvictionFreesTheLeastRecentlyUsedDownloadsThatAreNotInUse)
{
    const int now = int(std::time(nullptr));
    struct Case
    {
        const char* what;
        bool olderInUse;
        bool olderVanished;
        std::uint64_t asked;
        bool fits;
        bool olderLeft;
        bool newerLeft;
    };
    // In the last case the older download is locked, so evicting the newer one gives 550, still
    // short of 600. EnsureSpace reports failure, yet the newer download is already gone: evictions
    // are not undone.
    const Case cases[] = {
        { "the older download goes", false, false, 200, true, false, true },
        { "one in use by another process is skipped", true, false, 200, true, true, false },
        { "an entry whose folder vanished is dropped", false, true, 200, true, false, true },
        { "space that cannot be made", true, false, 600, false, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears both the manager's memory and the disk, so that no entry of the previous case is
        // counted in this one.
        DestroyCachingManager();
        DeleteFileOrDirectory(GetCacheRoot());
        const std::string older = MakeDownloadFolder(Shared(), "older", now - 100);
        const std::string newer = MakeDownloadFolder(Shared(), "newer", now - 10);
        CachingManager& manager = GetCachingManager();
        // The scan must end first, since it also records the sizes of the folders it finds.
        manager.WaitForScan();
        manager.SetMaximumAvailableDiskSpace(1000);
        // Registering a folder the scan has already found replaces its size instead of adding to
        // it; otherwise the sum below would exceed 900.
        manager.RegisterDownload(older, 450);
        manager.RegisterDownload(newer, 450);
        ASSERT_EQ(900u, manager.GetSpaceUsed());
        ASSERT_EQ(100u, manager.GetSpaceFree());

        std::unique_ptr<LockingChildProcess> holder;
        if (c.olderInUse)
        {
            // A separate process holds the lock, so the use is visible to the manager only through
            // the file system.
            holder.reset(new LockingChildProcess(AppendPathName(older, "data")));
            ASSERT_TRUE(holder->IsHolding());
        }
        if (c.olderVanished)
        {
            // Removed behind the manager's back, so its 450 bytes are still counted. Dropping the
            // stale entry makes enough room and the newer download can stay.
            ASSERT_TRUE(DeleteFileOrDirectory(older));
        }

        // A sibling of the cache root, which eviction must leave alone whatever space is asked
        // for.
        const std::string outside = AppendPathName(GetDeviceCachesFolder(), "GLShaderCache");
        ASSERT_TRUE(CreateDirectoryRecursive(outside));
        EXPECT_EQ(c.fits, manager.EnsureSpace(c.asked));
        EXPECT_EQ(c.olderLeft, DirectoryExists(older));
        EXPECT_EQ(c.newerLeft, DirectoryExists(newer));
        EXPECT_TRUE(DirectoryExists(outside));
    }
}

TEST_F(CachingManagerTest, ADownloadWithoutSpaceFailsAndLeavesOnlyATempFolderForLater)
{
    InstallDownloadCacheAccess();
    // Too small for the sample files, so the download runs out of space while it is being written.
    GetCachingManager().SetMaximumAvailableDiskSpace(1000);
    const std::vector<std::uint8_t> file = WriteZorvaWebFile(SampleWebFiles(), {});
    std::string temporary;
    {
        WebStreamHandle stream(kURL, 1);
        // Copied into the outer variable because the folder is checked again after the stream is
        // gone.
        temporary = static_cast<const CompressedFileStreamDiskCache&>(*stream->GetDecompressor()).GetTemporaryFolder();
        FeedAndFinish(*stream, file);
        EXPECT_STREQ("Not enough space in cache to write file.", stream->GetError());
        EXPECT_TRUE(DirectoryExists(temporary));
        EXPECT_FALSE(DirectoryExists(GetCacheFolderName("Shared", kURL, 1)));
    }
    // The stream's end removes it.
    EXPECT_FALSE(DirectoryExists(temporary));
    // Space set aside for the failed download has been given back.
    EXPECT_EQ(0u, GetCachingManager().GetSpaceUsed());
}

// Puts an ordinary file where a folder is needed, or uses a name the cache refuses, and expects
// the error of the step that fails. A failure in the temporary folder and one in the final move
// have different messages.
TEST_F(CachingManagerTest, WriteFailuresGiveTheirErrors)
{
    InstallDownloadCacheAccess();
    struct Case
    {
        const char* what;
        // A file where this folder belongs (relative to the root; "" the root itself).
        const char* blocked;
        std::vector<ZorvaWebFileEntry> files;
        const char* error;
    };
    const std::vector<ZorvaWebFileEntry> sound = { { "CustomAssetBundle-w", { 1, 2, 3 } } };
    // A null entry blocks nothing, while "" blocks the root itself, so the two must be told apart
    // before the pointer is read. Only the case that blocks "Shared" gets as far as the move,
    // because "Temp" is still usable there.
    const Case cases[] = {
        { "a file where the root belongs", "", sound, "Couldn't write to cache file!" },
        { "a file where the cache folder belongs", "Shared", sound, "Couldn't move cache data into place." },
        { "a file name with a slash", nullptr, { { "../escaped", { 1 } } }, "Couldn't write to cache file!" },
        { "a file name that is the info file", nullptr, { { "__info", { 1 } } }, "Couldn't write to cache file!" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DestroyCachingManager();
        DeleteFileOrDirectory(GetCacheRoot());
        // The blocking file needs an existing parent, and the root has just been deleted.
        ASSERT_TRUE(CreateDirectoryRecursive(GetDeviceCachesFolder()));
        if (c.blocked != nullptr)
        {
            // Creates the root along with "Temp". If the root is the blocked path, both are
            // deleted again below before the file takes their place.
            ASSERT_TRUE(CreateDirectoryRecursive(AppendPathName(GetCacheRoot(), "Temp")));
            const std::string path = *c.blocked != '\0' ? AppendPathName(GetCacheRoot(), c.blocked) : GetCacheRoot();
            DeleteFileOrDirectory(path);
            ASSERT_TRUE(WriteBytesToFile("x", 1, path));
        }
        WebStreamHandle stream(kURL, 1);
        FeedAndFinish(*stream, WriteZorvaWebFile(c.files, {}));
        EXPECT_STREQ(c.error, stream->GetError());
        EXPECT_FALSE(FileExists(AppendPathName(GetDeviceCachesFolder(), "escaped")));
        EXPECT_FALSE(FileExists(AppendPathName(GetCacheRoot(), "escaped")));
    }
}

TEST_F(CachingManagerTest, TheScanExpiresOldDownloadsAndTheIndexExpiredCaches)
{
    const int now = int(std::time(nullptr));
    const std::string fresh = MakeDownloadFolder(Shared(), "fresh", now - 10);
    // 100 seconds beyond the longest delay allowed, so it is expired whatever delay is in force.
    const std::string expired = MakeDownloadFolder(Shared(), "expired", now - DownloadCache::kMaximumExpirationDelay - 100);
    // A stamp of 0 would look ancient if it were read as a time. It is treated as not stamped, and
    // such a download does not expire.
    const std::string unstamped = MakeDownloadFolder(Shared(), "unstamped", 0);
    const std::string outside = AppendPathName(GetDeviceCachesFolder(), "Analytics");
    ASSERT_TRUE(CreateDirectoryRecursive(outside));

    CachingManager& manager = GetCachingManager();
    // The expired folder is deleted by the scan, so the checks below hold only after it has ended.
    manager.WaitForScan();
    EXPECT_TRUE(manager.GetReady());
    EXPECT_TRUE(DirectoryExists(fresh));
    EXPECT_FALSE(DirectoryExists(expired));
    EXPECT_TRUE(DirectoryExists(unstamped));
    // Sizes come from disk here and include each folder's info file, which is why the expected
    // value is measured rather than computed.
    EXPECT_EQ(std::uint64_t(FolderBytes(fresh) + FolderBytes(unstamped)), manager.GetSpaceUsed());
    ASSERT_EQ(2u, manager.GetEntries().size());
    // Entries are ordered by last use, oldest first, so a stamp of 0 leads the list and the
    // download is the first candidate for eviction.
    EXPECT_EQ(unstamped, manager.GetEntries()[0].folder);
    // The scan wrote the cache's "__info".
    CacheInfo info;
    ASSERT_TRUE(ReadCacheInfo(Shared(), info));
    // The cache as a whole has an expiration of its own, and the scan moves it into the future.
    EXPECT_GT(info.expiration, std::uint64_t(now));

    // Named caches: an expired one is deleted; Temp is not a cache.
    ASSERT_TRUE(CreateDirectoryRecursive(AppendPathName(GetCacheRoot(), "Temp")));
    ASSERT_TRUE(CreateDirectoryRecursive(AppendPathName(GetCacheRoot(), "Old")));
    // An expiration five seconds ago, followed by the two further lines the format needs to be
    // readable.
    const std::string oldInfo = FormatString("%d\n1\n0\n", now - 5);
    ASSERT_TRUE(WriteBytesToFile(oldInfo.data(), oldInfo.size(), AppendPathName(GetCacheRoot(), "Old/__info")));
    ASSERT_TRUE(CreateDirectoryRecursive(AppendPathName(GetCacheRoot(), "Kept")));
    // Reading the index is what deletes the expired cache. "Kept" has no info file and stays
    // listed, so a missing file does not count as expired.
    EXPECT_EQ((std::vector<std::string>{ "Kept", "Shared" }), manager.GetIndex());
    EXPECT_FALSE(DirectoryExists(AppendPathName(GetCacheRoot(), "Old")));
    EXPECT_TRUE(DirectoryExists(AppendPathName(GetCacheRoot(), "Temp")));
    EXPECT_TRUE(DirectoryExists(outside));

    // The expiration cap.
    LogCapture log;
    // A delay above the cap is lowered to it with a single log entry, not ignored.
    manager.SetExpirationDelay(20000000);
    EXPECT_EQ(12960000, manager.GetExpirationDelay());
    const std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Cache expiration may not be higher then 12960000", entries[0].message);
    // File and line are part of the expected log entry as fixed values and do not follow the
    // source as it moves.
    EXPECT_EQ(351, entries[0].line);
    EXPECT_EQ("Runtime/Misc/CachingManager", entries[0].file);
    manager.SetExpirationDelay(1000);
    EXPECT_EQ(1000, manager.GetExpirationDelay());
    // Still one entry: a delay within the cap is accepted silently.
    EXPECT_EQ(1u, log.Count());
}

// A download in progress holds its "__lock" file, so a folder whose lock is free, or which has
// none, is left over from a process that ended early. The three folders stand for these three
// states.
TEST_F(CachingManagerTest, SetUpRemovesLeftOverTempFoldersButNotOnesStillWritten)
{
    const std::string temp = AppendPathName(GetCacheRoot(), "Temp");
    const std::string held = AppendPathName(temp, "held");
    const std::string unlocked = AppendPathName(temp, "unlocked");
    const std::string lockless = AppendPathName(temp, "lockless");
    for (const std::string& folder : { held, unlocked, lockless })
        ASSERT_TRUE(CreateDirectoryRecursive(folder));
    ASSERT_TRUE(WriteBytesToFile("", 0, AppendPathName(unlocked, "__lock")));
    ASSERT_TRUE(WriteBytesToFile("data", 4, AppendPathName(lockless, "data")));
    File lock;
    // Keeps the lock for the rest of the test, playing the part of a running download.
    ASSERT_TRUE(lock.Open(AppendPathName(held, "__lock"), kWritePermission));
    ASSERT_TRUE(lock.Lock(kFileLockExclusive, false));

    // Creating the manager is what clears the folder; the fixture has made sure that none exists
    // up to here.
    GetCachingManager();
    EXPECT_TRUE(DirectoryExists(held));
    EXPECT_FALSE(DirectoryExists(unlocked));
    EXPECT_FALSE(DirectoryExists(lockless));
    lock.Close();
}

// Cleaning deletes whole folder trees by name, so the names have to be held inside the cache root.
// The sibling folder and file stand next to the root to show any overreach.
TEST_F(CachingManagerTest, CleaningDeletesOnlyInsideTheCacheRoot)
{
    const int now = int(std::time(nullptr));
    MakeDownloadFolder(Shared(), "one", now);
    const std::string named = AppendPathName(GetCacheRoot(), "Named");
    ASSERT_TRUE(CreateDirectoryRecursive(named));
    const std::string sibling = AppendPathName(GetDeviceCachesFolder(), "Sibling");
    ASSERT_TRUE(CreateDirectoryRecursive(sibling));
    ASSERT_TRUE(WriteBytesToFile("keep", 4, AppendPathName(GetDeviceCachesFolder(), "keep.txt")));

    CachingManager& manager = GetCachingManager();
    manager.WaitForScan();
    // Makes sure there is something to clean, so that the zero further down means something.
    ASSERT_GT(manager.GetSpaceUsed(), 0u);
    // Names that are empty, mean the root or a folder above it, are absolute, or contain a
    // separator of either kind. They are refused before anything is deleted.
    for (const char* name : { "", ".", "..", "../Sibling", "/tmp", "Temp/../..", "a\\b" })
        EXPECT_FALSE(manager.CleanNamedCache(name)) << name;
    // Selecting a cache follows the same rule for names as cleaning one.
    EXPECT_FALSE(manager.SetCache("../Sibling", 10));
    EXPECT_FALSE(manager.SetCache(".", 10));

    {
        // A named cache in use is not deleted.
        File holder;
        // A lock on any file inside marks the whole cache as in use. The handle closes at the end
        // of the block, and the same call then succeeds.
        ASSERT_TRUE(holder.Open(AppendPathName(named, "held"), kWritePermission));
        ASSERT_TRUE(holder.Lock(kFileLockExclusive, false));
        LogCapture log;
        EXPECT_FALSE(manager.CleanNamedCache("Named"));
        EXPECT_TRUE(log.Contains("Cannot delete cache folder, because it is in use."));
        EXPECT_TRUE(DirectoryExists(named));
    }
    EXPECT_TRUE(manager.CleanNamedCache("Named"));
    EXPECT_FALSE(DirectoryExists(named));
    // Cleans the current cache, which is "Shared" here, and resets the space used. The root folder
    // itself remains.
    EXPECT_TRUE(manager.CleanCache());
    EXPECT_FALSE(DirectoryExists(Shared()));
    EXPECT_EQ(0u, manager.GetSpaceUsed());
    EXPECT_TRUE(DirectoryExists(sibling));
    EXPECT_TRUE(FileExists(AppendPathName(GetDeviceCachesFolder(), "keep.txt")));
    EXPECT_TRUE(DirectoryExists(GetCacheRoot()));

    EXPECT_FALSE(manager.DeleteFromCache(kURL));
    // -1 stands for no cached version, as 0 is a version that can be cached.
    EXPECT_EQ(-1, manager.GetVersionFromCache(kURL));
}

// Choosing a named cache writes the info file into that cache's folder and not into the root,
// where it would belong to no cache.
TEST_F(CachingManagerTest, SetCacheRenewsTheNamedCachesOwnInfo)
{
    const std::string other = AppendPathName(GetCacheRoot(), "Other");
    ASSERT_TRUE(CreateDirectoryRecursive(other));
    CachingManager& manager = GetCachingManager();
    ASSERT_TRUE(manager.SetCache("Other", 5000));
    // The info file is checked after the scan, which writes it.
    manager.WaitForScan();
    EXPECT_EQ("Other", manager.GetCurrentCacheName());
    EXPECT_EQ(5000u, manager.GetMaximumAvailableDiskSpace());
    EXPECT_TRUE(FileExists(AppendPathName(other, "__info")));
    EXPECT_FALSE(FileExists(AppendPathName(GetCacheRoot(), "__info")));
}

// GetCachingManagerPtr only reports an existing manager, while GetCachingManager creates one on
// demand. Installing the download access must not create it either, so a program that never caches
// gets no cache folder.
TEST_F(CachingManagerTest, TheManagerIsMadeOnlyOnFirstUse)
{
    DestroyCachingManager();
    InstallDownloadCacheAccess();
    EXPECT_EQ(nullptr, GetCachingManagerPtr());
    EXPECT_FALSE(DirectoryExists(GetCacheRoot()));
    GetCachingManager();
    EXPECT_NE(nullptr, GetCachingManagerPtr());
    EXPECT_TRUE(GetCachingManager().GetEnabled());
    // The default limit is the largest signed 64-bit value, so eviction for space does not start
    // until a lower limit is set.
    EXPECT_EQ(0x7FFFFFFFFFFFFFFFull, GetCachingManager().GetMaximumAvailableDiskSpace());
    EXPECT_EQ("Shared", GetCachingManager().GetCurrentCacheName());
}
