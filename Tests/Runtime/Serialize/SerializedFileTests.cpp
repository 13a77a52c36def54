/*
 * Builds serialized files with SerializedFileWriter, patches bytes in some of them, and checks
 * what SerializedFile makes of the result. Header tests go from MakeFile, with or without a patch,
 * to Open, which cuts the bytes into blocks and returns success together with the messages logged
 * while opening. Object tests read from a fixture file or through WriteOpenAndReadFirst and
 * compare fields, identity and log. Where references have to convert, the table manager is
 * installed before the read and stays for the rest of the test. Some expectations pin exact
 * message texts and reported line numbers, so they depend on the reader's source layout.
 */
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

#include <stdlib.h>
#include <unistd.h>

namespace
{
typedef std::vector<uint8_t> Bytes;

// A file held as the 102400-byte blocks of a downloaded stream.
class MemoryBlocks
{
public:
    explicit MemoryBlocks(const Bytes& bytes) : m_Length(bytes.size())
    {
        // Cuts at multiples of the block size and leaves the last block short: 250000 bytes become
        // blocks of 102400, 102400 and 45200. Empty input makes no blocks at all, and Table then
        // returns null.
        for (size_t i = 0; i < bytes.size(); i += MemoryCacherReadBlocks::kBlockSize)
            m_Blocks.emplace_back(bytes.begin() + i, bytes.begin() + std::min(bytes.size(), i + MemoryCacherReadBlocks::kBlockSize));
        for (Bytes& block : m_Blocks)
            m_Table.push_back(block.data());
    }
    uint8_t** Table() { return m_Table.empty() ? nullptr : m_Table.data(); }
    uint64_t Length() const { return m_Length; }

private:
    std::vector<Bytes> m_Blocks;
    // These pointers lead into m_Blocks of the same object, and a copy would still point at the
    // original's blocks. Open holds each instance behind a pointer, so none is copied.
    std::vector<uint8_t*> m_Table;
    uint64_t m_Length;
};

// Header fields are stored with the most significant byte first: 0x01020304 becomes 01 02 03 04.
// The four bytes must already exist, since the vector is indexed and not grown.
void PutBigEndian(Bytes& bytes, size_t offset, uint32_t value)
{
    bytes[offset] = uint8_t(value >> 24);
    bytes[offset + 1] = uint8_t(value >> 16);
    bytes[offset + 2] = uint8_t(value >> 8);
    bytes[offset + 3] = uint8_t(value);
}

uint32_t GetBigEndian(const Bytes& bytes, size_t offset)
{
    // The upper three bytes are widened to uint32_t before the shift; as a plain int, a first byte
    // of 0x80 or more would not fit after moving up by 24 bits.
    return uint32_t(bytes[offset]) << 24 | uint32_t(bytes[offset + 1]) << 16 | uint32_t(bytes[offset + 2]) << 8 | bytes[offset + 3];
}

void PutLittleEndian(Bytes& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = uint8_t(value >> (8 * i));
}

Bytes ObjectBytes(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i);
    return bytes;
}

// A file of three raw objects, written with the given settings.
Bytes MakeFile(const std::function<void(SerializedFileWriter&)>& configure = nullptr)
{
    SerializedFileWriter writer;
    writer.AddObjectData(1, kSerializeTestObjectClassID, ObjectBytes(12));
    writer.AddObjectData(2, kSerializeTestObjectClassID, ObjectBytes(8));
    writer.AddObjectData(7, kSerializeTestObjectClassID, ObjectBytes(20));
    SerializedFileWriter::ExternalReference external;
    external.pathName = "library/other.assets";
    external.type = 3;
    external.guid[0] = 0x01020304;
    external.guid[3] = 0xA0B0C0D0;
    external.bufferText = "buffer";
    writer.AddExternalReference(external);
    writer.SetUserText("notes");
    // The callback runs after the defaults are in place, so it can override a setting or add a
    // further object behind the other three. The cases about the end of the object data need that
    // last place.
    if (configure)
        configure(writer);
    Bytes bytes;
    EXPECT_TRUE(writer.WriteToVector(bytes));
    return bytes;
}

// Where the object count sits in a default format-9 file: after the
// header, "3.4.2f3\0", the platform, the type-tree count and the long-IDs flag.
const size_t kObjectCountOffset = 20 + 8 + 4 + 4 + 4;

struct OpenResult
{
    bool ok;
    std::vector<CapturedLogEntry> log;
};

OpenResult Open(const Bytes& bytes, SerializedFile& file, int options = kSerializedFileOptions, uint32_t startOffset = 0)
{
    // The list is static, so the blocks stay alive until the program ends: the file was given
    // pointers to them, and tests go on reading objects after Open has returned.
    static std::vector<std::unique_ptr<MemoryBlocks> > keep;
    keep.emplace_back(new MemoryBlocks(bytes));
    LogCapture log;
    const bool ok = file.InitializeMemoryBlocks(keep.back()->Table(), keep.back()->Length(), startOffset, options);
    return { ok, log.Entries() };
}

struct HeaderCase
{
    const char* name;
    std::function<Bytes()> make;
    bool opens;
    int options;
    const char* message;  // the last logged message, or null for none
};

TEST(SerializedFileHeader, ChecksHeaderAndMetadata)
{
    const char* kTypeTreeWarning = "Serialized file contains typetree's but the target can't use them. Will ignore typetrees.";
    auto withTypeTree = [](SerializedFileWriter& w) {
        // Static, so the tree still exists when MakeFile writes the file, which happens after this
        // callback has returned.
        static TypeTree tree;
        SerializeTestObject* object = NewTestObject<SerializeTestObject>();
        GenerateTypeTree(*object, tree);
        DestroySingleObject(object);
        w.AddTypeTree(kSerializeTestObjectClassID, tree);
    };
    // The big-endian patches hit the metadata size at byte 0, the file size at 4, the format at 8
    // and the data offset at 12. The little-endian ones count from kObjectCountOffset, which is
    // 40: the type-tree count lies 8 bytes before it, at 32, and the external count lies behind
    // the 4-byte object count and three entries of 20 bytes, at 104. The cut inside the object
    // table sets a metadata size of 54, so the metadata ends at byte 20 + 54 = 74, within the
    // second entry, which spans 64 to 84.
    const std::vector<HeaderCase> cases = {
        { "a valid format-9 file", [] { return MakeFile(); }, true, 0, nullptr },
        { "shorter than the header", [] { return Bytes(19); }, false, 0, nullptr },
        { "file size one more than the stream", [] { Bytes b = MakeFile(); PutBigEndian(b, 4, GetBigEndian(b, 4) + 1); return b; }, false, 0, nullptr },
        { "file size one less than the stream", [] { Bytes b = MakeFile(); b.push_back(0); return b; }, false, 0, nullptr },
        { "format 1", [] { Bytes b = MakeFile(); PutBigEndian(b, 8, 1); return b; }, false, 0, nullptr },
        { "format 10", [] { Bytes b = MakeFile(); PutBigEndian(b, 8, 10); return b; }, false, 0, nullptr },
        { "metadata size of all ones", [] { Bytes b = MakeFile(); PutBigEndian(b, 0, 0xFFFFFFFFu); return b; }, false, 0, nullptr },
        { "endianness byte 2", [] { Bytes b = MakeFile(); b[16] = 2; return b; }, false, 0, nullptr },
        { "big-endian metadata", [] { return MakeFile([](SerializedFileWriter& w) { w.SetBigEndian(true); }); }, true, 0, nullptr },
        { "format 0 in the older layout", [] { return MakeFile([](SerializedFileWriter& w) { w.SetFormatVersion(0); }); }, true, 0, nullptr },
        { "format 5", [] { return MakeFile([](SerializedFileWriter& w) { w.SetFormatVersion(5); }); }, true, 0, nullptr },
        { "format 6 big-endian", [] { return MakeFile([](SerializedFileWriter& w) { w.SetFormatVersion(6); w.SetBigEndian(true); }); }, true, 0, nullptr },
        { "format 8", [] { return MakeFile([](SerializedFileWriter& w) { w.SetFormatVersion(8); }); }, true, 0, nullptr },
        { "older layout with a metadata size above the file size",
          [] { Bytes b = MakeFile([](SerializedFileWriter& w) { w.SetFormatVersion(8); }); PutBigEndian(b, 0, uint32_t(b.size()) + 1); return b; }, false, 0, nullptr },
        { "older layout with metadata size 0",
          [] { Bytes b = MakeFile([](SerializedFileWriter& w) { w.SetFormatVersion(8); }); PutBigEndian(b, 0, 0); return b; }, false, 0, nullptr },
        { "older layout with endianness byte 2",
          [] { Bytes b = MakeFile([](SerializedFileWriter& w) { w.SetFormatVersion(8); }); b[b.size() - GetBigEndian(b, 0)] = 2; return b; }, false, 0, nullptr },
        { "another build target", [] { return MakeFile([](SerializedFileWriter& w) { w.SetTargetPlatform(7); }); }, false, 0,
          "The file can not be loaded because it was created for another build target that is not compatible with this platform.\n"
          "Please make sure to build asset bundles using the build target platform that it is used by.\nFile's Build target is: 7\n" },
        { "another engine version", [] { return MakeFile([](SerializedFileWriter& w) { w.SetEngineVersion("3.4.0f1"); }); }, false, 0,
          "Invalid serialized file version. File: \"none\". Expected version: 3.4.2f3. Actual version: 3.4.0f1." },
        { "another engine version and no objects", [] {
              // Built without MakeFile, which would add three objects: a file with no objects
              // opens in spite of its foreign engine version.
              SerializedFileWriter w;
              w.SetEngineVersion("2.6.1f3");
              Bytes b;
              w.WriteToVector(b);
              return b; }, true, 0, nullptr },
        { "another engine version in the built-in resources", [] { return MakeFile([](SerializedFileWriter& w) { w.SetEngineVersion("3.5.0f5"); }); },
          true, kBuiltinResourcesFile, nullptr },
        { "format 6 has no engine version to check", [] { return MakeFile([](SerializedFileWriter& w) { w.SetFormatVersion(6); w.SetEngineVersion("x"); }); },
          true, 0, nullptr },
        { "declared type trees are passed over with a warning", [=] { return MakeFile(withTypeTree); }, true, 0, kTypeTreeWarning },
        { "declared type trees keep the engine-version check", [=] {
              return MakeFile([=](SerializedFileWriter& w) { withTypeTree(w); w.SetEngineVersion("3.4.0f1"); }); }, false, 0,
          "Invalid serialized file version. File: \"none\". Expected version: 3.4.2f3. Actual version: 3.4.0f1." },
        { "type-tree count beyond the metadata", [] { Bytes b = MakeFile(); PutLittleEndian(b, kObjectCountOffset - 8, 0x10000); return b; },
          false, 0, kTypeTreeWarning },
        { "long object IDs", [] { return MakeFile([](SerializedFileWriter& w) { w.SetLongObjectIDs(true); }); }, true, 0, nullptr },
        { "format 9 with the data offset at the file size", [] { SerializedFileWriter w; Bytes b; w.WriteToVector(b); return b; }, true, 0, nullptr },
        { "metadata reaching past the data offset", [] { Bytes b = MakeFile(); PutBigEndian(b, 0, GetBigEndian(b, 12) - 19); return b; },
          false, 0, nullptr },
        { "data offset beyond the file", [] { Bytes b = MakeFile(); PutBigEndian(b, 12, uint32_t(b.size()) + 1); return b; }, false, 0, nullptr },
        { "object count beyond the metadata", [] { Bytes b = MakeFile(); PutLittleEndian(b, kObjectCountOffset, 0x7FFFFFFF); return b; },
          false, 0, nullptr },
        { "external count beyond the metadata", [] { Bytes b = MakeFile(); PutLittleEndian(b, kObjectCountOffset + 4 + 3 * 20, 0x40000000); return b; },
          false, 0, nullptr },
        { "metadata cut inside the object table", [] { Bytes b = MakeFile(); PutBigEndian(b, 0, uint32_t(kObjectCountOffset + 4 + 30 - 20)); return b; },
          false, 0, nullptr },
        { "an object ending exactly at the data bound", [] {
              // Object 9 is added last, so its 5 bytes end the object data. The next case declares
              // a size of 6 for the same 5 bytes and thus reaches one byte past the end.
              return MakeFile([](SerializedFileWriter& w) { w.AddObjectData(9, kSerializeTestObjectClassID, ObjectBytes(5)); }); }, true, 0, nullptr },
        { "an object one byte past the data bound", [] {
              return MakeFile([](SerializedFileWriter& w) { w.AddObjectData(9, kSerializeTestObjectClassID, ObjectBytes(5), 6); }); }, false, 0, nullptr },
        { "older layout: an object one byte into the metadata", [] {
              return MakeFile([](SerializedFileWriter& w) { w.SetFormatVersion(7); w.AddObjectData(9, kSerializeTestObjectClassID, ObjectBytes(5), 6); }); },
          false, 0, nullptr },
        { "an object size with the top bit set", [] {
              // Taken as a signed 32-bit number, 0x80000000 is negative and could slip under an
              // upper bound, so this case checks that the size is compared as a large value.
              return MakeFile([](SerializedFileWriter& w) { w.AddObjectData(9, kSerializeTestObjectClassID, ObjectBytes(5), 0x80000000LL); }); },
          false, 0, nullptr },
    };
    for (const HeaderCase& c : cases)
    {
        SerializedFile file;
        const OpenResult result = Open(c.make(), file, kSerializedFileOptions | c.options);
        EXPECT_EQ(result.ok, c.opens) << c.name;
        // No expected message means that the log must be empty, also for a file that is refused:
        // many of the malformed headers above are turned down without a word.
        if (c.message == nullptr)
        {
            EXPECT_TRUE(result.log.empty()) << c.name << ": " << (result.log.empty() ? "" : result.log[0].message);
            continue;
        }
        ASSERT_FALSE(result.log.empty()) << c.name;
        // Only the last message is compared, so the type-tree warning may come before an
        // engine-version error in the same log.
        EXPECT_EQ(result.log.back().message, c.message) << c.name;
        EXPECT_EQ(result.log.back().file, "Runtime/Serialize/SerializedFile") << c.name;
        EXPECT_EQ(result.log.back().mode, kLogModeError) << c.name;
    }
}

TEST(SerializedFileHeader, MessagesNameTheirLines)
{
    struct LineCase
    {
        std::function<void(SerializedFileWriter&)> configure;
        // The source line that the log entry must carry. It is a fixed number, so it has to be
        // updated by hand when the message moves in the reader's source.
        int line;
    };
    TypeTree tree;
    tree.m_Type = "Base";
    const LineCase cases[] = {
        { [](SerializedFileWriter& w) { w.SetTargetPlatform(1); }, 258 },
        { [&](SerializedFileWriter& w) { w.AddTypeTree(1, tree); }, 284 },
        { [](SerializedFileWriter& w) { w.SetEngineVersion("1.0"); }, 342 },
    };
    for (const LineCase& c : cases)
    {
        SerializedFile file;
        const OpenResult result = Open(MakeFile(c.configure), file);
        ASSERT_EQ(result.log.size(), 1u);
        EXPECT_EQ(result.log[0].line, c.line);
    }
}

TEST(SerializedFileHeader, KeepsTablesAndTexts)
{
    struct LayoutCase
    {
        uint32_t version;
        bool bigEndian;
        bool hasGUID;
        bool hasBufferText;
        bool hasUserText;
    };
    // The cases lie on both sides of the formats where fields come in: among those tried, the
    // type, GUID and user text are kept from 5 on and the buffer text from 6 on. A field that the
    // format lacks must read as 0 or as an empty text.
    const LayoutCase cases[] = {
        { 9, false, true, true, true },
        { 9, true, true, true, true },
        { 6, false, true, true, true },
        { 5, true, true, false, true },
        { 4, false, false, false, false },
        { 0, false, false, false, false },
    };
    for (const LayoutCase& c : cases)
    {
        SerializedFile file;
        ASSERT_TRUE(Open(MakeFile([&](SerializedFileWriter& w) { w.SetFormatVersion(c.version); w.SetBigEndian(c.bigEndian); }), file).ok)
            << c.version;
        EXPECT_EQ(file.IsSwapped(), c.bigEndian) << c.version;
        // 9 is the platform of a file written with the default settings. The formats below 8 in
        // this list, 0, 4, 5 and 6, must report -2 instead.
        EXPECT_EQ(file.GetTargetPlatform(), c.version >= 8 ? 9 : -2) << c.version;
        ASSERT_EQ(file.GetObjectTable().size(), 3u);
        EXPECT_EQ(file.GetObjectTable()[2].fileID, 7);
        EXPECT_EQ(file.GetObjectTable()[2].byteSize, 20u);
        EXPECT_EQ(file.GetObjectTable()[2].classID, kSerializeTestObjectClassID);
        EXPECT_EQ(file.GetObjectTable()[0].byteStart % 4, 0u) << "objects start aligned";
        ASSERT_EQ(file.GetExternalReferences().size(), 1u);
        const ExternalFileReference& external = file.GetExternalReferences()[0];
        EXPECT_EQ(external.pathName, "library/other.assets");
        EXPECT_EQ(external.type, c.hasGUID ? 3 : 0);
        EXPECT_EQ(external.guid.data[0], c.hasGUID ? 0x01020304u : 0u);
        EXPECT_EQ(external.guid.data[3], c.hasGUID ? 0xA0B0C0D0u : 0u);
        EXPECT_EQ(external.bufferText, c.hasBufferText ? "buffer" : "");
        EXPECT_EQ(file.GetUserText(), c.hasUserText ? "notes" : "");
        EXPECT_EQ(file.GetEngineVersion(), "3.4.2f3");
    }
}

TEST(SerializedFileHeader, LongObjectIDsKeepTheirLowHalf)
{
    SerializedFile file;
    ASSERT_TRUE(Open(MakeFile([](SerializedFileWriter& w) {
        w.SetLongObjectIDs(true);
        // This ID is 4294967301, and its low 32 bits are 5. As written it is larger than 7, yet
        // the entry must come out at index 2, between 2 and 7, so the table is ordered by the
        // shortened ID.
        w.AddObjectData((int64_t(1) << 32) | 5, kSerializeTestObjectClassID, ObjectBytes(4));
    }), file).ok);
    ASSERT_EQ(file.GetObjectTable().size(), 4u);
    EXPECT_EQ(file.GetObjectTable()[2].fileID, 5);
    EXPECT_EQ(file.GetClassID(5), kSerializeTestObjectClassID);
}

TEST(SerializedFileHeader, TextWithoutTerminatorTakesTheRestOfTheBlock)
{
    Bytes bytes = MakeFile([](SerializedFileWriter& w) { w.SetUserText("tail"); });
    PutBigEndian(bytes, 0, GetBigEndian(bytes, 0) - 1);  // the block now ends before the user text's zero
    SerializedFile file;
    ASSERT_TRUE(Open(bytes, file).ok);
    // A search for a zero byte alone would run on into whatever follows the metadata, so the end
    // of the block has to stop it, and no letter of the text may be lost.
    EXPECT_EQ(file.GetUserText(), "tail");
}

TEST(SerializedFileHeader, FileEmbeddedAtAStartOffset)
{
    Bytes stream(64, 0xEE);
    const Bytes file = MakeFile();
    stream.insert(stream.end(), file.begin(), file.end());
    SerializedFile serialized;
    // The size in the header is that of the embedded file alone, 64 less than the length of the
    // stream, so the size check has to leave out the bytes before the start offset.
    ASSERT_TRUE(Open(stream, serialized, kSerializedFileOptions, 64).ok);
    EXPECT_TRUE(serialized.IsMemoryBacked());
    EXPECT_EQ(serialized.GetStartOffset(), 64u);
    EXPECT_EQ(serialized.GetObjectTable().size(), 3u);
}

// ------------------------------------------------------------ objects

class SerializedFileObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a = NewTestObject<SerializeTestObject>("A");
        b = NewTestObject<SerializeTestObject>("B");
        a->m_Int = 11;
        a->m_Text = "first";
        // A's references go three ways: to an object of the same file, to one in an external file,
        // and to an ID that has no mapping and must be read back as 0.
        a->m_Target = PPtr<Object>(b);
        a->m_References = { PPtr<Object>::FromInstanceID(kExternalObject), PPtr<Object>::FromInstanceID(-31337) };
        b->m_Int = 22;

        SerializedFileWriter writer;
        // Added in descending order, while the tests expect 10 before 20: the order of adding must
        // not show in the table.
        writer.AddObject(20, *b);
        writer.AddObject(10, *a);
        SerializedFileWriter::ExternalReference external;
        external.pathName = "sharedassets0.assets";
        const int index = writer.AddExternalReference(external);
        writer.MapExternalObject(kExternalObject, index, 77);
        writer.AddObjectData(30, kSerializeUnbuiltClassID, ObjectBytes(4));
        // The last argument marks the entry as destroyed: it keeps its place in the table but
        // yields no object.
        writer.AddObjectData(40, kSerializeTestObjectClassID, ObjectBytes(4), -1, true);
        ASSERT_TRUE(writer.WriteToVector(bytes));

        // The reading side: (0, 20) is B's new identity, (1, 77) the external object.
        manager.Add(kReadB, 0, 20);
        manager.Add(kExternalObject, 1, 77);
    }
    // The scoped manager of a test body is already uninstalled when this runs. Objects from
    // ReadFrom were read as persistent, so that is undone before they are destroyed. Each object
    // may stand in the list only once, or it would be destroyed twice.
    void TearDown() override
    {
        DestroySingleObject(a);
        DestroySingleObject(b);
        for (Object* o : read)
        {
            o->SetIsPersistent(false);
            DestroySingleObject(o);
        }
    }

    // Passing a null pointer makes ReadObject produce a new object, and the true makes it
    // persistent. Failed reads leave null and are not noted, so TearDown only meets real objects.
    Object* ReadFrom(SerializedFile& file, int32_t fileID, int instanceID)
    {
        Object* object = nullptr;
        file.ReadObject(fileID, instanceID, kCreateObjectDefault, true, object);
        if (object)
            read.push_back(object);
        return object;
    }

    static constexpr int kExternalObject = 5000;
    static constexpr int kReadA = 6000;
    static constexpr int kReadB = 6002;
    SerializeTestObject* a = nullptr;
    SerializeTestObject* b = nullptr;
    Bytes bytes;
    TablePersistentManager manager;
    std::vector<Object*> read;
};

TEST_F(SerializedFileObjectsTest, ReadsObjectsByFileID)
{
    ScopedTablePersistentManager installed(&manager);
    SerializedFile file;
    ASSERT_TRUE(Open(bytes, file).ok);

    LogCapture log;
    Object* object = ReadFrom(file, 10, kReadA);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetClassID(), kSerializeTestObjectClassID);
    SerializeTestObject* readA = static_cast<SerializeTestObject*>(object);
    EXPECT_EQ(readA->GetInstanceID(), kReadA);
    EXPECT_TRUE(readA->IsPersistent());
    EXPECT_STREQ(readA->GetName(), "A");
    EXPECT_EQ(readA->m_Int, 11);
    EXPECT_EQ(readA->m_Text, "first");
    EXPECT_EQ(readA->m_Target.GetInstanceID(), kReadB) << "a reference inside the file";
    ASSERT_EQ(readA->m_References.size(), 2u);
    EXPECT_EQ(readA->m_References[0].GetInstanceID(), kExternalObject) << "a reference through the external table";
    EXPECT_EQ(readA->m_References[1].GetInstanceID(), 0) << "an object the file does not know";
    EXPECT_EQ(readA->GetHideFlags(), 0);

    SerializeTestObject* readB = static_cast<SerializeTestObject*>(ReadFrom(file, 20, kReadB));
    ASSERT_NE(readB, nullptr);
    EXPECT_EQ(readB->m_Int, 22);
    EXPECT_EQ(log.Count(), 0u);

    // Reading into an existing object keeps it.
    Object* existing = readB;
    readB->m_Int = 0;
    // The pointer is not null, so the bytes go into readB itself and no object is produced. The
    // false also ends the persistence that the first read gave it. Since readB is already noted
    // for TearDown, this call goes around ReadFrom.
    file.ReadObject(20, 0, kCreateObjectDefault, false, existing);
    EXPECT_EQ(existing, readB);
    EXPECT_EQ(readB->m_Int, 22);
    EXPECT_FALSE(readB->IsPersistent());
}

TEST_F(SerializedFileObjectsTest, TableQueries)
{
    SerializedFile file;
    ASSERT_TRUE(Open(bytes, file).ok);
    EXPECT_TRUE(file.IsAvailable(10));
    EXPECT_FALSE(file.IsAvailable(11));
    EXPECT_FALSE(file.IsAvailable(40)) << "destroyed";
    EXPECT_EQ(file.GetClassID(30), int(kSerializeUnbuiltClassID));
    EXPECT_EQ(file.GetClassID(11), -1) << "between entries";
    EXPECT_EQ(file.GetClassID(99), -1) << "past the last entry";
    // Destroyed entries still count here: 40 is the highest ID although it cannot be read.
    EXPECT_EQ(file.GetHighestID(), 40);

    std::vector<int32_t> ids;
    file.GetAllFileIDs(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{ 10, 20 })) << "destroyed entries and classes without a factory are left out";

    EXPECT_EQ(ReadFrom(file, 11, kReadA), nullptr);
    EXPECT_EQ(ReadFrom(file, 40, kReadA), nullptr);

    EXPECT_FALSE(file.IsDirty());
    EXPECT_TRUE(file.MarkObjectDestroyed(20));
    EXPECT_TRUE(file.IsDirty());
    EXPECT_FALSE(file.IsAvailable(20));
    // False means that 25 had no entry before the call. The call still inserts one, marked as
    // destroyed and at its sorted place, as the order checked below shows.
    EXPECT_FALSE(file.MarkObjectDestroyed(25));
    std::vector<int32_t> order;
    for (const SerializedObjectInfo& info : file.GetObjectTable())
        order.push_back(info.fileID);
    EXPECT_EQ(order, (std::vector<int32_t>{ 10, 20, 25, 30, 40 }));
    EXPECT_FALSE(file.IsAvailable(25));
}

TEST_F(SerializedFileObjectsTest, ReadsInAnyOrderFindTheirOwnEntry)
{
    ScopedTablePersistentManager installed(&manager);
    SerializedFile file;
    ASSERT_TRUE(Open(bytes, file).ok);

    // In file order, again, backwards, and after an entry was inserted
    // before the ones read.
    struct Step
    {
        int32_t fileID;
        // 0 stands for a read that must yield nothing; A and B hold 11 and 22.
        int expectedInt;
        bool insertBefore;
    };
    const Step steps[] = {
        { 10, 11, false }, { 20, 22, false }, { 20, 22, false }, { 10, 11, false },
        { 10, 11, true },  { 20, 22, false }, { 40, 0, false },  { 20, 22, false },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.fileID);
        // Inserting 15 moves object 20 from index 1 to index 2. The read of 20 in the next step
        // would go wrong if a position remembered from an earlier read were used without checking
        // it.
        if (step.insertBefore)
            file.MarkObjectDestroyed(15);
        Object* object = ReadFrom(file, step.fileID, 0);
        if (step.expectedInt == 0)
        {
            EXPECT_EQ(object, nullptr) << "destroyed";
            continue;
        }
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(static_cast<SerializeTestObject*>(object)->m_Int, step.expectedInt);
    }
}

// Reads another object of the same file before its own fields, as an object
// whose reading loads what it refers to would.
class ReadsAnotherObjectFirst : public SerializeTestObject
{
public:
    ReadsAnotherObjectFirst() : SerializeTestObject(&GetDefaultAllocator(), kCreateObjectDefault) {}
    void TransferRead(BinaryStreamReader& transfer) override
    {
        // The nested read runs to its end before the first field of this object is read. It starts
        // from a null pointer and so yields an object from the class's factory, not another one of
        // this type, which keeps the nesting to one level.
        if (file != nullptr)
            file->ReadObject(otherID, 0, kCreateObjectDefault, false, other);
        SerializeTestObject::TransferRead(transfer);
    }
    SerializedFile* file = nullptr;
    int32_t otherID = 0;
    Object* other = nullptr;
};

TEST_F(SerializedFileObjectsTest, AnObjectReadWhileAnotherIsReadLeavesItsReaderAlone)
{
    ScopedTablePersistentManager installed(&manager);
    SerializedFile file;
    ASSERT_TRUE(Open(bytes, file).ok);
    ASSERT_NE(ReadFrom(file, 20, kReadB), nullptr); // the reader goes on from here

    LogCapture log;
    ReadsAnotherObjectFirst outer;
    outer.file = &file;
    outer.otherID = 20;
    // The non-null target makes the read fill outer. That object lives on the stack and must stay
    // out of the list that TearDown destroys; the one produced by the nested read goes in below.
    Object* target = &outer;
    file.ReadObject(10, 0, kCreateObjectDefault, false, target);
    ASSERT_NE(outer.other, nullptr);
    read.push_back(outer.other);
    EXPECT_EQ(static_cast<SerializeTestObject*>(outer.other)->m_Int, 22);
    // Had the nested read moved the reader of the outer one, these fields would come from the
    // wrong bytes and the number of bytes read would not match the stored size.
    EXPECT_EQ(outer.m_Int, 11);
    EXPECT_EQ(outer.m_Text, "first");
    EXPECT_EQ(log.Count(), 0u) << "no size mismatch";

    // Reading on in file order still finds the right bytes.
    SerializeTestObject* again = static_cast<SerializeTestObject*>(ReadFrom(file, 20, 0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_Int, 22);
}

TEST_F(SerializedFileObjectsTest, ClassWithoutFactoryIsReported)
{
    SerializedFile file;
    ASSERT_TRUE(Open(bytes, file).ok);
    LogCapture log;
    EXPECT_EQ(ReadFrom(file, 30, kReadA), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Could not produce class with ID 195");
    EXPECT_EQ(log.Entries()[0].line, 857);
}

TEST_F(SerializedFileObjectsTest, BuiltinResourcesComeOutHidden)
{
    SerializedFile file;
    // The flag takes the place of the default options here. Object A, read with the defaults in an
    // earlier test, has hide flags 0, so the value below comes from this flag.
    ASSERT_TRUE(Open(bytes, file, kBuiltinResourcesFile).ok);
    Object* object = ReadFrom(file, 20, kReadB);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetHideFlags(), 15);
}

TEST_F(SerializedFileObjectsTest, ReadsFromAFileOnDisk)
{
    // mkstemp replaces the X characters in place, so the path has to be a writable array. It also
    // creates and opens the file; the descriptor is closed because the writer is given only the
    // path.
    char path[] = "/tmp/zorva-serialized-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    SerializedFileWriter writer;
    writer.AddObject(20, *b);
    // The foreign version makes the first opening fail with a message that names the path, where a
    // file held in memory is called "none". The same writer then overwrites the file with the
    // accepted version.
    writer.SetEngineVersion("3.3.0f4");
    ASSERT_TRUE(writer.WriteToFile(path));

    {
        SerializedFile file;
        LogCapture log;
        EXPECT_FALSE(file.InitializeFile(path, nullptr, 0x4000, 2, kSerializedFileOptions));
        EXPECT_TRUE(log.Contains(std::string("File: \"") + path + "\""));
    }
    writer.SetEngineVersion("3.4.2f3");
    ASSERT_TRUE(writer.WriteToFile(path));
    SerializedFile file;
    ASSERT_TRUE(file.InitializeFile(path, nullptr, 0x4000, 2, kSerializedFileOptions));
    SerializeTestObject* object = static_cast<SerializeTestObject*>(ReadFrom(file, 20, kReadB));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_Int, 22);
    unlink(path);
}

struct MismatchCase
{
    const char* name;
    int classID;
    int64_t declaredDelta;
    const char* message;
    int line;
};

TEST(SerializedFileObjects, SizeMismatchesAreReportedAndTheObjectKept)
{
    SerializeTestObject* source = NewTestObject<SerializeTestObject>("Odd");
    source->m_Int = 5;
    Bytes data;
    WriteObjectToVector(*source, data);
    const int size = int(data.size());
    const MismatchCase cases[] = {
        { "four bytes fewer read than stored", kSerializeTestObjectClassID, 4,
          "Mismatched serialization in the builtin class 'SerializeTestObject'. (Read %d bytes but expected %d bytes)", 816 },
        { "a script behaviour", ClassID(MonoBehaviour), 4,
          "A script behaviour has a different serialization layout when loading. (Read %d bytes but expected %d bytes)\n"
          "Did you #ifdef ZORVA_EDITOR a section of your serialized properties in any of your scripts?", 812 },
    };
    for (const MismatchCase& c : cases)
    {
        Bytes padded = data;
        // The added bytes are zeros that the transfer does not reach. If the object took 300
        // bytes, 304 are stored, and the message must say that 300 were read but 304 expected.
        padded.resize(data.size() + c.declaredDelta);
        SerializedFileWriter writer;
        // In the second case the table says MonoBehaviour while the object to fill is still a
        // SerializeTestObject, so the stored class ID decides which of the two texts is logged.
        writer.AddObjectData(1, c.classID, padded);
        Bytes bytes;
        ASSERT_TRUE(writer.WriteToVector(bytes));
        SerializedFile file;
        ASSERT_TRUE(Open(bytes, file).ok);

        Object* object = NewTestObject<SerializeTestObject>();
        LogCapture log;
        file.ReadObject(1, 0, kCreateObjectDefault, false, object);
        ASSERT_EQ(log.Count(), 1u) << c.name;
        EXPECT_EQ(log.Entries()[0].message, FormatString(c.message, size, size + int(c.declaredDelta))) << c.name;
        EXPECT_EQ(log.Entries()[0].line, c.line) << c.name;
        EXPECT_EQ(static_cast<SerializeTestObject*>(object)->m_Int, 5) << c.name;
        DestroySingleObject(object);
    }
    DestroySingleObject(source);
}

// Writes the file, opens it and reads its object of file ID 1 into a new object.
Object* WriteOpenAndReadFirst(SerializedFileWriter& writer)
{
    Bytes bytes;
    EXPECT_TRUE(writer.WriteToVector(bytes));
    SerializedFile file;
    EXPECT_TRUE(Open(bytes, file).ok);
    Object* object = nullptr;
    // The object is not persistent and nothing here keeps track of it, so the caller has to
    // destroy it. The file is gone when the function returns, and the object must not depend on
    // it.
    file.ReadObject(1, 0, kCreateObjectDefault, false, object);
    return object;
}

TEST(SerializedFileObjects, CorruptArrayLengthsReadEmptyAndAreReported)
{
    SerializeTestObject* source = NewTestObject<SerializeTestObject>("Corrupt");
    source->m_Text = "abcd";
    source->m_Int = 3;
    Bytes data;
    WriteObjectToVector(*source, data);
    // The name's size is the first word: claim more bytes than the object has.
    PutLittleEndian(data, 0, 0x7FFFFFF0);
    SerializedFileWriter writer;
    writer.AddObjectData(1, kSerializeTestObjectClassID, data);

    LogCapture log;
    Object* object = WriteOpenAndReadFirst(writer);
    ASSERT_NE(object, nullptr);
    SerializeTestObject* read = static_cast<SerializeTestObject*>(object);
    // After the bad length, reading does not resume at a guessed position: the stored "abcd" and 3
    // must not turn up in later fields. Only the length word counts as read, hence the 4 bytes in
    // the message.
    EXPECT_STREQ(read->GetName(), "");
    EXPECT_EQ(read->m_Text, "") << "what follows reads as zeros";
    EXPECT_EQ(read->m_Int, 0);
    EXPECT_TRUE(log.Contains("is corrupted!"));
    EXPECT_TRUE(log.Contains("Mismatched serialization in the builtin class 'SerializeTestObject'. (Read 4 bytes"));
    DestroySingleObject(object);
    DestroySingleObject(source);
}

TEST(SerializedFileObjects, AnObjectEndingInsideAReferenceIsReportedOnlyAsCorrupt)
{
    // A component's bytes by hand: a null "m_GameObject", then only the file
    // ID of "m_Plain"; the object's range ends there.
    Bytes data(12, 0);
    // Bytes 0 to 7 stay zero for the null reference, and bytes 8 to 11 hold file ID 1. The path ID
    // would start at byte 12, which is where the object ends.
    PutLittleEndian(data, 8, 1);
    SerializedFileWriter writer;
    writer.AddObjectData(1, kSerializeTestComponentClassID, data);
    TablePersistentManager manager;
    ScopedTablePersistentManager installed(&manager);

    LogCapture log;
    Object* object = WriteOpenAndReadFirst(writer);
    ASSERT_NE(object, nullptr);
    SerializeTestComponent* read = static_cast<SerializeTestComponent*>(object);
    EXPECT_EQ(0, read->m_Plain.GetInstanceID()) << "no path ID: a null reference";
    EXPECT_EQ(0, read->m_Value);
    // Past the object's range and past the cache: the corruption lines only.
    // The bytes read are the bytes stored: no mismatch.
    EXPECT_EQ(0u, log.CountContaining("Mismatched serialization"));
    EXPECT_GE(log.CountContaining("is corrupted! Remove it and launch zorva again!"), 1u);
    // Equal counts mean that no other kind of message was logged. How many corruption lines appear
    // is left open, as long as there is at least one.
    EXPECT_EQ(log.CountContaining("is corrupted!"), log.Count());
    DestroySingleObject(object);
}

TEST(SerializedFileObjects, SwappedFilesLeaveObjectsAsConstructed)
{
    SerializeTestObject* source = NewTestObject<SerializeTestObject>("Swapped");
    source->m_Int = 9;
    SerializedFileWriter writer;
    // A big-endian file opens and its tables can be used, as the header tests show, but its object
    // data is not transferred: m_Int stays at 0 instead of becoming 9, and the log reports 0 bytes
    // read.
    writer.SetBigEndian(true);
    writer.AddObject(1, *source);

    LogCapture log;
    Object* object = WriteOpenAndReadFirst(writer);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<SerializeTestObject*>(object)->m_Int, 0);
    EXPECT_TRUE(log.Contains("(Read 0 bytes"));
    DestroySingleObject(object);
    DestroySingleObject(source);
}
}
