#pragma once
// Builds serialized files for the player to read (fixtures, the data
// builder): header, metadata with object table and external references,
// and object data written through the engine's own write transfer. The
// layout is written here from the format's description, apart from the
// reader's parsing, so that each checks the other.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Serialize/TransferFunctions/BinaryStreamWriter.h"

class Object;
class TypeTree;

class SerializedFileWriter : public LocalIdentifierMapper
{
public:
    struct ExternalReference
    {
        std::string pathName;
        int32_t type = 0;
        uint32_t guid[4] = { 0, 0, 0, 0 };
        std::string bufferText;
    };

    SerializedFileWriter();

    // Format 9 keeps the metadata after the header; 0 and 2-8 keep it at the end.
    void SetFormatVersion(uint32_t version) { m_Version = version; }
    // Metadata in big-endian order, named by the endianness byte.
    void SetBigEndian(bool bigEndian) { m_BigEndian = bigEndian; }
    void SetEngineVersion(const std::string& version) { m_EngineVersion = version; }
    void SetTargetPlatform(int32_t platform) { m_TargetPlatform = platform; }
    void SetLongObjectIDs(bool longIDs) { m_LongObjectIDs = longIDs; }
    void SetUserText(const std::string& text) { m_UserText = text; }
    // Declares the type tree of a class in the metadata.
    void AddTypeTree(int classID, const TypeTree& tree);

    // The object is written when the file is; references to the other
    // objects of this file become (0, file ID).
    void AddObject(int64_t fileID, Object& object);
    // Ready-made object bytes; declaredSize (when not -1) is what the table claims.
    void AddObjectData(int64_t fileID, int classID, const std::vector<uint8_t>& bytes, int64_t declaredSize = -1,
                       bool destroyed = false);
    // Returns the file index that references to the file use (1 for the first).
    int AddExternalReference(const ExternalReference& reference);
    // References to the object become (file index, path ID).
    void MapExternalObject(int instanceID, int fileIndex, int32_t pathID);

    bool WriteToVector(std::vector<uint8_t>& file);
    bool WriteToFile(const std::string& path);

    void InstanceIDToLocalIdentifier(int instanceID, int& fileID, int& pathID) override;

private:
    struct ObjectEntry
    {
        int64_t fileID;
        int classID;
        Object* object;
        std::vector<uint8_t> bytes;
        int64_t declaredSize;
        bool destroyed;
    };
    struct FlatTypeTreeNode
    {
        std::string type;
        std::string name;
        int32_t byteSize, index, isArray, version;
        uint32_t metaFlags;
        uint32_t childCount;
    };
    struct DeclaredType
    {
        int32_t classID;
        std::vector<FlatTypeTreeNode> nodes;
    };

    class ByteSink;
    void WriteMetadata(ByteSink& out, const std::vector<uint32_t>& byteStarts) const;

    uint32_t m_Version;
    bool m_BigEndian;
    std::string m_EngineVersion;
    int32_t m_TargetPlatform;
    bool m_LongObjectIDs;
    std::string m_UserText;
    std::vector<DeclaredType> m_Types;
    std::vector<ObjectEntry> m_Objects;
    std::vector<ExternalReference> m_Externals;
    std::map<int, std::pair<int, int32_t> > m_References;
};
