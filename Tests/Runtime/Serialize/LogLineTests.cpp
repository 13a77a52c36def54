// Where the messages of serialized files, block caches and in-memory
// copies come from: each one provoked for real, then its file and line
// checked.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctions/BinaryStreamReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogLineCases.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

std::string TemporaryPath()
{
    // mkstemp replaces the X characters in this array with a unique name, so it has to be a
    // writable copy and not a pointer to a literal. It also creates the file, which stays on disk
    // after the close and must be removed by the caller.
    char pattern[] = "/tmp/zorva-loglines-XXXXXX";
    close(mkstemp(pattern));
    return pattern;
}

// Opens, from disk, a file of one test object (file ID 1) shaped by the
// configuration.
void OpenFile(const std::function<void(SerializedFileWriter&)>& configure)
{
    SerializeTestObject* object = NewTestObject<SerializeTestObject>("Stored");
    SerializedFileWriter writer;
    writer.AddObject(1, *object);
    // Runs after the object is added and before anything is written, so a case can change the
    // target platform, the engine version or the type tree of the finished file.
    configure(writer);
    const std::string path = TemporaryPath();
    ASSERT_TRUE(writer.WriteToFile(path));
    // The object's data is on disk by now, and the steps below work from the file alone.
    DestroySingleObject(object);
    ResourceImage* const noImages[kResourceImageCount] = { nullptr, nullptr, nullptr };
    SerializedFile file;
    // The result isn't checked here, unlike in ReadStored, because some configurations are there
    // to make the file unacceptable. The logged message is what the caller looks at.
    file.InitializeFile(path, noImages, 16384, 2, kSerializedFileOptions);
    std::remove(path.c_str());
}

// Reads file ID 1 of a file holding these bytes under the class ID (into a
// test object, or into one the class makes when `into` is false).
void ReadStored(int classID, const Bytes& bytes, bool into)
{
    SerializedFileWriter writer;
    // The bytes are stored as given, without asking the class, so they may be longer than its read
    // takes or belong to a class that can't be made.
    writer.AddObjectData(1, classID, bytes);
    const std::string path = TemporaryPath();
    ASSERT_TRUE(writer.WriteToFile(path));
    ResourceImage* const noImages[kResourceImageCount] = { nullptr, nullptr, nullptr };
    SerializedFile file;
    ASSERT_TRUE(file.InitializeFile(path, noImages, 16384, 2, kSerializedFileOptions));
    // Passing null leaves it to ReadObject to make an instance of the stored class, which is the
    // step that the "Could not produce class" case needs to reach.
    Object* object = into ? NewTestObject<SerializeTestObject>() : nullptr;
    file.ReadObject(1, 0, kCreateObjectDefault, false, object);
    if (object != nullptr)
        DestroySingleObject(object);
    std::remove(path.c_str());
}

// A test object's bytes with four bytes more than its read takes.
Bytes PaddedObjectBytes()
{
    SerializeTestObject* source = NewTestObject<SerializeTestObject>("Odd");
    Bytes bytes;
    WriteObjectToVector(*source, bytes);
    DestroySingleObject(source);
    // resize appends four zero bytes. The read succeeds but stops short of the end, and that
    // difference is what gets reported as a mismatch.
    bytes.resize(bytes.size() + 4);
    return bytes;
}

// Reads [start, start + size) of a 70-byte cache, then `length` bytes from
// `from` on.
void ReadRange(uint64_t start, uint64_t size, uint64_t from, size_t length)
{
    // The three cases in the table cover different bounds. Reading 20 bytes from 60 runs to 80,
    // past the 70 bytes of the cache although the stated range goes to 116. Reading 4 bytes from
    // 30 ends at 34, past the range end of 16 + 16 = 32. Position 8 lies before the range start of
    // 16.
    Bytes data(70, 7);
    MemoryCacher cache(data);
    CachedBlockReader reader;
    reader.Init(cache, start, size);
    reader.Seek(from);
    std::vector<uint8_t> out(length);
    // With a length of 0 nothing is read, so the reader is merely positioned and ended. This lets
    // a case test a bad position without a read.
    if (length > 0)
        reader.Read(out.data(), length);
    reader.End();
}
}

TEST(LogLines, SerializationMessagesNameTheirSourceAndLine)
{
    const char* const file = "Runtime/Serialize/SerializedFile";
    const char* const cacheWrap = "Runtime/Serialize/CacheWrap";
    const char* const fileCache = "Runtime/Serialize/FileCache";
    // Data held in memory has no path, so messages about it carry the name 'MemoryStream'.
    const std::string corrupted = "The file 'MemoryStream' is corrupted! Remove it and launch zorva again!";
    // An entry gives the expected message, source, line and log mode, followed by the code that
    // provokes it. The line numbers are literals, so a change to the line a message reports has to
    // be repeated here. The two layout mismatch cases store the same padded bytes and read them
    // into the same kind of object; the stored class ID alone selects the script or the built-in
    // wording.
    ExpectLogLines({
        { "The file can not be loaded because it was created for another build target", file, 258, kLogModeError,
          [] { OpenFile([](SerializedFileWriter& w) { w.SetTargetPlatform(7); }); } },
        { "Serialized file contains typetree's but the target can't use them. Will ignore typetrees.", file, 284,
          kLogModeError,
          [] {
              // A tree with nothing but a root type is enough, since its mere presence in the file
              // draws the message.
              TypeTree tree;
              tree.m_Type = "Base";
              OpenFile([&](SerializedFileWriter& w) { w.AddTypeTree(1, tree); });
          } },
        { "Invalid serialized file version.", file, 342, kLogModeError,
          [] { OpenFile([](SerializedFileWriter& w) { w.SetEngineVersion("3.4.0f1"); }); } },
        { "Could not produce class with ID 195", file, 857, kLogModeError,
          [] { ReadStored(kSerializeUnbuiltClassID, Bytes(4, 0), false); } },
        { "A script behaviour has a different serialization layout when loading.", file, 812, kLogModeError,
          [] { ReadStored(ClassID(MonoBehaviour), PaddedObjectBytes(), true); } },
        { "Mismatched serialization in the builtin class 'SerializeTestObject'.", file, 816, kLogModeError,
          [] { ReadStored(kSerializeTestObjectClassID, PaddedObjectBytes(), true); } },
        { "Resource image for 'MemoryStream' couldn't be loaded!", cacheWrap, 82, kLogModeError,
          [] {
              // The reader is set up without any resource image, so the request must return null
              // as well as log.
              Bytes data(8, 0);
              MemoryCacher cache(data);
              BinaryStreamReader reader(0);
              reader.Init(cache, 0, data.size());
              EXPECT_EQ(nullptr, reader.GetResourceImageData(0, 4));
              reader.End();
          } },
        { corrupted, cacheWrap, 263, kLogModeFatal, [] { ReadRange(16, 100, 60, 20); } },
        { corrupted, cacheWrap, 269, kLogModeFatal, [] { ReadRange(16, 16, 30, 4); } },
        { corrupted, cacheWrap, 275, kLogModeFatal, [] { ReadRange(16, 16, 8, 0); } },
        { "Resource image couldn't be loaded completely", cacheWrap, 98, kLogModeError,
          [] { ResourceImage missing("/nonexistent-folder/level.resourceImage", false); } },
        { "Could not open file ", fileCache, 73, kLogModeError,
          [] {
              const std::string path = TemporaryPath();
              ASSERT_TRUE(WriteBytesToFile("0123456789abcdef", 16, path));
              FileCacherRead cache(path, 16, 2);
              // The file exists while the cacher is constructed and is gone before the first block
              // is locked, so opening it fails at the lock. Removing it earlier would test the
              // constructor instead.
              std::remove(path.c_str());
              uint8_t* begin;
              uint8_t* end;
              cache.LockCacheBlock(0, &begin, &end);
              // The lock is paired with an unlock even though the block couldn't be read.
              cache.UnlockCacheBlock(0);
          } },
        { "m_FileSize - position < size", fileCache, 181, kLogModeFatal,
          [] {
              const std::string path = TemporaryPath();
              ASSERT_TRUE(WriteBytesToFile("0123456789abcdef", 16, path));
              FileCacherRead cache(path, 16, 2);
              uint8_t out[8];
              // The file has 16 bytes, so 16 - 12 = 4 are left where 8 are asked for, which is the
              // condition named in the message.
              cache.DirectRead(out, 12, sizeof out);
              std::remove(path.c_str());
          } },
        { "Error while reading serialized data.", "Runtime/Serialize/TransferUtility", 216, kLogModeError,
          [] {
              SerializeTestObject* object = NewTestObject<SerializeTestObject>("Short");
              Bytes bytes;
              WriteObjectToVector(*object, bytes);
              // The opposite of the padded bytes: four bytes are cut from the end, so the read
              // runs out of data before the object is complete.
              bytes.resize(bytes.size() - 4);
              ReadObjectFromVector(*object, bytes);
              DestroySingleObject(object);
          } },
    });
}
