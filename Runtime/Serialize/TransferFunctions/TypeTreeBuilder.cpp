/*
 * Builds a type tree from nested BeginNode and EndNode calls, with m_Current as the innermost open
 * node. Flags pass down from parent to child when a node opens; byte sizes and the alignment mark
 * pass up when it closes. Each BeginNode therefore needs its matching end call, and a leaf's size
 * must be set before that call.
 */
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuilder.h"

TypeTreeBuilder::TypeTreeBuilder(TypeTree& root, int options, const void* objectBase, size_t objectSize)
    : m_Root(root)
    , m_Current(nullptr)
    , m_Options(options)
    , m_ObjectBase(static_cast<const char*>(objectBase))
    , m_ObjectSize(objectSize)
    , m_NextIndex(0)
    , m_HasTypelessData(false)
{
}

void TypeTreeBuilder::BeginNode(const char* name, const char* typeName, const void* address, int metaFlags)
{
    TypeTree* node;
    if (m_Current != nullptr)
    {
        node = &m_Current->AddChild();
        // An earlier child's Align may already have marked the parent; that bit speaks of a node's
        // own descendants, so a new child must not inherit it.
        node->m_MetaFlag = (static_cast<uint32_t>(metaFlags) | m_Current->m_MetaFlag) & ~static_cast<uint32_t>(kAnyChildUsesAlignBytesFlag);
    }
    else
    {
        node = &m_Root;
        node->m_Father = nullptr;
        node->m_MetaFlag = static_cast<uint32_t>(metaFlags);
    }
    node->m_Type = typeName;
    node->m_Name = name;
    node->m_ByteSize = 0;

    // A skipped node takes no number, so the next indexed node continues without a gap.
    if ((node->m_MetaFlag & kNoIndexMask) != 0 && (m_Options & kTypeTreeSkipNoIndexNodes) != 0)
        node->m_Index = -1;
    else
        node->m_Index = m_NextIndex++;

    m_Current = node;

    const char* field = static_cast<const char*>(address);
    // Only addresses inside the object yield an offset; a field stored elsewhere, such as an array
    // element on the heap, has none.
    if (m_ObjectBase != nullptr && field != nullptr && field >= m_ObjectBase &&
        static_cast<size_t>(field - m_ObjectBase) < m_ObjectSize)
        node->m_ByteOffset = static_cast<int32_t>(field - m_ObjectBase);
    node->m_DirectPtr = const_cast<void*>(address);
}

void TypeTreeBuilder::EndNode()
{
    TypeTree* child = m_Current;
    TypeTree* father = child->m_Father;
    // The root stays current after it is closed.
    if (father == nullptr)
        return;
    m_Current = father;
    // -1 means variable size and spreads to every ancestor; otherwise sizes add up, so a
    // reference's two 4-byte members make 8.
    if (father->m_ByteSize == -1 || child->m_ByteSize == -1)
        father->m_ByteSize = -1;
    else
        father->m_ByteSize += child->m_ByteSize;
    if ((child->m_MetaFlag & kAnyChildUsesAlignBytesFlag) != 0)
        father->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuilder::EndVariableSizeNode()
{
    // Replaces the sum gathered from the children, and must precede EndNode, which hands the size
    // to the father.
    m_Current->m_ByteSize = -1;
    EndNode();
}

// Leaves the array node open: the caller adds the element node, then calls EndVariableSizeNode.
void TypeTreeBuilder::BeginArray(const char* name, const char* typeName, int metaFlags)
{
    BeginNode(name, typeName, nullptr, metaFlags);
    m_Current->m_IsArray = 1;
    BeginNode("size", "SInt32", nullptr, 0);
    m_Current->m_ByteSize = 4;
    EndNode();
}

void TypeTreeBuilder::SetVersion(int version)
{
    m_Current->m_Version = version;
}

void TypeTreeBuilder::Align()
{
    if (m_Current == nullptr || m_Current->m_Children.empty())
        return;
    // The flag goes on the last closed child, the node whose bytes precede the padding.
    m_Current->m_Children.back().m_MetaFlag |= kAlignBytesFlag;
    m_Current->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuilder::TransferTypelessData(const char* name, int metaFlags)
{
    BeginArray(name, "TypelessData", metaFlags);
    BeginNode("data", "UInt8", nullptr, 0);
    m_Current->m_ByteSize = 1;
    EndNode();
    m_HasTypelessData = true;
    EndVariableSizeNode();
    // The array node is closed by now, so the flag lands on it and not on "data".
    Align();
}

void TypeTreeBuilder::TransferReference(const char* name, const char* typeName, const void* address, int metaFlags)
{
    BeginNode(name, typeName, address, metaFlags);
    TransferReferenceMembers();
    EndNode();
}

void TypeTreeBuilder::TransferReferenceMembers()
{
    BeginNode("m_FileID", "SInt32", nullptr, 1);
    m_Current->m_ByteSize = 4;
    EndNode();
    BeginNode("m_PathID", "SInt32", nullptr, 1);
    m_Current->m_ByteSize = 4;
    EndNode();
}
