/*
 * Holds the nodes of a type tree: each parent owns its children by value, and each child points
 * back to the parent that added it.
 */
#include "Runtime/Serialize/TypeTree.h"

TypeTree::TypeTree()
    : m_Father(nullptr)
    , m_ByteSize(0)
    , m_Index(-1)
    , m_IsArray(0)
    , m_Version(1)
    , m_MetaFlag(0)
    , m_ByteOffset(-1)
    , m_DirectPtr(nullptr)
{
}

// Sets the same values as the constructor, so a new field needs its default in both places.
void TypeTree::Clear()
{
    m_Children.clear();
    m_Father = nullptr;
    m_Type.clear();
    m_Name.clear();
    m_ByteSize = 0;
    m_Index = -1;
    m_IsArray = 0;
    m_Version = 1;
    m_MetaFlag = 0;
    m_ByteOffset = -1;
    m_DirectPtr = nullptr;
}

TypeTree& TypeTree::AddChild()
{
    m_Children.emplace_back();
    TypeTree& child = m_Children.back();
    child.m_Father = this;
    return child;
}

int CountTypeTreeNodes(const TypeTree& tree)
{
    int count = 1;
    for (const TypeTree& child : tree.m_Children)
        count += CountTypeTreeNodes(child);
    return count;
}
