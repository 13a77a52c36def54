#pragma once
// A "ZorvaWeb" file while it downloads. The download side feeds bytes from
// any thread into 131072-byte chunks; the stream's own decompression thread
// parses the header from the first chunk and decodes the body chunk by
// chunk (partial chunks wait for more data or the end); once a frame the
// main thread publishes how many of the file's levels are complete.
//
// Locks: the web-stream mutex guards the list of live streams and every
// reference count, and is taken before a stream's chunk mutex; the
// decompression thread takes only the chunk mutex, so a stream can be
// destroyed (its thread joined) while the web-stream mutex is held.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/IntrusiveList.h"

struct ZorvaWebHeader
{
    struct Level
    {
        // Body bytes after which the level has fully arrived.
        std::uint32_t compressedEnd = 0;
        // Decompressed bytes after which the level is complete.
        std::uint32_t uncompressedEnd = 0;
    };

    std::uint32_t formatVersion = 0;
    std::string versionString1;
    std::string versionString2;
    std::uint32_t valueA = 0;
    std::uint32_t headerSize = 0;
    std::uint32_t levelsNeededToStart = 0;
    std::vector<Level> levels;
    // 0 for format version 1.
    std::uint32_t completeFileSize = 0;
    bool complete = false;
};

enum ZorvaWebHeaderResult
{
    kZorvaWebHeaderComplete = 0,
    kZorvaWebHeaderNeedsMoreBytes = 1,
    kZorvaWebHeaderNotThisFormat = 2,
};

// Reads the header from [begin, end): more bytes are needed when a field or
// the header size passes the end; not this format for a wrong signature,
// more levels needed than exist, or a header size inside its own fields.
int ParseZorvaWebHeader(ZorvaWebHeader& header, const std::uint8_t* begin, const std::uint8_t* end);

// The largest decompressed size a stream accepts (a download announcing
// more is refused before anything is allocated for it).
constexpr std::uint64_t kDefaultWebStreamSizeLimit = 512ull * 1024 * 1024;
void SetWebStreamSizeLimit(std::uint64_t bytes);
std::uint64_t GetWebStreamSizeLimit();

class ZorvaWebStream
{
public:
    // With a URL the files go into the download cache for that URL and
    // version; without, they stay in memory. The decompression thread starts at once.
    ZorvaWebStream(const char* cacheURL, int version);
    ZorvaWebStream(const ZorvaWebStream&) = delete;
    ZorvaWebStream& operator=(const ZorvaWebStream&) = delete;

    // Under the web-stream mutex; the release that drops the count to 0 or
    // below destroys the stream.
    void Retain();
    void Release();

    // Any thread. With last set, the download has delivered its last byte.
    void FeedData(const std::uint8_t* bytes, size_t length, bool last);

    // Main thread (or a thread that owns the stream): publishes complete levels.
    void Update();
    float GetProgressForLevel(int level);
    float GetProgress();

    // Blocks until the decompression thread has ended (the download must
    // have delivered its last byte, or the thread must have failed).
    void WaitForDecompression();
    // Stored and applied to the running thread at once.
    void SetDecompressionPriority(int priorityClass);
    int GetDecompressionPriority() const { return m_Thread.GetPriority(); }

    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    bool IsHeaderParsed() const { return m_HeaderParsed.load(std::memory_order_acquire); }
    bool IsAllDataReceived() const { return m_AllDataReceived.load(std::memory_order_acquire); }
    bool IsDecompressionFinished() const { return m_DecompressionFinished.load(std::memory_order_acquire); }
    // Null while there is none; once set nothing more is published.
    const char* GetError() const { return m_Error.load(std::memory_order_acquire); }
    int GetLevelsAvailable() const { return m_LevelsAvailable.load(std::memory_order_acquire); }
    int GetBodyBytesProcessed() const { return m_BodyBytesProcessed.load(std::memory_order_acquire); }
    // Only once the header is parsed.
    const ZorvaWebHeader& GetHeader() const { return m_Header; }
    CompressedFileStream* GetDecompressor() const { return m_Decompressor; }
    // The memory decompressor, or null for a stream into the cache.
    CompressedFileStreamMemory* GetMemoryDecompressor() const;
    // The directory as published by Update (memory streams), or as written
    // into the cache once decompression finished.
    const std::vector<CompressedFileStream::Entry>& GetEntries() const { return m_Decompressor->GetEntries(); }
    int GetReferenceCount() const;
    // How often the decompression thread has gone idle (waited for data).
    int GetIdleWaitCount() const { return m_IdleWaits.load(std::memory_order_acquire); }
    bool IsInUpdateList() const;

    // The instance ID of the asset bundle made from this stream (0: none).
    int GetAssetBundleInstanceID() const { return m_AssetBundleID; }
    void SetAssetBundleInstanceID(int instanceID) { m_AssetBundleID = instanceID; }

private:
    ~ZorvaWebStream();
    static void* DecompressionThreadEntry(void* self);
    void DecompressionLoop();
    void SetError(const char* message);
    // Waits up to 50 ms for a chunk to fill or the download to end.
    void IdleWait();

    struct Chunk
    {
        size_t fill;
        std::uint8_t* data;
    };

    std::atomic<int> m_LevelsAvailable;
    int m_ReferenceCount;
    std::atomic<int> m_BodyBytesProcessed;
    std::atomic<bool> m_Ready;
    std::atomic<bool> m_HeaderParsed;
    std::atomic<bool> m_StopRequested;
    std::atomic<bool> m_AllDataReceived;
    std::atomic<bool> m_DecompressionFinished;
    std::atomic<const char*> m_Error;
    ZorvaWebHeader m_Header;
    Thread m_Thread;
    ListNode<ZorvaWebStream> m_ListNode;
    CompressedFileStream* m_Decompressor;
    std::list<Chunk> m_Chunks;
    Mutex m_ChunkMutex;
    int m_AssetBundleID;

    // Wakes the idle decompression thread when a chunk fills or data ends.
    std::mutex m_WakeMutex;
    std::condition_variable m_Wake;
    bool m_WakePending;
    std::atomic<int> m_IdleWaits;
};

// Once a frame (the player loop's web-stream step): Update on every live stream.
void UpdateAllZorvaWebStreams();

// The web-stream mutex: the list of live streams and the reference counts.
Mutex& GetZorvaWebStreamMutex();
// Test view of the process-wide state.
size_t GetLiveZorvaWebStreamCountForTests();
size_t GetSpareChunkCountForTests();
// Frees the spare chunk buffers (the pool keeps at most 4 between streams).
void ReleaseSpareWebStreamChunks();
