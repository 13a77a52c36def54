// The download base: the remaining-time estimate, and the recognition and
// feeding of a "ZorvaWeb" stream in the downloaded bytes, with the stream's
// thread priority set before and after it exists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"
#include "Runtime/Audio/WWWDownload.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/PlatformInfo.h"
#include "Tests/Support/TestDownload.h"
#include "Tests/Support/WebStreamTestSupport.h"

namespace
{
// A download fed by the test, which calls the base's feeding as the
// platform download does after each chunk.
class HandFedDownload : public TestDownload
{
public:
    explicit HandFedDownload(size_t expected) : TestDownload("http://127.0.0.1/bundle.zorvaweb", expected) {}
    void Receive(const std::vector<uint8_t>& bytes, size_t from, size_t to, bool finished)
    {
        Append(bytes.data() + from, to - from);
        FeedZorvaWebStream(finished);
    }
    uint32_t StreamSize() const { return GetZorvaWebStreamSize(); }
};

std::vector<uint8_t> FileBytes(const CompressedFileStreamMemory& memory, const CompressedFileStream::Entry& entry)
{
    return ReadDecodedBytes(memory, entry.offset, entry.end);
}

TEST(WWWDownload, TheRemainingTimeComesFromTheRateSoFar)
{
    const double now = GetMonotonicSeconds();
    const struct
    {
        uint64_t received;
        uint64_t expected;
        double startedAgo;
        float seconds;
    } cases[] = {
        // 100 bytes in 10 s: 900 more take 90 s.
        { 100, 1000, 10.0, 90.0f },
        // Received past the expected size: nothing remains.
        { 2000, 1000, 10.0, 0.0f },
        // No size known: nothing remains either.
        { 100, 0, 10.0, 0.0f },
        // Started just now: the elapsed time counts as 0.1 s.
        { 100, 1100, 0.0, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.seconds, WWW::EstimateRemainingTime(c.received, c.expected, now - c.startedAgo), 1e-3f)
            << c.received << " " << c.expected;
    EXPECT_EQ(std::numeric_limits<float>::infinity(), WWW::EstimateRemainingTime(0, 1000, now - 5.0));
}

TEST(WWWDownload, AStreamIsMadeAtTheFirstFeedThatCompletesItsHeaderAndGetsEveryByte)
{
    const std::vector<ZorvaWebFileEntry> files = SampleWebFiles();
    ZorvaWebLayout layout;
    const std::vector<uint8_t> packed = WriteZorvaWebFile(files, {}, ZorvaWebWriteOptions(), &layout);
    ASSERT_FALSE(packed.empty());
    ASSERT_GT(layout.headerSize, 8u);

    // The header arrives in three pieces, then the rest in pieces of
    // another size than the stream's chunks.
    HandFedDownload* download = new HandFedDownload(packed.size());
    download->Retain();
    download->SetThreadPriority(kLowPriority);
    const size_t cuts[] = { 5, layout.headerSize - 1, layout.headerSize };
    size_t at = 0;
    for (size_t cut : cuts)
    {
        EXPECT_EQ(nullptr, download->GetZorvaWebStream()) << "before byte " << cut;
        download->Receive(packed, at, cut, false);
        at = cut;
    }
    ZorvaWebStream* stream = download->GetZorvaWebStream();
    ASSERT_NE(nullptr, stream) << "made once the header is complete";
    EXPECT_EQ(kLowPriority, stream->GetDecompressionPriority()) << "the priority set before it exists";
    download->SetThreadPriority(kBelowNormalPriority);
    EXPECT_EQ(kBelowNormalPriority, stream->GetDecompressionPriority());
    EXPECT_EQ(1, stream->GetReferenceCount());
    for (; at < packed.size(); at = std::min(packed.size(), at + 50000))
        download->Receive(packed, at, std::min(packed.size(), at + 50000), false);
    download->Receive(packed, packed.size(), packed.size(), true);
    EXPECT_EQ(stream, download->GetZorvaWebStream()) << "recognised once";
    stream->WaitForDecompression();
    UpdateUntilSettled(*stream);
    EXPECT_EQ(nullptr, stream->GetError());
    EXPECT_EQ(layout.headerSize + 0u, stream->GetHeader().headerSize);
    EXPECT_EQ(packed.size(), download->StreamSize());
    ASSERT_NE(nullptr, stream->GetMemoryDecompressor()) << "no cache asked for";
    ASSERT_EQ(files.size(), stream->GetEntries().size());
    for (size_t i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ(files[i].name, stream->GetEntries()[i].name);
        EXPECT_TRUE(files[i].bytes == FileBytes(*stream->GetMemoryDecompressor(), stream->GetEntries()[i])) << files[i].name;
    }
    // The download's reference is the only one, and goes with it (the
    // sanitizers' leak check sees to the rest).
    EXPECT_EQ(1, stream->GetReferenceCount());
    download->Release();
}

TEST(WWWDownload, DataThatIsNoStreamNeverMakesOne)
{
    const std::vector<uint8_t> packed = WriteZorvaWebFile(SampleWebFiles(), {});
    std::vector<uint8_t> text(packed.size(), 'x');
    // The signature cut short, then the download ends.
    const std::vector<uint8_t> cut(packed.begin(), packed.begin() + 6);
    const size_t live = GetLiveZorvaWebStreamCountForTests();
    for (const std::vector<uint8_t>* body : std::vector<const std::vector<uint8_t>*>{ &text, &cut })
    {
        HandFedDownload download(body->size());
        for (size_t at = 0; at < body->size(); at += 3)
            download.Receive(*body, at, std::min(body->size(), at + 3), false);
        download.Receive(*body, body->size(), body->size(), true);
        EXPECT_EQ(nullptr, download.GetZorvaWebStream());
        EXPECT_EQ(0u, download.StreamSize());
        EXPECT_EQ(live, GetLiveZorvaWebStreamCountForTests());
    }
}
} // namespace
