/*
 * Holds the out-of-line half of the bit stream: buffer growth, runs of bits that don't fill whole
 * bytes, copying between streams and moving the write position. Writes reserve room first, and
 * Grow turns a borrowed buffer into an owned one before anything is changed in it. Partial bytes
 * pass through the left-aligned helpers, which expect their bits at the top of the byte.
 */
#include "Platform/Network/BitStream.h"

#include <cstdlib>
#include <new>

namespace RakNet
{
namespace
{
bool DetectNetworkOrder()
{
    // The high byte, 0x01, comes first in memory only on a big-endian machine.
    const uint16_t probe = 0x0102;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 0x01;
}
} // namespace

bool IsNetworkOrder()
{
    // Initialised once under the language's one-time guard.
    static const bool networkOrder = DetectNetworkOrder();
    return networkOrder;
}

BitStream::BitStream() : m_Data(nullptr), m_Capacity(0), m_Owned(true), m_BitsUsed(0), m_ReadOffset(0) {}

BitStream::BitStream(unsigned initialBytes) : BitStream()
{
    if (initialBytes > 0)
        Grow(initialBytes);
}

BitStream::BitStream(unsigned char* data, unsigned lengthInBytes, bool copyData)
    : m_Data(nullptr), m_Capacity(0), m_Owned(true), m_BitsUsed(lengthInBytes * 8u), m_ReadOffset(0)
{
    if (copyData)
    {
        // The extra byte matches the spare one Reserve asks for.
        Grow(lengthInBytes + 1);
        if (lengthInBytes > 0)
            std::memcpy(m_Data, data, lengthInBytes);
    }
    else
    {
        m_Data = data;
        m_Capacity = lengthInBytes;
        m_Owned = false;
    }
}

BitStream::~BitStream()
{
    if (m_Owned)
        std::free(m_Data);
}

void BitStream::Grow(size_t bytes)
{
    // A borrowed buffer counts as no capacity, so a fresh block is sized for it.
    size_t capacity = m_Owned ? m_Capacity : 0;
    if (capacity < bytes)
        capacity = bytes < 64 ? 64 : bytes;
    // At least doubles an owned buffer that is too small: from 64 bytes, a need of 65 gives 128,
    // while a need of 200 gives 200.
    if (m_Owned && capacity < m_Capacity * 2 && bytes > m_Capacity)
        capacity = m_Capacity * 2;
    unsigned char* grown;
    if (m_Owned)
        grown = static_cast<unsigned char*>(std::realloc(m_Data, capacity));
    else
    {
        // Borrowed memory can't go to realloc; it is copied and left to its owner.
        grown = static_cast<unsigned char*>(std::malloc(capacity));
        if (grown != nullptr && m_Data != nullptr)
            std::memcpy(grown, m_Data, (m_BitsUsed + 7) / 8);
    }
    if (grown == nullptr)
        throw std::bad_alloc();
    // Bytes past the written bits read as zero.
    const size_t used = (m_BitsUsed + 7) / 8;
    if (capacity > used)
        std::memset(grown + used, 0, capacity - used);
    m_Data = grown;
    m_Capacity = capacity;
    m_Owned = true;
}

void BitStream::WriteBits(const unsigned char* input, unsigned numberOfBits, bool rightAlignedBits)
{
    const unsigned whole = numberOfBits / 8;
    WriteBytes(input, whole);
    const unsigned rest = numberOfBits % 8;
    if (rest == 0)
        return;
    const unsigned last = input[whole];
    // For three bits, right-aligned 0x05 becomes 0xA0; left-aligned input just keeps its top three
    // bits.
    const unsigned top = rightAlignedBits ? (last << (8 - rest)) & 0xFF : last & (0xFF00u >> rest);
    WriteLeftAligned(top, rest);
}

bool BitStream::ReadBits(unsigned char* output, unsigned numberOfBits, bool alignBitsToRight)
{
    // Checking the whole count up front keeps a failed read from consuming the leading bytes.
    if (numberOfBits > GetNumberOfUnreadBits())
        return false;
    const unsigned whole = numberOfBits / 8;
    ReadBytes(output, whole);
    const unsigned rest = numberOfBits % 8;
    if (rest == 0)
        return true;
    const unsigned top = ReadLeftAligned(rest);
    output[whole] = (unsigned char)(alignBitsToRight ? top >> (8 - rest) : top);
    return true;
}

// Copies without moving the other stream's read offset.
void BitStream::Write(const BitStream& other)
{
    const unsigned bits = other.GetNumberOfUnreadBits();
    if (bits == 0)
        return;
    Reserve(bits);
    unsigned from = other.m_ReadOffset;
    unsigned left = bits;
    if ((from & 7) == 0)
    {
        WriteBits(other.m_Data + (from >> 3), left, false);
        return;
    }
    while (left > 0)
    {
        const unsigned count = left < 8 ? left : 8;
        const unsigned offset = from & 7;
        const unsigned char* at = other.m_Data + (from >> 3);
        unsigned value = (unsigned char)(at[0] << offset);
        // The second byte is touched only when the piece crosses into it: at offset 3, eight bits
        // take five from the first byte and three from the next.
        if (offset + count > 8)
            value |= at[1] >> (8 - offset);
        WriteLeftAligned(value & (0xFF00u >> count) & 0xFF, count);
        from += count;
        left -= count;
    }
}

void BitStream::SetWriteOffset(unsigned bits)
{
    if (bits > m_BitsUsed)
    {
        // Zero bits up to the new end.
        Reserve(bits - m_BitsUsed);
        while (m_BitsUsed < bits)
            WriteLeftAligned(0, (bits - m_BitsUsed) < 8 ? bits - m_BitsUsed : 8);
        return;
    }
    // Moving back leaves the old bytes in place; the next write masks off what follows the new
    // end.
    m_BitsUsed = bits;
    // Keeps the read position from lying beyond the written bits.
    if (m_ReadOffset > bits)
        m_ReadOffset = bits;
}
} // namespace RakNet
