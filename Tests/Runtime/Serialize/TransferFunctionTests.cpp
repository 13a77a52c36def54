/*
 * Pins the byte layout of the binary stream by comparing written values with hand-built
 * little-endian bytes, then checks how the reader takes such bytes back, also when sizes are
 * impossible or the range ends early. Write and Read each build a fresh cache and stream, so only
 * the bytes and the options link the two directions. Later tests let arrays take their elements
 * from a resource image, pass references in nested containers to a functor, and follow when a
 * growable array owns its memory.
 */
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <stdlib.h>
#include <unistd.h>

namespace
{
typedef std::vector<uint8_t> Bytes;

// Returns the bytes of one value as a stream of its own, starting at offset 0. They are returned
// after CompleteWriting, once the writer is done with the cache that sits on the local vector.
template<class T>
Bytes Write(T& value, int options = 0)
{
    Bytes bytes;
    MemoryCacher cache(bytes);
    BinaryStreamWriter writer(options);
    writer.Init(cache);
    writer.Transfer(value, "value");
    writer.CompleteWriting();
    return bytes;
}

// Reads one value from the whole of bytes and returns what End reports, which the tests compare
// with the number of bytes consumed. The bytes are taken by value, so a caller can pass a
// temporary and the cache works on a private copy.
template<class T>
uint64_t Read(T& value, Bytes bytes, int options = 0)
{
    MemoryCacher cache(bytes);
    BinaryStreamReader reader(options);
    reader.Init(cache, 0, bytes.size());
    reader.Transfer(value, "value");
    return reader.End();
}

// Puts the lowest byte first with shifts, so the result does not depend on the host's byte order:
// Word(0x04030201) gives 1, 2, 3, 4. A negative ID wraps to its two's complement pattern when it
// is converted to uint32_t.
Bytes Word(uint32_t w)
{
    return { uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24) };
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Copies the bit pattern instead of converting the number: 1.0f is 0x3F800000 and gives 0, 0,
// 0x80, 0x3F, while a cast would give the integer 1.
Bytes FloatBytes(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return Word(w);
}

// A group of byte-sized fields closed by Align, then a word.
struct BoolThenInt
{
    bool flag = true;
    // Four different bytes, so a wrong byte order or a wrong start offset shows in the output.
    int value = 0x04030201;
    static const char* GetTypeString() { return "BoolThenInt"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        // After the one-byte flag this adds three bytes, so value starts at offset 4; without it
        // value would follow the flag directly.
        transfer.Align();
        transfer.Transfer(value, "value");
    }
};

// The value is built inside write, which hides its type, so one table can hold cases for unrelated
// types.
struct StreamCase
{
    const char* name;
    std::function<Bytes()> write;
    Bytes expected;
};

TEST(BinaryStreamWriter, WritesEachFieldFamilyByteExact)
{
    const std::vector<StreamCase> cases = {
        { "bool then int pads three zero bytes", [] { BoolThenInt v; return Write(v); },
          Bytes{ 1, 0, 0, 0, 1, 2, 3, 4 } },
        { "empty string is its size only", [] { std::string s; return Write(s); }, Word(0) },
        { "five characters pad to eight", [] { std::string s = "hello"; return Write(s); },
          Concat({ Word(5), Bytes{ 'h', 'e', 'l', 'l', 'o', 0, 0, 0 } }) },
        { "four characters need no padding", [] { std::string s = "abcd"; return Write(s); },
          Concat({ Word(4), Bytes{ 'a', 'b', 'c', 'd' } }) },
        { "byte vector pads", [] { std::vector<uint8_t> v = { 7, 8, 9 }; return Write(v); },
          Concat({ Word(3), Bytes{ 7, 8, 9, 0 } }) },
        { "references without option 1 are instance IDs", [] {
              // A reference takes two words, here the instance ID and a zero, so the stream is 4 +
              // 3 * 8 = 28 bytes. The default reference writes two zero words.
              std::vector<PPtr<Object> > v = { PPtr<Object>::FromInstanceID(-12), PPtr<Object>::FromInstanceID(4),
                                               PPtr<Object>() };
              return Write(v); },
          Concat({ Word(3), Word(uint32_t(-12)), Word(0), Word(4), Word(0), Word(0), Word(0) }) },
        { "colour bytes keep memory order", [] { ColorRGBA32 c(0x11, 0x22, 0x33, 0x44); return Write(c); },
          Bytes{ 0x11, 0x22, 0x33, 0x44 } },
        { "colour floats", [] { ColorRGBAf c(1, 0, 0.5f, 2); return Write(c); },
          Concat({ FloatBytes(1), FloatBytes(0), FloatBytes(0.5f), FloatBytes(2) }) },
        { "rect", [] { Rectf r(1, 2, 3, 4); return Write(r); },
          Concat({ FloatBytes(1), FloatBytes(2), FloatBytes(3), FloatBytes(4) }) },
        { "bounds are centre then extent", [] { AABB b(Vector3f(1, 2, 3), Vector3f(4, 5, 6)); return Write(b); },
          Concat({ FloatBytes(1), FloatBytes(2), FloatBytes(3), FloatBytes(4), FloatBytes(5), FloatBytes(6) }) },
        { "bit field is one word", [] { BitField b; b.m_Bits = 0x80000001u; return Write(b); }, Word(0x80000001u) },
        { "quaternion", [] { Quaternionf q(1, 2, 3, 4); return Write(q); },
          Concat({ FloatBytes(1), FloatBytes(2), FloatBytes(3), FloatBytes(4) }) },
        { "vector of Vector3f is 12 bytes an element", [] {
              // The elements follow each other without padding: 4 + 2 * 12 = 28 bytes.
              std::vector<Vector3f> v = { Vector3f(1, 2, 3), Vector3f(4, 5, 6) }; return Write(v); },
          Concat({ Word(2), FloatBytes(1), FloatBytes(2), FloatBytes(3), FloatBytes(4), FloatBytes(5), FloatBytes(6) }) },
        { "map of string to int", [] { std::map<std::string, int> m = { { "b", 2 }, { "a", 1 } }; return Write(m); },
          Concat({ Word(2), Word(1), Bytes{ 'a', 0, 0, 0 }, Word(1), Word(1), Bytes{ 'b', 0, 0, 0 }, Word(2) }) },
        { "set in ascending order", [] { std::set<int> s = { 9, 3 }; return Write(s); },
          Concat({ Word(2), Word(3), Word(9) }) },
        { "vector of strings aligns each", [] { std::vector<std::string> v = { "x", "yz" }; return Write(v); },
          Concat({ Word(2), Word(1), Bytes{ 'x', 0, 0, 0 }, Word(2), Bytes{ 'y', 'z', 0, 0 } }) },
        { "typeless data", [] { TypelessData d; d.resize(5, 0xAB); return Write(d); },
          Concat({ Word(5), Bytes{ 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0, 0, 0 } }) },
        { "float curve with three keys is 60 bytes", [] {
              // Count word 4, three keys of four floats 3 * 16 = 48, and two infinity words 8 make
              // 60.
              TestAnimationCurve c;
              c.m_Curve.resize(3, TestKeyframe{ 1, 2, 3, 4 });
              c.m_PreInfinity = 1;
              c.m_PostInfinity = 4;
              return Write(c); },
          Concat({ Word(3), FloatBytes(1), FloatBytes(2), FloatBytes(3), FloatBytes(4), FloatBytes(1), FloatBytes(2),
                   FloatBytes(3), FloatBytes(4), FloatBytes(1), FloatBytes(2), FloatBytes(3), FloatBytes(4), Word(1),
                   Word(4) }) },
        { "float packed bit vector with five bytes is 28 bytes", [] {
              // Three words of 4 for the item count, range and start make 12, the data size adds
              // 4, five data bytes with three of padding add 8, and the one-byte bit size with its
              // padding adds 4: 28 in total. The data is aligned before the bit size is written,
              // so 13 lands on a word boundary.
              TestPackedBitVector p;
              p.m_NumItems = 3;
              p.m_Range = 2;
              p.m_Start = -1;
              p.m_BitSize = 13;
              p.m_Data = { 1, 2, 3, 4, 5 };
              return Write(p); },
          Concat({ Word(3), FloatBytes(2), FloatBytes(-1), Word(5), Bytes{ 1, 2, 3, 4, 5, 0, 0, 0, 13, 0, 0, 0 } }) },
        { "rotation keyframe is 52 bytes", [] {
              // One float and three quaternions of 16 bytes make 4 + 48 = 52.
              TestRotationKeyframe k{ 1, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0) };
              // Returns as many zeros as were written, so this case compares the length and not
              // the contents.
              return Bytes(Write(k).size()); },
          Bytes(52) },
        { "animation event record", [] {
              // Fields left alone still write their zeros, so the record comes to nine words, 36
              // bytes. The words 6 and 0 in the middle are the object reference.
              TestAnimationEvent e;
              e.time = 1;
              e.functionName = "Go";
              e.objectReferenceParameter = PPtr<Object>::FromInstanceID(6);
              e.intParameter = 3;
              return Write(e); },
          Concat({ FloatBytes(1), Word(2), Bytes{ 'G', 'o', 0, 0 }, Word(0), Word(6), Word(0), FloatBytes(0), Word(3),
                   Word(0) }) },
    };
    for (const StreamCase& c : cases)
        EXPECT_EQ(c.write(), c.expected) << c.name;
}

TEST(BinaryStreamWriter, MatrixIsWrittenRowByRow)
{
    Matrix4x4f m;
    // Each element holds its own memory index, so a written value tells where in memory it came
    // from. A plain memory copy would put 1 in second place.
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    const Bytes bytes = Write(m);
    ASSERT_EQ(bytes.size(), 64u);
    // Element (row 0, column 1) is memory index 4 and the second value written.
    float second;
    std::memcpy(&second, &bytes[4], 4);
    EXPECT_EQ(second, 4.0f);
}

TEST(ObjectReferenceStream, ConvertsThroughThePersistentManagerWithOption1)
{
    TablePersistentManager manager;
    // Ties instance ID 20 to file ID 2 and path ID 7, the pair expected in the stream below.
    manager.Add(20, 2, 7);
    // Declared after the manager, so it is destroyed first and the manager outlives its
    // installation. Write and Read are not handed a manager; the conversion has to find the
    // installed one.
    ScopedTablePersistentManager installed(&manager);

    PPtr<Object> known = PPtr<Object>::FromInstanceID(20);
    // ID 44 was never added to the manager, so it has no file and path to write and comes out as
    // the null pair 0, 0.
    PPtr<Object> unknown = PPtr<Object>::FromInstanceID(44);
    EXPECT_EQ(Write(known, kReadWriteFromSerializedFile), Concat({ Word(2), Word(7) }));
    EXPECT_EQ(Write(unknown, kReadWriteFromSerializedFile), Concat({ Word(0), Word(0) }));

    PPtr<Object> read;
    Read(read, Concat({ Word(2), Word(7) }), kReadWriteFromSerializedFile);
    EXPECT_EQ(read.GetInstanceID(), 20);
    // The variable still holds 20 from the read before, so 0 proves that a failed lookup
    // overwrites the old reference.
    Read(read, Concat({ Word(3), Word(7) }), kReadWriteFromSerializedFile);
    EXPECT_EQ(read.GetInstanceID(), 0) << "an unknown file reads as null";
}

TEST(ObjectReferenceStream, RoundTripsInstanceIDsWithoutOption1)
{
    PPtr<Object> written = PPtr<Object>::FromInstanceID(-10004);
    PPtr<Object> read;
    // The 8 bytes are the ID word and the zero word after it; the negative ID must come back with
    // its sign.
    EXPECT_EQ(Read(read, Write(written)), 8u);
    EXPECT_EQ(read.GetInstanceID(), -10004);
}

// A reference's two words are two fields: a range that ends after the
// file ID keeps it and consumes its bytes; only the path ID reads as zero.
TEST(ObjectReferenceStream, ARangeEndingInsideAReferenceKeepsWhatItHas)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        int instanceID;
        uint64_t consumed;
        bool corrupted;
    };
    // A word is consumed whole or not at all. Four bytes give the ID and stop at 4 when the second
    // word is missing; two bytes are too few for even the first word, so the ID is 0 and nothing
    // is consumed.
    const Case cases[] = {
        { "both words", Concat({ Word(-10004), Word(0) }), -10004, 8, false },
        { "the file ID alone", Word(-10004), -10004, 4, true },
        { "part of the file ID", Bytes{ 1, 2 }, 0, 0, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts from 77, an ID in none of the cases, so a read that left the reference untouched
        // would fail.
        PPtr<Object> read = PPtr<Object>::FromInstanceID(77);
        LogCapture log;
        EXPECT_EQ(c.consumed, Read(read, c.bytes));
        EXPECT_EQ(c.instanceID, read.GetInstanceID());
        EXPECT_EQ(c.corrupted, log.Contains("is corrupted!"));
        // The counts match only if each message logged is a corruption report; other messages fail
        // the test.
        EXPECT_EQ(log.CountContaining("is corrupted!"), log.Count());
    }
}

TEST(BinaryStreamReader, ReadsBackEveryFamily)
{
    TestAnimationCurve curve;
    curve.m_Curve.resize(3, TestKeyframe{ 0, 1, 2, 3 });
    // Just the last key differs from the others, so comparing it shows that the reader steps
    // through the array with the right element size.
    curve.m_Curve[2].time = 9;
    curve.m_PreInfinity = 0;
    TestAnimationCurve readCurve;
    EXPECT_EQ(Read(readCurve, Write(curve)), 60u);
    ASSERT_EQ(readCurve.m_Curve.size(), 3u);
    EXPECT_EQ(readCurve.m_Curve[2], curve.m_Curve[2]);
    EXPECT_EQ(readCurve.m_PreInfinity, 0);
    EXPECT_EQ(readCurve.cacheInvalidations, 1) << "the evaluation cache is dropped after reading";

    std::map<std::string, int> table = { { "one", 1 }, { "two", 2 } };
    // The target starts with an entry that is not in the stream, so reading has to drop old
    // contents and not merge into them.
    std::map<std::string, int> readTable = { { "stale", 5 } };
    Read(readTable, Write(table));
    EXPECT_EQ(readTable, table);

    std::set<int> ids = { 4, -2 };
    std::set<int> readIDs;
    Read(readIDs, Write(ids));
    EXPECT_EQ(readIDs, ids);

    // Covers no characters, a padded long string and a padded short one: 4 + 4 + (4 + 8) + (4 + 4)
    // = 28 bytes. Reading must consume the padding of the last string as well.
    std::vector<std::string> names = { "", "abcde", "x" };
    std::vector<std::string> readNames;
    EXPECT_EQ(Read(readNames, Write(names)), Write(names).size());
    EXPECT_EQ(readNames, names);

    ColorRGBA32 colour(1, 2, 3, 4);
    ColorRGBA32 readColour(0, 0, 0, 0);
    Read(readColour, Write(colour));
    EXPECT_EQ(readColour, colour);
}

TEST(BinaryStreamReader, AnyNonzeroByteReadsAsTrue)
{
    bool value = false;
    // The byte 2 is neither of the values a bool is written as; it has to be turned into true,
    // since a C++ bool may not hold the raw byte.
    Read(value, Bytes{ 2 });
    EXPECT_TRUE(value);
    Read(value, Bytes{ 0 });
    EXPECT_FALSE(value);
}

TEST(BinaryStreamReader, TypelessDataOfSizeZeroReadsNoPadding)
{
    TypelessData data;
    // Three elements beforehand show that a size of 0 empties the array. The read ends at 4, right
    // after the size word, and the 0x55 word stays unread.
    data.resize(3, 1);
    EXPECT_EQ(Read(data, Concat({ Word(0), Word(0x55) })), 4u);
    EXPECT_TRUE(data.empty());
}

struct BytesThenInt
{
    std::vector<uint8_t> bytes;
    // Starts at 1 so that a zero read past the range can be told from a field that was never
    // touched.
    int after = 1;
    static const char* GetTypeString() { return "BytesThenInt"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bytes, "bytes");
        transfer.Transfer(after, "after");
    }
};

// Sizes that cannot be real: the container stays empty, the range is
// reported corrupted once and what follows reads as zeros.
TEST(BinaryStreamReader, RejectsArraySizesBeyondTheRange)
{
    struct SizeCase
    {
        const char* name;
        uint32_t size;
    };
    // Eight bytes follow the size word, so 9 is the smallest size that does not fit. The first two
    // are negative when read as signed, and the last is the largest positive signed value.
    const SizeCase cases[] = {
        { "negative", uint32_t(-1) },
        { "most negative", 0x80000000u },
        { "larger than the bytes left", 9 },
        { "huge", 0x7FFFFFFFu },
    };
    for (const SizeCase& c : cases)
    {
        BytesThenInt fields;
        LogCapture log;
        // If the reader merely skipped the bad array and went on, after would come from the bytes
        // 1, 2, 3, 4 or from the word 7. Zero shows that nothing more is taken from the range.
        Read(fields, Concat({ Word(c.size), Bytes{ 1, 2, 3, 4 }, Word(7) }));
        EXPECT_TRUE(fields.bytes.empty()) << c.name;
        EXPECT_EQ(fields.after, 0) << c.name;
        EXPECT_TRUE(log.Contains("is corrupted!")) << c.name;
    }

    std::string text;
    LogCapture log;
    // Size word 4 plus eight characters end at 12, the end of the range: the largest string that
    // still fits, and it must not be reported.
    EXPECT_EQ(Read(text, Concat({ Word(8), Bytes{ 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h' } })), 12u)
        << "a string that ends exactly at the range end is whole";
    EXPECT_EQ(text, "abcdefgh");
    EXPECT_EQ(log.Count(), 0u);
}

TEST(BinaryStreamReader, ReadsZerosPastTheRange)
{
    BoolThenInt fields;
    LogCapture log;
    // The flag takes the first byte. The alignment then leads to offset 4, beyond the two-byte
    // range, so value becomes 0 and does not keep its default 0x04030201.
    Read(fields, Bytes{ 1, 0 });
    EXPECT_TRUE(fields.flag);
    EXPECT_EQ(fields.value, 0);
    EXPECT_TRUE(log.Contains("is corrupted!"));
}

// ------------------------------------------------------------ resource images

class ResourceImageTest : public ::testing::Test
{
protected:
    // Writes a 64-byte temporary file in which the byte at offset i has the value i, so the
    // contents of a read show which offset they came from.
    void SetUp() override
    {
        char pattern[] = "/tmp/zorva-serialize-XXXXXX";
        // mkstemp writes the chosen name over the X characters, so pattern must be a writable
        // array and is copied to path only afterwards.
        const int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        path = pattern;
        for (int i = 0; i < 64; ++i)
            content.push_back(uint8_t(i));
        ASSERT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
        close(fd);
        image.reset(new ResourceImage(path, false));
    }
    // The image member is still alive at this point; unlink removes just the file's name, which
    // POSIX allows while the file is in use.
    void TearDown() override { unlink(path.c_str()); }

    // For a field that takes its elements from the image, streamBytes holds a size and an offset
    // instead of the elements. The image is set after Init and before Transfer, and fetched again
    // before End, so pendingAfterRead shows whether the field used it up.
    template<class T>
    void ReadFromImage(T& value, const Bytes& streamBytes)
    {
        Bytes bytes = streamBytes;
        MemoryCacher cache(bytes);
        BinaryStreamReader reader(0);
        reader.Init(cache, 0, bytes.size());
        reader.SetPendingResourceImage(image.get());
        reader.Transfer(value, "value");
        pendingAfterRead = reader.GetPendingResourceImage();
        reader.End();
    }

    std::string path;
    Bytes content;
    std::unique_ptr<ResourceImage> image;
    ResourceImage* pendingAfterRead = nullptr;
};

TEST_F(ResourceImageTest, TypelessDataRefersToTheImageBytes)
{
    TypelessData data;
    // Size 8 at offset 16 covers image bytes 16 to 23. The array points into the image without
    // owning the memory, so the image must outlive it, as the fixture member does here.
    ReadFromImage(data, Concat({ Word(8), Word(16) }));
    ASSERT_EQ(data.size(), 8u);
    EXPECT_FALSE(data.OwnsData());
    EXPECT_EQ(data.data(), image->GetData() + 16);
    EXPECT_EQ(pendingAfterRead, nullptr) << "the pending image is used once";
}

TEST_F(ResourceImageTest, OtherArraysCopyTheirElements)
{
    std::vector<float> floats;
    // The size counts elements, not bytes: two floats at offset 8 cover image bytes 8 to 15.
    ReadFromImage(floats, Concat({ Word(2), Word(8) }));
    ASSERT_EQ(floats.size(), 2u);
    EXPECT_EQ(std::memcmp(floats.data(), image->GetData() + 8, 8), 0);
}

TEST_F(ResourceImageTest, RangesOutsideTheImageGiveEmptyArrays)
{
    LogCapture log;
    TypelessData data;
    // Eight bytes from offset 60 would end at 68, past the 64 bytes of the image.
    ReadFromImage(data, Concat({ Word(8), Word(60) }));
    EXPECT_TRUE(data.empty());
    std::vector<float> floats;
    // 0x40000000 floats are 2^32 bytes, which wraps to 0 in 32 bits; a range check done on such a
    // product would let the array through.
    ReadFromImage(floats, Concat({ Word(0x40000000u), Word(0) }));
    EXPECT_TRUE(floats.empty());
    EXPECT_TRUE(log.Contains("is corrupted!"));
}

TEST_F(ResourceImageTest, StreamingInfoAndImageData)
{
    // The stream holds the size before the offset, while ReadStreamingInfo takes the offset as its
    // first argument.
    Bytes bytes = Concat({ Word(12), Word(4) });
    MemoryCacher cache(bytes);
    BinaryStreamReader reader(0);
    reader.Init(cache, 0, bytes.size());

    uint32_t offset = 0, size = 0;
    std::string imagePath;
    {
        LogCapture log;
        EXPECT_FALSE(reader.ReadStreamingInfo(offset, size, imagePath));
        EXPECT_EQ(reader.GetResourceImageData(0, 4), nullptr);
        // Two calls failed above, but just one message may be logged.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Resource image for 'MemoryStream' couldn't be loaded!");
        EXPECT_EQ(log.Entries()[0].file, "Runtime/Serialize/CacheWrap");
        EXPECT_EQ(log.Entries()[0].line, 82);
    }
    EXPECT_EQ(reader.GetPosition(), 0u) << "nothing is read without a pending image";

    reader.SetPendingResourceImage(image.get());
    // Reading the info does not use up the image, unlike an array transfer, so the data can still
    // be fetched through the reader afterwards.
    EXPECT_TRUE(reader.ReadStreamingInfo(offset, size, imagePath));
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(offset, 4u);
    EXPECT_EQ(imagePath, path);
    EXPECT_EQ(reader.GetPendingResourceImage(), image.get()) << "the pending image stays set";
    // The first argument counts from the start of the image; the offset 4 read from the stream is
    // not added to it.
    EXPECT_EQ(reader.GetResourceImageData(10, 4), image->GetData() + 10);
    reader.End();
}

// ------------------------------------------------------------ remapping

struct RecordedReference
{
    int instanceID;
    int flags;
    bool operator==(const RecordedReference& o) const { return instanceID == o.instanceID && flags == o.flags; }
};

// Records what it is asked and answers with the old ID plus 1000, so a rewritten reference is easy
// to spot: 2 becomes 1002.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int oldInstanceID, int metaFlags) override
    {
        seen.push_back({ oldInstanceID, metaFlags });
        return oldInstanceID + 1000;
    }
    std::vector<RecordedReference> seen;
};

struct NestedReferences
{
    PPtr<Object> direct;
    std::vector<PPtr<Object> > list;
    std::pair<int, PPtr<Object> > pair;
    std::string text = "no references here";
    static const char* GetTypeString() { return "NestedReferences"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(direct, "direct", 0x2);
        transfer.Transfer(list, "list", 0x40);
        transfer.Transfer(pair, "pair");
        // The string has a flag but no reference, so 0x80 must not turn up in what the functor
        // records.
        transfer.Transfer(text, "text", 0x80);
    }
};

TEST(ReferenceRemapTransfer, AccumulatesFlagsAndWritesBackOnlyWhenAsked)
{
    NestedReferences refs;
    refs.direct.SetInstanceID(2);
    refs.list = { PPtr<Object>::FromInstanceID(4), PPtr<Object>::FromInstanceID(6) };
    refs.pair.second.SetInstanceID(8);

    RecordingFunctor functor;
    ReferenceRemapTransfer readOnly(&functor, 0, false);
    readOnly.Transfer(refs, "refs", 0x1);
    // The outer 0x1 is combined with each field's flag: 0x1 | 0x2 = 0x3 and 0x1 | 0x40 = 0x41 for
    // both list elements. The pair gets plain 0x1, which shows that the list's flag was taken off
    // again.
    const std::vector<RecordedReference> expected = { { 2, 0x3 }, { 4, 0x41 }, { 6, 0x41 }, { 8, 0x1 } };
    EXPECT_EQ(functor.seen, expected);
    EXPECT_EQ(refs.list[1].GetInstanceID(), 6) << "without write-back nothing changes";
    EXPECT_EQ(readOnly.GetCurrentFlags(), 0) << "every push is popped";

    ReferenceRemapTransfer writeBack(&functor, 0, true);
    writeBack.Transfer(refs, "refs");
    EXPECT_EQ(refs.direct.GetInstanceID(), 1002);
    EXPECT_EQ(refs.list[1].GetInstanceID(), 1006);
    EXPECT_EQ(refs.pair.second.GetInstanceID(), 1008);
}

TEST(ReferenceRemapTransfer, RebuildsMapsAndSetsKeyedByReferences)
{
    // Keys of a map or set are const and ordered, so a new ID cannot be written in place. The
    // container has to be rebuilt, and the value 5 must move along with its key.
    std::map<PPtr<Object>, int> byReference = { { PPtr<Object>::FromInstanceID(2), 5 } };
    std::set<PPtr<Object> > references = { PPtr<Object>::FromInstanceID(4) };
    RecordingFunctor functor;
    ReferenceRemapTransfer transfer(&functor, 0, true);
    transfer.Transfer(byReference, "map");
    transfer.Transfer(references, "set");
    ASSERT_EQ(byReference.size(), 1u);
    EXPECT_EQ(byReference.begin()->first.GetInstanceID(), 1002);
    EXPECT_EQ(byReference.begin()->second, 5);
    EXPECT_EQ(references.begin()->GetInstanceID(), 1004);
}

// ------------------------------------------------------------ growable arrays

TEST(GrowableArray, ForeignBytesAreCopiedBeforeTheyGrow)
{
    uint8_t foreign[4] = { 1, 2, 3, 4 };
    GrowableArray<uint8_t> array;
    array.AssignExternal(foreign, 4);
    EXPECT_FALSE(array.OwnsData());
    EXPECT_EQ(array.capacity(), 4u);

    array.resize(2);
    EXPECT_EQ(array.data(), foreign) << "shrinking only lowers the size";
    // The capacity is still 4, so a third element would fit in place but would overwrite
    // foreign[2]. The array must move to its own memory although there is room.
    array.resize(3, 9);
    EXPECT_TRUE(array.OwnsData()) << "a shrunk foreign array still moves before it grows";
    EXPECT_EQ(array[0], 1);
    EXPECT_EQ(array[2], 9);
    EXPECT_EQ(foreign[2], 3) << "foreign bytes are never written";

    array.reserve(16);
    EXPECT_EQ(array.capacity(), 16u);
    array.Free();
    EXPECT_EQ(array.size(), 0u);
    EXPECT_EQ(array.capacity(), 0u);
    EXPECT_EQ(array.data(), nullptr);
}

TEST(GrowableArray, AssignCopiesARange)
{
    const float values[] = { 1, 2, 3 };
    GrowableArray<float> array;
    array.Assign(values, values + 3);
    GrowableArray<float> copy = array;
    ASSERT_EQ(copy.size(), 3u);
    // Different addresses show that copying duplicates the elements, so each array can free its
    // own memory.
    EXPECT_NE(copy.data(), array.data());
    EXPECT_EQ(copy[2], 3.0f);
}
}
