#pragma once
// One serialized file opened through a block cache: its header and metadata
// are checked, the object table and external references kept, and single
// objects read on request through their read transfer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Utilities/GUID.h"

class BinaryStreamReader;
class Object;

// The engine version and build target this player reads.
extern const char* const kSerializedFileEngineVersion;
enum { kSerializedFileTargetPlatform = 9 };
// The newest format read; format 1 is refused.
enum { kSerializedFileFormatVersion = 9 };

struct SerializedObjectInfo
{
    int32_t fileID;
    // Position of the object's bytes from the file start (data offset included).
    uint32_t byteStart;
    uint32_t byteSize;
    int32_t typeID;
    int16_t classID;
    uint16_t isDestroyed;
};

struct ExternalFileReference
{
    std::string pathName;
    int32_t type = 0;
    GUID guid;
    std::string bufferText;
};

class SerializedFile
{
public:
    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Reads the file at start offset of a table of memory blocks (web streams, bundles).
    bool InitializeMemoryBlocks(std::uint8_t** blocks, std::uint64_t length, std::uint32_t startOffset, int options);
    // Reads a file on disk through a block cache; the resource images are the
    // file's companions (any may be null) and stay the caller's.
    bool InitializeFile(const std::string& path, ResourceImage* const resourceImages[kResourceImageCount],
                        size_t cacheBlockSize, size_t cacheBlockCount, int options);
    bool InitializeRead(int options);

    bool ReadHeader();
    bool ReadMetadata(std::uint32_t version, std::uint64_t dataOffset, const std::uint8_t* bytes, size_t length,
                      std::uint64_t dataBound);
    bool ReadMetadataSwapped(std::uint32_t version, std::uint64_t dataOffset, const std::uint8_t* bytes, size_t length,
                             std::uint64_t dataBound);

    // Produces (when object is null) and reads the object of a file ID.
    void ReadObject(int32_t fileID, int instanceID, int creationMode, bool isPersistent, Object*& object);

    bool IsAvailable(int32_t fileID) const;
    // -1 when the file holds no such object.
    int GetClassID(int32_t fileID) const;
    int32_t GetHighestID() const;
    // Entries that are present and whose class has a factory, in table order.
    void GetAllFileIDs(std::vector<int32_t>& fileIDs) const;
    // False when the entry did not exist (it is added, destroyed).
    bool MarkObjectDestroyed(int32_t fileID);
    void AddExternalReference(const ExternalFileReference& reference);

    const std::vector<SerializedObjectInfo>& GetObjectTable() const { return m_Objects; }
    const std::vector<ExternalFileReference>& GetExternalReferences() const { return m_Externals; }
    const std::string& GetEngineVersion() const { return m_EngineVersion; }
    const std::string& GetUserText() const { return m_UserText; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    bool IsSwapped() const { return m_SwapByteOrder != 0; }
    bool IsDirty() const { return m_Dirty != 0; }
    bool IsMemoryBacked() const { return m_MemoryBacked != 0; }
    int GetOptions() const { return m_Options; }
    std::uint32_t GetStartOffset() const { return m_StartOffset; }
    CacheBase* GetCache() const { return m_Cache.get(); }

private:
    // Ends the object reader's last range, before the cache goes.
    void EndObjectReader();
    template<bool kSwap> bool ReadMetadataImpl(std::uint32_t version, std::uint64_t dataOffset, const std::uint8_t* bytes,
                                               size_t length, std::uint64_t dataBound);
    std::vector<SerializedObjectInfo>::const_iterator FindEntry(int32_t fileID) const;
    // Reads in file order ask for the entry after the one read last, which
    // is tried before the search when the table is in file-ID order.
    std::vector<SerializedObjectInfo>::const_iterator FindEntryAfterLastRead(int32_t fileID) const
    {
        // In a table of increasing IDs the entry holding the ID is the one the search would find.
        if (m_ObjectsInIDOrder && m_EntryAfterLastRead < m_Objects.size() && m_Objects[m_EntryAfterLastRead].fileID == fileID)
            return m_Objects.begin() + m_EntryAfterLastRead;
        return FindEntry(fileID);
    }

    int32_t m_WriteFormatVersion;
    std::uint32_t m_StartOffset;
    std::string m_EngineVersion;
    std::string m_UserText;
    std::vector<SerializedObjectInfo> m_Objects;
    // Every file ID of the table is greater than the one before it.
    bool m_ObjectsInIDOrder;
    size_t m_EntryAfterLastRead;
    std::uint8_t m_SwapByteOrder;
    std::uint8_t m_Dirty;
    std::uint8_t m_MemoryBacked;
    int m_Options;
    int32_t m_TargetPlatform;
    std::vector<ExternalFileReference> m_Externals;
    std::unique_ptr<CacheBase> m_Cache;
    // The reader of object after object, made on the first read: it keeps the
    // block the last object ended in locked, where the next one in file order
    // mostly starts. Nested reads use readers of their own.
    std::unique_ptr<BinaryStreamReader> m_Reader;
    bool m_ReaderHoldsBlock;
    int m_ReadDepth;
    ResourceImage* m_ResourceImages[kResourceImageCount];
};

// Whether the serialized file at the path holds at least its header and as
// many bytes as that header says the file has: false for a file cut short
// or emptied, or one that cannot be read.
bool SerializedFileHoldsItsDeclaredLength(const std::string& path);
