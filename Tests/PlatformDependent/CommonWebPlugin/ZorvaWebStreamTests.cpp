/*
 * Builds web files in memory, sound or damaged, and checks the header parser and the stream that
 * decodes them. Bytes go in through FeedData, a decompression thread takes them chunk by chunk,
 * and UpdateAllZorvaWebStreams on the test's thread publishes finished levels, from which
 * readiness follows. A test must therefore wait for the thread and then update before it looks at
 * levels or entries, while progress and the body count may be read in between. An error ends a
 * stream for good. The allocator hook, size limit and live-stream count are global, so the fixture
 * checks or resets them after each test.
 */
#include <gtest/gtest.h>

#include <lzma/LzmaDec.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/WebStreamTestSupport.h"

namespace
{
const char* const kHeaderError = "Invalid Zorva Web File (Can't parse header).";
const char* const kPropertiesError = "Invalid Zorva Web File (Couldn't Decode Properties).";
const char* const kDecompressionError = "Invalid Zorva Web File (Decompression Failure).";
const char* const kDirectoryError = "Invalid Zorva Web File (Can't read Directory).";
const char* const kBadLengthError = "Bad file length.";

void AppendWord(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Most significant byte first: 0x01020304 is stored as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

void AppendName(std::vector<std::uint8_t>& out, const char* name)
{
    // The + 1 takes the terminating zero along, which is how a reader finds the end of the name.
    out.insert(out.end(), name, name + std::strlen(name) + 1);
}

// Decompressed data laid out by hand: a directory of (name, offset, size)
// and zero bytes up to the given total.
std::vector<std::uint8_t> HandDirectory(std::uint32_t count,
                                        const std::vector<std::tuple<const char*, std::uint32_t, std::uint32_t> >& entries,
                                        size_t total)
{
    // The count is written as given and not taken from the entries, so a caller can announce more
    // entries than follow.
    std::vector<std::uint8_t> out;
    AppendWord(out, count);
    for (const auto& entry : entries)
    {
        AppendName(out, std::get<0>(entry));
        AppendWord(out, std::get<1>(entry));
        AppendWord(out, std::get<2>(entry));
    }
    // Pads but never cuts: a total below the bytes already laid out, such as 0, leaves them as
    // they are.
    if (out.size() < total)
        out.resize(total, 0);
    return out;
}

// The body decoded in one call, as a reference for the stream.
std::vector<std::uint8_t> DecodeBodyAtOnce(const std::vector<std::uint8_t>& file, std::uint32_t headerSize)
{
    const std::uint8_t* body = file.data() + headerSize;
    // The body opens with 13 bytes: 5 of LZMA properties, then the decoded size in 8 bytes, lowest
    // first, unlike the big-endian words of the web header. Only the low 4 size bytes are read,
    // which covers outputs below 4 GiB.
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= std::uint32_t(body[5 + i]) << (8 * i);
    ISzAlloc allocator = { [](void*, size_t n) { return std::malloc(n); }, [](void*, void* p) { std::free(p); } };
    CLzmaDec decoder;
    // Construct must come before Allocate because it clears the decoder's pointers, and Init must
    // come before the first decode.
    LzmaDec_Construct(&decoder);
    EXPECT_EQ(SZ_OK, LzmaDec_Allocate(&decoder, body, 5, &allocator));
    LzmaDec_Init(&decoder);
    std::vector<std::uint8_t> out(size);
    SizeT outLength = size;
    SizeT inLength = file.size() - headerSize - 13;
    ELzmaStatus status;
    // LZMA_FINISH_END asks for the stream to end exactly where the output is full. Both lengths go
    // in as room and come back as the amounts really used.
    EXPECT_EQ(SZ_OK, LzmaDec_DecodeToBuf(&decoder, out.data(), &outLength, body + 13, &inLength, LZMA_FINISH_END, &status));
    LzmaDec_Free(&decoder, &allocator);
    // Cuts the buffer to what was decoded, so a short decode shows up as a different length and
    // not as trailing zeros.
    out.resize(outLength);
    return out;
}

// A finished stream copied out for comparison; names and files run in parallel by index, and the
// last member holds the whole decoded output, directory included.
struct DecodedStream
{
    std::vector<std::string> names;
    std::vector<std::vector<std::uint8_t> > files;
    std::vector<std::uint8_t> all;
};

DecodedStream Decoded(ZorvaWebStream& stream)
{
    DecodedStream decoded;
    const CompressedFileStreamMemory& memory = *stream.GetMemoryDecompressor();
    for (const CompressedFileStream::Entry& entry : stream.GetEntries())
    {
        decoded.names.push_back(entry.name);
        decoded.files.push_back(ReadDecodedBytes(memory, entry.offset, entry.end));
    }
    // Reads up to the decoder's current output, so the stream must have finished decoding or the
    // copy is only a prefix.
    decoded.all = ReadDecodedBytes(memory, 0, memory.GetBytesDecompressed());
    return decoded;
}

class ZorvaWebStreamTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The locals of the test body are destroyed before TearDown runs, so a stream still
        // counted here has a reference that was never released.
        EXPECT_EQ(0u, GetLiveZorvaWebStreamCountForTests());
        // Chunk buffers may be kept for reuse after their streams are gone, but no more than four
        // of them.
        EXPECT_LE(GetSpareChunkCountForTests(), 4u);
        // Put back here and not in the tests, so a test that stops early at an ASSERT can't pass
        // its allocator or limit on to the next.
        SetWebStreamAllocatorForTests(nullptr);
        SetWebStreamSizeLimit(kDefaultWebStreamSizeLimit);
    }
};
} // namespace

TEST_F(ZorvaWebStreamTest, HeaderParserReadsTheFieldsAndTellsMoreBytesFromAnotherFormat)
{
    const std::vector<ZorvaWebFileEntry> files = { { "CustomAssetBundle-a", { 1, 2, 3 } }, { "b", { 4 } } };
    struct Case
    {
        const char* what;
        std::uint32_t version;
        std::uint32_t padding;
    };
    const Case cases[] = {
        { "version 1 has no complete size", 1, 0 },
        { "version 2 stores the complete size", 2, 0 },
        { "bytes after the fields are skipped", 2, 7 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ZorvaWebWriteOptions options;
        options.formatVersion = c.version;
        options.headerPadding = c.padding;
        options.valueA = 77;
        options.levelsNeededToStart = 1;
        ZorvaWebLayout layout;
        const std::vector<std::uint8_t> file = WriteZorvaWebFile(files, { 1, 2 }, options, &layout);

        ZorvaWebHeader header;
        // The parser is given the header alone, without one byte of the body, so it must be able
        // to finish exactly at headerSize.
        ASSERT_EQ(kZorvaWebHeaderComplete, ParseZorvaWebHeader(header, file.data(), file.data() + layout.headerSize));
        EXPECT_TRUE(header.complete);
        EXPECT_EQ(c.version, header.formatVersion);
        EXPECT_EQ(options.versionString1, header.versionString1);
        EXPECT_EQ(options.versionString2, header.versionString2);
        EXPECT_EQ(77u, header.valueA);
        EXPECT_EQ(layout.headerSize, header.headerSize);
        EXPECT_EQ(1u, header.levelsNeededToStart);
        ASSERT_EQ(2u, header.levels.size());
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(layout.compressedEnds[i], header.levels[i].compressedEnd);
            EXPECT_EQ(layout.uncompressedEnds[i], header.levels[i].uncompressedEnd);
        }
        // Version 1 has no such field, and the parser reports 0 for it.
        EXPECT_EQ(c.version >= 2 ? std::uint32_t(file.size()) : 0u, header.completeFileSize);

        // Every cut inside the header, padding included, asks for more bytes.
        for (std::uint32_t cut = 0; cut < layout.headerSize; ++cut)
        {
            ZorvaWebHeader partial;
            ASSERT_EQ(kZorvaWebHeaderNeedsMoreBytes, ParseZorvaWebHeader(partial, file.data(), file.data() + cut))
                << "cut at " << cut;
            EXPECT_FALSE(partial.complete);
        }
    }

    struct Refusal
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> otherSignature = { 'Z', 'o', 'r', 'v', 'a', 'R', 'a', 'w', 0 };
    std::vector<std::uint8_t> tooManyNeeded(std::begin(zorvaweb::kSignature), std::end(zorvaweb::kSignature));
    AppendWord(tooManyNeeded, 2);
    AppendName(tooManyNeeded, "a");
    AppendName(tooManyNeeded, "b");
    AppendWord(tooManyNeeded, 0);
    AppendWord(tooManyNeeded, 100);
    // Three levels needed out of two can never work. The level table is absent, so a parser that
    // looked at the table first would ask for more bytes instead of refusing.
    AppendWord(tooManyNeeded, 3); // levels needed to start
    AppendWord(tooManyNeeded, 2); // level count
    std::vector<std::uint8_t> sizeInsideFields = tooManyNeeded;
    sizeInsideFields[sizeInsideFields.size() - 5] = 1; // needed 1
    // Removes the last three words, header size 100, levels needed 3 and level count 2, and writes
    // 8, 1 and 1 in their place. The signature, version and names alone take more than 8 bytes, so
    // that header size can't be true.
    sizeInsideFields.resize(sizeInsideFields.size() - 12);
    AppendWord(sizeInsideFields, 8); // header size: inside the fields
    AppendWord(sizeInsideFields, 1);
    AppendWord(sizeInsideFields, 1);
    for (int i = 0; i < 5; ++i)
        AppendWord(sizeInsideFields, 0);
    const Refusal refusals[] = {
        { "another signature", otherSignature },
        { "a text download", std::vector<std::uint8_t>{ '<', 'h', 't', 'm', 'l', '>' } },
        { "more levels needed than exist (level table cut)", tooManyNeeded },
        { "a header size inside its own fields", sizeInsideFields },
    };
    for (const Refusal& r : refusals)
    {
        ZorvaWebHeader header;
        // Refused, not asking for more: a download that can never become a web file must not be
        // waited for.
        EXPECT_EQ(kZorvaWebHeaderNotThisFormat, ParseZorvaWebHeader(header, r.bytes.data(), r.bytes.data() + r.bytes.size()))
            << r.what;
    }

    // A level count far beyond the bytes there are makes nothing for it.
    std::vector<std::uint8_t> hugeCount(std::begin(zorvaweb::kSignature), std::end(zorvaweb::kSignature));
    AppendWord(hugeCount, 2);
    AppendName(hugeCount, "");
    AppendName(hugeCount, "");
    AppendWord(hugeCount, 0);
    AppendWord(hugeCount, 64);
    AppendWord(hugeCount, 0);
    // Over four billion levels are announced and none follow. The parser must ask for more bytes
    // without first making room by this count.
    AppendWord(hugeCount, 0xFFFFFFFFu);
    ZorvaWebHeader header;
    EXPECT_EQ(kZorvaWebHeaderNeedsMoreBytes, ParseZorvaWebHeader(header, hugeCount.data(), hugeCount.data() + hugeCount.size()));
    EXPECT_TRUE(header.levels.empty());
}

TEST_F(ZorvaWebStreamTest, AnySplitFromASecondThreadDecodesAsTheWholeFileAtOnce)
{
    const std::vector<ZorvaWebFileEntry> files = SampleWebFiles();
    ZorvaWebLayout layout;
    const std::vector<std::uint8_t> file = WriteZorvaWebFile(files, {}, ZorvaWebWriteOptions(), &layout);
    // Makes sure the pieces below cross chunk borders several times; a smaller sample would test
    // much less.
    ASSERT_GT(file.size(), 3 * zorvaweb::kChunkSize);
    const std::vector<std::uint8_t> reference = DecodeBodyAtOnce(file, layout.headerSize);
    // Ties the file writer to the LZMA library first, so a later mismatch points at the stream and
    // not at the test data.
    ASSERT_EQ(layout.decompressed, reference);

    // Single bytes, a small even piece, the sizes just around 131072, and the whole file in one
    // call.
    for (size_t piece : { size_t(1), size_t(4096), size_t(131071), size_t(131072), size_t(131073), file.size() })
    {
        SCOPED_TRACE(piece);
        WebStreamHandle stream;
        std::thread feeder([&] { FeedInPieces(*stream, file, piece); });
        // The order matters: the feeder uses the stream by reference and must be joined, then
        // decoding must end, and only then can updates publish everything.
        feeder.join();
        stream->WaitForDecompression();
        UpdateUntilSettled(*stream);
        ASSERT_EQ(nullptr, stream->GetError());
        ASSERT_TRUE(stream->IsReady());
        const DecodedStream decoded = Decoded(*stream);
        EXPECT_EQ(reference, decoded.all);
        ASSERT_EQ(files.size(), decoded.names.size());
        for (size_t i = 0; i < files.size(); ++i)
        {
            EXPECT_EQ(files[i].name, decoded.names[i]);
            // Compared inside EXPECT_TRUE so that a mismatch prints the file's name and not its
            // bytes.
            EXPECT_TRUE(files[i].bytes == decoded.files[i]) << files[i].name;
        }
        // The count covers everything after the web header, including the 13 bytes in front of the
        // LZMA data.
        EXPECT_EQ(int(file.size() - layout.headerSize), stream->GetBodyBytesProcessed());
    }
}

TEST_F(ZorvaWebStreamTest, PartialChunksWaitForTheEndAndFullChunksAreDecodedAtOnce)
{
    // Shorter than one chunk: nothing until the last byte.
    const std::vector<std::uint8_t> small = WriteZorvaWebFile({ { "CustomAssetBundle-s", { 9, 8, 7 } } }, {});
    {
        WebStreamHandle stream;
        // The whole file is handed over, but without the last flag, so the thread can't know that
        // the partly filled chunk is complete.
        stream->FeedData(small.data(), small.size(), false);
        // Two idle turns after the feed: the thread has looked at the chunk at least once.
        const int idle = stream->GetIdleWaitCount();
        // Waiting for idle turns, not for a fixed time, shows that the thread really looked and
        // chose to leave the chunk alone.
        ASSERT_TRUE(WaitUntil([&] { return stream->GetIdleWaitCount() >= idle + 2; }));
        EXPECT_FALSE(stream->IsHeaderParsed());
        EXPECT_EQ(0, stream->GetBodyBytesProcessed());
        // A feed without bytes is allowed and only marks the end, which releases the partial
        // chunk.
        stream->FeedData(nullptr, 0, true);
        stream->WaitForDecompression();
        EXPECT_TRUE(stream->IsHeaderParsed());
        EXPECT_EQ(nullptr, stream->GetError());
    }

    // A full chunk goes at once, while the download is still running.
    const std::vector<std::uint8_t> large = WriteZorvaWebFile(SampleWebFiles(), {});
    WebStreamHandle stream;
    stream->FeedData(large.data(), zorvaweb::kChunkSize, false);
    ASSERT_TRUE(WaitUntil([&] { return stream->GetBodyBytesProcessed() > 0; }));
    EXPECT_TRUE(stream->IsHeaderParsed());
    // Read directly after the first non-zero value was seen, so the chunk's body bytes have to be
    // counted in one step and not little by little.
    EXPECT_EQ(int(zorvaweb::kChunkSize - stream->GetHeader().headerSize), stream->GetBodyBytesProcessed());
    EXPECT_GT(stream->GetDecompressor()->GetBytesDecompressed(), 0u);
    // The stream goes out of scope here with its download unfinished, and must still end its
    // thread for the live count in TearDown to be zero.
    EXPECT_FALSE(stream->IsDecompressionFinished());
}

TEST_F(ZorvaWebStreamTest, LevelsArePublishedInOrderAndReadinessAndProgressFollowThem)
{
    const std::vector<ZorvaWebFileEntry> files = SampleWebFiles();
    ZorvaWebWriteOptions options;
    options.levelsNeededToStart = 2;
    ZorvaWebLayout layout;
    const std::vector<std::uint8_t> file = WriteZorvaWebFile(files, { 1, 2, 3 }, options, &layout);

    WebStreamHandle stream;
    LogCapture log;
    // Asked before any byte has arrived, when there is no header to say which level is wanted.
    EXPECT_EQ(0.0f, stream->GetProgress());
    EXPECT_TRUE(stream->IsInUpdateList());

    std::vector<int> published;
    std::vector<bool> ready;
    for (size_t at = 0; at < file.size(); at += zorvaweb::kChunkSize)
    {
        const size_t take = std::min(zorvaweb::kChunkSize, file.size() - at);
        const bool last = at + take == file.size();
        stream->FeedData(file.data() + at, take, last);
        if (last)
            stream->WaitForDecompression();
        else
        {
            // All bytes fed so far less the header. Waiting for exactly this number keeps feeding
            // and decoding in step, so each update sees the result of one more chunk.
            const int expected = int(at + take - layout.headerSize);
            ASSERT_TRUE(WaitUntil([&] { return stream->GetBodyBytesProcessed() == expected; }));
        }
        UpdateAllZorvaWebStreams();
        // Notes only changes, and notes readiness at the same moment, so the two lists stay
        // parallel.
        if (published.empty() || published.back() != stream->GetLevelsAvailable())
        {
            published.push_back(stream->GetLevelsAvailable());
            ready.push_back(stream->IsReady());
        }
        for (int level = 0; level < stream->GetLevelsAvailable(); ++level)
            EXPECT_EQ(1.0f, stream->GetProgressForLevel(level));
        for (int level = stream->GetLevelsAvailable(); level < 3; ++level)
        {
            const float progress = stream->GetProgressForLevel(level);
            EXPECT_GE(progress, 0.0f);
            EXPECT_LE(progress, 1.0f);
        }
    }
    // In order, never back, ready from the second on.
    ASSERT_FALSE(published.empty());
    // Strictly growing but not necessarily by one, since a single chunk can complete several
    // levels.
    for (size_t i = 1; i < published.size(); ++i)
        EXPECT_GT(published[i], published[i - 1]);
    EXPECT_EQ(3, published.back());
    for (size_t i = 0; i < published.size(); ++i)
        EXPECT_EQ(published[i] >= 2, bool(ready[i])) << published[i];
    EXPECT_EQ(1.0f, stream->GetProgress());
    // Published in full: no longer in the update list.
    EXPECT_FALSE(stream->IsInUpdateList());
    // Queries for valid levels must stay silent, including those made before a level is published.
    EXPECT_EQ(0u, log.Count());

    // The two indexes next to the valid range 0 to 2.
    for (int outside : { -1, 3 })
    {
        EXPECT_EQ(0.0f, stream->GetProgressForLevel(outside));
        const std::vector<CapturedLogEntry> entries = log.Entries();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ("GetProgressForLevel level index is out of range", entries.back().message);
        // File and line are part of the expected log entry, so a change to the line the stream
        // reports has to be made here as well.
        EXPECT_EQ(129, entries.back().line);
        EXPECT_EQ(kLogModeError, entries.back().mode);
        EXPECT_EQ("PlatformDependent/CommonWebPlugin/ZorvaWebStream", entries.back().file);
    }

    // Progress part-way: the body bytes over the level's compressed end.
    WebStreamHandle partial;
    const size_t firstChunk = zorvaweb::kChunkSize;
    partial->FeedData(file.data(), firstChunk, false);
    ASSERT_TRUE(WaitUntil([&] { return partial->GetBodyBytesProcessed() > 0; }));
    // With two levels needed, overall progress is that of level index 1: body bytes received over
    // that level's compressed end, capped at 1. No update runs before it is read, so progress does
    // not wait for publication.
    const float expected = std::min(1.0f, float(firstChunk - layout.headerSize) / float(layout.compressedEnds[1]));
    EXPECT_FLOAT_EQ(expected, partial->GetProgress());
}

TEST_F(ZorvaWebStreamTest, NoLevelNeededToStartMakesProgressAnOutOfRangeQuery)
{
    ZorvaWebWriteOptions options;
    // Overall progress asks for the last level needed, here index 0 - 1 = -1, so it ends up as the
    // logged out-of-range query and returns 0.
    options.levelsNeededToStart = 0;
    const std::vector<std::uint8_t> file = WriteZorvaWebFile({ { "CustomAssetBundle-z", { 1 } } }, {}, options);
    WebStreamHandle stream;
    FeedAndFinish(*stream, file);
    LogCapture log;
    EXPECT_EQ(0.0f, stream->GetProgress());
    EXPECT_TRUE(log.Contains("GetProgressForLevel level index is out of range"));
}

TEST_F(ZorvaWebStreamTest, DamagedFilesEndWithTheirErrorAndTheErrorStays)
{
    const std::vector<ZorvaWebFileEntry> files = { { "CustomAssetBundle-d", std::vector<std::uint8_t>(3000, 0x5A) },
                                                   { "second", std::vector<std::uint8_t>(2000, 0x33) } };
    const std::vector<std::uint8_t> sound = WriteZorvaWebFile(files, {});
    ZorvaWebLayout soundLayout;
    WriteZorvaWebFile(files, {}, ZorvaWebWriteOptions(), &soundLayout);
    // The sound body's length is the base from which the case of the early ending is cut.
    const size_t bodyLength = sound.size() - soundLayout.headerSize;

    struct Case
    {
        const char* what;
        ZorvaWebWriteOptions options;
        const char* error;
    };
    std::vector<Case> cases;
    // Each case starts from default options and changes only what it names, so the expected error
    // has a single cause.
    auto add = [&](const char* what, const char* error, const std::function<void(ZorvaWebWriteOptions&)>& change) {
        Case c{ what, ZorvaWebWriteOptions(), error };
        change(c.options);
        cases.push_back(c);
    };
    // Once the download has ended, a header that still needs 3 bytes is an error and no longer a
    // reason to wait.
    add("cut header", kHeaderError, [&](ZorvaWebWriteOptions& o) { o.fileLength = soundLayout.headerSize - 3; });
    add("bad properties", kPropertiesError, [](ZorvaWebWriteOptions& o) { o.badProperties = true; });
    // 9 bytes are fewer than the 13 that have to come before the compressed data.
    add("too few bytes for the LZMA header", kPropertiesError, [](ZorvaWebWriteOptions& o) { o.bodyLength = 9; });
    add("corrupted compressed data", kDecompressionError, [](ZorvaWebWriteOptions& o) { o.corruptBodyBytes = { 0 }; });
    // Ending 40 bytes early and, in the next case, running on for 64 bytes are both told as a bad
    // length, not as a decoding failure.
    add("body ending early", kBadLengthError, [&](ZorvaWebWriteOptions& o) { o.bodyLength = bodyLength - 40; });
    add("body running on", kBadLengthError, [](ZorvaWebWriteOptions& o) { o.trailingBytes.assign(64, 0xEE); });
    add("announced size smaller than the body", kDecompressionError, [](ZorvaWebWriteOptions& o) { o.announcedSizeDelta = -100; });
    add("announced size above the last level's end", kPropertiesError, [](ZorvaWebWriteOptions& o) {
        o.useRawDecompressedData = true;
        // The data is 100 bytes and the announced size becomes 101, one more than the last level's
        // end. This is reported with the properties error, like an unusable LZMA header.
        o.rawDecompressedData = HandDirectory(1, { std::make_tuple("CustomAssetBundle-x", 30u, 10u) }, 100);
        o.announcedSizeDelta = 1;
    });
    add("directory cut short", kDirectoryError, [](ZorvaWebWriteOptions& o) {
        o.useRawDecompressedData = true;
        // Announces three entries, then gives one and a single letter of the next name without its
        // terminating zero, so reading has to stop at the end of the data.
        o.rawDecompressedData = HandDirectory(3, { std::make_tuple("CustomAssetBundle-x", 30u, 2u) }, 0);
        o.rawDecompressedData.push_back('n');
    });
    add("entry past the decoded data", kDirectoryError, [](ZorvaWebWriteOptions& o) {
        o.useRawDecompressedData = true;
        // The entry would end at 40 + 1000 = 1040, far beyond the 200 bytes decoded.
        o.rawDecompressedData = HandDirectory(1, { std::make_tuple("CustomAssetBundle-x", 40u, 1000u) }, 200);
    });
    add("entry whose offset plus size wraps", kDirectoryError, [](ZorvaWebWriteOptions& o) {
        o.useRawDecompressedData = true;
        // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, which would seem to lie inside the 200
        // bytes. The check has to hold without trusting that sum.
        o.rawDecompressedData = HandDirectory(1, { std::make_tuple("CustomAssetBundle-x", 0xFFFFFFF0u, 0x20u) }, 200);
    });

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> file = WriteZorvaWebFile(files, {}, c.options);
        // Catches options the writer could not carry out, which would otherwise look like a
        // damaged file.
        ASSERT_FALSE(file.empty());
        WebStreamHandle stream;
        FeedAndFinish(*stream, file);
        ASSERT_NE(nullptr, stream->GetError());
        EXPECT_STREQ(c.error, stream->GetError());
        // A failed stream still counts as finished, so code that waits for the end does not hang
        // on an error.
        EXPECT_TRUE(stream->IsDecompressionFinished());
        EXPECT_EQ(0, stream->GetLevelsAvailable());
        EXPECT_FALSE(stream->IsReady());
        EXPECT_TRUE(stream->GetEntries().empty());
        // Sticky: more frames and more bytes change nothing.
        const char* first = stream->GetError();
        stream->FeedData(sound.data(), sound.size(), true);
        for (int frame = 0; frame < 3; ++frame)
            UpdateAllZorvaWebStreams();
        // Compares the pointers, not the text: the very same message must still be set after a
        // complete sound file was fed.
        EXPECT_EQ(first, stream->GetError());
        EXPECT_EQ(0, stream->GetLevelsAvailable());
    }
}

TEST_F(ZorvaWebStreamTest, AnAnnouncedSizeAboveTheLimitIsRefusedBeforeItIsAllocated)
{
    const std::vector<ZorvaWebFileEntry> files = { { "CustomAssetBundle-l", std::vector<std::uint8_t>(200000, 1) } };
    const std::vector<std::uint8_t> file = WriteZorvaWebFile(files, {});
    SetWebStreamSizeLimit(100000);
    // A static can be used in the allocator lambda without a capture. It outlives the test, so it
    // is set to 0 again before each run.
    static std::atomic<size_t> largest;
    largest = 0;
    SetWebStreamAllocatorForTests([](size_t size) {
        size_t seen = largest.load();
        // Keeps the maximum when the feeding and decompression threads allocate together: a failed
        // exchange loads the newer value into seen, and the loop ends as soon as that value is at
        // least as large.
        while (size > seen && !largest.compare_exchange_weak(seen, size))
        {
        }
        return std::malloc(size);
    });
    WebStreamHandle stream;
    FeedAndFinish(*stream, file);
    EXPECT_STREQ(kPropertiesError, stream->GetError());
    // Chunk buffers only: no block, no dictionary for the announced size.
    EXPECT_LE(largest.load(), zorvaweb::kChunkSize);
}

TEST_F(ZorvaWebStreamTest, AFailedAllocationIsAStickyError)
{
    const std::vector<std::uint8_t> file = WriteZorvaWebFile(SampleWebFiles(), {});
    // The third 102400-byte block cannot be had.
    static std::atomic<int> blocks;
    blocks = 0;
    // The return type is spelled out because nullptr and malloc's pointer would otherwise give the
    // lambda two different types. Other sizes skip the counter through the short circuit, so chunk
    // buffers are neither counted nor refused.
    SetWebStreamAllocatorForTests([](size_t size) -> void* {
        if (size == zorvaweb::kMemoryBlockSize && ++blocks == 3)
            return nullptr;
        return std::malloc(size);
    });
    LogCapture log;
    WebStreamHandle stream;
    FeedAndFinish(*stream, file);
    EXPECT_STREQ("Could not allocate decompress buffer block.", stream->GetError());
    EXPECT_EQ(0, stream->GetLevelsAvailable());
    EXPECT_NE(std::string::npos, log.ConsoleText().find("Could not allocate small decompress buffer block (size 102400)"));
    // Only the blocks the output reached were asked for, not the announced size's.
    EXPECT_EQ(3, blocks.load());
}

TEST_F(ZorvaWebStreamTest, DestroyingAStreamWhileItDecodesStopsAndJoinsItsThread)
{
    const std::vector<std::uint8_t> file = WriteZorvaWebFile(SampleWebFiles(), {});
    for (int round = 0; round < 3; ++round)
    {
        WebStreamHandle stream;
        std::atomic<bool> stop(false);
        ZorvaWebStream* raw = stream.Get();
        // A second reference for the feeder, which goes on using the raw pointer after the handle
        // has let go.
        raw->Retain();
        std::thread feeder([&] {
            // Stops before the last piece and never sets the last flag, so the stream can't finish
            // by itself and is destroyed in the middle of its work.
            for (size_t at = 0; at + 4096 < file.size() && !stop.load(); at += 4096)
                raw->FeedData(file.data() + at, 4096, false);
        });
        // Waits until decoding has really begun, since otherwise the stream might be destroyed
        // before its thread had anything to do.
        ASSERT_TRUE(WaitUntil([&] { return raw->GetBodyBytesProcessed() > 0 || raw->GetError() != nullptr; }));
        stream.Reset();
        EXPECT_EQ(1, raw->GetReferenceCount());
        stop = true;
        // The feeder must be joined before the release below, which drops the last reference and
        // destroys the object it feeds.
        feeder.join();
        raw->Release();
        // Checked right after the release, with no waiting, so destruction has to be complete when
        // Release returns.
        EXPECT_EQ(0u, GetLiveZorvaWebStreamCountForTests());
    }
}
