/*
 * Puts out the parts of the binary stream that need more than a plain copy: padded byte blocks,
 * typeless data and object references. Padding is worked out from the cache position.
 */
#include "Runtime/Serialize/TransferFunctions/BinaryStreamWriter.h"

BinaryStreamWriter::BinaryStreamWriter(int options, LocalIdentifierMapper* mapper)
    : m_Options(options)
    , m_Mapper(mapper)
{
}

void BinaryStreamWriter::WriteBytes(const void* source, size_t n)
{
    // With n of 0 the source is never touched, yet the position is still aligned.
    if (n > 0)
        m_Cache.Write(source, n);
    Align();
}

void BinaryStreamWriter::Align()
{
    static const std::uint8_t kZeros[4] = { 0, 0, 0, 0 };
    // At position 13 this gives (4 - 1) & 3 = 3, reaching 16; at 16 the outer mask turns 4 into 0.
    const size_t padding = static_cast<size_t>((4 - (m_Cache.GetPosition() & 3)) & 3);
    if (padding != 0)
        m_Cache.Write(kZeros, padding);
}

void BinaryStreamWriter::Transfer(TypelessData& data, const char*, int)
{
    // The count excludes padding: from an aligned position, 5 bytes take 4 + 5 + 3 = 12.
    const int32_t size = static_cast<int32_t>(data.size());
    Write(size);
    WriteBytes(data.data(), data.size());
}

void BinaryStreamWriter::WriteReference(int instanceID)
{
    // Without kReadWriteFromSerializedFile the raw instance ID travels in the file ID slot, where
    // BinaryStreamReader looks for it.
    int32_t fileID = instanceID;
    int32_t pathID = 0;
    if ((m_Options & kReadWriteFromSerializedFile) != 0)
    {
        int file = 0;
        int path = 0;
        // The writer's own mapper takes precedence over the global converter.
        if (m_Mapper != nullptr)
            m_Mapper->InstanceIDToLocalIdentifier(instanceID, file, path);
        else if (LocalIdentifierConverter* converter = GetLocalIdentifierConverter())
            converter->InstanceIDToLocalIdentifier(instanceID, file, path);
        fileID = file;
        pathID = path;
    }
    Write(fileID);
    Write(pathID);
}
