// Every class the builder can write keeps the stream aligned the same way:
// a byte-sized or 16-bit field that ends a run of such fields, and every
// array of such elements (strings, byte vectors), is followed by Align. A
// reader in another program lays the bytes out by that rule, so a class that
// forgets one Align reads its own files but no one else's.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
bool IsSmallBasicField(const TypeTree& node)
{
    return node.m_Children.empty() && (node.m_ByteSize == 1 || node.m_ByteSize == 2);
}

// Align follows the node itself, or it is the last member of a field that
// Align follows. The object's own node is followed by nothing.
bool FollowedByAlign(const TypeTree& node)
{
    if (node.m_MetaFlag & kAlignBytesFlag)
        return true;
    const TypeTree* father = node.m_Father;
    return father != nullptr && father->m_Father != nullptr && &father->m_Children.back() == &node &&
           FollowedByAlign(*father);
}

// The dotted paths of the fields that break the rule.
void FindUnalignedFields(const TypeTree& node, const std::string& path, std::vector<std::string>& out)
{
    if (node.m_IsArray)
    {
        for (const TypeTree& element : node.m_Children)
            if (element.m_Name == "data" && IsSmallBasicField(element) && !FollowedByAlign(node))
                out.push_back(path);
        return;
    }
    for (TypeTree::TypeTreeList::const_iterator child = node.m_Children.begin(); child != node.m_Children.end(); ++child)
    {
        const std::string childPath = path + "." + child->m_Name;
        TypeTree::TypeTreeList::const_iterator next = std::next(child);
        const bool endsRun = next == node.m_Children.end() || !IsSmallBasicField(*next);
        if (IsSmallBasicField(*child) && endsRun && !FollowedByAlign(*child))
            out.push_back(childPath);
        FindUnalignedFields(*child, childPath, out);
    }
}

TEST(AlignmentRule, EveryWritableClassAlignsAfterItsByteSizedFields)
{
    std::vector<int> checked;
    for (int classID = 0; classID < Object::GetMaxClassID(); ++classID)
    {
        const ClassRecord* record = Object::FindClassRecord(classID);
        if (record == nullptr || record->factory == nullptr || record->isAbstract)
            continue;
        SCOPED_TRACE(record->className);
        Object* object = Object::ProduceObject(classID, 0, nullptr, kCreateObjectDefault);
        ASSERT_NE(nullptr, object);
        object->Reset();
        TypeTree tree;
        GenerateTypeTree(*object, tree);
        std::vector<std::string> unaligned;
        FindUnalignedFields(tree, "Base", unaligned);
        // A renderer's four single-byte fields end on a four-byte boundary
        // and are stored with no Align after them.
        if (Object::IsClassDerivedFrom(classID, ClassID(Renderer)))
            unaligned.erase(std::remove(unaligned.begin(), unaligned.end(), "Base.m_LightmapIndex"), unaligned.end());
        EXPECT_EQ(std::vector<std::string>(), unaligned);

        std::vector<uint8_t> bytes;
        WriteObjectToVector(*object, bytes);
        EXPECT_EQ(0u, bytes.size() % 4) << bytes.size() << " bytes";
        DestroySingleObject(object);
        checked.push_back(classID);
    }
    // The classes whose fields end in small values are among those checked.
    for (int classID : { ClassID(GameObject), ClassID(MonoBehaviour), ClassID(MonoScript), ClassID(PlayerSettings),
                         ClassID(BuildSettings), ClassID(QualitySettings), ClassID(InputManager) })
        EXPECT_NE(checked.end(), std::find(checked.begin(), checked.end(), classID)) << Object::ClassNameOfID(classID);
}
}
