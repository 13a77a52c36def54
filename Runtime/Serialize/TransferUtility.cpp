/*
 * Moves object state through streams and functors and derives copy plans from type trees.
 * Snapshots write fields to a byte vector and read them back, while the remap and collect functors
 * see an object's references one at a time through ReferenceRemapTransfer. TypeTreeCopier first
 * compiles a tree into flat step plans, then Run replays them from reader to writer. The read and
 * write helpers log a failed transfer and return nothing, so callers get no result to test.
 */
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kWriteErrorLine = 188;
// Plain array elements are copied through a buffer of this size.
const size_t kCopyChunkBytes = 4096;
const int kReadErrorLine = 216;

// Whether the ID names an object stored in a file: the persistent manager
// knows a path for it. Without a persistent manager no object has one.
bool HasFileIdentity(int instanceID)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    return persistent != nullptr && !persistent->InstanceIDToPathName(instanceID).empty();
}

// The prefix length leaves out the terminator: 5 characters for "PPtr<", and the type must be
// longer than that. Two children are required as well, because a reference is copied as one file
// and path pair.
bool IsReferenceNode(const TypeTree& node)
{
    static const char kPrefix[] = "PPtr<";
    const std::string& type = node.m_Type;
    return type.size() > sizeof(kPrefix) - 1 && type[0] == 'P' && std::memcmp(type.data(), kPrefix, sizeof(kPrefix) - 1) == 0 &&
           node.m_Children.size() == 2;
}

// A basic value whose elements follow one another without padding.
bool IsPlainLeaf(const TypeTree& node)
{
    // An element with the align flag is not plain: padding may follow each one, so count times
    // size would give the wrong length for the array.
    return node.m_Children.empty() && node.m_IsArray == 0 && node.m_ByteSize > 0 && (node.m_MetaFlag & kAlignBytesFlag) == 0;
}

void CopyBytes(BinaryStreamReader& reader, BinaryStreamWriter& writer, std::uint64_t count)
{
    std::uint8_t buffer[kCopyChunkBytes];
    while (count > 0)
    {
        // The minimum is taken in 64 bits before narrowing, so a huge count cannot wrap. 10000
        // bytes go through as 4096, 4096 and 1808.
        const size_t n = static_cast<size_t>(std::min<std::uint64_t>(count, sizeof(buffer)));
        reader.Read(buffer, n);
        writer.Write(buffer, n);
        count -= n;
    }
}

}

// Works as a depth-first walk: the transfer started here calls back into this method for each
// reference of the object. The ID comes back unchanged on every path, since collecting must not
// alter the object.
int IDCollectorFunctor::GenerateInstanceID(int oldInstanceID, int metaFlags)
{
    if ((metaFlags & kCollectReferenceMask) == 0)
        return oldInstanceID;
    Object* object = Object::FindOrLoadObject(oldInstanceID);
    if (object == nullptr)
        return oldInstanceID;
    // Inserting before descending is what ends cycles: when A refers to B and B to A, the second
    // visit to A finds its ID present and stops. IDs that were in the set beforehand are not
    // descended into either.
    if (!m_IDs.insert(oldInstanceID).second)
        return oldInstanceID;
    // The last argument turns write-back off; RemapObjectReferences passes true here.
    ReferenceRemapTransfer transfer(this, 0, false);
    object->TransferRemap(transfer);
    return oldInstanceID;
}

// The order of the tests sets the priority: the honoured clear mask, then the keep mask, then the
// table, and last the rules for IDs outside the table. A kept reference therefore stays even when
// the table has an entry for it.
int RemapFunctorVectorMap::GenerateInstanceID(int oldInstanceID, int metaFlags)
{
    if ((metaFlags & kClearReferenceMask) != 0 && (m_Flags & kRemapHonourClearMask) != 0)
        return 0;
    if ((metaFlags & kKeepReferenceMask) != 0)
        return oldInstanceID;

    const InstanceIDRemapPair* end = m_Table + m_Count;
    // The binary search needs the table sorted by old ID. With entries (10, 100) and (20, 200), ID
    // 20 gives 200, while 15 also lands on the entry for 20 and is rejected by the equality test
    // below.
    const InstanceIDRemapPair* found = std::lower_bound(m_Table, end, oldInstanceID,
        [](const InstanceIDRemapPair& entry, int id) { return entry.first < id; });
    if (found != end && found->first == oldInstanceID)
        return found->second;

    if ((metaFlags & kClearReferenceOutsideTableMask) != 0)
        return 0;
    if ((m_Flags & kRemapClearUnstoredReferences) == 0)
        return oldInstanceID;
    // An object that was neither copied nor stored in a file is cut off; an asset stays referenced.
    return HasFileIdentity(oldInstanceID) ? oldInstanceID : 0;
}

void WriteObjectToVector(Object& object, std::vector<uint8_t>& data, int options, LocalIdentifierMapper* mapper)
{
    data.clear();
    MemoryCacher cache(data);
    BinaryStreamWriter writer(options, mapper);
    writer.Init(cache);
    object.TransferWrite(writer);
    std::uint64_t position = 0;
    // The position reached by the writer must equal the vector's size; a difference means that
    // bytes were lost or left over.
    const bool completed = writer.CompleteWriting(&position);
    if (!completed || position != data.size())
        LogMessage("Error while writing serialized data.", 0, ZORVA_SOURCE_FILE, kWriteErrorLine, kLogModeError, 0, 0);
}

void ReadObjectFromVector(Object& object, std::vector<uint8_t>& data, int options)
{
    MemoryCacher cache(data);
    BinaryStreamReader reader(options);
    reader.Init(cache, 0, data.size());
    object.TransferRead(reader);
    const std::uint64_t position = reader.End();
    // A read that ran out of the bytes is as wrong as one that went beyond them.
    if (position > data.size() || reader.IsOutOfRange())
        LogMessage("Error while reading serialized data.", 0, ZORVA_SOURCE_FILE, kReadErrorLine, kLogModeError, 0, 0);
}

// Both passes use options 0, so the reader expects the layout the writer produced. The reload
// calls come last because they must see the new field values.
void CopySerializedState(Object& source, Object& destination)
{
    std::vector<uint8_t> data;
    WriteObjectToVector(source, data, 0);
    ReadObjectFromVector(destination, data, 0);
    destination.ClearForReload();
    destination.PostLoad(4);
}

void RemapObjectReferences(Object& object, const InstanceIDRemapPair* table, size_t count, int functorFlags)
{
    RemapFunctorVectorMap functor(table, count, functorFlags);
    ReferenceRemapTransfer transfer(&functor, 0, true);
    object.TransferRemap(transfer);
}

void RemapObjectReferences(Object& object, const std::vector<InstanceIDRemapPair>& table, int functorFlags)
{
    RemapObjectReferences(object, table.data(), table.size(), functorFlags);
}

void CollectReferences(Object& object, std::set<int>& ids)
{
    IDCollectorFunctor collector(ids);
    // Starting with the object's own ID and the collect mask puts the object itself in the set and
    // scans it like any reference.
    collector.GenerateInstanceID(object.GetInstanceID(), kCollectReferenceMask);
}

void GenerateTypeTree(Object& object, TypeTree& tree, int options)
{
    tree.Clear();
    const ClassRecord* record = Object::FindClassRecord(object.GetClassID());
    // An unknown class, or one without a positive size, gives the builder a size of 0.
    const size_t size = record != nullptr && record->size > 0 ? static_cast<size_t>(record->size) : 0;
    TypeTreeBuilder builder(tree, options, &object, size);
    object.TransferTypeTree(builder);
}

// Matches one name per level and takes the first child with that name, without going back to try a
// later duplicate. For "m_Center.x" the first round compares characters 0 to 8, the second starts
// at 9 and compares "x".
const TypeTree* FindTypeTreeByPath(const TypeTree& tree, const std::string& path)
{
    const TypeTree* node = &tree;
    size_t position = 0;
    for (;;)
    {
        const size_t dot = path.find('.', position);
        const size_t end = dot == std::string::npos ? path.size() : dot;
        const TypeTree* match = nullptr;
        for (const TypeTree& child : node->m_Children)
        {
            if (child.m_Name.size() == end - position && child.m_Name.compare(0, std::string::npos, path, position, end - position) == 0)
            {
                match = &child;
                break;
            }
        }
        if (match == nullptr || dot == std::string::npos)
            return match;
        node = match;
        position = dot + 1;
    }
}

std::uint64_t GetSmallestStreamSize(const TypeTree& node)
{
    // Arrays and references are tested before the child sum because they have children too. A
    // record of one float and one string gives 4 + 4 = 8, the string counting only its length
    // word.
    if (node.m_IsArray != 0)
        return sizeof(std::int32_t);
    if (IsReferenceNode(node))
        return 2 * sizeof(std::int32_t);
    // A leaf of variable size carries -1 and must count as 0, or the cast would make it enormous.
    if (node.m_Children.empty())
        return node.m_ByteSize > 0 ? static_cast<std::uint64_t>(node.m_ByteSize) : 0;
    std::uint64_t size = 0;
    for (const TypeTree& child : node.m_Children)
        size += GetSmallestStreamSize(child);
    return size;
}

// Plan 0 has to exist before compiling starts. Only the children are compiled, so the root's own
// flags add no step.
TypeTreeCopier::TypeTreeCopier(const TypeTree& tree) : m_Plans(1)
{
    for (const TypeTree& child : tree.m_Children)
        Compile(child, 0);
}

void TypeTreeCopier::Append(size_t plan, const Step& step)
{
    Plan& steps = m_Plans[plan];
    // Three floats in a row become a single 12-byte step. An alignment between two runs keeps them
    // apart, since the padding depends on the position reached.
    if (!steps.empty() && steps.back().kind == step.kind && (step.kind == Step::kBytes || step.kind == Step::kAlign))
    {
        // Runs of bytes join; a second alignment in a row does nothing.
        if (step.kind == Step::kBytes)
            steps.back().bytes += step.bytes;
        return;
    }
    steps.push_back(step);
}

void TypeTreeCopier::Compile(const TypeTree& node, size_t plan)
{
    if (node.m_IsArray != 0 && !node.m_Children.empty())
    {
        // The children are "size" and the element.
        const TypeTree& element = node.m_Children.back();
        // The smallest size is raised to at least 1, so ReadArraySize is never given 0 even for an
        // element that may take no bytes.
        Step step{ Step::kArray, 0, std::max<std::uint64_t>(1, GetSmallestStreamSize(element)), 0 };
        if (IsPlainLeaf(element))
        {
            step.bytes = static_cast<std::uint32_t>(element.m_ByteSize);
        }
        else
        {
            // The element's steps go into a plan of their own, which may
            // make further plans (m_Plans grows: no reference is kept).
            step.elementPlan = m_Plans.size();
            m_Plans.emplace_back();
            Compile(element, step.elementPlan);
        }
        Append(plan, step);
    }
    else if (IsReferenceNode(node))
    {
        Append(plan, Step{ Step::kReference, 0, 0, 0 });
    }
    else if (node.m_Children.empty())
    {
        if (node.m_ByteSize > 0)
            Append(plan, Step{ Step::kBytes, static_cast<std::uint32_t>(node.m_ByteSize), 0, 0 });
    }
    else
    {
        for (const TypeTree& child : node.m_Children)
            Compile(child, plan);
    }
    // The alignment follows the node's contents, so it is added after all their steps, for arrays
    // and records as well as for leaves.
    if ((node.m_MetaFlag & kAlignBytesFlag) != 0)
        Append(plan, Step{ Step::kAlign, 0, 0, 0 });
}

void TypeTreeCopier::Run(size_t plan, BinaryStreamReader& reader, BinaryStreamWriter& writer) const
{
    for (const Step& step : m_Plans[plan])
    {
        switch (step.kind)
        {
        case Step::kBytes:
            CopyBytes(reader, writer, step.bytes);
            break;
        case Step::kAlign:
            // Both sides align: the reader has to skip the padding and the writer has to produce
            // its own.
            reader.Align();
            writer.Align();
            break;
        case Step::kReference:
        {
            PPtr<Object> reference;
            reader.Transfer(reference, "data");
            writer.Transfer(reference, "data");
            break;
        }
        case Step::kArray:
        {
            const std::uint32_t count = reader.ReadArraySize(step.smallestElement);
            writer.Write(static_cast<std::int32_t>(count));
            // A nonzero length marks plain elements, copied as one block; the product is formed in
            // 64 bits so a large count cannot overflow it. Otherwise the element's plan runs once
            // per element, and nested arrays recurse.
            if (step.bytes != 0)
                CopyBytes(reader, writer, static_cast<std::uint64_t>(count) * step.bytes);
            else
                for (std::uint32_t i = 0; i < count; ++i)
                    Run(step.elementPlan, reader, writer);
            break;
        }
        }
    }
}
