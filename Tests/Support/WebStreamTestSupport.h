#pragma once
// Web streams in tests: sample files packed with the writer, a stream that
// is released when the test's handle goes, feeding from any thread, and the
// decoded bytes read back out of a memory stream's blocks.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PlatformDependent/CommonWebPlugin/Writer/ZorvaWebWriter.h"
#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"

// Three files whose packed body crosses several 131072-byte chunks: one of
// random bytes (it does not compress), one of repeated text, one of 5 bytes.
std::vector<ZorvaWebFileEntry> SampleWebFiles();

// Holds one reference on a new stream (memory, or into the cache with a URL).
class WebStreamHandle
{
public:
    explicit WebStreamHandle(const char* cacheURL = nullptr, int version = 0);
    ~WebStreamHandle() { Reset(); }
    WebStreamHandle(const WebStreamHandle&) = delete;
    WebStreamHandle& operator=(const WebStreamHandle&) = delete;

    ZorvaWebStream* operator->() const { return m_Stream; }
    ZorvaWebStream& operator*() const { return *m_Stream; }
    ZorvaWebStream* Get() const { return m_Stream; }
    void Reset();

private:
    ZorvaWebStream* m_Stream;
};

// Feeds the bytes in pieces of at most pieceSize, the last one marked last.
void FeedInPieces(ZorvaWebStream& stream, const std::vector<std::uint8_t>& bytes, size_t pieceSize);
// Feeds everything as complete, waits for the decompression thread and
// updates the stream until nothing more is published.
void FeedAndFinish(ZorvaWebStream& stream, const std::vector<std::uint8_t>& bytes);
// Runs Update until the levels available stop changing.
void UpdateUntilSettled(ZorvaWebStream& stream);

// The decoded bytes [offset, end) of a memory stream.
std::vector<std::uint8_t> ReadDecodedBytes(const CompressedFileStreamMemory& memory, std::uint64_t offset,
                                           std::uint64_t end);

// Polls the condition (1 ms apart) for at most the given seconds.
bool WaitUntil(const std::function<bool()>& condition, double seconds = 60.0);
