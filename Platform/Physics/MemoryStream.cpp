/*
 * Keeps a byte buffer with separate read and write positions: stores append at the write position,
 * and reads advance from the start up to it. The typed calls all pass through ReadBuffer and
 * StoreBuffer, so the bounds and growth rules live in those two. Values are copied as raw bytes,
 * in the machine's byte order and without padding, so reads must follow the order of the stores.
 */
#include "Platform/Physics/MemoryStream.h"

#include <cstring>
#include <limits>
#include <new>

namespace
{
// A store grows the buffer by at least this much.
const uint64_t kGrowth = 4096;
const uint64_t kMaxCapacity = std::numeric_limits<uint32_t>::max();
}

MemoryStream::MemoryStream(const uint8_t* data, uint32_t size)
    : m_OwnsBuffer(data == nullptr)
    , m_ReadPosition(0)
    , m_WritePosition(data != nullptr ? size : 0)
    , m_Capacity(size)
    , m_Buffer(const_cast<uint8_t*>(data))
{
    if (data == nullptr && size != 0)
        m_Buffer = new uint8_t[size];
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer)
        delete[] m_Buffer;
}

size_t MemoryStream::ReadBuffer(void* data, size_t size) const
{
    // Only what was written is read; comparing with what is left (never
    // position + size) keeps a huge size from wrapping into the contents.
    if (size == 0)
        return 0;
    // All or nothing: a read that doesn't fit copies nothing and leaves the position alone, so a
    // typed read then returns 0.
    if (size > (size_t)(m_WritePosition - m_ReadPosition))
        return 0;
    std::memcpy(data, m_Buffer + m_ReadPosition, size);
    m_ReadPosition += (uint32_t)size;
    return size;
}

uint8_t MemoryStream::ReadByte() const
{
    return ReadValue<uint8_t>();
}

uint16_t MemoryStream::ReadWord() const
{
    return ReadValue<uint16_t>();
}

uint32_t MemoryStream::ReadDword() const
{
    return ReadValue<uint32_t>();
}

float MemoryStream::ReadFloat() const
{
    return ReadValue<float>();
}

double MemoryStream::ReadDouble() const
{
    return ReadValue<double>();
}

bool MemoryStream::StoreBuffer(const void* data, size_t size)
{
    const uint64_t end = (uint64_t)m_WritePosition + (uint64_t)size;
    // The capacity stays above the contents, so the contents end below 4 GiB.
    if (size > kMaxCapacity || end >= kMaxCapacity)
        return false;
    // Wrapped bytes fill their capacity exactly, so the first store always comes through here
    // before writing.
    if (end >= m_Capacity)
    {
        // With capacity 8 and 4 bytes written, storing 4 more grows it to 4104; a store of 5000
        // bytes adds 10000.
        uint64_t capacity = (uint64_t)m_Capacity + (size <= kGrowth ? kGrowth : 2 * (uint64_t)size);
        if (capacity > kMaxCapacity)
            capacity = kMaxCapacity;
        // Allocated before the old buffer is released, so a failure leaves the stream unchanged.
        uint8_t* grown = new (std::nothrow) uint8_t[(size_t)capacity];
        if (grown == nullptr)
            return false;
        if (m_WritePosition != 0)
            std::memcpy(grown, m_Buffer, m_WritePosition);
        if (m_OwnsBuffer)
            delete[] m_Buffer;
        m_Buffer = grown;
        m_Capacity = (uint32_t)capacity;
        m_OwnsBuffer = true;
    }
    if (size != 0)
        std::memcpy(m_Buffer + m_WritePosition, data, size);
    m_WritePosition = (uint32_t)end;
    return true;
}

bool MemoryStream::StoreByte(uint8_t value)
{
    return StoreBuffer(&value, sizeof(value));
}

bool MemoryStream::StoreWord(uint16_t value)
{
    return StoreBuffer(&value, sizeof(value));
}

bool MemoryStream::StoreDword(uint32_t value)
{
    return StoreBuffer(&value, sizeof(value));
}

bool MemoryStream::StoreFloat(float value)
{
    return StoreBuffer(&value, sizeof(value));
}

bool MemoryStream::StoreDouble(double value)
{
    return StoreBuffer(&value, sizeof(value));
}
