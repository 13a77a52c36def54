/*
 * Builds sample files for web streams, pushes packed bytes through a stream and copies the decoded
 * result back out. Bytes go in through FeedData, a decompression thread works on them, and Update,
 * run by the caller, publishes what is ready. FeedAndFinish therefore feeds, waits for the thread
 * and only then updates until the level count stands still. WebStreamHandle keeps the stream alive
 * through one reference.
 */
#include "Tests/Support/WebStreamTestSupport.h"

#include "Runtime/Threads/Thread.h"
#include "Tests/Support/RandomBytes.h"

#include <algorithm>
#include <chrono>

std::vector<ZorvaWebFileEntry> SampleWebFiles()
{
    std::vector<ZorvaWebFileEntry> files(3);
    files[0].name = "CustomAssetBundle-sample";
    files[0].bytes = RandomBytes(420000, 17);
    files[1].name = "sample.sharedAssets";
    for (int i = 0; files[1].bytes.size() < 150000; ++i)
    {
        const std::string line = "line " + std::to_string(i) + " of the text file\n";
        files[1].bytes.insert(files[1].bytes.end(), line.begin(), line.end());
    }
    files[2].name = "tiny";
    files[2].bytes = { 1, 2, 3, 4, 5 };
    return files;
}

WebStreamHandle::WebStreamHandle(const char* cacheURL, int version) : m_Stream(new ZorvaWebStream(cacheURL, version))
{
    m_Stream->Retain();
}

void WebStreamHandle::Reset()
{
    if (m_Stream != nullptr)
        m_Stream->Release();
    m_Stream = nullptr;
}

void FeedInPieces(ZorvaWebStream& stream, const std::vector<std::uint8_t>& bytes, size_t pieceSize)
{
    size_t at = 0;
    // The body runs once even for no bytes, so an empty input still sends its last mark. Ten bytes
    // in pieces of 4 go as 4, 4 and 2, the third marked last; pieceSize must be above zero for the
    // loop to advance.
    do
    {
        const size_t take = std::min(pieceSize, bytes.size() - at);
        stream.FeedData(bytes.data() + at, take, at + take == bytes.size());
        at += take;
    } while (at < bytes.size());
}

void UpdateUntilSettled(ZorvaWebStream& stream)
{
    int before;
    do
    {
        before = stream.GetLevelsAvailable();
        stream.Update();
    } while (stream.GetLevelsAvailable() != before);
}

void FeedAndFinish(ZorvaWebStream& stream, const std::vector<std::uint8_t>& bytes)
{
    stream.FeedData(bytes.data(), bytes.size(), true);
    stream.WaitForDecompression();
    UpdateUntilSettled(stream);
}

std::vector<std::uint8_t> ReadDecodedBytes(const CompressedFileStreamMemory& memory, std::uint64_t offset,
                                           std::uint64_t end)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t at = offset; at < end;)
    {
        const size_t block = size_t(at / zorvaweb::kMemoryBlockSize);
        const size_t within = size_t(at % zorvaweb::kMemoryBlockSize);
        // Each block has its own pointer, so a copy stops at the block's end and the next turn
        // starts at the beginning of the following block.
        const size_t take = size_t(std::min<std::uint64_t>(end - at, zorvaweb::kMemoryBlockSize - within));
        const std::uint8_t* data = memory.GetBlocks()[block] + within;
        bytes.insert(bytes.end(), data, data + take);
        at += take;
    }
    return bytes;
}

bool WaitUntil(const std::function<bool()>& condition, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so one that already holds succeeds even with zero
    // seconds.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Thread::Sleep(0.001);
    }
    return true;
}
