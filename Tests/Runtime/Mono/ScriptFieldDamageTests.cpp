#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/ScriptFieldTestSupport.h"
#include "Tests/Support/LogCapture.h"

// Damaged script-field streams: whatever the bytes, reading ends without a
// crash (the sanitizer build runs these), a count the bytes cannot hold is
// refused with the reader's corruption message and reads as empty, and text
// that is not UTF-8 reads as the empty string.
namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// The block reader's message for data read past the end of the object.
const char* const kCorruption = "is corrupted! Remove it and launch zorva again!";

typedef ScriptFieldFixture ScriptFieldDamageTest;

MonoArray* FieldArray(MonoBehaviour& behaviour, const char* field)
{
    return reinterpret_cast<MonoArray*>(GetFieldObject(behaviour, field));
}

struct DamagedCase
{
    const char* what;
    const char* className;
    // Hand-made bytes of the class's script fields.
    std::string bytes;
    // The array (or string) field that must come out empty, and whether the
    // reader says the data is corrupted.
    const char* emptyField;
    bool corrupted;
    // The int field after it, read as what (the rest reads as zeros after a corruption).
    const char* afterField;
    int after;
};

TEST_F(ScriptFieldDamageTest, CountsTheBytesCannotHoldAreRefusedAndReadEmpty)
{
    const DamagedCase cases[] = {
        { "a negative count", "ArrayInt", "FF FF FF FF 01 00 00 00", "value", true, nullptr, 0 },
        { "a huge count", "ArrayInt", "FF FF FF 7F 01 00 00 00", "value", true, nullptr, 0 },
        // Two bytes are left: one int cannot be there.
        { "more ints than the bytes hold", "ArrayInt", "01 00 00 00 01 02", "value", true, nullptr, 0 },
        { "one int more than the bytes hold", "ArrayInt", "03 00 00 00 01 00 00 00 02 00 00 00", "value", true, nullptr, 0 },
        { "exactly what the bytes hold", "ArrayInt", "02 00 00 00 01 00 00 00 02 00 00 00", nullptr, false, nullptr, 0 },
        { "a huge byte count", "ArrayByte", "00 00 00 40 01 02 03 04 09 00 00 00", "value", true, "after", 0 },
        { "a huge string count", "ArrayString", "00 00 00 20 00 00 00 00", "value", true, nullptr, 0 },
        { "a huge text length", "FieldString", "00 00 00 10 61 62 63 64 04 03 02 01", "value", true, "after", 0 },
        { "a negative text length", "FieldString", "FE FF FF FF 04 03 02 01", "value", true, "after", 0 },
        { "a huge matrix count", "ArrayMatrix", "00 01 00 00 00 00 80 3F", "value", true, nullptr, 0 },
        { "a huge reference count", "ArrayGameObject", "00 00 00 10 02 00 00 00 00 00 00 00", "value", true, nullptr, 0 },
        // Each element takes at least a length word and a float: one cannot be in 4 bytes.
        { "more objects than the bytes hold", "ArrayNamedValue", "01 00 00 00 00 00 00 00", "value", true, nullptr, 0 },
        { "a huge object count", "ArrayNamedValue", "FF FF FF 0F 00 00 00 00 00 00 00 00", "value", true, nullptr, 0 },
        { "a huge curve key count", "FieldCurve", "00 00 00 08 02 00 00 00 02 00 00 00", nullptr, true, nullptr, 0 },
        { "a list with a huge count", "ListInt", "FF FF FF 7F", "value", true, nullptr, 0 },
        // Text that is not UTF-8 is read whole and becomes the empty string.
        { "text that is not UTF-8", "FieldString", "02 00 00 00 C3 28 00 00 04 03 02 01", "value", false, "after", 0x01020304 },
    };
    for (const DamagedCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        MonoBehaviour* behaviour = Make(c.className);
        LogCapture log;
        bool outOfRange = false;
        ReadScriptFields(*behaviour, FromHex(c.bytes), &outOfRange);
        EXPECT_EQ(c.corrupted, outOfRange);
        EXPECT_EQ(c.corrupted, log.Contains(kCorruption)) << log.ConsoleText();
        if (c.emptyField != nullptr)
        {
            MonoObject* value = GetFieldObject(*behaviour, c.emptyField);
            ASSERT_NE(nullptr, value);
            MonoClassField* items = nullptr;
            MonoClassField* count = nullptr;
            if (mono_object_get_class(value) == mono_get_string_class())
            {
                EXPECT_EQ(0, mono_string_length(reinterpret_cast<MonoString*>(value)));
            }
            else if (GetScriptListFields(mono_object_get_class(value), items, count))
            {
                MonoArray* backing = nullptr;
                mono_field_get_value(value, items, &backing);
                int elements = -1;
                mono_field_get_value(value, count, &elements);
                EXPECT_EQ(0, elements);
                EXPECT_EQ(0, GetScriptingArrayLength(backing));
            }
            else
            {
                EXPECT_EQ(0, GetScriptingArrayLength(reinterpret_cast<MonoArray*>(value)));
            }
        }
        if (c.afterField != nullptr)
        {
            EXPECT_EQ(c.after, GetFieldValue<int>(*behaviour, c.afterField));
        }
        // Written again, the object is whole.
        EXPECT_FALSE(WriteScriptFields(*behaviour).empty());
    }
}

TEST_F(ScriptFieldDamageTest, EveryTruncationOfAFullStreamReadsWithoutACrash)
{
    MonoBehaviour* full = MakeFilled(nullptr, Make("FieldEverything"));
    const std::vector<uint8_t> bytes = WriteScriptFields(*full);
    ASSERT_GT(bytes.size(), 200u);

    MonoBehaviour* reader = Make("FieldEverything");
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        SCOPED_TRACE(length);
        LogCapture quiet;
        bool outOfRange = false;
        ReadScriptFields(*reader, std::vector<uint8_t>(bytes.begin(), bytes.begin() + length), &outOfRange);
        EXPECT_TRUE(outOfRange);
        // Everything is there to write again, arrays empty where the data ran out.
        WriteScriptFields(*reader);
    }
    // The whole stream still reads back whole.
    bool outOfRange = true;
    EXPECT_EQ(bytes.size(), ReadScriptFields(*reader, bytes, &outOfRange));
    EXPECT_FALSE(outOfRange);
    EXPECT_EQ(Hex(bytes), Hex(WriteScriptFields(*reader)));
}

TEST_F(ScriptFieldDamageTest, EveryWordOfAFullStreamTurnedIntoAHugeOrNegativeCountReadsWithoutACrash)
{
    MonoBehaviour* full = MakeFilled(nullptr, nullptr);
    const std::vector<uint8_t> bytes = WriteScriptFields(*full);
    MonoBehaviour* reader = Make("FieldEverything");
    for (const uint32_t word : { 0xFFFFFFFFu, 0x7FFFFFFFu, 0x00100000u })
        for (size_t offset = 0; offset + 4 <= bytes.size(); offset += 4)
        {
            SCOPED_TRACE(offset);
            std::vector<uint8_t> damaged = bytes;
            std::memcpy(&damaged[offset], &word, sizeof(word));
            LogCapture quiet;
            ReadScriptFields(*reader, damaged);
            WriteScriptFields(*reader);
        }
}

// References in a file: one into a file the file does not list, one into a
// listed file that is not there, one to an object the file does not hold.
TEST_F(ScriptFieldDamageTest, ReferencesIntoMissingFilesReadAsNull)
{
    const bool ownPersistentManager = GetPersistentManagerPtr() == nullptr;
    if (ownPersistentManager)
        InitPersistentManager();
    const char* const path = "damaged-references.assets";
    {
        MonoBehaviour* stored = NewFieldBehaviour("ArrayGameObject");
        SerializedFileWriter writer;
        SerializedFileWriter::ExternalReference missing;
        missing.pathName = "no-such-file.assets";
        writer.AddExternalReference(missing);
        // The script first, so that the behaviour's reference to it is local.
        writer.AddObject(2, *GetTestScript("ArrayGameObject"));
        std::vector<uint8_t> bytes;
        WriteObjectToVector(*stored, bytes, kReadWriteFromSerializedFile, &writer);
        // The script fields are the last 4 bytes: an empty array, replaced by three references.
        bytes.resize(bytes.size() - 4);
        const std::vector<uint8_t> references = FromHex("03 00 00 00 07 00 00 00 02 00 00 00 01 00 00 00 02 00 00 00 "
                                                        "00 00 00 00 09 00 00 00");
        bytes.insert(bytes.end(), references.begin(), references.end());
        writer.AddObjectData(1, ClassID(MonoBehaviour), bytes);
        ASSERT_TRUE(writer.WriteToFile(AppendPathName(GetTestDataFolder(), path)));
        DestroySingleObject(stored);
    }
    PersistentManager& pm = GetPersistentManager();
    const int id = pm.PathAndLocalIDToInstanceID(path, 1);
    MonoBehaviour* loaded = nullptr;
    {
        LogCapture quiet;
        loaded = PPtr<MonoBehaviour>::FromInstanceID(id).Dereference();
    }
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, loaded->GetInstance());
    MonoArray* array = FieldArray(*loaded, "value");
    ASSERT_NE(nullptr, array);
    ASSERT_EQ(3, GetScriptingArrayLength(array));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nullptr, mono_array_get(array, MonoObject*, i)) << i;
    DestroySingleObject(loaded);
    DestroySingleObject(Object::FindInstanceInMemory(pm.PathAndLocalIDToInstanceID(path, 2)));
    if (ownPersistentManager)
        CleanupPersistentManager();
}
} // namespace
