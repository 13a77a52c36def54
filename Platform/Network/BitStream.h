#pragma once
// The kit's bit stream: bits packed most significant first within each
// byte, writes starting at any bit; numbers travel most significant byte
// first. A read that needs more bits than remain fails and consumes nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <endian.h>
#include <type_traits>

#include "Platform/Network/KitTypes.h"

namespace RakNet
{
// Whether this machine keeps numbers most significant byte first; decided
// once, on first use.
bool IsNetworkOrder();

class BitStream
{
public:
    BitStream();
    explicit BitStream(unsigned initialBytes);
    // Reads the given bytes; copyData false keeps a pointer to them (they
    // must outlive the stream's reads; a write then copies them first).
    BitStream(unsigned char* data, unsigned lengthInBytes, bool copyData);
    ~BitStream();
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    // Empty, both offsets at 0; the room is kept.
    void Reset()
    {
        m_BitsUsed = 0;
        m_ReadOffset = 0;
    }
    void ResetReadPointer() { m_ReadOffset = 0; }
    void ResetWritePointer() { m_BitsUsed = 0; }

    // ---- writing
    void Write0() { WriteLeftAligned(0, 1); }
    void Write1() { WriteLeftAligned(0x80, 1); }
    void Write(bool value) { WriteLeftAligned(value ? 0x80 : 0, 1); }
    // N div 8 whole bytes in memory order, then N mod 8 bits of the next
    // byte: its low bits when right-aligned, else its high bits.
    void WriteBits(const unsigned char* input, unsigned numberOfBits, bool rightAlignedBits = true);
    // Whole bytes, from the current bit on.
    void Write(const char* input, unsigned numberOfBytes) { WriteBytes(reinterpret_cast<const unsigned char*>(input), numberOfBytes); }
    void Write(const unsigned char* input, unsigned numberOfBytes) { WriteBytes(input, numberOfBytes); }
    // The other stream's unread bits.
    void Write(const BitStream& other);
    // Numbers of 8 to 64 bits, most significant byte first.
    template <class T>
    typename std::enable_if<std::is_arithmetic<T>::value && !std::is_same<T, bool>::value>::type Write(T value)
    {
        if (sizeof(T) <= 4)
        {
            WriteNumber(UnsignedBits(value), 8u * (unsigned)sizeof(T));
            return;
        }
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (!IsNetworkOrder())
            Reverse(bytes, sizeof(T));
        WriteBytes(bytes, sizeof(T));
    }
    // The low `count` bits of the value (1 to 57), most significant first.
    void WriteNumber(uint64_t value, unsigned count)
    {
        Reserve(count + 64);
        const unsigned offset = m_BitsUsed & 7;
        unsigned char* at = m_Data + (m_BitsUsed >> 3);
        const uint64_t kept = (uint64_t)(at[0] & (0xFF00u >> offset)) << 56;
        const uint64_t word = htobe64(kept | ((value << (64 - count)) >> offset));
        std::memcpy(at, &word, 8);
        m_BitsUsed += count;
    }
    // The bits of a number of 8 to 32 bits as an unsigned value of its
    // size, as Write sends them.
    template <class T>
    static uint64_t UnsignedBits(T value)
    {
        typename std::conditional<sizeof(T) == 1, uint8_t,
                                  typename std::conditional<sizeof(T) == 2, uint16_t, uint32_t>::type>::type bits = 0;
        std::memcpy(&bits, &value, sizeof(T) <= sizeof(bits) ? sizeof(T) : sizeof(bits));
        return bits;
    }
    // A network address in 48 bits: the complement of each IPv4 octet, first
    // octet first, then the port.
    void Write(const SystemAddress& address)
    {
        unsigned char octets[4];
        std::memcpy(octets, &address.binaryAddress, 4);
        for (unsigned char& octet : octets)
            octet = (unsigned char)~octet;
        WriteBytes(octets, 4);
        Write(address.port);
    }
    // Zero bits up to the next byte boundary.
    void AlignWriteToByteBoundary()
    {
        if (m_BitsUsed & 7)
            WriteLeftAligned(0, 8 - (m_BitsUsed & 7));
    }

    // ---- reading
    // The next bit; false (and nothing consumed) when none is left.
    bool ReadBit()
    {
        if (m_ReadOffset >= m_BitsUsed)
            return false;
        return ReadLeftAligned(1) != 0;
    }
    bool Read(bool& value)
    {
        if (m_ReadOffset >= m_BitsUsed)
            return false;
        value = ReadLeftAligned(1) != 0;
        return true;
    }
    // The mirror of WriteBits: whole bytes in order, the last partial byte
    // in its low bits when right-aligned, else in its high bits.
    bool ReadBits(unsigned char* output, unsigned numberOfBits, bool alignBitsToRight = true);
    bool Read(char* output, unsigned numberOfBytes) { return ReadBytes(reinterpret_cast<unsigned char*>(output), numberOfBytes); }
    bool Read(unsigned char* output, unsigned numberOfBytes) { return ReadBytes(output, numberOfBytes); }
    template <class T>
    typename std::enable_if<std::is_arithmetic<T>::value && !std::is_same<T, bool>::value, bool>::type Read(T& value)
    {
        if (sizeof(T) <= 4)
        {
            if (8u * sizeof(T) > GetNumberOfUnreadBits())
                return false;
            FromUnsignedBits(ReadNumber(8u * (unsigned)sizeof(T)), value);
            return true;
        }
        unsigned char bytes[sizeof(T)];
        if (!ReadBytes(bytes, sizeof(T)))
            return false;
        if (!IsNetworkOrder())
            Reverse(bytes, sizeof(T));
        std::memcpy(&value, bytes, sizeof(T));
        return true;
    }
    bool Read(SystemAddress& address)
    {
        if (GetNumberOfUnreadBits() < 48)
            return false;
        unsigned char octets[4];
        ReadBytes(octets, 4);
        for (unsigned char& octet : octets)
            octet = (unsigned char)~octet;
        std::memcpy(&address.binaryAddress, octets, 4);
        return Read(address.port);
    }
    bool IgnoreBits(unsigned numberOfBits)
    {
        if (numberOfBits > GetNumberOfUnreadBits())
            return false;
        m_ReadOffset += numberOfBits;
        return true;
    }
    bool IgnoreBytes(unsigned numberOfBytes) { return IgnoreBits(numberOfBytes * 8u); }

    // ---- where the stream stands
    unsigned GetNumberOfBitsUsed() const { return m_BitsUsed; }
    unsigned GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    unsigned GetNumberOfUnreadBits() const { return m_ReadOffset < m_BitsUsed ? m_BitsUsed - m_ReadOffset : 0; }
    unsigned GetReadOffset() const { return m_ReadOffset; }
    // Clamped to the bits written.
    void SetReadOffset(unsigned bits) { m_ReadOffset = bits < m_BitsUsed ? bits : m_BitsUsed; }
    // Back (or on, over zero bits) to the given bit.
    void SetWriteOffset(unsigned bits);
    unsigned char* GetData() const { return m_Data; }

private:
    template <class T>
    static void FromUnsignedBits(uint64_t bits, T& value)
    {
        typename std::conditional<sizeof(T) == 1, uint8_t,
                                  typename std::conditional<sizeof(T) == 2, uint16_t, uint32_t>::type>::type narrow =
            (decltype(narrow))bits;
        std::memcpy(&value, &narrow, sizeof(T) <= sizeof(narrow) ? sizeof(T) : sizeof(narrow));
    }
    // The next `count` bits (1 to 57) as a number; the caller checked that
    // they are there.
    uint64_t ReadNumber(unsigned count)
    {
        const unsigned offset = m_ReadOffset & 7;
        const size_t byte = m_ReadOffset >> 3;
        const size_t available = GetNumberOfBytesUsed() - byte;
        uint64_t word = 0;
        if (available >= 8)
        {
            std::memcpy(&word, m_Data + byte, 8);
            word = be64toh(word);
        }
        else
            for (size_t i = 0; i < available; ++i)
                word |= (uint64_t)m_Data[byte + i] << (56 - 8 * i);
        m_ReadOffset += count;
        return (word << offset) >> (64 - count);
    }
    static void Reverse(unsigned char* bytes, size_t count)
    {
        for (size_t i = 0; i < count / 2; ++i)
        {
            const unsigned char t = bytes[i];
            bytes[i] = bytes[count - 1 - i];
            bytes[count - 1 - i] = t;
        }
    }
    // Room for the given bits more (and one spare byte), owned.
    void Reserve(unsigned moreBits)
    {
        const size_t needed = ((size_t)m_BitsUsed + moreBits + 7) / 8 + 1;
        if (needed > m_Capacity || !m_Owned)
            Grow(needed);
    }
    void Grow(size_t bytes);
    // The top `count` bits of value (1 to 8), the rest of it zero.
    void WriteLeftAligned(unsigned value, unsigned count)
    {
        Reserve(count);
        const unsigned offset = m_BitsUsed & 7;
        unsigned char* at = m_Data + (m_BitsUsed >> 3);
        const unsigned char keep = (unsigned char)(0xFF00u >> offset);
        at[0] = (unsigned char)((at[0] & keep) | (value >> offset));
        if (offset + count > 8)
            at[1] = (unsigned char)(value << (8 - offset));
        m_BitsUsed += count;
    }
    // The next `count` bits (1 to 8) in the top bits; the caller checked
    // that they are there.
    unsigned ReadLeftAligned(unsigned count)
    {
        const unsigned offset = m_ReadOffset & 7;
        const unsigned char* at = m_Data + (m_ReadOffset >> 3);
        unsigned value = (unsigned char)(at[0] << offset);
        if (offset + count > 8)
            value |= at[1] >> (8 - offset);
        m_ReadOffset += count;
        return value & (0xFF00u >> count) & 0xFF;
    }
    void WriteBytes(const unsigned char* input, unsigned count)
    {
        if (count == 0)
            return;
        Reserve(count * 8u);
        if ((m_BitsUsed & 7) == 0)
        {
            std::memcpy(m_Data + (m_BitsUsed >> 3), input, count);
            m_BitsUsed += count * 8u;
            return;
        }
        for (unsigned i = 0; i < count; ++i)
            WriteLeftAligned(input[i], 8);
    }
    bool ReadBytes(unsigned char* output, unsigned count)
    {
        if ((uint64_t)count * 8u > GetNumberOfUnreadBits())
            return false;
        if (count == 0)
            return true;
        if ((m_ReadOffset & 7) == 0)
        {
            std::memcpy(output, m_Data + (m_ReadOffset >> 3), count);
            m_ReadOffset += count * 8u;
            return true;
        }
        for (unsigned i = 0; i < count; ++i)
            output[i] = (unsigned char)ReadLeftAligned(8);
        return true;
    }

    unsigned char* m_Data;
    size_t m_Capacity;
    bool m_Owned;
    unsigned m_BitsUsed;
    unsigned m_ReadOffset;
};
} // namespace RakNet
