/*
 * Builds a complete serialized file in memory and can save it to disk. Objects are serialized
 * first, because their sizes fix the positions recorded in the metadata's object table, and in
 * format 9 the metadata's size then fixes where the data begins. During object writing this writer
 * is the identifier mapper that turns instance IDs into file index and path ID pairs, so objects
 * and external mappings have to be registered before WriteToVector runs.
 */
#include "Runtime/Serialize/SerializedFileWriter.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/File.h"

namespace
{
// Where object data starts in a format-9 file, and how each object's bytes
// are aligned; stream alignment is relative to the file start, so object
// starts must be multiples of 4.
const uint32_t kDataOffsetAlignment = 16;
const uint32_t kObjectAlignment = 8;
// Four 32-bit words, then the endianness byte at 16 in format 9; the bytes not filled stay zero.
const uint32_t kHeaderBytes = 20;

// Rounds up to a multiple of the alignment: 20 aligned to 8 gives 27 / 8 * 8 = 24, while 24 stays
// 24.
uint32_t AlignUp(uint64_t value, uint32_t alignment)
{
    return static_cast<uint32_t>((value + alignment - 1) / alignment * alignment);
}

}

// Appends integers in the chosen byte order and NUL-terminated texts.
class SerializedFileWriter::ByteSink
{
public:
    ByteSink(std::vector<uint8_t>& bytes, bool bigEndian) : m_Bytes(bytes), m_BigEndian(bigEndian) {}

    // Emits the low width bytes of the value. 0x1234 at width 2 uses shifts 8 and 0 in big-endian
    // order (12 34), and 0 and 8 otherwise (34 12).
    void Put(uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
        {
            const int shift = m_BigEndian ? (width - 1 - i) * 8 : i * 8;
            m_Bytes.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    void U16(uint16_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void S32(int32_t v) { Put(static_cast<uint32_t>(v), 4); }
    void S64(int64_t v) { Put(static_cast<uint64_t>(v), 8); }
    void Text(const std::string& text)
    {
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        m_Bytes.push_back(0);
    }
    size_t Size() const { return m_Bytes.size(); }

private:
    // The caller's vector, appended to in place; it has to outlive the sink.
    std::vector<uint8_t>& m_Bytes;
    bool m_BigEndian;
};

SerializedFileWriter::SerializedFileWriter()
    : m_Version(9)
    , m_BigEndian(false)
    , m_EngineVersion("3.4.2f3")
    , m_TargetPlatform(9)
    , m_LongObjectIDs(false)
{
}

void SerializedFileWriter::AddTypeTree(int classID, const TypeTree& tree)
{
    DeclaredType type;
    type.classID = classID;
    // Depth first, each node followed by its children.
    std::vector<const TypeTree*> pending = { &tree };
    // An explicit stack of pointers into the caller's tree, which are needed only during this call
    // since each node's values are copied out.
    while (!pending.empty())
    {
        const TypeTree* node = pending.back();
        pending.pop_back();
        type.nodes.push_back({ node->m_Type, node->m_Name, node->m_ByteSize, node->m_Index, node->m_IsArray,
                               node->m_Version, node->m_MetaFlag, static_cast<uint32_t>(node->m_Children.size()) });
        // Pushed last to first, so the first child is popped next and its whole subtree comes out
        // before its sibling. With the child counts, this order is enough to rebuild the tree from
        // the flat list.
        for (auto child = node->m_Children.rbegin(); child != node->m_Children.rend(); ++child)
            pending.push_back(&*child);
    }
    m_Types.push_back(std::move(type));
}

// Keeps only a pointer, so the object must stay alive until the file is written. File index 0 in
// the reference map means this file.
void SerializedFileWriter::AddObject(int64_t fileID, Object& object)
{
    m_Objects.push_back({ fileID, object.GetClassID(), &object, {}, -1, false });
    m_References[object.GetInstanceID()] = std::make_pair(0, static_cast<int32_t>(fileID));
}

// Registers no instance ID, so references cannot resolve to this entry unless mapped separately.
// The declared size reaches only the object table; layout goes by the real byte count.
void SerializedFileWriter::AddObjectData(int64_t fileID, int classID, const std::vector<uint8_t>& bytes,
                                         int64_t declaredSize, bool destroyed)
{
    m_Objects.push_back({ fileID, classID, nullptr, bytes, declaredSize, destroyed });
}

int SerializedFileWriter::AddExternalReference(const ExternalReference& reference)
{
    m_Externals.push_back(reference);
    // The count after the push is the 1-based index, which leaves 0 for this file.
    return static_cast<int>(m_Externals.size());
}

void SerializedFileWriter::MapExternalObject(int instanceID, int fileIndex, int32_t pathID)
{
    m_References[instanceID] = std::make_pair(fileIndex, pathID);
}

// An instance ID that was neither added nor mapped is written as (0, 0).
void SerializedFileWriter::InstanceIDToLocalIdentifier(int instanceID, int& fileID, int& pathID)
{
    std::map<int, std::pair<int, int32_t> >::const_iterator found = m_References.find(instanceID);
    if (found == m_References.end())
    {
        fileID = 0;
        pathID = 0;
        return;
    }
    fileID = found->second.first;
    pathID = found->second.second;
}

// The byteStarts entries pair with m_Objects by index, so the objects must not be reordered
// between layout and this call. Version checks decide which fields exist, and a reader has to
// apply the same ones to stay in step.
void SerializedFileWriter::WriteMetadata(ByteSink& out, const std::vector<uint32_t>& byteStarts) const
{
    if (m_Version >= 7)
        out.Text(m_EngineVersion);
    if (m_Version >= 8)
        out.S32(m_TargetPlatform);

    out.U32(static_cast<uint32_t>(m_Types.size()));
    for (const DeclaredType& type : m_Types)
    {
        out.S32(type.classID);
        // No node count is written: the child counts tell where a type's tree ends.
        for (const FlatTypeTreeNode& node : type.nodes)
        {
            out.Text(node.type);
            out.Text(node.name);
            out.S32(node.byteSize);
            out.S32(node.index);
            out.S32(node.isArray);
            out.S32(node.version);
            out.U32(node.metaFlags);
            out.U32(node.childCount);
        }
    }

    if (m_Version >= 7)
        out.U32(m_LongObjectIDs ? 1 : 0);

    out.U32(static_cast<uint32_t>(m_Objects.size()));
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        const ObjectEntry& entry = m_Objects[i];
        if (m_LongObjectIDs)
            out.S64(entry.fileID);
        else
            out.S32(static_cast<int32_t>(entry.fileID));
        out.U32(byteStarts[i]);
        out.U32(static_cast<uint32_t>(entry.declaredSize >= 0 ? entry.declaredSize : int64_t(entry.bytes.size())));
        out.S32(entry.classID);  // type ID
        out.U16(static_cast<uint16_t>(entry.classID));
        out.U16(entry.destroyed ? 1 : 0);
    }

    out.U32(static_cast<uint32_t>(m_Externals.size()));
    for (const ExternalReference& reference : m_Externals)
    {
        if (m_Version >= 6)
            out.Text(reference.bufferText);
        if (m_Version >= 5)
        {
            for (uint32_t word : reference.guid)
                out.U32(word);
            out.S32(reference.type);
        }
        out.Text(reference.pathName);
    }

    if (m_Version >= 5)
        out.Text(m_UserText);
}

// Sorts and fills the stored objects themselves, so the writer is changed even when false is
// returned. Entries with equal IDs keep the order they were added in.
bool SerializedFileWriter::WriteToVector(std::vector<uint8_t>& file)
{
    // Lookups by file ID are binary searches: the table goes out sorted.
    std::stable_sort(m_Objects.begin(), m_Objects.end(),
                     [](const ObjectEntry& a, const ObjectEntry& b) { return int32_t(a.fileID) < int32_t(b.fileID); });
    for (ObjectEntry& entry : m_Objects)
        if (entry.object != nullptr)
            WriteObjectToVector(*entry.object, entry.bytes, kReadWriteFromSerializedFile, this);

    // Object positions relative to the data offset: 0 for format 9, where
    // the data follows the metadata; the header's end for the older layout.
    std::vector<uint32_t> byteStarts;
    // Objects of 5 and 12 bytes land at 0 and 8 in format 9, ending at 20; in the older layout
    // they land at 24 and 32, ending at 44.
    uint64_t position = m_Version == 9 ? 0 : kHeaderBytes;
    for (const ObjectEntry& entry : m_Objects)
    {
        position = AlignUp(position, kObjectAlignment);
        byteStarts.push_back(static_cast<uint32_t>(position));
        position += entry.bytes.size();
    }
    const uint64_t objectsEnd = position;

    std::vector<uint8_t> metadata;
    ByteSink metadataOut(metadata, m_BigEndian);
    WriteMetadata(metadataOut, byteStarts);

    // Stays 0 for the older layout, whose positions already count from the file start, so one copy
    // loop serves both.
    uint64_t dataOffset = 0;
    uint64_t fileSize;
    uint32_t metadataSize;
    if (m_Version == 9)
    {
        metadataSize = static_cast<uint32_t>(metadata.size());
        // With 100 bytes of metadata, 120 rounds up to 128. A multiple of 16 also keeps the 8-byte
        // alignment of objects relative to the file start.
        dataOffset = AlignUp(kHeaderBytes + metadata.size(), kDataOffsetAlignment);
        fileSize = dataOffset + objectsEnd;
    }
    else
    {
        // The endianness byte opens the block at the end of the file.
        metadataSize = static_cast<uint32_t>(metadata.size() + 1);
        fileSize = objectsEnd + metadataSize;
    }
    // The header holds the size in 32 bits. The output vector is still untouched here.
    if (fileSize > 0xFFFFFFFFu)
        return false;

    // Zero filling supplies the padding between objects and before the data.
    file.assign(static_cast<size_t>(fileSize), 0);
    std::vector<uint8_t> header;
    // Big-endian whatever the metadata uses, since the byte naming that order lies outside these
    // four words.
    ByteSink headerOut(header, true);
    headerOut.U32(metadataSize);
    headerOut.U32(static_cast<uint32_t>(fileSize));
    headerOut.U32(m_Version);
    headerOut.U32(static_cast<uint32_t>(dataOffset));
    std::copy(header.begin(), header.end(), file.begin());

    const uint8_t endianness = m_BigEndian ? 1 : 0;
    if (m_Version == 9)
    {
        file[16] = endianness;
        std::copy(metadata.begin(), metadata.end(), file.begin() + kHeaderBytes);
    }
    else
    {
        // This position equals file size minus metadata size, so the header alone is enough to
        // find the block.
        file[objectsEnd] = endianness;
        std::copy(metadata.begin(), metadata.end(), file.begin() + objectsEnd + 1);
    }
    for (size_t i = 0; i < m_Objects.size(); ++i)
        std::copy(m_Objects[i].bytes.begin(), m_Objects[i].bytes.end(), file.begin() + dataOffset + byteStarts[i]);
    return true;
}

bool SerializedFileWriter::WriteToFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // When the layout is refused, the path is never written.
    return WriteToVector(bytes) && WriteBytesToFile(bytes.data(), bytes.size(), path);
}
