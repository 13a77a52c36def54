/*
 * Opens a serialized file from memory blocks or from a path, checks its header and metadata, and
 * then reads single objects out of it on request. Both Initialize functions install a block cache
 * and end in InitializeRead, which goes through ReadHeader to ReadMetadataImpl; that one fills the
 * object table, the external references and the user text. The lookups and ReadObject then work
 * from the table m_Objects alone, searching it by file ID, so its ascending order matters to them.
 * ReadObject keeps one reader alive between calls, and that reader may hold a block of the cache,
 * so EndObjectReader must run before the cache is replaced or destroyed.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

const char* const kSerializedFileEngineVersion = "3.4.2f3";

namespace
{
// Four big-endian words (metadata size, file size, format version, data offset) and four more
// bytes, the first of which is the byte-order flag in format 9.
enum { kHeaderSize = 20 };

// Lines the messages of this file are reported with.
const int kTargetPlatformLine = 258;
const int kTypeTreeWarningLine = 284;
const int kEngineVersionLine = 342;
const int kScriptLayoutLine = 812;
const int kMismatchLine = 816;
const int kProduceLine = 857;

const int kMonoBehaviourClassID = 114;

// Smallest sizes in the metadata of one object-table entry, one external
// reference by format and one type-tree node (two empty texts, five words
// and the child count), against which the counts are checked.
const size_t kObjectEntrySize = 20;
// An 8-byte ID in place of the 4-byte one; the 16 bytes after it (start, size, type, class,
// destroyed flag) are the same in both kinds of entry.
const size_t kLongIDObjectEntrySize = 24;
// Comes to 26 bytes, and with the class ID before the root node a whole tree takes at least 30.
// With 300 bytes left, a count above 10 trees is therefore refused before anything is walked.
const size_t kTypeTreeNodeMinimumSize = 2 + 5 * 4 + 4;
const size_t kTypeTreeMinimumSize = 4 + kTypeTreeNodeMinimumSize;

// The smallest entry is 22 bytes from format 6 on (empty text, GUID, type, empty path), 21 in
// format 5, which lacks the first text, and 1 below that, where only the path is stored. It must
// follow the reading loop in ReadMetadataImpl: a value too large would refuse good files.
size_t ExternalEntryMinimumSize(std::uint32_t version)
{
    if (version >= 6)
        return 1 + 16 + 4 + 1;
    if (version == 5)
        return 16 + 4 + 1;
    return 1;
}

void LogFileError(const std::string& message, int line)
{
    LogMessageString(message, 0, ZORVA_SOURCE_FILE, line, kLogModeError, 0, 0);
}

std::uint32_t ReadBigEndianWord(const std::uint8_t* bytes)
{
    // Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not
    // fit a signed int. The bytes 00 00 01 2C give 300 on any host, which is why the header can be
    // read before the byte order of the metadata is known.
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
}

inline std::uint16_t ByteSwap(std::uint16_t v) { return __builtin_bswap16(v); }
inline std::uint32_t ByteSwap(std::uint32_t v) { return __builtin_bswap32(v); }
// The signed versions swap the unsigned value of the same width, so the sign bit moves as plain
// data.
inline std::int16_t ByteSwap(std::int16_t v) { return std::int16_t(__builtin_bswap16(std::uint16_t(v))); }
inline std::int32_t ByteSwap(std::int32_t v) { return std::int32_t(__builtin_bswap32(std::uint32_t(v))); }
inline std::int64_t ByteSwap(std::int64_t v) { return std::int64_t(__builtin_bswap64(std::uint64_t(v))); }

template<bool kSwap, class T>
T Load(const std::uint8_t* bytes)
{
    // Copied rather than read through a cast pointer, because the texts before the object table
    // have any length and leave its entries unaligned. The caller vouches for the bytes.
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return kSwap ? ByteSwap(value) : value;
}

// Reads the metadata block field by field; no fixed-width field is taken
// unless all its bytes lie inside the block.
template<bool kSwap>
class MetadataCursor
{
public:
    MetadataCursor(const std::uint8_t* bytes, size_t length) : m_Cursor(bytes), m_End(bytes + length) {}

    // On failure neither the value nor the cursor changes, so a caller can simply give up.
    template<class T> bool Read(T& value)
    {
        if (Left() < sizeof(T))
            return false;
        std::memcpy(&value, m_Cursor, sizeof(T));
        if (kSwap)
            value = ByteSwap(value);
        m_Cursor += sizeof(T);
        return true;
    }

    // Up to the first zero byte or the end of the block; the zero is passed.
    void ReadText(std::string& text)
    {
        // Running out of bytes is not an error here: the text just comes out empty. A block cut
        // short is noticed by the next Read of a fixed-width field, if one follows.
        if (Left() == 0)
        {
            text.clear();
            return;
        }
        const void* zero = std::memchr(m_Cursor, 0, Left());
        const std::uint8_t* end = zero ? static_cast<const std::uint8_t*>(zero) : m_End;
        text.assign(reinterpret_cast<const char*>(m_Cursor), end - m_Cursor);
        m_Cursor = zero ? end + 1 : m_End;
    }

    // n bytes the caller has checked are left.
    const std::uint8_t* Take(size_t n)
    {
        const std::uint8_t* taken = m_Cursor;
        m_Cursor += n;
        return taken;
    }

    // The cast relies on the cursor never passing the end: Read checks first, ReadText stops at
    // the end, and Take depends on its caller.
    size_t Left() const { return static_cast<size_t>(m_End - m_Cursor); }

private:
    const std::uint8_t* m_Cursor;
    const std::uint8_t* m_End;
};

// The player has no use for type trees; their bytes are walked over, each
// count checked against the bytes left, without recursion.
template<bool kSwap>
bool SkipTypeTrees(MetadataCursor<kSwap>& in, std::uint32_t count)
{
    if (count > in.Left() / kTypeTreeMinimumSize)
        return false;
    std::string text;
    std::vector<std::uint32_t> nodesLeft;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::int32_t classID;
        if (!in.Read(classID))
            return false;
        // A stack with one counter per open level, holding the siblings still to be read there; it
        // starts with the single root. For a root with two leaf children it goes [1], [0], [0,2],
        // [0,1], [0,0], then both zeros are popped and the tree is done.
        nodesLeft.assign(1, 1);
        while (!nodesLeft.empty())
        {
            if (nodesLeft.back() == 0)
            {
                nodesLeft.pop_back();
                continue;
            }
            // Counted before the node's children are pushed, so that the parent level is already
            // right when the walk comes back to it.
            --nodesLeft.back();
            in.ReadText(text);  // type
            in.ReadText(text);  // name
            std::int32_t byteSize, index, isArray, version;
            std::uint32_t metaFlags, childCount;
            if (!in.Read(byteSize) || !in.Read(index) || !in.Read(isArray) || !in.Read(version) || !in.Read(metaFlags) ||
                !in.Read(childCount))
                return false;
            // Every node uses up at least its 24 bytes of fixed words, so the walk ends and the
            // stack stays bounded by the size of the block, whatever the counts claim.
            if (childCount > in.Left() / kTypeTreeNodeMinimumSize)
                return false;
            if (childCount != 0)
                nodesLeft.push_back(childCount);
        }
    }
    return true;
}
}

// Starts as a file without cache or objects. The order flag starts true because ReadMetadataImpl
// only clears it, and the platform value set here remains for formats below 8, which store none.
SerializedFile::SerializedFile()
    : m_WriteFormatVersion(0)
    , m_StartOffset(0)
    , m_ObjectsInIDOrder(true)
    , m_EntryAfterLastRead(0)
    , m_SwapByteOrder(0)
    , m_Dirty(0)
    , m_MemoryBacked(0)
    , m_Options(0)
    , m_TargetPlatform(-2)
    , m_ReaderHoldsBlock(false)
    , m_ReadDepth(0)
    , m_ResourceImages{ nullptr, nullptr, nullptr }
{
}

SerializedFile::~SerializedFile()
{
    EndObjectReader();
}

// A reader suspended after an object may still hold a block of the current cache. The flag makes
// repeated calls harmless, and the reader itself stays for the next ReadObject to continue with.
void SerializedFile::EndObjectReader()
{
    if (m_ReaderHoldsBlock)
        m_Reader->End();
    m_ReaderHoldsBlock = false;
}

bool SerializedFile::InitializeMemoryBlocks(std::uint8_t** blocks, std::uint64_t length, std::uint32_t startOffset, int options)
{
    m_MemoryBacked = 1;
    m_StartOffset = startOffset;
    // Has to come before the reset below, which destroys the cache the reader's block belongs to.
    EndObjectReader();
    m_Cache.reset(new MemoryCacherReadBlocks(blocks, length));
    return InitializeRead(options);
}

bool SerializedFile::InitializeFile(const std::string& path, ResourceImage* const resourceImages[kResourceImageCount],
                                    size_t cacheBlockSize, size_t cacheBlockCount, int options)
{
    EndObjectReader();
    m_Cache.reset(new FileCacherRead(path, cacheBlockSize, cacheBlockCount));
    // Passing no array clears every slot, so images of an earlier file are not carried over.
    for (int i = 0; i < kResourceImageCount; ++i)
        m_ResourceImages[i] = resourceImages != nullptr ? resourceImages[i] : nullptr;
    return InitializeRead(options);
}

bool SerializedFile::InitializeRead(int options)
{
    m_WriteFormatVersion = 8;
    // Formats below 7 store no engine version; for them this value stays and passes the comparison
    // in ReadMetadataImpl.
    m_EngineVersion = kSerializedFileEngineVersion;
    m_Options = options | kSerializedFileOptions;
    // Only a starting value: ReadHeader replaces it with the flag stored in the file.
    m_SwapByteOrder = (options & kSwapEndianess) != 0 ? 1 : 0;
    if (m_Cache)
        return ReadHeader();
    // Without a cache there is nothing to parse, and the file counts as initialised with whatever
    // table it has.
    return true;
}

// Finds the metadata block, the limit for object data and the byte order, then hands them to the
// metadata reader. Format 9 puts the metadata right after the header; older formats put it at the
// end of the file, behind a one-byte order flag. All offsets in the header count from
// m_StartOffset, not from the start of the cache.
bool SerializedFile::ReadHeader()
{
    const std::uint64_t cacheLength = m_Cache->GetFileLength();
    // Held in 64 bits so that adding sizes and offsets from the file cannot wrap.
    const std::uint64_t start = m_StartOffset;
    if (cacheLength < start + kHeaderSize)
        return false;

    std::uint8_t header[kHeaderSize];
    ReadFileCache(*m_Cache, header, start, kHeaderSize);
    const std::uint32_t metadataSize = ReadBigEndianWord(header + 0);
    const std::uint32_t fileSize = ReadBigEndianWord(header + 4);
    const std::uint32_t version = ReadBigEndianWord(header + 8);
    std::uint64_t dataOffset = ReadBigEndianWord(header + 12);

    if (metadataSize == 0xFFFFFFFFu || version == 1 || version > kSerializedFileFormatVersion)
        return false;

    std::uint64_t metadataStart;
    std::uint64_t metadataLength;
    std::uint64_t dataBound;
    std::uint8_t swap;
    if (version == 9)
    {
        // The declared size must match exactly, so both a cut and a lengthened file are refused.
        // With a start offset of 512 and a declared size of 1000, the cache must hold 1512 bytes.
        if (std::uint64_t(fileSize) + start != cacheLength)
            return false;
        if (dataOffset > fileSize)
            return false;
        // The metadata must lie between the header and the object data.
        if (kHeaderSize + std::uint64_t(metadataSize) > dataOffset || kHeaderSize + std::uint64_t(metadataSize) > fileSize)
            return false;
        swap = header[16];
        metadataStart = kHeaderSize;
        metadataLength = metadataSize;
        dataBound = fileSize;
    }
    else
    {
        // The block includes its own flag byte, so an empty one could not even state its byte
        // order.
        if (metadataSize == 0)
            return false;
        if (std::uint64_t(fileSize) + start != cacheLength)
            return false;
        if (metadataSize > fileSize)
            return false;
        // With a file size of 1000 and a metadata size of 100, the flag is at 900, the metadata
        // fills the 99 bytes from 901, and objects must end by 900.
        const std::uint64_t blockStart = fileSize - metadataSize;
        ReadFileCache(*m_Cache, &swap, start + blockStart, 1);
        metadataStart = blockStart + 1;
        metadataLength = metadataSize - 1;
        // In these formats object starts already count from the start of the file, so the header's
        // offset word is dropped.
        dataOffset = 0;
        dataBound = blockStart;
    }
    if (swap > 1)
        return false;
    m_SwapByteOrder = swap;

    // The checks above keep the metadata inside the file, so it is read in
    // one piece past the block cache, into memory nothing needs to clear first.
    const size_t length = static_cast<size_t>(metadataLength);
    // Empty metadata still gets a valid pointer; ReadMetadataImpl then refuses it at the first
    // fixed-width field.
    std::unique_ptr<std::uint8_t[]> metadata(new std::uint8_t[length > 0 ? length : 1]);
    if (length > 0)
        m_Cache->DirectRead(metadata.get(), start + metadataStart, length);
    // The byte order is settled once here, as a template argument, and needs no test per field
    // further down.
    if (m_SwapByteOrder == 0)
        return ReadMetadata(version, dataOffset, metadata.get(), length, dataBound);
    return ReadMetadataSwapped(version, dataOffset, metadata.get(), length, dataBound);
}

bool SerializedFile::ReadMetadata(std::uint32_t version, std::uint64_t dataOffset, const std::uint8_t* bytes, size_t length,
                                  std::uint64_t dataBound)
{
    return ReadMetadataImpl<false>(version, dataOffset, bytes, length, dataBound);
}

bool SerializedFile::ReadMetadataSwapped(std::uint32_t version, std::uint64_t dataOffset, const std::uint8_t* bytes,
                                         size_t length, std::uint64_t dataBound)
{
    return ReadMetadataImpl<true>(version, dataOffset, bytes, length, dataBound);
}

template<bool kSwap>
bool SerializedFile::ReadMetadataImpl(std::uint32_t version, std::uint64_t dataOffset, const std::uint8_t* bytes,
                                      size_t length, std::uint64_t dataBound)
{
    // The fields have no tags or lengths, so they must be taken in exactly this order, and each
    // version test must match what that format stores; one field too many or too few would shift
    // all that follows.
    MetadataCursor<kSwap> in(bytes, length);

    // Engine version
    if (version >= 7)
        in.ReadText(m_EngineVersion);

    // Target platform
    if (version >= 8)
    {
        if (!in.Read(m_TargetPlatform))
            return false;
        if (m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            LogFileError(FormatString("The file can not be loaded because it was created for another build target that is "
                                      "not compatible with this platform.\nPlease make sure to build asset bundles using "
                                      "the build target platform that it is used by.\nFile's Build target is: %d\n",
                                      m_TargetPlatform),
                         kTargetPlatformLine);
            return false;
        }
    }

    // Type trees: the warning, then their bytes are passed over
    std::uint32_t typeTreeCount;
    if (!in.Read(typeTreeCount))
        return false;
    if (typeTreeCount != 0)
    {
        // Type trees only draw a warning; the file is refused just when they cannot be walked to
        // their end.
        LogFileError("Serialized file contains typetree's but the target can't use them. Will ignore typetrees.",
                     kTypeTreeWarningLine);
        if (!SkipTypeTrees(in, typeTreeCount))
            return false;
    }

    // Long object IDs
    std::uint32_t longObjectIDs = 0;
    // Below format 7 the word is not in the file: the test stops before reading, and the zero
    // selects 20-byte entries.
    if (version >= 7 && !in.Read(longObjectIDs))
        return false;

    // Object table
    std::uint32_t objectCount;
    if (!in.Read(objectCount))
        return false;
    // Dividing the bytes left avoids a product that could overflow, and it also bounds the reserve
    // below by the real size of the block.
    if (objectCount > in.Left() / (longObjectIDs != 0 ? kLongIDObjectEntrySize : kObjectEntrySize))
        return false;
    // The count check keeps every entry inside the block: the entries are
    // decoded without a check per field.
    const size_t entrySize = longObjectIDs != 0 ? kLongIDObjectEntrySize : kObjectEntrySize;
    const std::uint8_t* entry = in.Take(static_cast<size_t>(objectCount) * entrySize);
    // Every object must end inside the data and below 2^31. Start and size are
    // each below 2^32, so with the offset below 2^31 their sum cannot wrap, and
    // an end inside that bound keeps start and size inside it too.
    const std::uint64_t kSignedMax = std::numeric_limits<std::int32_t>::max();
    // For older formats the bound is the start of the metadata, so no object can reach into it;
    // for format 9 it is the end of the file.
    const std::uint64_t endBound = std::min(dataBound, kSignedMax);
    m_Objects.clear();
    // Checked only when there are objects, as an empty table never uses the offset.
    if (objectCount > 0 && dataOffset > kSignedMax)
        return false;
    m_Objects.reserve(objectCount);
    std::int32_t previousID = 0;
    for (std::uint32_t i = 0; i < objectCount; ++i, entry += entrySize)
    {
        // Filled in place: a copy assembled field by field and read back whole
        // would stall on every entry.
        m_Objects.emplace_back();
        SerializedObjectInfo& info = m_Objects.back();
        const std::uint8_t* field = entry;
        if (longObjectIDs != 0)
        {
            const std::int64_t longID = Load<kSwap, std::int64_t>(field);
            // Only the low 32 bits are kept as the ID: 0x100000005 becomes 5, and a set bit 31
            // makes the ID negative.
            info.fileID = static_cast<std::int32_t>(static_cast<std::uint32_t>(longID & 0xFFFFFFFF));
            field += 8;
        }
        else
        {
            info.fileID = Load<kSwap, std::int32_t>(field);
            field += 4;
        }
        const std::uint32_t byteStart = Load<kSwap, std::uint32_t>(field);
        info.byteSize = Load<kSwap, std::uint32_t>(field + 4);
        info.typeID = Load<kSwap, std::int32_t>(field + 8);
        info.classID = Load<kSwap, std::int16_t>(field + 12);
        info.isDestroyed = Load<kSwap, std::uint16_t>(field + 14);

        const std::uint64_t start = dataOffset + byteStart;
        // An object may end exactly at the bound. With an offset of 4096, a start of 100 and a
        // size of 50, it ends at 4246.
        if (start + info.byteSize > endBound)
        {
            // Drops the entry that failed, so the table holds only entries that passed the check.
            m_Objects.pop_back();
            return false;
        }
        // From here on the start counts from the beginning of the file, with the data offset
        // included; ReadObject adds only m_StartOffset.
        info.byteStart = static_cast<std::uint32_t>(start);
        // Equal neighbours clear the flag too: 1, 5, 5 is not in order. The first entry is not
        // compared, since no ID precedes it and it may be negative.
        if (i > 0 && previousID >= info.fileID)
            m_ObjectsInIDOrder = false;
        previousID = info.fileID;
    }

    // Engine version
    if (!m_Objects.empty() && (m_Options & kBuiltinResourcesFile) == 0 && m_EngineVersion != kSerializedFileEngineVersion)
    {
        // Reached only with objects in the table and without the builtin-resources option; an
        // empty file of another engine version is accepted. The match is on the whole text, so
        // even a different suffix is refused.
        LogFileError(FormatString("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                                  m_Cache ? m_Cache->GetPathName().c_str() : "", kSerializedFileEngineVersion,
                                  m_EngineVersion.c_str()),
                     kEngineVersionLine);
        return false;
    }

    // External references
    std::uint32_t externalCount;
    if (!in.Read(externalCount))
        return false;
    // Checked before the resize, so a wild count cannot cause a huge allocation. With 220 bytes
    // left in format 6, at most 10 references are accepted.
    if (externalCount > in.Left() / ExternalEntryMinimumSize(version))
        return false;
    m_Externals.resize(externalCount);
    for (ExternalFileReference& reference : m_Externals)
    {
        if (version >= 6)
            in.ReadText(reference.bufferText);
        if (version >= 5)
        {
            // Each GUID word is swapped on its own, while the order of the words stays as stored.
            for (std::uint32_t& word : reference.guid.data)
                if (!in.Read(word))
                    return false;
            if (!in.Read(reference.type))
                return false;
        }
        in.ReadText(reference.pathName);
    }

    // User text
    if (version >= 5)
        in.ReadText(m_UserText);
    // Bytes left over after the user text are ignored.
    return true;
}

// Binary search, which needs the table in ascending ID order. Destroyed entries are found as well,
// so callers that care must test isDestroyed.
std::vector<SerializedObjectInfo>::const_iterator SerializedFile::FindEntry(int32_t fileID) const
{
    std::vector<SerializedObjectInfo>::const_iterator found = std::lower_bound(m_Objects.begin(), m_Objects.end(), fileID,
        [](const SerializedObjectInfo& info, int32_t id) { return info.fileID < id; });
    // The search stops at the first ID that is not smaller: among 2, 4, 8 a search for 5 lands on
    // 8, which must count as not found.
    if (found != m_Objects.end() && found->fileID != fileID)
        return m_Objects.end();
    return found;
}

// Fills the object passed in, or creates one when it is null. If the ID is missing or destroyed,
// the argument is left as it was, so a null result tells the caller that nothing was loaded.
void SerializedFile::ReadObject(int32_t fileID, int instanceID, int creationMode, bool isPersistent, Object*& object)
{
    std::vector<SerializedObjectInfo>::const_iterator entry = FindEntryAfterLastRead(fileID);
    if (entry == m_Objects.end() || entry->isDestroyed != 0)
        return;
    // Remembers the index behind this entry, which suits objects read in table order. After the
    // last entry it equals the table size, so it must be checked before use. It is an index
    // because a pointer would not survive the table growing.
    m_EntryAfterLastRead = static_cast<size_t>(entry - m_Objects.begin()) + 1;

    if (object == nullptr)
    {
        object = Object::ProduceObject(entry->classID, instanceID, nullptr, creationMode);
        if (object == nullptr)
        {
            LogFileError(FormatString("Could not produce class with ID %d", int(entry->classID)), kProduceLine);
            return;
        }
    }
    // Set before the transfer, so the object already has its persistence state while its fields
    // are read.
    object->SetIsPersistent(isPersistent);

    int options = m_Options | kReadWriteFromSerializedFile;
    if (m_SwapByteOrder != 0)
        options |= kSwapEndianess;
    if (creationMode == kCreateObjectFromNonMainThread)
        options |= kThreadedSerialization;

    // Widened first, as the start offset and the object's start together can pass 32 bits.
    const std::uint64_t position = std::uint64_t(m_StartOffset) + entry->byteStart;
    // Objects read while another is being read (one loading another) get a
    // reader of their own, which leaves the outer one's block alone.
    const bool outermost = m_ReadDepth == 0;
    std::unique_ptr<BinaryStreamReader> nested;
    BinaryStreamReader* reader;
    if (outermost)
    {
        if (!m_Reader)
            m_Reader.reset(new BinaryStreamReader(options));
        // The shared reader is created once and continued from object to object; the flag records
        // that EndObjectReader now has something to release.
        reader = m_Reader.get();
        reader->Continue(options, *m_Cache, position, entry->byteSize);
        m_ReaderHoldsBlock = true;
    }
    else
    {
        nested.reset(new BinaryStreamReader(options));
        reader = nested.get();
        reader->Init(*m_Cache, position, entry->byteSize);
    }
    // Raised around the transfer, because reading this object may call ReadObject again; the inner
    // call then sees a depth above zero and leaves the shared reader alone.
    ++m_ReadDepth;
    if (m_SwapByteOrder == 0)
    {
        reader->SetResourceImages(m_ResourceImages);
        object->TransferRead(*reader);
    }
    else
    {
        static ResourceImage* const kNoImages[kResourceImageCount] = {};
        // A swapped read gets null images only. They are set on every read because the shared
        // reader would otherwise keep those of the object before.
        reader->SetResourceImages(kNoImages);
        object->TransferReadSwapped(*reader);
    }
    --m_ReadDepth;
    // Suspend leaves the shared reader ready for the next object, while a nested reader is
    // finished for good. Both give a position in the cache, from which the object's start is taken
    // off to get the bytes read.
    const std::uint64_t consumed = (outermost ? reader->Suspend() : reader->End()) - position;

    // A mismatch is reported but not undone: the object stays with the values it has read. Class
    // 114 gets its own message, as its layout comes from user scripts.
    if (consumed != entry->byteSize)
    {
        if (entry->classID == kMonoBehaviourClassID)
            LogFileError(FormatString("A script behaviour has a different serialization layout when loading. (Read %d bytes "
                                      "but expected %d bytes)\nDid you #ifdef ZORVA_EDITOR a section of your serialized "
                                      "properties in any of your scripts?",
                                      int(consumed), int(entry->byteSize)),
                         kScriptLayoutLine);
        else
            LogFileError(FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                                      object->GetClassName().c_str(), int(consumed), int(entry->byteSize)),
                         kMismatchLine);
    }

    if ((m_Options & kBuiltinResourcesFile) != 0)
        object->SetHideFlags(15);
}

bool SerializedFile::IsAvailable(int32_t fileID) const
{
    std::vector<SerializedObjectInfo>::const_iterator entry = FindEntry(fileID);
    return entry != m_Objects.end() && entry->isDestroyed == 0;
}

// Answers for destroyed entries too, and gives -1 only if the ID is not in the table. An entry
// added by MarkObjectDestroyed has class 0.
int SerializedFile::GetClassID(int32_t fileID) const
{
    std::vector<SerializedObjectInfo>::const_iterator entry = FindEntry(fileID);
    return entry != m_Objects.end() ? entry->classID : -1;
}

// Takes the last entry, which is the highest only while the table is in ascending order. Destroyed
// entries count, and an empty table gives 0.
int32_t SerializedFile::GetHighestID() const
{
    return m_Objects.empty() ? 0 : m_Objects.back().fileID;
}

// Appends without clearing the list. Destroyed objects are left out, and so are classes that have
// no record or no factory and thus could not be produced.
void SerializedFile::GetAllFileIDs(std::vector<int32_t>& fileIDs) const
{
    for (const SerializedObjectInfo& info : m_Objects)
    {
        if (info.isDestroyed != 0)
            continue;
        const ClassRecord* record = Object::FindClassRecord(info.classID);
        if (record != nullptr && record->factory != nullptr)
            fileIDs.push_back(info.fileID);
    }
}

// Returns whether the ID was already in the table. An unknown ID gets an entry of its own, zeroed
// except for the ID and the flag, so that the destruction is on record.
bool SerializedFile::MarkObjectDestroyed(int32_t fileID)
{
    m_Dirty = 1;
    std::vector<SerializedObjectInfo>::iterator found = std::lower_bound(m_Objects.begin(), m_Objects.end(), fileID,
        [](const SerializedObjectInfo& info, int32_t id) { return info.fileID < id; });
    if (found != m_Objects.end() && found->fileID == fileID)
    {
        found->isDestroyed = 1;
        return true;
    }
    SerializedObjectInfo info = {};
    info.fileID = fileID;
    info.isDestroyed = 1;
    // The search ended at the first larger ID, so inserting there keeps the order: 5 goes between
    // 4 and 8. Iterators into the table are invalid afterwards.
    m_Objects.insert(found, info);
    return false;
}

void SerializedFile::AddExternalReference(const ExternalFileReference& reference)
{
    // Added at the end, so the positions of the references already there do not change.
    m_Externals.push_back(reference);
}

// A cheap test on the header alone, with no cache or metadata involved. Unlike ReadHeader it
// accepts a file longer than declared and refuses only one that is too short or cannot be read.
bool SerializedFileHoldsItsDeclaredLength(const std::string& path)
{
    std::uint8_t header[kHeaderSize];
    const std::int64_t length = GetFileLength(path);
    if (length < kHeaderSize || !ReadFileToBuffer(path, header, kHeaderSize))
        return false;
    // The length is at least 20 at this point, so the cast to unsigned cannot turn a negative
    // value into a huge one.
    return ReadBigEndianWord(header + 4) <= static_cast<std::uint64_t>(length);
}
