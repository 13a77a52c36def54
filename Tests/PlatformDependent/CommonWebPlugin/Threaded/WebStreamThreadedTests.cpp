// A feeding thread, the decompression thread and the main thread's
// per-frame publication and progress queries on one stream; this program
// also runs under ThreadSanitizer (scripts/run-tsan-tests.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"
#include "Tests/Support/WebStreamTestSupport.h"

TEST(WebStreamThreaded, FeedingDecodingAndPublishingRunSideBySide)
{
    const std::vector<ZorvaWebFileEntry> files = SampleWebFiles();
    ZorvaWebWriteOptions options;
    options.levelsNeededToStart = 1;
    const std::vector<std::uint8_t> file = WriteZorvaWebFile(files, { 1, 2, 3 }, options);
    for (size_t piece : { size_t(1000), size_t(131072) })
    {
        WebStreamHandle stream;
        std::thread feeder([&] { FeedInPieces(*stream, file, piece); });
        int lastLevels = 0;
        while (!stream->IsDecompressionFinished() || stream->GetLevelsAvailable() < 3)
        {
            UpdateAllZorvaWebStreams();
            const int levels = stream->GetLevelsAvailable();
            ASSERT_GE(levels, lastLevels);
            lastLevels = levels;
            const float progress = stream->GetProgress();
            ASSERT_GE(progress, 0.0f);
            ASSERT_LE(progress, 1.0f);
            for (int level = 0; level < 3 && stream->IsHeaderParsed(); ++level)
                stream->GetProgressForLevel(level);
            ASSERT_EQ(nullptr, stream->GetError());
            std::this_thread::yield();
        }
        feeder.join();
        EXPECT_TRUE(stream->IsReady());
        ASSERT_EQ(files.size(), stream->GetEntries().size());
        const CompressedFileStream::Entry& big = stream->GetEntries()[0];
        EXPECT_TRUE(files[0].bytes == ReadDecodedBytes(*stream->GetMemoryDecompressor(), big.offset, big.end));
    }
    EXPECT_EQ(0u, GetLiveZorvaWebStreamCountForTests());
}

TEST(WebStreamThreaded, AStreamReleasedWhileItDecodesAndIsQueriedEndsCleanly)
{
    const std::vector<std::uint8_t> file = WriteZorvaWebFile(SampleWebFiles(), {});
    ZorvaWebStream* stream = new ZorvaWebStream(nullptr, 0);
    stream->Retain();
    stream->Retain();
    std::atomic<bool> fed(false);
    std::thread feeder([&] {
        FeedInPieces(*stream, file, 4096);
        fed = true;
        // The download side lets go of its reference when it is done.
        stream->Release();
    });
    while (!fed.load())
    {
        UpdateAllZorvaWebStreams();
        stream->GetProgress();
        std::this_thread::yield();
    }
    feeder.join();
    // The last reference goes while the decompression thread may still be decoding.
    stream->Release();
    UpdateAllZorvaWebStreams();
    EXPECT_EQ(0u, GetLiveZorvaWebStreamCountForTests());
}
