#pragma once
// The description of a class's serialized fields: one node per visited
// field, in visiting order, with its type name, byte size and meta flags.
#include <cstdint>
#include <list>
#include <string>

class TypeTree
{
public:
    // Nodes are kept in a list so that father links stay valid as children are added.
    typedef std::list<TypeTree> TypeTreeList;

    TypeTree();
    TypeTree(const TypeTree&) = delete;
    TypeTree& operator=(const TypeTree&) = delete;

    // Back to an empty root.
    void Clear();
    // Appends an empty child whose father is this node.
    TypeTree& AddChild();

    TypeTreeList m_Children;
    TypeTree* m_Father;
    std::string m_Type;
    std::string m_Name;
    // -1 when any part is variable (arrays, strings).
    int32_t m_ByteSize;
    int32_t m_Index;
    int32_t m_IsArray;
    int32_t m_Version;
    uint32_t m_MetaFlag;
    // Offset of the field inside the object; -1 when it does not lie there.
    int32_t m_ByteOffset;
    // The field's address while the tree was built.
    void* m_DirectPtr;
};

// The node count of a tree, root included.
int CountTypeTreeNodes(const TypeTree& tree);
