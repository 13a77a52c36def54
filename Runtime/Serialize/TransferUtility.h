#pragma once
// The transfer functors used outside serialized files: copying an object's
// serialized state, snapshots in byte vectors, remapping and collecting
// references, and finding a field by its serialized path.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Serialize/TransferFunctions/BinaryStreamReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryStreamWriter.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;

// (old instance ID, new instance ID), sorted by old ID.
typedef std::pair<int32_t, int32_t> InstanceIDRemapPair;

// Adds every object reachable through references marked kCollectReferenceMask.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int>& ids) : m_IDs(ids) {}
    int GenerateInstanceID(int oldInstanceID, int metaFlags) override;

private:
    std::set<int>& m_IDs;
};

// Redirects references through a sorted remap table; see GenerateInstanceID
// for what happens to references outside it.
class RemapFunctorVectorMap : public GenerateIDFunctor
{
public:
    RemapFunctorVectorMap(const InstanceIDRemapPair* table, size_t count, int functorFlags)
        : m_Table(table), m_Count(count), m_Flags(functorFlags) {}
    int GenerateInstanceID(int oldInstanceID, int metaFlags) override;

private:
    const InstanceIDRemapPair* m_Table;
    size_t m_Count;
    int m_Flags;
};

// Empties the vector and writes the object's fields into it. A mapper
// converts references in place of the persistent manager (option 1).
void WriteObjectToVector(Object& object, std::vector<uint8_t>& data, int options = 0, LocalIdentifierMapper* mapper = nullptr);
// Reads the object's fields from the whole vector.
void ReadObjectFromVector(Object& object, std::vector<uint8_t>& data, int options = 0);
// The destination becomes a copy of the source's serialized fields and is
// then reloaded (ClearForReload, PostLoad with mode 4).
void CopySerializedState(Object& source, Object& destination);
// Passes the object's references through the table, write-back on.
void RemapObjectReferences(Object& object, const InstanceIDRemapPair* table, size_t count, int functorFlags);
void RemapObjectReferences(Object& object, const std::vector<InstanceIDRemapPair>& table, int functorFlags);
// Adds the object and everything reachable from it to the set.
void CollectReferences(Object& object, std::set<int>& ids);

// Fills the tree with the object's type tree; byte offsets are relative to the object.
void GenerateTypeTree(Object& object, TypeTree& tree, int options = 0);
// The node at a dotted path of field names below the root ("m_Center.x"); null when there is none.
const TypeTree* FindTypeTreeByPath(const TypeTree& tree, const std::string& path);
// The same walk for a field path given as text ("m_Color.r").
inline const TypeTree* FindTypeTreeChildByPath(const TypeTree& tree, const char* path)
{
    return FindTypeTreeByPath(tree, path);
}

// The fewest bytes a value of the node's shape takes in a stream: an array
// or string its count word, a reference its two words, a record the sum of
// its members; alignment is not counted.
std::uint64_t GetSmallestStreamSize(const TypeTree& node);
// Copies the values of a tree's children, in order, from a reader to a
// writer, following the tree over the bytes. The tree is turned once into
// steps (runs of plain bytes, alignments, references, counted arrays), so a
// copy takes one step per run rather than one per node. Counts are checked
// as the reader checks its own arrays (against the smallest size of an
// element); references are converted by the reader and written by the
// writer, so a copy read from a file and written with options 0 holds
// instance IDs.
class TypeTreeCopier
{
public:
    explicit TypeTreeCopier(const TypeTree& tree);
    void Copy(BinaryStreamReader& reader, BinaryStreamWriter& writer) const { Run(0, reader, writer); }

private:
    struct Step
    {
        enum Kind : std::uint8_t
        {
            kBytes,
            kAlign,
            kReference,
            kArray,
        } kind;
        // kBytes: the run's length; kArray: the length of an element that
        // is plain bytes, 0 for one that takes steps of its own.
        std::uint32_t bytes;
        // kArray: the fewest bytes an element takes, and its steps.
        std::uint64_t smallestElement;
        size_t elementPlan;
    };
    typedef std::vector<Step> Plan;

    void Compile(const TypeTree& node, size_t plan);
    void Append(size_t plan, const Step& step);
    void Run(size_t plan, BinaryStreamReader& reader, BinaryStreamWriter& writer) const;

    // The tree's own steps first, then those of array elements.
    std::vector<Plan> m_Plans;
};
