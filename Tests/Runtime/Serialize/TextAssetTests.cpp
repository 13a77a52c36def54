/*
 * Checks which bytes survive when a text asset's script is set, how the class is registered, and
 * what the asset writes and reads as a byte stream and as a type tree. Unless raw bytes are asked
 * for, stray non-UTF-8 bytes and the control character 127 are removed. Each test that makes
 * objects destroys them at its end.
 */
#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST(TextAsset, SetScriptKeepsTextTheScriptRuntimeTakes)
{
    struct ScriptCase
    {
        const char* name;
        std::string text;
        bool keepRawBytes;
        std::string expected;
    };
    const ScriptCase cases[] = {
        { "UTF-8 with accents is kept byte for byte", "caf\xC3\xA9 cr\xC3\xA8me", false, "caf\xC3\xA9 cr\xC3\xA8me" },
        { "a stray 0xE9 is dropped", "caf\xE9 noir", false, "caf noir" },
        { "a 0xE9 at the end is dropped too", "caf\xE9", false, "caf" },
        { "raw bytes are kept on request", "caf\xE9", true, "caf\xE9" },
        { "127 goes, tab, newline and tilde stay", std::string("a\x7F\t\n~\xFF"), false, "a\t\n~" },
        { "plain ASCII", "Hello", false, "Hello" },
        { "empty", "", false, "" },
    };
    // One asset takes the cases in turn, so each call has to replace the whole earlier text; the
    // last case must leave nothing of "Hello".
    TextAsset* asset = NewTestObject<TextAsset>("Text");
    for (const ScriptCase& c : cases)
    {
        EXPECT_TRUE(asset->SetScript(c.text, c.keepRawBytes)) << c.name;
        EXPECT_EQ(asset->GetScript(), c.expected) << c.name;
    }
    // This call offers no raw-bytes choice: the text is filtered as with keepRawBytes false, so
    // the lone 0xE9 goes.
    EXPECT_TRUE(asset->SetScriptText("caf\xE9"));
    EXPECT_EQ(asset->GetScript(), "caf");
    EXPECT_EQ(asset->GetContentName(), "");
    TextAsset* other = NewTestObject<TextAsset>("Other");
    // Comparing addresses, not contents, shows that both assets return a reference to the same
    // string.
    EXPECT_EQ(&asset->GetContentName(), &other->GetContentName()) << "one shared empty text";
    DestroySingleObject(other);
    DestroySingleObject(asset);
}

TEST(TextAsset, RegisteredAsAConcreteNamedObject)
{
    const ClassRecord* record = Object::FindClassRecord(ClassID(TextAsset));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->className, "TextAsset");
    EXPECT_NE(record->factory, nullptr);
    EXPECT_EQ(Object::BaseClassIDOf(ClassID(TextAsset)), ClassID(NamedObject));
}

TEST(TextAsset, RoundTripsThroughTheTransferUtilities)
{
    TextAsset* asset = NewTestObject<TextAsset>("Notes");
    asset->SetScript("abcde", true);
    asset->SetPathName("Extras/notes.txt");
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*asset, bytes);
    // "Notes" (4 + 5 + 3), "abcde" (4 + 5 + 3), the path (4 + 16).
    EXPECT_EQ(bytes.size(), 12u + 12u + 20u);

    TextAsset* copy = NewTestObject<TextAsset>("");
    ReadObjectFromVector(*copy, bytes);
    EXPECT_STREQ(copy->GetName(), "Notes");
    EXPECT_EQ(copy->GetScript(), "abcde");
    EXPECT_EQ(copy->GetPathName(), "Extras/notes.txt");

    TypeTree tree;
    GenerateTypeTree(*asset, tree);
    std::vector<std::string> names;
    // Masking with 1 compares just the lowest bit of the flag, so other bits can differ without
    // failing the test.
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type + ":" + std::to_string(child.m_MetaFlag & 1));
    EXPECT_EQ(tree.m_Type, "TextAsset");
    EXPECT_EQ(names, (std::vector<std::string>{ "m_Name:string:1", "m_Script:string:1", "m_PathName:string:1" }));
    DestroySingleObject(asset);
    DestroySingleObject(copy);
}
}
