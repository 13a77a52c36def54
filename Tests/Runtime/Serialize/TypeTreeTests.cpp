/*
 * Checks type trees, which describe the stored fields of a class by name, type, size, flags,
 * offset and index. The fixture makes a fresh object and its tree for each test, and most tests
 * look nodes up in that tree by dotted path. Two tests drive a TypeTreeBuilder on loose values
 * instead. The last test joins the parts: it writes a filled object, walks the tree over the
 * bytes, runs the reference remap on the same object and reads the bytes into a second one,
 * expecting all of them to agree.
 */
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The tree is generated before the test body changes the object, so a test that fills the object
// generates it again.
class TypeTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        object = NewTestObject<SerializeTestObject>("Tree");
        GenerateTypeTree(*object, tree);
    }
    void TearDown() override { DestroySingleObject(object); }

    // A miss is recorded as a failure that names the path. ASSERT cannot be used here, because it
    // returns void from a function that must return a reference. The shared empty node lets the
    // caller's comparisons run on without a null dereference.
    const TypeTree& Node(const char* path)
    {
        const TypeTree* node = FindTypeTreeByPath(tree, path);
        EXPECT_NE(node, nullptr) << path;
        static TypeTree empty;
        return node ? *node : empty;
    }

    SerializeTestObject* object = nullptr;
    TypeTree tree;
};

TEST_F(TypeTreeTest, RootIsTheClassNodeWithFieldsInVisitingOrder)
{
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "SerializeTestObject");
    EXPECT_EQ(tree.m_Index, 0);
    EXPECT_EQ(tree.m_Father, nullptr);
    EXPECT_EQ(tree.m_ByteSize, -1) << "variable-size members make every ancestor variable";
    // The flag climbs from an aligned node to all its ancestors: m_Name.Array is aligned itself,
    // while m_Name and the root only report that something below them is.
    EXPECT_TRUE(tree.m_MetaFlag & kAnyChildUsesAlignBytesFlag);

    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    const std::vector<std::string> expected = { "m_Name", "m_Flag", "m_Int", "m_Short", "m_Text", "m_Position",
        "m_Rotation", "m_Rect", "m_Bounds", "m_Color", "m_Color32", "m_Matrix", "m_Bytes", "m_Floats", "m_Names",
        "m_Table", "m_IDs", "m_Target", "m_References", "m_Data", "m_Curve", "m_Packed", "m_Events" };
    // The comparison is ordered, so two swapped fields fail just as a missing one does.
    EXPECT_EQ(names, expected);
}

// One expected node. The bits in flagsSet must all be present and those in flagsClear all absent.
// Bits named in neither are not checked, so a row with 0 in both says nothing about flags.
struct NodeCase
{
    const char* path;
    const char* type;
    int byteSize;
    int version;
    uint32_t flagsSet;
    uint32_t flagsClear;
};

TEST_F(TypeTreeTest, NodesCarryTypeSizeVersionAndFlags)
{
    // A size is the sum of the children while all of them are fixed: two 12-byte vectors make the
    // 24 of m_Bounds, sixteen floats the 64 of m_Matrix. A container below makes it -1. Padding is
    // not counted: m_Flag stays 1 and m_Short 2 although both are aligned. Byte elements need
    // alignment after them, so m_Bytes.Array has the flag, and float elements do not, so
    // m_Floats.Array lacks it.
    const NodeCase cases[] = {
        { "m_Name", "string", -1, 1, 1 | kAnyChildUsesAlignBytesFlag, 0 },
        { "m_Name.Array", "Array", -1, 1, 1 | kAlignBytesFlag, 0 },
        { "m_Name.Array.size", "SInt32", 4, 1, 1, 0 },
        { "m_Name.Array.data", "char", 1, 1, 1, 0 },
        { "m_Flag", "bool", 1, 1, kAlignBytesFlag, kAnyChildUsesAlignBytesFlag },
        { "m_Int", "int", 4, 1, 0, kAlignBytesFlag | kAnyChildUsesAlignBytesFlag },
        { "m_Short", "SInt16", 2, 1, kAlignBytesFlag, 0 },
        { "m_Position", "Vector3f", 12, 1, kCompactValueMask, kAnyChildUsesAlignBytesFlag },
        { "m_Position.z", "float", 4, 1, kCompactValueMask, 0 },
        { "m_Rotation", "Quaternionf", 16, 1, kCompactValueMask, 0 },
        { "m_Rect", "Rectf", 16, 2, 0, kCompactValueMask },
        { "m_Bounds", "AABB", 24, 1, 0, kCompactValueMask },
        { "m_Bounds.m_Extent", "Vector3f", 12, 1, kCompactValueMask, 0 },
        { "m_Color", "ColorRGBA", 16, 1, kCompactValueMask, 0 },
        { "m_Color.a", "float", 4, 1, 1 | kCompactValueMask, 0 },
        { "m_Color32", "ColorRGBA", 4, 2, kCompactValueMask, 0 },
        { "m_Color32.rgba", "UInt32", 4, 1, 1 | kCompactValueMask, 0 },
        { "m_Matrix", "Matrix4x4f", 64, 1, 0, 0 },
        { "m_Matrix.e01", "float", 4, 1, 0, 0 },
        { "m_Bytes", "vector", -1, 1, kAnyChildUsesAlignBytesFlag, 0 },
        { "m_Bytes.Array", "Array", -1, 1, kAlignBytesFlag, 0 },
        { "m_Bytes.Array.data", "UInt8", 1, 1, 0, 0 },
        { "m_Floats", "vector", -1, 1, 0, kAnyChildUsesAlignBytesFlag },
        { "m_Floats.Array", "Array", -1, 1, 0, kAlignBytesFlag },
        { "m_Names.Array.data", "string", -1, 1, kAnyChildUsesAlignBytesFlag, 0 },
        { "m_Table", "map", -1, 1, 0, 0 },
        { "m_Table.Array.data", "pair", -1, 1, 0, 0 },
        { "m_Table.Array.data.first", "string", -1, 1, 0, 0 },
        { "m_Table.Array.data.second", "int", 4, 1, 0, 0 },
        { "m_IDs", "set", -1, 1, 0, 0 },
        { "m_Target", "PPtr<Object>", 8, 1, kCollectReferenceMask, 0 },
        { "m_Target.m_FileID", "SInt32", 4, 1, 1 | kCollectReferenceMask, 0 },
        { "m_Target.m_PathID", "SInt32", 4, 1, 1 | kCollectReferenceMask, 0 },
        { "m_References.Array.data", "PPtr<Object>", 8, 1, kCollectReferenceMask, 0 },
        { "m_Data", "TypelessData", -1, 1, kAlignBytesFlag, 0 },
        { "m_Data.data", "UInt8", 1, 1, 0, 0 },
        { "m_Curve", "AnimationCurve", -1, 2, 0, 0 },
        { "m_Curve.m_Curve", "vector", -1, 1, 1, 0 },
        { "m_Curve.m_Curve.Array.data", "Keyframe", 16, 1, 1, 0 },
        { "m_Curve.m_PreInfinity", "int", 4, 1, 1, 0 },
        { "m_Packed", "PackedBitVector", -1, 1, kAnyChildUsesAlignBytesFlag, 0 },
        { "m_Packed.m_BitSize", "UInt8", 1, 1, kAlignBytesFlag, 0 },
        { "m_Events.Array.data.objectReferenceParameter", "PPtr<Object>", 8, 1, 0, 0 },
    };
    for (const NodeCase& c : cases)
    {
        const TypeTree& node = Node(c.path);
        EXPECT_EQ(node.m_Type, c.type) << c.path;
        EXPECT_EQ(node.m_ByteSize, c.byteSize) << c.path;
        EXPECT_EQ(node.m_Version, c.version) << c.path;
        // Comparing with the whole mask demands every listed bit. A plain non-zero test would pass
        // m_Name with just one of its two.
        EXPECT_EQ(node.m_MetaFlag & c.flagsSet, c.flagsSet) << c.path;
        EXPECT_EQ(node.m_MetaFlag & c.flagsClear, 0u) << c.path;
    }
    // The mark sits on the node that holds the elements. A string has an inner Array node for
    // that, so the string itself is unmarked, while TypelessData has no such node and carries the
    // mark itself.
    EXPECT_EQ(Node("m_Text.Array").m_IsArray, 1);
    EXPECT_EQ(Node("m_Data").m_IsArray, 1);
    EXPECT_EQ(Node("m_Text").m_IsArray, 0);
}

TEST_F(TypeTreeTest, OffsetsAndIndices)
{
    const char* base = reinterpret_cast<const char*>(object);
    EXPECT_EQ(Node("m_Int").m_ByteOffset, reinterpret_cast<const char*>(&object->m_Int) - base);
    // Offsets of nested fields also count from the start of the object, not from the enclosing
    // m_Bounds.
    EXPECT_EQ(Node("m_Bounds.m_Extent.y").m_ByteOffset, reinterpret_cast<const char*>(&object->m_Bounds.m_Extent.y) - base);
    EXPECT_EQ(Node("m_Text.Array.data").m_ByteOffset, -1) << "array elements are built from a default element";
    // This is an address inside the live object, so it must not be followed once the object is
    // destroyed.
    EXPECT_EQ(Node("m_Int").m_DirectPtr, &object->m_Int);

    // Indices number the nodes in visiting order.
    std::vector<const TypeTree*> order;
    // A depth-first walk with its own stack. Children are pushed in reverse so that the first one
    // is popped next, giving a parent, then its first child with all descendants, then the second
    // child. The root is 0, m_Name 1, m_Name.Array 2. The pointers stay good because nothing
    // changes the tree meanwhile.
    std::vector<const TypeTree*> pending = { &tree };
    while (!pending.empty())
    {
        const TypeTree* node = pending.back();
        pending.pop_back();
        order.push_back(node);
        for (auto it = node->m_Children.rbegin(); it != node->m_Children.rend(); ++it)
            pending.push_back(&*it);
    }
    // ASSERT stops at the first wrong index, since one slip shifts those after it too.
    for (size_t i = 0; i < order.size(); ++i)
        ASSERT_EQ(order[i]->m_Index, int(i)) << order[i]->m_Name;
    EXPECT_EQ(int(order.size()), CountTypeTreeNodes(tree));
}

TEST(TypeTreeBuilder, NoIndexNodesUnderTheSkipOption)
{
    int a = 0, b = 0;
    TypeTree plain;
    TypeTreeBuilder all(plain, 0);
    // The class node is begun with a size of 0, so the 8 checked below can only come from its two
    // children.
    all.BeginNode("Base", "Thing", nullptr, 0);
    all.Transfer(a, "a", kNoIndexMask);
    all.Transfer(b, "b");
    all.EndNode();
    EXPECT_EQ(plain.m_Children.front().m_Index, 1);

    TypeTree skipping;
    TypeTreeBuilder skip(skipping, kTypeTreeSkipNoIndexNodes);
    skip.BeginNode("Base", "Thing", nullptr, 0);
    skip.Transfer(a, "a", kNoIndexMask);
    skip.Transfer(b, "b");
    skip.EndNode();
    // The marked node stays in the tree with index -1 and uses up no number, so b gets 1 instead
    // of 2. Its bytes still count: 4 + 4 = 8.
    EXPECT_EQ(skipping.m_Children.front().m_Index, -1);
    EXPECT_EQ(skipping.m_Children.back().m_Index, 1);
    EXPECT_EQ(skipping.m_ByteSize, 8);
    EXPECT_FALSE(skip.HasTypelessData());
}

TEST(TypeTreeBuilder, BitFieldIsAVersion2Word)
{
    BitField mask;
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // With no BeginNode around it, the transferred value becomes the root itself.
    builder.Transfer(mask, "m_CullingMask");
    EXPECT_EQ(tree.m_Type, "BitField");
    EXPECT_EQ(tree.m_Version, 2);
    EXPECT_EQ(tree.m_ByteSize, 4);
    ASSERT_EQ(tree.m_Children.size(), 1u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_Bits");
    EXPECT_EQ(tree.m_Children.front().m_Type, "UInt32");
    EXPECT_EQ(tree.m_Children.front().m_MetaFlag, 1u);
}

TEST_F(TypeTreeTest, FindByPath)
{
    struct PathCase
    {
        const char* path;
        const char* expectedName;
    };
    // Each part between dots must equal a whole child name, so a prefix fails at either level. An
    // empty part, from a trailing dot or an empty path, matches nothing; it does not give back the
    // node reached so far.
    const PathCase cases[] = {
        { "m_Bounds", "m_Bounds" },
        { "m_Bounds.m_Center", "m_Center" },
        { "m_Bounds.m_Center.x", "x" },
        { "m_Bounds.m_Middle", nullptr },
        { "m_Bound", nullptr },
        { "m_Bounds.m_Cent", nullptr },
        { "m_Bounds.", nullptr },
        { "", nullptr },
    };
    for (const PathCase& c : cases)
    {
        const TypeTree* node = FindTypeTreeByPath(tree, c.path);
        if (c.expectedName == nullptr)
            EXPECT_EQ(node, nullptr) << c.path;
        else
            EXPECT_TRUE(node != nullptr && node->m_Name == c.expectedName) << c.path;
    }
}

// Answers each ID with itself, so the remap pass leaves the object as it was, and keeps the IDs in
// the order they were asked for.
class RecordingIDs : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int oldInstanceID, int) override
    {
        ids.push_back(oldInstanceID);
        return oldInstanceID;
    }
    std::vector<int> ids;
};

// The four transfer kinds of one class visit the same fields: the type tree,
// walked over the writer's bytes, consumes them exactly and finds each value
// where the writer put it, and the remap pass meets the same references.
TEST_F(TypeTreeTest, TypeTreeDescribesWhatTheWriterWrote)
{
    object->m_Flag = true;
    object->m_Int = 0x01020304;
    object->m_Short = -2;
    // Lengths of 7, 5 and 6 bytes here and in m_Bytes and m_Data are no multiples of four, so the
    // walk stays in step only if it skips the padding after each.
    object->m_Text = "seven!!";
    object->m_Bytes = { 1, 2, 3, 4, 5 };
    object->m_Floats = { 1.5f, 2.5f };
    object->m_Names = { "a", "bcdef" };
    object->m_Table = { { "k", 3 } };
    object->m_IDs = { 8, 9, 10 };
    object->m_Target.SetInstanceID(-20);
    object->m_References = { PPtr<Object>::FromInstanceID(-22), PPtr<Object>::FromInstanceID(-24) };
    object->m_Data.resize(6, 0xCC);
    object->m_Curve.m_Curve.resize(2, TestKeyframe{ 1, 2, 3, 4 });
    object->m_Packed.m_Data = { 9 };
    object->m_Events.resize(1);
    object->m_Events[0].objectReferenceParameter.SetInstanceID(-26);

    std::vector<uint8_t> bytes;
    WriteObjectToVector(*object, bytes);
    // This fills the tree SetUp already filled, so generating has to replace the old nodes rather
    // than add to them.
    GenerateTypeTree(*object, tree);

    std::vector<WalkedField> fields;
    // Equality means the tree accounts for each byte, padding included, with none left over.
    EXPECT_EQ(WalkTypeTree(tree, bytes, &fields), bytes.size());

    std::map<std::string, WalkedField> byPath;
    std::vector<int> walkedReferences;
    for (const WalkedField& field : fields)
    {
        byPath[field.path] = field;
        // Picks the references out by the ending of their path, which is 9 characters long. The
        // length is tested first because size() - 9 is unsigned and would wrap for a path as short
        // as m_Int.
        if (field.path.size() > 9 && field.path.compare(field.path.size() - 9, 9, ".m_FileID") == 0)
            walkedReferences.push_back(int(ReadWord(bytes, field.offset)));
    }
    EXPECT_EQ(ReadWord(bytes, byPath["m_Int"].offset), 0x01020304u);
    EXPECT_EQ(bytes[byPath["m_Flag"].offset], 1);
    // m_Int directly follows the one-byte m_Flag, so a multiple of four shows that the padding was
    // skipped.
    EXPECT_EQ(byPath["m_Int"].offset % 4, 0u);
    EXPECT_EQ(ReadWord(bytes, byPath["m_Text.Array.size"].offset), 7u);
    EXPECT_EQ(bytes[byPath["m_Bytes.Array[4]"].offset], 5);
    EXPECT_EQ(ReadWord(bytes, byPath["m_IDs.Array[2]"].offset), 10u);
    EXPECT_EQ(bytes[byPath["m_Data[5]"].offset], 0xCC);

    RecordingIDs remapped;
    ReferenceRemapTransfer remap(&remapped, 0, false);
    object->TransferRemap(remap);
    // Field order: m_Target, the two m_References, then the event's parameter. Without a file the
    // written file ID is the instance ID, so the IDs in the bytes can be compared with those the
    // functor met.
    const std::vector<int> expected = { -20, -22, -24, -26 };
    EXPECT_EQ(walkedReferences, expected);
    EXPECT_EQ(remapped.ids, expected);

    SerializeTestObject* copy = NewTestObject<SerializeTestObject>("Copy");
    ReadObjectFromVector(*copy, bytes);
    std::vector<uint8_t> again;
    WriteObjectToVector(*copy, again);
    // Comparing a second writing covers all fields and their padding without naming any member.
    EXPECT_EQ(again, bytes) << "the reader takes exactly the fields the writer gave";
    DestroySingleObject(copy);
}
}
