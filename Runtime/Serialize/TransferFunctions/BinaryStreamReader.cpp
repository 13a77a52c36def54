/*
 * Reads raw bytes and arrays through a block cache, or takes bulk data from a resource image while
 * one is pending. With an image pending, the stream holds a size and offset into it instead of the
 * bytes themselves. Ranges are checked against the image before a pointer into it is returned.
 */
#include "Runtime/Serialize/TransferFunctions/BinaryStreamReader.h"

#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The missing-image message names the block-cache source that reported it
// before the reader took the check over.
const char* const kResourceImageLogFile = "Runtime/Serialize/CacheWrap";
const int kResourceImageLogLine = 82;
}

// Aligns even when n is 0, unlike TransferTypelessData, which then leaves the position alone.
void BinaryStreamReader::ReadBytes(void* destination, size_t n)
{
    if (n > 0)
        m_Cache.Read(destination, n);
    Align();
}

void BinaryStreamReader::TransferTypelessData(std::uint32_t n, void* destination)
{
    if (n == 0)
        return;
    // A null destination passes over the bytes, leaving the stream where a read would.
    if (destination != nullptr)
        m_Cache.Read(destination, n);
    else
        m_Cache.Skip(n);
    Align();
}

void BinaryStreamReader::Transfer(TypelessData& data, const char*, int)
{
    if (m_PendingResourceImage != nullptr)
    {
        ReadArrayFromResourceImage(data);
        return;
    }
    const std::uint32_t size = ReadArraySize();
    data.resize_uninitialized(size);
    TransferTypelessData(size, data.data());
}

void BinaryStreamReader::MarkCorrupted()
{
    // A seek past the range makes the block reader log the corruption
    // message and read zeros from here on.
    m_Cache.Seek(m_RangeEnd == UINT64_MAX ? m_RangeEnd : m_RangeEnd + 1);
}

int BinaryStreamReader::ToInstanceID(std::int32_t fileID, std::int32_t pathID)
{
    LocalIdentifierConverter* converter = GetLocalIdentifierConverter();
    return converter ? converter->LocalIdentifierToInstanceID(fileID, pathID) : 0;
}

const std::uint8_t* BinaryStreamReader::GetResourceImageData(std::uint32_t offset, std::uint32_t size)
{
    const ResourceImage* image = m_PendingResourceImage;
    // Testing the offset first keeps the subtraction from going below zero. For an image of 100
    // bytes, offset 90 with size 20 fails because only 10 remain.
    if (image == nullptr || image->GetData() == nullptr || offset > image->GetSize() || size > image->GetSize() - offset)
    {
        const std::string path = m_CacheBase != nullptr ? m_CacheBase->GetPathName() : std::string();
        LogMessageString("Resource image for '" + path + "' couldn't be loaded!", 0, kResourceImageLogFile,
                         kResourceImageLogLine, kLogModeError, 0, 0);
        return nullptr;
    }
    return image->GetData() + offset;
}

// The size precedes the offset in the stream. Without a pending image nothing is read and the
// outputs keep their values.
bool BinaryStreamReader::ReadStreamingInfo(std::uint32_t& offset, std::uint32_t& size, std::string& path)
{
    if (m_PendingResourceImage == nullptr)
        return false;
    Read(size);
    Read(offset);
    path = m_PendingResourceImage->GetPath();
    return true;
}

// Requires a pending image, and clears it before the check so that even a failed range is used up.
// Failure also marks the stream corrupted, where GetResourceImageData only logs.
const std::uint8_t* BinaryStreamReader::TakeResourceImageRange(std::uint32_t offset, std::uint64_t bytes)
{
    const ResourceImage* image = m_PendingResourceImage;
    m_PendingResourceImage = nullptr;
    if (image->GetData() == nullptr || offset > image->GetSize() || bytes > image->GetSize() - offset)
    {
        MarkCorrupted();
        return nullptr;
    }
    return image->GetData() + offset;
}
