// The download cache's scan thread registers folders while the main thread
// asks the cache and a decompression thread writes a download into it; this
// program also runs under ThreadSanitizer (scripts/run-tsan-tests.sh).
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamDiskCache.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/Misc/CachingManager/CacheTestSupport.h"
#include "Tests/Support/WebStreamTestSupport.h"

TEST(CachingManagerThreaded, ScanQueriesAndACacheWriteRunSideBySide)
{
    TemporaryDeviceHome home;
    InstallDownloadCacheAccess();
    const std::string shared = AppendPathName(GetCacheRoot(), "Shared");
    const int now = int(std::time(nullptr));
    for (int i = 0; i < 300; ++i)
        MakeDownloadFolder(shared, "download" + std::to_string(i), now - i);

    const char* const url = "http://127.0.0.1/threaded.zorva3d";
    const std::vector<std::uint8_t> file = WriteZorvaWebFile(SampleWebFiles(), {});
    // The manager is made by the first of the two that asks: the stream's
    // first output or the queries below.
    WebStreamHandle stream(url, 1);
    stream->FeedData(file.data(), file.size(), true);
    bool cached = false;
    while (!stream->IsDecompressionFinished() || !GetCachingManager().GetReady())
    {
        cached = GetCachingManager().IsVersionCached(url, 1);
        GetCachingManager().GetSpaceUsed();
        GetCachingManager().IsVersionCached("http://127.0.0.1/absent.zorva3d", 0);
    }
    (void)cached;
    ASSERT_EQ(nullptr, stream->GetError());
    GetCachingManager().WaitForScan();
    EXPECT_TRUE(GetCachingManager().IsVersionCached(url, 1));
    EXPECT_TRUE(GetCachingManager().MarkAsUsed(url, 1));
    // Every hand-made folder and the download, each once.
    EXPECT_EQ(301u, GetCachingManager().GetEntries().size());
}
