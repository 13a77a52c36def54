/*
 * Tests for the process-wide tag and layer tables, which free functions fill and query, and for
 * the tag manager that reads and writes them. The fixture puts the default names back around each
 * test, because whatever a test registers stays in the tables. ReadTagManager feeds a manager
 * through a recording transfer and destroys it at once, so later assertions see only what the read
 * left behind.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tags.h"
#include "Tests/Runtime/BaseClasses/ObjectModelTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class TagsTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterDefaultTagsAndLayers(); }
    void TearDown() override { RegisterDefaultTagsAndLayers(); }

    // Reads a tag manager whose file holds these tags and layer names.
    static void ReadTagManager(const std::vector<std::string>& tags, const std::map<int, std::string>& layers)
    {
        TagManager* manager = Object::Produce<TagManager>();
        RecordingTransfer read(RecordingTransfer::kReading);
        read.inputStringLists["tags"] = tags;
        // The field prefix changes at index 8: layer 4 is fed as "Builtin Layer 4", layer 9 as
        // "User Layer 9".
        for (const std::pair<const int, std::string>& layer : layers)
            read.inputStrings[FormatString(layer.first < 8 ? "Builtin Layer %d" : "User Layer %d", layer.first)] = layer.second;
        manager->Transfer(read);
        DestroySingleObject(manager);
    }
};
}

TEST_F(TagsTest, BuiltInTags)
{
    struct Case { int tag; const char* name; };
    const Case cases[] = { { 0, "Untagged" }, { 1, "Respawn" }, { 2, "Finish" }, { 3, "EditorOnly" },
                           { 5, "MainCamera" }, { 6, "Player" }, { 7, "GameController" } };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.tag, StringToTag(c.name));
        EXPECT_EQ(c.name, TagToString(c.tag));
    }
    // Names match by exact case. ID 4 is a gap among the built-in tags, and 20000 is the first
    // user tag ID, still free here.
    EXPECT_EQ(-1, StringToTag("maincamera"));
    EXPECT_EQ(-1, StringToTag("PLAYER"));
    EXPECT_EQ("", TagToString(4));
    EXPECT_EQ("", TagToString(20000));
}

TEST_F(TagsTest, BuiltInLayers)
{
    EXPECT_EQ("Default", LayerToString(0));
    EXPECT_EQ("TransparentFX", LayerToString(1));
    EXPECT_EQ("Ignore Raycast", LayerToString(2));
    EXPECT_EQ("", LayerToString(3));
    EXPECT_EQ("Water", LayerToString(4));
    EXPECT_EQ(2, StringToLayer("Ignore Raycast"));
    EXPECT_EQ(-1, StringToLayer("water"));

    // Valid indices are 0 to 31, so these lie one step outside at either end. The 136 is the
    // source line the log reports, which shifts when code above it moves.
    for (int outside : { 32, -1 })
    {
        LogCapture capture;
        EXPECT_EQ("", LayerToString(outside));
        ExpectLogEntries(capture, "Runtime/BaseClasses/Tags", kLogModeError, { { "Layer index out of bounds", 136 } });
    }
}

TEST_F(TagsTest, DuplicateRegistrationsAreLoggedAndTheFirstStays)
{
    LogCapture capture;
    // Each table gets both kinds of clash: a name that another ID holds (Player is 6, Water is 4),
    // then an ID that already has a name.
    RegisterTag(30, "Player");
    RegisterTag(6, "Hero");
    RegisterLayer(9, "Water");
    RegisterLayer(4, "Lava");
    ExpectLogEntries(capture, "Runtime/BaseClasses/Tags", kLogModeLog, {
        { "Default GameObject Tag: Player already registered", 53 },
        { "Default GameObject Tag for name: Hero already registered", 56 },
        { "Default GameObject BitMask: Water already registered", 155 },
        { "Default GameObject BitMask for name: Lava already registered", 160 },
    });

    EXPECT_EQ(6, StringToTag("Player"));
    EXPECT_EQ("Player", TagToString(6));
    EXPECT_EQ(4, StringToLayer("Water"));
    EXPECT_EQ("Water", LayerToString(4));
    // The new tag ID got its name, the new layer slot too.
    EXPECT_EQ("Player", TagToString(30));
    EXPECT_EQ("Water", LayerToString(9));
}

TEST_F(TagsTest, RegistrationMessagesNameTheTagManager)
{
    TagManager* manager = Object::Produce<TagManager>();
    SetManagerInContext(ManagerContext::kTagManager, manager);
    LogCapture capture;
    RegisterTag(31, "Player");
    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ(manager->GetInstanceID(), capture.Entries()[0].instanceID);
    // Destroying the manager must also empty its context slot, or later lookups would get a
    // dangling pointer.
    DestroySingleObject(manager);
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kTagManager));
}

TEST_F(TagsTest, ReadingTheTagManagerRegistersUserTagsAndLayers)
{
    LogCapture capture;
    // Slot 4 already has its built-in name, so "Lava" is dropped without a log entry, while the
    // free slots 9 and 31 are filled.
    ReadTagManager({ "Enemy", "" }, { { 4, "Lava" }, { 9, "Ground" }, { 31, "Top" } });
    EXPECT_EQ(0u, capture.Count());

    EXPECT_EQ(20000, StringToTag("Enemy"));
    EXPECT_EQ("", TagToString(20001));
    EXPECT_EQ("Water", LayerToString(4));
    EXPECT_EQ(-1, StringToLayer("Lava"));
    EXPECT_EQ(9, StringToLayer("Ground"));
    EXPECT_EQ(31, StringToLayer("Top"));
    EXPECT_EQ(5, StringToTag("MainCamera"));
}

TEST_F(TagsTest, WritingTheTagManagerEndsTheTagsWithOneEmptyName)
{
    struct Case { std::vector<std::string> read; std::vector<std::string> written; };
    const Case cases[] = {
        { { "Enemy", "" }, { "Enemy", "" } },
        { { "Enemy", "Boss" }, { "Enemy", "Boss", "" } },
        { {}, { "" } },
    };
    for (const Case& c : cases)
    {
        // Each read replaces the user tags of the case before: after Enemy and Boss, an empty list
        // leaves just the closing empty name to write.
        ReadTagManager(c.read, { { 8, "Ground" } });
        TagManager* manager = Object::Produce<TagManager>();
        RecordingTransfer write(RecordingTransfer::kWriting);
        manager->Transfer(write);
        EXPECT_EQ(c.written, write.writtenStringLists["tags"]);
        EXPECT_EQ("Ground", write.writtenStrings["User Layer 8"]);
        EXPECT_EQ("Ignore Raycast", write.writtenStrings["Builtin Layer 2"]);
        DestroySingleObject(manager);
    }
}

TEST_F(TagsTest, TagManagerFieldsInOrder)
{
    TagManager* manager = Object::Produce<TagManager>();
    RecordingTransfer write(RecordingTransfer::kWriting);
    manager->Transfer(write);
    // One tag list and 32 layers, so layer i is field i + 1.
    ASSERT_EQ(33u, write.fields.size());
    EXPECT_EQ("tags", write.fields[0].name);
    EXPECT_EQ(0x800, write.fields[0].metaFlags);
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ(FormatString(i < 8 ? "Builtin Layer %d" : "User Layer %d", i), write.fields[i + 1].name);
        EXPECT_EQ(i < 8 ? 0x810 : 0x800, write.fields[i + 1].metaFlags);
    }
    EXPECT_STREQ("TagManager", manager->GetName());
    DestroySingleObject(manager);
}

TEST(HighestBitIndex, TopBit)
{
    struct Case { uint32_t value; int index; };
    // Zero has no set bit and gives -1. In 0x12345678 the top hex digit is 1, which sits at bit
    // 28.
    const Case cases[] = { { 0, -1 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 0x10, 4 }, { 0x8000, 15 },
                           { 0x10000, 16 }, { 0x12345678, 28 }, { 0x80000000u, 31 }, { 0xFFFFFFFFu, 31 } };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, HighestBitIndex(c.value)) << std::hex << c.value;
}
