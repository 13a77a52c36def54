/*
 * Checks the serialization block caches, and the reader and writer that run on top of them,
 * against bytes whose value at each offset is known in advance. Most tests write a pattern into a
 * fresh temporary folder, open a cache over it, lock blocks or drive a CachedBlockReader, then
 * compare the result with the same pattern in memory. Locks have to be paired with unlocks, since
 * a locked block stays cached beyond the maximum and lock counts are compared with zero at the
 * end. Failures are observed through a LogCapture, which has to exist before the call that logs.
 * Expected entries include message, mode and line number, so changing any of these in the runtime
 * code means changing the tests too.
 */
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The i / 251 term keeps blocks of 256 bytes from being identical, because i * 7 alone repeats
// every 256 bytes. Byte 0 is 0, while byte 256 is (1792 + 1) & 0xFF = 1, so data taken from the
// wrong block shows up in a comparison.
std::vector<std::uint8_t> Pattern(size_t length)
{
    std::vector<std::uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

std::string CorruptionMessage(const std::string& path)
{
    return "The file '" + path + "' is corrupted! Remove it and launch zorva again!\n[Position out of bounds!]";
}

// Keeps the entries in the order they were logged, so callers can compare whole sequences of
// lines. The file name must match exactly, and the names used here carry no extension.
std::vector<CapturedLogEntry> EntriesFrom(const LogCapture& log, const std::string& file)
{
    std::vector<CapturedLogEntry> result;
    for (const CapturedLogEntry& entry : log.Entries())
    {
        if (entry.file == file)
            result.push_back(entry);
    }
    return result;
}

class BlockCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zorva-cache-tests-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Root = pattern;
    }
    void TearDown() override { DeleteFileOrDirectory(m_Root); }

    std::string MakeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        std::string path = AppendPathName(m_Root, name);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. A
        // failed write marks the test as failed but the path is still returned.
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
        return path;
    }

    std::string m_Root;
};

// Locks and unlocks a block just to measure it. This also loads the block and counts as a use of
// both block and file, which several tests rely on to steer eviction and file closing. A block
// past the end gives 0.
size_t LockedLength(CacheBase& cache, size_t block)
{
    std::uint8_t* begin = nullptr;
    std::uint8_t* end = nullptr;
    cache.LockCacheBlock(block, &begin, &end);
    size_t length = static_cast<size_t>(end - begin);
    cache.UnlockCacheBlock(block);
    return length;
}

TEST_F(BlockCacheTest, FileBlocksAreCutFromTheFile)
{
    std::vector<std::uint8_t> bytes = Pattern(20000);
    std::string path = MakeFile("level1", bytes);
    std::string savedBase = GetCurrentDirectory();
    // The relative name is resolved while the base folder is the temporary one. Restoring the
    // folder before the checks proves that the cache does not resolve the name again when it opens
    // the file later.
    SetCurrentDirectory(m_Root);
    FileCacherRead cache("level1", 16384, 2);
    SetCurrentDirectory(savedBase);

    EXPECT_EQ(path, cache.GetPathName()); // absolute, whatever the base folder is later
    EXPECT_EQ(20000u, cache.GetFileLength());
    EXPECT_EQ(16384u, cache.GetCacheBlockSize());
    EXPECT_FALSE(cache.SetFileLength(10));
    EXPECT_FALSE(cache.IsFileOpen()); // nothing is opened before the first block

    EXPECT_EQ(16384u, LockedLength(cache, 0));
    // 20000 - 16384 = 3616 bytes are left for the second block, and the block after it is empty
    // rather than an error.
    EXPECT_EQ(3616u, LockedLength(cache, 1));
    EXPECT_EQ(0u, LockedLength(cache, 2));
    EXPECT_TRUE(cache.IsFileOpen());

    std::uint8_t* begin = nullptr;
    std::uint8_t* end = nullptr;
    cache.LockCacheBlock(1, &begin, &end);
    EXPECT_TRUE(std::equal(begin, end, bytes.begin() + 16384));
    cache.UnlockCacheBlock(1);

    std::uint8_t* writeBegin = nullptr;
    cache.LockCacheBlockForWrite(0, &writeBegin, &end);
    // begin started out as null too, so this checks that a read-only cache hands out no writable
    // memory.
    EXPECT_EQ(nullptr, writeBegin); // read-only
}

// With a maximum of two blocks, each step below changes which block is the oldest unlocked one.
// The 100 bytes give six full blocks of 16, so blocks 0 to 5 all exist in full.
TEST_F(BlockCacheTest, LeastRecentlyUsedUnlockedBlockIsEvicted)
{
    std::string path = MakeFile("data", Pattern(100));
    FileCacherRead cache(path, 16, 2);
    std::uint8_t* begin;
    std::uint8_t* end;

    cache.LockCacheBlock(0, &begin, &end);
    cache.UnlockCacheBlock(0);
    cache.LockCacheBlock(1, &begin, &end);
    cache.UnlockCacheBlock(1);
    cache.LockCacheBlock(0, &begin, &end); // 0 is now the more recent
    cache.UnlockCacheBlock(0);
    // A third block needs room. Block 1 was used before the latest use of block 0, so it goes,
    // although it was loaded later.
    cache.LockCacheBlock(2, &begin, &end);
    EXPECT_EQ(2u, cache.GetCachedBlockCount());
    EXPECT_TRUE(cache.IsBlockCached(0));
    EXPECT_FALSE(cache.IsBlockCached(1));
    cache.UnlockCacheBlock(2);

    // Locked blocks are never evicted, so the maximum can be exceeded...
    cache.LockCacheBlock(3, &begin, &end);
    cache.LockCacheBlock(4, &begin, &end);
    // Blocks 3 and 4 are still locked, so neither can make room and a third block is held.
    cache.LockCacheBlock(5, &begin, &end);
    EXPECT_EQ(3u, cache.GetCachedBlockCount());
    // ...until unlocking brings it back.
    cache.UnlockCacheBlock(4);
    // The cache is above its maximum here, so the block goes as soon as it is unlocked instead of
    // waiting for the next load.
    EXPECT_EQ(2u, cache.GetCachedBlockCount());
    EXPECT_FALSE(cache.IsBlockCached(4));
    cache.UnlockCacheBlock(3);
    cache.UnlockCacheBlock(5);
    // Two blocks are within the maximum, so unlocking them leaves both cached.
    EXPECT_EQ(2u, cache.GetCachedBlockCount());
}

// The limit on open files is shared by all FileCacherRead objects, not kept per cache. Each file
// has 64 bytes, so blocks 0 and 1 both exist.
TEST_F(BlockCacheTest, AtMostFiveFilesAreOpenAtOnce)
{
    std::vector<std::unique_ptr<FileCacherRead>> caches;
    for (int i = 0; i < 6; ++i)
        caches.emplace_back(new FileCacherRead(MakeFile("file" + std::to_string(i), Pattern(64)), 16, 2));

    for (int i = 0; i < 5; ++i)
        LockedLength(*caches[i], 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(caches[i]->IsFileOpen()) << i;

    LockedLength(*caches[5], 0); // closes the least recently used: the first
    EXPECT_FALSE(caches[0]->IsFileOpen());
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(caches[i]->IsFileOpen()) << i;

    // Block 1 and not block 0: block 0 is already cached, so locking it would not have to go to
    // the file.
    LockedLength(*caches[1], 1); // a use keeps file 1 open...
    LockedLength(*caches[0], 1); // ...so reopening file 0 closes file 2
    EXPECT_TRUE(caches[0]->IsFileOpen());
    EXPECT_TRUE(caches[1]->IsFileOpen());
    EXPECT_FALSE(caches[2]->IsFileOpen());

    // A destroyed cache gives its slot back: the next open closes nobody.
    caches[3].reset();
    // Files 0, 1, 4 and 5 are open at this point, so file 2 becomes the fifth and nobody has to
    // close.
    LockedLength(*caches[2], 1);
    for (int i : { 0, 1, 2, 4, 5 })
        EXPECT_TRUE(caches[i]->IsFileOpen()) << i;
}

TEST_F(BlockCacheTest, FileThatVanishesYieldsZerosAndLogsEachOpenAttempt)
{
    std::string path = MakeFile("gone", Pattern(40));
    FileCacherRead cache(path, 16, 2);
    // Must happen before the first lock. The file is opened lazily, and on POSIX a descriptor that
    // was already open would go on reading an unlinked file.
    ASSERT_EQ(0, unlink(path.c_str()));

    LogCapture log;
    std::uint8_t* begin;
    std::uint8_t* end;
    cache.LockCacheBlock(0, &begin, &end);
    // The length was taken when the cache was built, so the block keeps its full 16 bytes although
    // none of them can be read.
    ASSERT_EQ(16, end - begin);
    EXPECT_EQ(std::vector<std::uint8_t>(16, 0), std::vector<std::uint8_t>(begin, end));
    cache.UnlockCacheBlock(0);
    // A failed open is not remembered: the second block tries again, which accounts for the second
    // of the two entries below.
    LockedLength(cache, 1);

    std::vector<CapturedLogEntry> entries = EntriesFrom(log, "Runtime/Serialize/FileCache");
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("Could not open file " + path + " for read", entries[0].message);
    EXPECT_EQ(73, entries[0].line);
    EXPECT_EQ(kLogModeError, entries[0].mode);
    // The lower file layer stays silent, so each failed attempt gives one message and not two.
    EXPECT_TRUE(EntriesFrom(log, "Runtime/Utilities/File").empty());

    FileCacherRead missing(AppendPathName(m_Root, "never"), 16, 2);
    // A file that was missing from the start has length 0, so even its first block is empty,
    // unlike the zero-filled blocks of a file that vanished later.
    EXPECT_EQ(0u, missing.GetFileLength());
    EXPECT_EQ(0u, LockedLength(missing, 0));
}

// A short read must clear the rest of the buffer. The buffers are first filled with other blocks'
// bytes, so anything left uncleared would appear as stale data and not as zeros.
TEST_F(BlockCacheTest, BlocksTheFileNoLongerHasReadAsZerosInReusedMemory)
{
    std::vector<std::uint8_t> bytes = Pattern(160);
    std::string path = MakeFile("data", bytes);
    FileCacherRead cache(path, 16, 2);
    // Blocks read alone fill the slots' buffers with the file's bytes...
    LockedLength(cache, 5);
    LockedLength(cache, 7);
    // ...then the file shrinks to 52 bytes behind the cache's back.
    ASSERT_EQ(0, truncate(path.c_str(), 52));

    struct Case
    {
        size_t block;
        size_t bytesLeft;
    };
    // Block 3 is read alone into an evicted block's buffer; block 4 reads on
    // from it, through a window.
    for (const Case& c : { Case{ 3, 4 }, Case{ 4, 0 } })
    {
        std::uint8_t* begin = nullptr;
        std::uint8_t* end = nullptr;
        cache.LockCacheBlock(c.block, &begin, &end);
        // The cache keeps the length it started with, so blocks beyond the new end of the file are
        // still 16 bytes long.
        ASSERT_EQ(16, end - begin) << c.block;
        // Block 3 covers bytes 48 to 63, of which 48 to 51 survive a cut at 52: four file bytes
        // and twelve zeros. Block 4 starts at 64, so all sixteen are zeros.
        std::vector<std::uint8_t> expected(bytes.begin() + c.block * 16, bytes.begin() + c.block * 16 + c.bytesLeft);
        expected.resize(16, 0);
        EXPECT_EQ(expected, std::vector<std::uint8_t>(begin, end)) << c.block;
        cache.UnlockCacheBlock(c.block);
    }
}

// The read system calls the process has made so far.
long ReadCallCount()
{
    // Returns -1 when the file cannot be opened or has no syscr line, which the caller takes as a
    // reason to skip. Reading the file makes read calls of its own, so the caller's limit has to
    // leave room for them.
    std::FILE* io = std::fopen("/proc/self/io", "r");
    if (io == nullptr)
        return -1;
    char line[128];
    long count = -1;
    while (std::fgets(line, sizeof line, io) != nullptr)
        if (std::sscanf(line, "syscr: %ld", &count) == 1)
            break;
    std::fclose(io);
    return count;
}

TEST_F(BlockCacheTest, ReadingOnFromTheLastBlockReadsManyBlocksAtOnce)
{
    // 4101 bytes make 256 full blocks and a last one of 5 bytes, so the sequential pass also ends
    // on a partial block.
    std::vector<std::uint8_t> bytes = Pattern(16 * 256 + 5);
    FileCacherRead cache(MakeFile("data", bytes), 16, 2);
    if (ReadCallCount() < 0)
        GTEST_SKIP() << "the system does not count read calls";

    const long before = ReadCallCount();
    for (size_t block = 0; block < 257; ++block)
    {
        std::uint8_t* begin = nullptr;
        std::uint8_t* end = nullptr;
        cache.LockCacheBlock(block, &begin, &end);
        ASSERT_TRUE(std::equal(begin, end, bytes.begin() + block * 16)) << block;
        ASSERT_EQ(block < 256 ? 16 : 5, end - begin);
        cache.UnlockCacheBlock(block);
    }
    // The first block alone, then windows of sixteen; and the read of
    // /proc/self/io itself.
    const long reads = ReadCallCount() - before;
    // A limit and not an exact count: at most 20 calls, against 257 if each block were read by
    // itself.
    EXPECT_LE(reads, 1 + 17 + 2);
    // Blocks read ahead in a window do not count as cached blocks, so the maximum of two still
    // holds.
    EXPECT_EQ(2u, cache.GetCachedBlockCount());

    // A direct read starting in what a window holds gives the file's bytes too.
    std::vector<std::uint8_t> out(300, 0xEE);
    // Starts at byte 4003, three bytes into block 250, and ends at 4093, just before the partial
    // last block.
    cache.DirectRead(out.data(), 16 * 250 + 3, 90);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 90, bytes.begin() + 16 * 250 + 3));
    // Starts at byte 3207 and runs to 3507, across blocks 200 to 219, well behind the last
    // sequential position.
    cache.DirectRead(out.data(), 16 * 200 + 7, 300);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 16 * 200 + 7));
}

TEST_F(BlockCacheTest, OverlongDirectReadIsLoggedAndReadsWhatIsThere)
{
    std::vector<std::uint8_t> bytes = Pattern(40);
    FileCacherRead cache(MakeFile("data", bytes), 16, 2);

    LogCapture log;
    std::vector<std::uint8_t> out(20, 0xEE);
    // Bytes 8 to 27 lie inside the 40-byte file, so nothing may be logged.
    cache.DirectRead(out.data(), 8, 20);
    EXPECT_TRUE(EntriesFrom(log, "Runtime/Serialize/FileCache").empty());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 8));

    // Only 40 - 30 = 10 bytes remain for a request of 20. The read is logged, but the ten bytes
    // that exist are still delivered.
    cache.DirectRead(out.data(), 30, 20);
    std::vector<CapturedLogEntry> entries = EntriesFrom(log, "Runtime/Serialize/FileCache");
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("m_FileSize - position < size", entries[0].message);
    EXPECT_EQ(181, entries[0].line);
    EXPECT_EQ(kLogModeFatal, entries[0].mode);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 10, bytes.begin() + 30));
    // The buffer still held bytes of the previous read, so these zeros were written by this call
    // and are not leftovers.
    EXPECT_EQ(std::vector<std::uint8_t>(10, 0), std::vector<std::uint8_t>(out.begin() + 10, out.end()));

    cache.DirectRead(out.data(), 100, 4); // starts past the end
    EXPECT_EQ(2u, EntriesFrom(log, "Runtime/Serialize/FileCache").size());
}

// The three read caches over the same bytes.
struct ReadCaches
{
    // Member order matters here. The vector has to be built before the MemoryCacher that works on
    // it, and blocks is declared last so that it is destroyed before the table and the storage it
    // was given.
    explicit ReadCaches(const std::vector<std::uint8_t>& bytes, const std::string& path)
        : vector(bytes)
        , memory(vector)
        , file(path, 16, 2)
    {
        // Cuts the bytes into separately allocated pieces, the last one shorter: 250000 bytes
        // become 102400, 102400 and 45200.
        for (size_t start = 0; start < bytes.size(); start += MemoryCacherReadBlocks::kBlockSize)
        {
            size_t length = std::min<size_t>(MemoryCacherReadBlocks::kBlockSize, bytes.size() - start);
            storage.emplace_back(bytes.begin() + start, bytes.begin() + start + length);
        }
        for (std::vector<std::uint8_t>& block : storage)
            table.push_back(block.data());
        blocks.reset(new MemoryCacherReadBlocks(table.data(), bytes.size()));
    }

    // The pointers belong to this object and are valid only while it lives.
    std::vector<CacheBase*> All() { return { &memory, &file, blocks.get() }; }

    std::vector<std::uint8_t> vector;
    MemoryCacher memory;
    FileCacherRead file;
    std::vector<std::vector<std::uint8_t>> storage;
    std::vector<std::uint8_t*> table;
    std::unique_ptr<MemoryCacherReadBlocks> blocks;
};

TEST_F(BlockCacheTest, ReadFileCacheCopiesAnyRangeAndZerosWhatIsMissing)
{
    std::vector<std::uint8_t> bytes = Pattern(250000);
    ReadCaches caches(bytes, MakeFile("data", bytes));

    struct Range
    {
        std::uint64_t position;
        size_t length;
    };
    // Chosen around block edges: 5 + 300 crosses the 256-byte edge, 102390 + 30 crosses the
    // 102400-byte edge, 255 is the last byte of the first 256-byte block, and 249990 + 10 ends
    // exactly at the end of the data.
    const Range ranges[] = { { 0, 20 }, { 5, 300 }, { 102390, 30 }, { 0, 250000 }, { 249990, 10 }, { 255, 1 } };
    for (CacheBase* cache : caches.All())
    {
        for (const Range& r : ranges)
        {
            std::vector<std::uint8_t> out(r.length, 0xEE);
            ReadFileCache(*cache, out.data(), r.position, r.length);
            EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + r.position))
                << cache->GetPathName() << " at " << r.position;
        }
        std::vector<std::uint8_t> tail(30, 0xEE);
        // Ten bytes exist from 249990 on, and the other twenty must come back as zeros instead of
        // the 0xEE fill.
        ReadFileCache(*cache, tail.data(), 249990, 30);
        EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 10, bytes.begin() + 249990));
        EXPECT_EQ(std::vector<std::uint8_t>(20, 0), std::vector<std::uint8_t>(tail.begin() + 10, tail.end()))
            << cache->GetPathName();
    }
    EXPECT_EQ(0, caches.memory.GetLockCount());
}

TEST_F(BlockCacheTest, MemoryCachesDescribeThemselves)
{
    std::vector<std::uint8_t> bytes = Pattern(250000);
    ReadCaches caches(bytes, MakeFile("data", bytes));

    EXPECT_EQ("none", caches.blocks->GetPathName());
    EXPECT_EQ(102400u, caches.blocks->GetCacheBlockSize());
    EXPECT_EQ(250000u, caches.blocks->GetFileLength());
    EXPECT_EQ(102400u, LockedLength(*caches.blocks, 1));
    // 250000 - 2 * 102400 = 45200.
    EXPECT_EQ(45200u, LockedLength(*caches.blocks, 2));
    EXPECT_EQ(0u, LockedLength(*caches.blocks, 3));
    EXPECT_FALSE(caches.blocks->SetFileLength(5));
    std::uint8_t* begin = nullptr;
    std::uint8_t* end = nullptr;
    caches.blocks->LockCacheBlockForWrite(0, &begin, &end);
    EXPECT_EQ(nullptr, begin);

    EXPECT_EQ("MemoryStream", caches.memory.GetPathName());
    EXPECT_EQ(256u, caches.memory.GetCacheBlockSize());
    EXPECT_EQ(256u, LockedLength(caches.memory, 0));
    // 250000 / 256 is 976, and block 976 starts at 249856, which leaves 144 bytes. Block 977 is
    // empty.
    EXPECT_EQ(250000u % 256u, LockedLength(caches.memory, 250000 / 256));
    EXPECT_EQ(0u, LockedLength(caches.memory, 250000 / 256 + 1));
}

// Reads the range in steps of the given sizes and compares with the bytes.
void ExpectSteppedReadMatches(CacheBase& cache, const std::vector<std::uint8_t>& bytes, std::uint64_t start,
                              std::uint64_t size, const std::vector<size_t>& steps)
{
    // A failed ASSERT in here ends this helper only, so the calling test goes on with its next
    // pattern or cache.
    CachedBlockReader reader;
    reader.Init(cache, start, size);
    std::uint64_t position = start;
    size_t step = 0;
    while (position < start + size)
    {
        // The sizes are used in rotation and the last one is cut to fit. With { 4, 204801 } over
        // 250000 bytes the reads are 4, 204801, 4 and then 45191. Without the cut the reader would
        // run past its range and log.
        size_t n = std::min<std::uint64_t>(steps[step++ % steps.size()], start + size - position);
        std::vector<std::uint8_t> out(n, 0xEE);
        reader.Read(out.data(), n);
        ASSERT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + position))
            << cache.GetPathName() << ": " << n << " bytes at " << position;
        position += n;
        ASSERT_EQ(position, reader.GetPosition());
    }
    EXPECT_FALSE(reader.IsOutOfRange());
    EXPECT_EQ(start + size, reader.End());
}

TEST_F(BlockCacheTest, ReaderReadsAcrossBlocksOfEveryCache)
{
    std::vector<std::uint8_t> bytes = Pattern(250000);
    ReadCaches caches(bytes, MakeFile("data", bytes));
    LogCapture log;

    const std::vector<std::vector<size_t>> stepPatterns = {
        { 4 }, { 1, 3, 4, 8 }, { 15, 17, 33 }, { 255, 257, 1000 }, { 102400 }, { 250000 }, { 4, 204801 },
    };
    for (CacheBase* cache : caches.All())
    {
        for (const std::vector<size_t>& steps : stepPatterns)
        {
            ExpectSteppedReadMatches(*cache, bytes, 0, bytes.size(), steps);
            // 1001 and 121001 are not on a block edge of any of the caches, and the range crosses
            // byte 102400, so both ends fall inside blocks.
            ExpectSteppedReadMatches(*cache, bytes, 1001, 120000, steps);
        }
    }
    // Reading exactly up to the end of a range or of the cache is no error and must log nothing.
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(0, caches.memory.GetLockCount());
}

TEST_F(BlockCacheTest, ReaderSkipsAndSeeks)
{
    std::vector<std::uint8_t> bytes = Pattern(1000);
    FileCacherRead cache(MakeFile("data", bytes), 16, 2);

    CachedBlockReader reader;
    reader.Init(cache, 100, 500);
    EXPECT_EQ(100u, reader.GetPosition());
    reader.Skip(3);
    std::uint8_t b = 0;
    reader.Read(&b, 1);
    EXPECT_EQ(bytes[103], b);
    // The cursor stands at 104 after the one-byte read, so this moves it to 144, from block 6 to
    // block 9.
    reader.Skip(40); // into another block
    reader.Read(&b, 1);
    EXPECT_EQ(bytes[144], b);
    // The range is 100 to 600, so 599 is its last byte. The seek to 100 further down goes back to
    // its first byte, which is allowed as well.
    reader.Seek(599);
    reader.Read(&b, 1);
    EXPECT_EQ(bytes[599], b);
    reader.Seek(100);
    reader.Read(&b, 1);
    EXPECT_EQ(bytes[100], b);
    EXPECT_FALSE(reader.IsOutOfRange());
    // End gives the cursor position, not the end of the range: one byte was read after the seek to
    // 100.
    EXPECT_EQ(101u, reader.End());
}

TEST_F(BlockCacheTest, ReadPastTheRangeEndIsReportedOnceAndYieldsZeros)
{
    std::vector<std::uint8_t> bytes = Pattern(100);
    std::string path = MakeFile("sharedassets0.assets", bytes);
    FileCacherRead cache(path, 16, 2);
    LogCapture log;

    // The range ends inside the third block, which the cursor reaches by
    // seeking: the range end still holds there.
    CachedBlockReader reader;
    // The range covers bytes 4 to 39. The first read stops at 34 and the second one takes the
    // remaining six bytes.
    reader.Init(cache, 4, 36);
    std::vector<std::uint8_t> out(30);
    reader.Read(out.data(), 30);
    std::uint8_t last[6];
    reader.Read(last, 6); // ends exactly at the range end
    EXPECT_TRUE(std::equal(last, last + 6, bytes.begin() + 34));
    EXPECT_TRUE(log.Entries().empty());

    std::uint8_t beyond[4] = { 1, 1, 1, 1 };
    // Byte 40 exists in the file and lies in the block being read, but it is outside the range.
    // The range has to be tested separately from the end of the block.
    reader.Read(beyond, 1);
    EXPECT_EQ(0, beyond[0]);
    std::vector<CapturedLogEntry> entries = EntriesFrom(log, "Runtime/Serialize/CacheWrap");
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(CorruptionMessage(path), entries[0].message);
    EXPECT_EQ(269, entries[0].line);
    EXPECT_EQ(kLogModeFatal, entries[0].mode);

    // From now on: zeros, seeks do nothing, no more messages.
    reader.Seek(10);
    memset(beyond, 1, sizeof beyond);
    reader.Read(beyond, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(4, 0), std::vector<std::uint8_t>(beyond, beyond + 4));
    reader.Skip(2);
    EXPECT_TRUE(reader.IsOutOfRange());
    EXPECT_EQ(40u, reader.End()); // where the object really ended
    EXPECT_EQ(1u, EntriesFrom(log, "Runtime/Serialize/CacheWrap").size());
}

TEST_F(BlockCacheTest, TruncatedFileIsReportedAsCorrupted)
{
    // An object table that promises 200 bytes of a file that has 120.
    std::vector<std::uint8_t> bytes = Pattern(120);
    std::string path = MakeFile("level3", bytes);
    FileCacherRead cache(path, 16, 2);
    LogCapture log;

    CachedBlockReader reader;
    reader.Init(cache, 0, 200);
    std::vector<std::uint8_t> header(100);
    reader.Read(header.data(), 100);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));

    std::vector<std::uint8_t> rest(100, 0xEE);
    // The file still has 20 of these bytes, yet the whole result is zeros: a read that fails gives
    // out no part of the data.
    reader.Read(rest.data(), 100);
    EXPECT_EQ(std::vector<std::uint8_t>(100, 0), rest);
    reader.Read(rest.data(), 4);
    std::vector<CapturedLogEntry> entries = EntriesFrom(log, "Runtime/Serialize/CacheWrap");
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(CorruptionMessage(path), entries[0].message);
    EXPECT_EQ(263, entries[0].line); // beyond the cache only: the range allows it
    // The position stays where the last good read ended, not at 120 or 200.
    EXPECT_EQ(100u, reader.End());
}

// The numbers are the start and size of the range, the seek target and the lines expected in the
// log. The cache holds 64 bytes, so a target of 40 can only break the range, while 70 is past the
// cache as well and breaks the range too unless the range is 100 long.
TEST_F(BlockCacheTest, EachFailedRangeTestLogsItsOwnLine)
{
    std::vector<std::uint8_t> bytes = Pattern(64);
    std::vector<std::uint8_t> vector = bytes;
    MemoryCacher cache(vector);

    struct Case
    {
        std::uint64_t start, size, seek;
        std::vector<int> lines;
    };
    const Case cases[] = {
        { 16, 16, 8, { 275 } },       // before the range start
        { 16, 16, 40, { 269 } },      // past the range end
        { 16, 100, 70, { 263 } },     // past the cache, inside the range
        { 16, 16, 70, { 263, 269 } }, // past both
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        CachedBlockReader reader;
        reader.Init(cache, c.start, c.size);
        reader.Seek(c.seek);
        // Repeats the failing seek to show that each failure is logged once.
        reader.Seek(c.seek);
        // The current block still holds bytes of the range, but none are given out.
        std::uint8_t out[4] = { 1, 1, 1, 1 };
        reader.Read(out, 4);
        EXPECT_EQ(std::vector<std::uint8_t>(4, 0), std::vector<std::uint8_t>(out, out + 4));
        std::vector<int> lines;
        for (const CapturedLogEntry& entry : EntriesFrom(log, "Runtime/Serialize/CacheWrap"))
        {
            EXPECT_EQ(CorruptionMessage("MemoryStream"), entry.message);
            lines.push_back(entry.line);
        }
        EXPECT_EQ(c.lines, lines) << "seek to " << c.seek;
        // A rejected seek does not move the position, so it is still the start of the range.
        EXPECT_EQ(c.start, reader.End());
    }
    EXPECT_EQ(0, cache.GetLockCount());

    // A range that starts past the end of the cache reads nothing but zeros.
    LogCapture log;
    CachedBlockReader reader;
    // 300 is beyond the 64 bytes and falls into the second 256-byte block, which is empty.
    reader.Init(cache, 300, 8);
    std::uint8_t out[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
    reader.Read(out, 8);
    EXPECT_EQ(std::vector<std::uint8_t>(8, 0), std::vector<std::uint8_t>(out, out + 8));
    reader.End();
    EXPECT_EQ(1u, EntriesFrom(log, "Runtime/Serialize/CacheWrap").size());
}

// One range read as a serialized file reads an object: by a fresh reader, or
// by one reader going on from range to range (null: a fresh one).
struct RangeRead
{
    // What a reader gave for one range: the bytes delivered, the position it ended at and the
    // lines it logged. Comparing all three shows whether two readers behaved alike.
    std::vector<std::uint8_t> bytes;
    std::uint64_t end = 0;
    std::vector<int> lines;
};

RangeRead ReadRange(CacheBase& cache, CachedBlockReader* continued, std::uint64_t start, std::uint64_t size,
                    size_t readSize)
{
    LogCapture log;
    RangeRead result;
    CachedBlockReader fresh;
    CachedBlockReader& reader = continued != nullptr ? *continued : fresh;
    // A reader that goes on is given to Continue even for its first range, so Continue has to
    // accept a reader that was never given to Init.
    if (continued != nullptr)
        reader.Continue(cache, start, size);
    else
        reader.Init(cache, start, size);
    result.bytes.resize(readSize, 0xEE);
    // Small reads make the cursor cross block and range edges between calls as well as within one.
    // Ten bytes are read as 3, 3, 3 and 1, and a size of 0 reads nothing.
    for (size_t i = 0; i < readSize; i += 3)
        reader.Read(result.bytes.data() + i, std::min<size_t>(3, readSize - i));
    // Suspend reports the position like End but keeps the current block locked for the next
    // Continue. Such a reader must finally be ended by its owner, or the lock remains.
    result.end = continued != nullptr ? reader.Suspend() : reader.End();
    for (const CapturedLogEntry& entry : EntriesFrom(log, "Runtime/Serialize/CacheWrap"))
        result.lines.push_back(entry.line);
    return result;
}

TEST_F(BlockCacheTest, ReaderGoingOnFromRangeToRangeReadsEachAsAFreshReaderWould)
{
    std::vector<std::uint8_t> bytes = Pattern(1000);
    std::vector<std::uint8_t> vector = bytes;
    MemoryCacher cache(vector);

    struct Case
    {
        std::uint64_t start, size;
        size_t readSize;
    };
    // In file order, then elsewhere; inside a block, across blocks, at the
    // cache's end, and reading past the range or the cache.
    const Case cases[] = {
        { 0, 10, 10 },    { 10, 30, 30 },   { 40, 216, 216 }, { 256, 4, 4 },  { 250, 20, 20 },
        { 270, 9, 12 },   { 600, 8, 8 },    { 5, 4, 4 },      { 990, 10, 10 }, { 996, 4, 4 },
        { 996, 20, 20 },  { 1000, 0, 0 },   { 1200, 8, 8 },   { 0, 1000, 1000 },
    };
    // Lives across all cases, so an out-of-range state left by one range must not leak into the
    // next. The final range 0 to 1000 follows one that starts past the cache and still has to read
    // completely.
    CachedBlockReader continued;
    bool started = false;
    for (const Case& c : cases)
    {
        // A suspended reader keeps one block locked; a fresh one leaves none.
        const RangeRead fresh = ReadRange(cache, nullptr, c.start, c.size, c.readSize);
        // The fresh reader has released its block by now, so the one remaining lock belongs to the
        // suspended reader, which holds none before its first range.
        EXPECT_EQ(started ? 1 : 0, cache.GetLockCount());
        const RangeRead goingOn = ReadRange(cache, &continued, c.start, c.size, c.readSize);
        started = true;
        EXPECT_EQ(fresh.bytes, goingOn.bytes) << "range at " << c.start;
        EXPECT_EQ(fresh.end, goingOn.end) << "range at " << c.start;
        EXPECT_EQ(fresh.lines, goingOn.lines) << "range at " << c.start;
        EXPECT_EQ(1, cache.GetLockCount());
    }
    EXPECT_EQ(1000u, continued.End());
    EXPECT_EQ(0, cache.GetLockCount());
}

TEST_F(BlockCacheTest, SuspendedReaderKeepsItsFileBlockCachedUntilItEnds)
{
    std::vector<std::uint8_t> bytes = Pattern(1000);
    FileCacherRead cache(MakeFile("data", bytes), 16, 2);
    CachedBlockReader continued;
    // Bytes 20 to 27 lie in block 1, which covers 16 to 31. That block stays locked after the
    // call.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 20, bytes.begin() + 28),
              ReadRange(cache, &continued, 20, 8, 8).bytes);
    // Reading far elsewhere evicts every unlocked block but not the suspended one.
    for (std::uint64_t start = 200; start < 1000; start += 100)
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + start, bytes.begin() + start + 4),
                  ReadRange(cache, nullptr, start, 4, 4).bytes);
    EXPECT_TRUE(cache.IsBlockCached(1));
    // Goes on at 28, still inside block 1, where the suspended reader left off.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 28, bytes.begin() + 31),
              ReadRange(cache, &continued, 28, 3, 3).bytes);
    EXPECT_EQ(31u, continued.End());
    // Once the reader has ended, block 1 is an ordinary unlocked block. Loading blocks 31 and 37
    // fills both places and pushes it out.
    ReadRange(cache, nullptr, 500, 4, 4);
    ReadRange(cache, nullptr, 600, 4, 4);
    EXPECT_FALSE(cache.IsBlockCached(1));
}

TEST(BlockCacheWriter, GrowsTheVectorBlockByBlockAndEndsAtTheWrittenLength)
{
    std::vector<std::uint8_t> data;
    MemoryCacher cache(data);
    CachedBlockWriter writer;
    writer.Init(cache);
    // Init already locks the first block for writing, so the vector grows to 256 bytes before
    // anything is written.
    EXPECT_EQ(256u, data.size());

    std::vector<std::uint8_t> bytes = Pattern(300);
    writer.Write(bytes.data(), bytes.size());
    // While writing, the vector's size is a whole number of blocks: 300 bytes need two.
    // CompleteWriting cuts it down to the written length, so the size means nothing before that
    // call. Growing may also move the data, so pointers into the vector must not be kept
    // meanwhile.
    EXPECT_EQ(512u, data.size());
    EXPECT_EQ(300u, writer.GetPosition());

    std::uint64_t finalPosition = 0;
    EXPECT_TRUE(writer.CompleteWriting(&finalPosition));
    EXPECT_EQ(300u, finalPosition);
    EXPECT_EQ(bytes, data);
    EXPECT_EQ(300u, cache.GetFileLength());
    EXPECT_EQ(0, cache.GetLockCount());
}

TEST(BlockCacheWriter, WritesOfEverySizeRoundTripThroughTheReader)
{
    // Sizes just below, at and above the 256-byte block show whether the writer moves on at the
    // right byte, and 5000 crosses many blocks in one call.
    const std::vector<std::vector<size_t>> stepPatterns = {
        { 1 }, { 4, 1, 2 }, { 255 }, { 256 }, { 257 }, { 1000, 3 }, { 5000 },
    };
    std::vector<std::uint8_t> bytes = Pattern(6000);
    for (const std::vector<size_t>& steps : stepPatterns)
    {
        std::vector<std::uint8_t> data;
        MemoryCacher cache(data);
        CachedBlockWriter writer;
        writer.Init(cache);
        size_t written = 0;
        for (size_t i = 0; written < bytes.size(); ++i)
        {
            // The last write is cut so that the total is exactly 6000. With { 1000, 3 }, five
            // rounds give 5015 bytes and the next write is 985 instead of 1000.
            size_t n = std::min(steps[i % steps.size()], bytes.size() - written);
            writer.Write(bytes.data() + written, n);
            written += n;
            ASSERT_EQ(written, writer.GetPosition());
        }
        EXPECT_TRUE(writer.CompleteWriting());
        EXPECT_EQ(bytes, data) << "first step " << steps[0];

        // A fresh cache over the written vector reads it back.
        MemoryCacher readBack(data);
        ExpectSteppedReadMatches(readBack, bytes, 0, bytes.size(), steps);
    }
}

// Writing to a cache that gives no writable block must do nothing but make CompleteWriting return
// false. The 300 bytes are more than the 100-byte block could hold, and the block keeps its
// sevens.
TEST(BlockCacheWriter, ReadOnlyCacheTakesNothing)
{
    std::vector<std::uint8_t> block(100, 7);
    std::uint8_t* table[] = { block.data() };
    MemoryCacherReadBlocks cache(table, block.size());
    CachedBlockWriter writer;
    writer.Init(cache);
    std::vector<std::uint8_t> bytes = Pattern(300);
    writer.Write(bytes.data(), bytes.size());
    // A second, small write checks that the writer stays harmless after the first one found no
    // block to write to.
    writer.Write(bytes.data(), 3);
    EXPECT_FALSE(writer.CompleteWriting());
    EXPECT_EQ(std::vector<std::uint8_t>(100, 7), block);
}

TEST_F(BlockCacheTest, ResourceImagesHoldTheirFileOrOnlyTheirPath)
{
    // The position of each extension in the array is part of what is checked, so reordering the
    // array fails here even if all three names remain.
    EXPECT_STREQ("gpuResourceImage", kResourceImageExtensions[0]);
    EXPECT_STREQ("resourceImage", kResourceImageExtensions[1]);
    EXPECT_STREQ("streamingResourceImage", kResourceImageExtensions[2]);

    std::vector<std::uint8_t> bytes = Pattern(5000);
    std::string path = MakeFile("level1.resourceImage", bytes);
    LogCapture log;

    ResourceImage image(path, false);
    EXPECT_EQ(path, image.GetPath());
    ASSERT_EQ(5000u, image.GetSize());
    ASSERT_NE(nullptr, image.GetData());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image.GetData()));

    // With true as the second argument the file is not loaded although it exists: only the path is
    // kept, and nothing is logged.
    ResourceImage streaming(path, true);
    EXPECT_EQ(path, streaming.GetPath());
    EXPECT_EQ(nullptr, streaming.GetData());
    EXPECT_EQ(0u, streaming.GetSize());
    EXPECT_TRUE(log.Entries().empty());

    ResourceImage missing(AppendPathName(m_Root, "missing.resourceImage"), false);
    // A file that cannot be read leaves an empty image and one error entry, so callers can
    // recognise it by its size of 0, which a streaming image has too.
    EXPECT_EQ(0u, missing.GetSize());
    std::vector<CapturedLogEntry> entries = EntriesFrom(log, "Runtime/Serialize/CacheWrap");
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Resource image couldn't be loaded completely", entries[0].message);
    EXPECT_EQ(98, entries[0].line);
    EXPECT_EQ(kLogModeError, entries[0].mode);
}
} // namespace
