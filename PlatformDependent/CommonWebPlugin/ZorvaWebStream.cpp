/*
 * Decompresses a ZorvaWeb download on its own thread while it is still arriving, and makes its
 * levels available in order. FeedData packs bytes into pooled chunks; DecompressionLoop takes them
 * from the queue, parses the header from the first chunk and feeds the rest to a disk or memory
 * decompressor. Update compares the decompressed count with the level table and publishes finished
 * levels. The threads share the queue under m_ChunkMutex, the wake flag under m_WakeMutex, and
 * atomic flags and counters. The first error is kept and stops further publishing.
 */
#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"

#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamDiskCache.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace
{
const char* const kHeaderError = "Invalid Zorva Web File (Can't parse header).";
const char* const kBadLengthError = "Bad file length.";
const char* const kPropertiesError = "Invalid Zorva Web File (Couldn't Decode Properties).";
const char* const kChunkAllocationError = "Could not allocate web stream chunk.";
const int kProgressRangeLine = 129;
const double kIdleSeconds = 0.05;
// Four buffers of 131072 bytes keep at most 512 KiB between uses.
const size_t kMaximumSpareChunks = 4;

std::atomic<std::uint64_t> gSizeLimit(kDefaultWebStreamSizeLimit);

// Spare chunk buffers: a returned buffer beyond the fourth is freed; taking
// prefers the most recently returned one.
class ChunkPool
{
public:
    ~ChunkPool() { FreeAll(); }

    std::uint8_t* Take()
    {
        {
            Mutex::AutoLock lock(m_Mutex);
            if (!m_Spare.empty())
            {
                std::uint8_t* buffer = m_Spare.back();
                m_Spare.pop_back();
                return buffer;
            }
        }
        // Allocated outside the lock. The pool releases buffers with std::free, so this memory has
        // to suit it; FeedData handles a null result.
        return static_cast<std::uint8_t*>(WebStreamAllocate(zorvaweb::kChunkSize));
    }

    void Return(std::uint8_t* buffer)
    {
        {
            Mutex::AutoLock lock(m_Mutex);
            if (m_Spare.size() < kMaximumSpareChunks)
            {
                m_Spare.push_back(buffer);
                return;
            }
        }
        std::free(buffer);
    }

    void FreeAll()
    {
        Mutex::AutoLock lock(m_Mutex);
        for (std::uint8_t* buffer : m_Spare)
            std::free(buffer);
        m_Spare.clear();
    }

    size_t Count()
    {
        Mutex::AutoLock lock(m_Mutex);
        return m_Spare.size();
    }

private:
    Mutex m_Mutex;
    std::vector<std::uint8_t*> m_Spare;
};

ChunkPool& Pool()
{
    static ChunkPool pool;
    return pool;
}

IntrusiveList& LiveStreams()
{
    static IntrusiveList streams;
    return streams;
}

// A big-endian reader over the header's bytes.
struct HeaderReader
{
    const std::uint8_t* cursor;
    const std::uint8_t* end;

    bool Word(std::uint32_t& value) { return zorvaweb::ReadBigEndianWord(cursor, end, value); }

    bool String(std::string& value)
    {
        const void* nul = std::memchr(cursor, 0, size_t(end - cursor));
        if (nul == nullptr)
            return false;
        const std::uint8_t* stop = static_cast<const std::uint8_t*>(nul);
        value.assign(reinterpret_cast<const char*>(cursor), size_t(stop - cursor));
        cursor = stop + 1;
        return true;
    }
};
} // namespace

void SetWebStreamSizeLimit(std::uint64_t bytes)
{
    // A stream reads the limit once, when its header is parsed, so a change does not reach streams
    // past that point.
    gSizeLimit.store(bytes);
}

std::uint64_t GetWebStreamSizeLimit()
{
    return gSizeLimit.load();
}

// Guards the stream list and the reference counts. The same thread must be able to lock it again:
// Release holds it while the destructor locks it, and UpdateAllZorvaWebStreams holds it while
// calling Update.
Mutex& GetZorvaWebStreamMutex()
{
    static Mutex mutex;
    return mutex;
}

// Parsing starts over from begin on each call, so after kZorvaWebHeaderNeedsMoreBytes the caller
// must pass the earlier bytes again together with the new ones. Until header.complete is set, the
// other fields may be half filled.
int ParseZorvaWebHeader(ZorvaWebHeader& header, const std::uint8_t* begin, const std::uint8_t* end)
{
    header.complete = false;
    HeaderReader reader{ begin, end };

    // The signature is compared as it arrives, so that a download of some
    // other kind is told apart from its first bytes.
    for (size_t i = 0; i < sizeof(zorvaweb::kSignature); ++i)
    {
        // "Zor" asks for more bytes, while "Zox" is refused at once. The loop covers 9 bytes, as
        // the NUL belongs to the signature.
        if (reader.cursor == reader.end)
            return kZorvaWebHeaderNeedsMoreBytes;
        if (*reader.cursor != std::uint8_t(zorvaweb::kSignature[i]))
            return kZorvaWebHeaderNotThisFormat;
        ++reader.cursor;
    }
    if (!reader.Word(header.formatVersion) || !reader.String(header.versionString1)
        || !reader.String(header.versionString2) || !reader.Word(header.valueA) || !reader.Word(header.headerSize)
        || !reader.Word(header.levelsNeededToStart))
        return kZorvaWebHeaderNeedsMoreBytes;
    std::uint32_t count;
    if (!reader.Word(count))
        return kZorvaWebHeaderNeedsMoreBytes;
    if (header.levelsNeededToStart > count)
        return kZorvaWebHeaderNotThisFormat;
    // The count is checked against the bytes there are before anything is made for it.
    if (std::uint64_t(reader.end - reader.cursor) < std::uint64_t(count) * 8)
        return kZorvaWebHeaderNeedsMoreBytes;
    // The check above covers 8 bytes per level, so the Word calls in the loop cannot run short.
    header.levels.resize(count);
    for (ZorvaWebHeader::Level& level : header.levels)
    {
        reader.Word(level.compressedEnd);
        reader.Word(level.uncompressedEnd);
    }
    header.completeFileSize = 0;
    if (header.formatVersion >= zorvaweb::kFormatWithCompleteSize && !reader.Word(header.completeFileSize))
        return kZorvaWebHeaderNeedsMoreBytes;
    // The body may not start inside the header's own fields.
    if (header.headerSize < std::uint64_t(reader.cursor - begin))
        return kZorvaWebHeaderNotThisFormat;
    // With the padding on hand too, the caller can step over headerSize bytes without passing the
    // end.
    if (std::uint64_t(end - begin) < header.headerSize)
        return kZorvaWebHeaderNeedsMoreBytes;
    header.complete = true;
    return kZorvaWebHeaderComplete;
}

ZorvaWebStream::ZorvaWebStream(const char* cacheURL, int version)
    : m_LevelsAvailable(0)
    , m_ReferenceCount(0)
    , m_BodyBytesProcessed(0)
    , m_Ready(false)
    , m_HeaderParsed(false)
    , m_StopRequested(false)
    , m_AllDataReceived(false)
    , m_DecompressionFinished(false)
    , m_Error(nullptr)
    , m_ListNode(this)
    , m_Decompressor(nullptr)
    , m_AssetBundleID(0)
    , m_WakePending(false)
    , m_IdleWaits(0)
{
    // The decompressor and its stop flag must be in place before the thread runs, because the
    // thread uses them without a lock.
    if (cacheURL != nullptr)
        m_Decompressor = new CompressedFileStreamDiskCache(cacheURL, version);
    else
        m_Decompressor = new CompressedFileStreamMemory();
    m_Decompressor->SetStopFlag(&m_StopRequested);
    if (!m_Thread.Run(&ZorvaWebStream::DecompressionThreadEntry, this, 0, -1))
    {
        SetError("Could not start the web stream's decompression thread.");
        m_DecompressionFinished.store(true, std::memory_order_release);
    }
    Mutex::AutoLock lock(GetZorvaWebStreamMutex());
    LiveStreams().PushBack(m_ListNode);
}

ZorvaWebStream::~ZorvaWebStream()
{
    // The thread must be gone before the decompressor and the chunks it uses are released. Setting
    // m_WakePending ends an idle wait at once instead of after its timeout.
    m_StopRequested.store(true, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        m_WakePending = true;
    }
    m_Wake.notify_one();
    m_Thread.WaitForExit(true);
    delete m_Decompressor;
    {
        Mutex::AutoLock lock(m_ChunkMutex);
        for (Chunk& chunk : m_Chunks)
            Pool().Return(chunk.data);
        m_Chunks.clear();
    }
    Mutex::AutoLock lock(GetZorvaWebStreamMutex());
    m_ListNode.RemoveFromList();
}

void ZorvaWebStream::Retain()
{
    Mutex::AutoLock lock(GetZorvaWebStreamMutex());
    ++m_ReferenceCount;
}

// The mutex is held through the destructor, so UpdateAllZorvaWebStreams cannot meet a
// half-destroyed stream. The destructor waits for the decompression thread, which therefore must
// not lock this mutex.
void ZorvaWebStream::Release()
{
    Mutex::AutoLock lock(GetZorvaWebStreamMutex());
    if (--m_ReferenceCount <= 0)
        delete this;
}

int ZorvaWebStream::GetReferenceCount() const
{
    Mutex::AutoLock lock(GetZorvaWebStreamMutex());
    return m_ReferenceCount;
}

bool ZorvaWebStream::IsInUpdateList() const
{
    Mutex::AutoLock lock(GetZorvaWebStreamMutex());
    return m_ListNode.IsInList();
}

CompressedFileStreamMemory* ZorvaWebStream::GetMemoryDecompressor() const
{
    return m_Decompressor->IsDiskCache() ? nullptr : static_cast<CompressedFileStreamMemory*>(m_Decompressor);
}

void ZorvaWebStream::SetError(const char* message)
{
    // Only the first error replaces null; later ones are dropped. The pointer is stored, not the
    // text, so a message must live as long as it can be read.
    const char* none = nullptr;
    m_Error.compare_exchange_strong(none, message, std::memory_order_acq_rel);
}

// A first call with 200000 bytes makes a full chunk of 131072 and one of 68928; a second with
// 100000 adds 62144 to the latter and puts 37856 in a third.
void ZorvaWebStream::FeedData(const std::uint8_t* bytes, size_t length, bool last)
{
    bool filled = false;
    while (length > 0)
    {
        Chunk chunk;
        {
            Mutex::AutoLock lock(m_ChunkMutex);
            if (!m_Chunks.empty() && m_Chunks.back().fill < zorvaweb::kChunkSize)
            {
                // The unfinished chunk leaves the queue, so the copy below runs without the lock
                // and the thread cannot take it meanwhile. Two feeders at once would mix up the
                // order of the bytes.
                chunk = m_Chunks.back();
                m_Chunks.pop_back();
            }
            else
                chunk = Chunk{ 0, nullptr };
        }
        if (chunk.data == nullptr)
        {
            chunk.data = Pool().Take();
            if (chunk.data == nullptr)
            {
                SetError(kChunkAllocationError);
                break;
            }
        }
        const size_t take = std::min(zorvaweb::kChunkSize - chunk.fill, length);
        std::memcpy(chunk.data + chunk.fill, bytes, take);
        chunk.fill += take;
        bytes += take;
        length -= take;
        filled |= chunk.fill == zorvaweb::kChunkSize;
        Mutex::AutoLock lock(m_ChunkMutex);
        m_Chunks.push_back(chunk);
    }
    // Set after the last chunk is queued, so a thread that sees the flag finds the data there.
    if (last)
        m_AllDataReceived.store(true, std::memory_order_release);
    // A partly filled chunk causes no wake, as the loop would leave it in the queue.
    if (filled || last)
    {
        {
            std::lock_guard<std::mutex> lock(m_WakeMutex);
            m_WakePending = true;
        }
        m_Wake.notify_one();
    }
}

void ZorvaWebStream::IdleWait()
{
    std::unique_lock<std::mutex> lock(m_WakeMutex);
    // The flag remembers a wake that came before the wait began; the timeout lets the loop look
    // again after 0.05 seconds anyway.
    m_Wake.wait_for(lock, std::chrono::duration<double>(kIdleSeconds), [this] { return m_WakePending; });
    m_WakePending = false;
    m_IdleWaits.fetch_add(1, std::memory_order_acq_rel);
}

void* ZorvaWebStream::DecompressionThreadEntry(void* self)
{
    static_cast<ZorvaWebStream*>(self)->DecompressionLoop();
    return nullptr;
}

void ZorvaWebStream::DecompressionLoop()
{
    while (!m_StopRequested.load(std::memory_order_acquire))
    {
        // Read before the queue is examined. If it were read afterwards, the last chunk could
        // arrive between the two steps and the loop would end with it still queued.
        const bool allReceived = m_AllDataReceived.load(std::memory_order_acquire);
        Chunk chunk;
        {
            Mutex::AutoLock lock(m_ChunkMutex);
            if (m_Chunks.empty())
            {
                if (allReceived)
                    break;
                chunk.data = nullptr;
            }
            else if (m_Chunks.front().fill < zorvaweb::kChunkSize && !allReceived)
                chunk.data = nullptr;
            else
            {
                chunk = m_Chunks.front();
                m_Chunks.pop_front();
            }
        }
        if (chunk.data == nullptr)
        {
            IdleWait();
            continue;
        }

        const std::uint8_t* bytes = chunk.data;
        size_t length = chunk.fill;
        if (!m_HeaderParsed.load(std::memory_order_relaxed))
        {
            // The header has to fit in the first chunk, which is either 131072 bytes or the whole
            // download, so a request for more bytes is an error as well.
            if (ParseZorvaWebHeader(m_Header, bytes, bytes + length) != kZorvaWebHeaderComplete)
            {
                SetError(kHeaderError);
                m_StopRequested.store(true, std::memory_order_release);
                Pool().Return(chunk.data);
                break;
            }
            bytes += m_Header.headerSize;
            length -= m_Header.headerSize;
            std::uint64_t limit = GetWebStreamSizeLimit();
            if (!m_Header.levels.empty())
                limit = std::min<std::uint64_t>(limit, m_Header.levels.back().uncompressedEnd);
            m_Decompressor->SetUncompressedSizeLimit(limit);
            // m_Header is not written after this store, so other threads may read it without a
            // lock once they see the flag.
            m_HeaderParsed.store(true, std::memory_order_release);
        }
        m_Decompressor->Feed(bytes, length);
        // The container header is left out, so this count compares directly with a level's
        // compressedEnd.
        m_BodyBytesProcessed.fetch_add(int(length), std::memory_order_acq_rel);
        Pool().Return(chunk.data);
        if (const char* error = m_Decompressor->GetError())
        {
            SetError(error);
            break;
        }
    }

    if (GetError() == nullptr && !m_StopRequested.load(std::memory_order_acquire))
    {
        // No container header gives a header error, data ending inside the LZMA header a
        // properties error, and a count that differs from the announced size a bad length. Finish
        // runs only when the counts are equal.
        if (!m_Decompressor->HasParsedProperties())
            SetError(m_HeaderParsed.load() ? kPropertiesError : kHeaderError);
        else if (m_Decompressor->GetBytesDecompressed() == m_Decompressor->GetUncompressedSize())
        {
            m_Decompressor->Finish();
            if (const char* error = m_Decompressor->GetError())
                SetError(error);
        }
        else
            SetError(kBadLengthError);
    }
    // Set last, after Finish, so whoever sees it also sees the final error and folder.
    m_DecompressionFinished.store(true, std::memory_order_release);
}

void ZorvaWebStream::WaitForDecompression()
{
    m_Thread.WaitForExit(false);
}

void ZorvaWebStream::SetDecompressionPriority(int priorityClass)
{
    m_Thread.SetPriority(priorityClass);
}

void ZorvaWebStream::Update()
{
    Mutex::AutoLock lock(GetZorvaWebStreamMutex());
    if (GetError() != nullptr || !IsHeaderParsed())
        return;
    const int levelCount = int(m_Header.levels.size());
    int available = m_LevelsAvailable.load(std::memory_order_relaxed);
    if (available >= levelCount)
        return;

    const std::uint64_t decompressed = m_Decompressor->GetBytesDecompressed();
    int counted = available;
    // With levels ending at 25, 35 and 40 and 37 bytes decompressed, two levels count.
    while (counted < levelCount && m_Header.levels[size_t(counted)].uncompressedEnd <= decompressed)
        ++counted;
    if (counted == available)
        return;

    if (CompressedFileStreamMemory* memory = GetMemoryDecompressor())
    {
        // Until the decoding has finished a directory that does not read may
        // still be cut by the data so far; after it, it is an error.
        const bool finished = IsDecompressionFinished();
        if (!memory->ParseDirectoryFromMemory(!finished))
        {
            if (finished)
                SetError(memory->GetError());
            return;
        }
    }
    else if (!IsDecompressionFinished())
        return;

    // A disk cache gets here only once decoding has finished, as its files reach their folder in
    // Finish; its levels therefore appear together.
    m_LevelsAvailable.store(counted, std::memory_order_release);
    // The level count is stored first, so a thread that sees m_Ready also sees the levels.
    m_Ready.store(counted >= int(m_Header.levelsNeededToStart), std::memory_order_release);
    if (counted == levelCount)
        m_ListNode.RemoveFromList();
}

float ZorvaWebStream::GetProgressForLevel(int level)
{
    Mutex::AutoLock lock(GetZorvaWebStreamMutex());
    if (!IsHeaderParsed() || level < 0 || level >= int(m_Header.levels.size()))
    {
        ErrorStringAtLine("GetProgressForLevel level index is out of range", kProgressRangeLine);
        return 0.0f;
    }
    if (level < GetLevelsAvailable())
        return 1.0f;
    const std::uint32_t end = m_Header.levels[size_t(level)].compressedEnd;
    if (end == 0)
        return 0.0f;
    // 65536 of 131072 bytes give 0.5. Chunks do not stop at level ends, so the ratio can pass 1
    // and is capped; a level may show 1 before Update publishes it.
    const float progress = float(GetBodyBytesProcessed()) / float(end);
    return std::min(1.0f, std::max(0.0f, progress));
}

float ZorvaWebStream::GetProgress()
{
    Mutex::AutoLock lock(GetZorvaWebStreamMutex());
    if (!IsHeaderParsed())
        return 0.0f;
    // With 2 levels needed to start, this measures index 1, the last of them.
    return GetProgressForLevel(int(m_Header.levelsNeededToStart) - 1);
}

void UpdateAllZorvaWebStreams()
{
    Mutex::AutoLock lock(GetZorvaWebStreamMutex());
    IntrusiveList& streams = LiveStreams();
    // A stream leaves the list when its last level is published; the next
    // node is taken before that.
    for (IntrusiveListNode* node = streams.First(); node != streams.End();)
    {
        IntrusiveListNode* next = node->GetNext();
        // The cast holds because the constructor puts only ListNode<ZorvaWebStream> nodes in this
        // list.
        static_cast<ListNode<ZorvaWebStream>*>(node)->GetData()->Update();
        node = next;
    }
}

// Streams with all levels published have left the list and are not counted, though they may still
// exist.
size_t GetLiveZorvaWebStreamCountForTests()
{
    Mutex::AutoLock lock(GetZorvaWebStreamMutex());
    size_t count = 0;
    IntrusiveList& streams = LiveStreams();
    for (IntrusiveListNode* node = streams.First(); node != streams.End(); node = node->GetNext())
        ++count;
    return count;
}

size_t GetSpareChunkCountForTests()
{
    return Pool().Count();
}

void ReleaseSpareWebStreamChunks()
{
    // Chunks still queued in streams are not in the pool and stay valid.
    Pool().FreeAll();
}
