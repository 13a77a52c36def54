#pragma once
// The type-tree transfer: every field visit adds a node (type name, field
// name, byte size, index, flags, offset in the object) to a TypeTree.
#include <cstddef>
#include <cstdint>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTree.h"

class TypeTreeBuilder
{
public:
    // objectBase and objectSize locate the object whose fields get byte offsets; null for none.
    TypeTreeBuilder(TypeTree& root, int options, const void* objectBase = nullptr, size_t objectSize = 0);

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsBuildingTypeTree() { return true; }
    static constexpr bool IsRemapping() { return false; }
    int GetOptions() const { return m_Options; }
    bool HasTypelessData() const { return m_HasTypelessData; }

    void BeginNode(const char* name, const char* typeName, const void* address, int metaFlags);
    void EndNode();
    void EndVariableSizeNode();
    void BeginArray(const char* name, const char* typeName, int metaFlags);
    void SetVersion(int version);
    void Align();
    void TransferTypelessData(const char* name, int metaFlags);

    template<class T> void Transfer(T& data, const char* name, int metaFlags = 0)
    {
        typedef SerializeTraits<T> Traits;
        BeginNode(name, Traits::GetTypeString(), &data, metaFlags | Traits::kNodeFlags);
        if (Traits::kVersion != 1)
            SetVersion(Traits::kVersion);
        Traits::Transfer(data, *this);
        EndNode();
    }

    template<class T> void Transfer(PPtr<T>& data, const char* name, int metaFlags = 0)
    {
        TransferReference(name, GetPPtrTypeString<T>(), &data, metaFlags);
    }
    // A reference node of any type name ("PPtr<...>") with its "m_FileID" and "m_PathID".
    void TransferReference(const char* name, const char* typeName, const void* address, int metaFlags);

    void Transfer(TypelessData&, const char* name, int metaFlags = 0) { TransferTypelessData(name, metaFlags); }

    template<class T> void TransferBasicData(T&) { m_Current->m_ByteSize = static_cast<int32_t>(sizeof(T)); }

    // Arrays show their element type once, built from a default element.
    template<class Container> void TransferSTLStyleArray(Container&)
    {
        typename Container::value_type element{};
        TransferArrayOf(element);
    }
    template<class Map> void TransferSTLStyleMap(Map&)
    {
        std::pair<typename Map::key_type, typename Map::mapped_type> element{};
        TransferArrayOf(element);
    }
    template<class Set> void TransferSTLStyleSet(Set&)
    {
        typename Set::key_type element{};
        TransferArrayOf(element);
    }

private:
    template<class Element> void TransferArrayOf(Element& element)
    {
        BeginArray("Array", "Array", 0);
        Transfer(element, "data");
        EndVariableSizeNode();
    }
    void TransferReferenceMembers();

    TypeTree& m_Root;
    TypeTree* m_Current;
    int m_Options;
    const char* m_ObjectBase;
    size_t m_ObjectSize;
    int m_NextIndex;
    bool m_HasTypelessData;
};
