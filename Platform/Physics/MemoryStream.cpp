#include "Platform/Physics/MemoryStream.h"

#include <algorithm>
#include <cstring>

void MemoryStream::StoreBuffer(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Data.insert(m_Data.end(), bytes, bytes + size);
}

size_t MemoryStream::ReadBuffer(void* data, size_t size) const
{
    const size_t available = std::min(size, m_Data.size() - m_ReadPosition);
    if (available != 0)
        std::memcpy(data, m_Data.data() + m_ReadPosition, available);
    if (size > available)
        std::memset(static_cast<uint8_t*>(data) + available, 0, size - available);
    m_ReadPosition += available;
    return available;
}
