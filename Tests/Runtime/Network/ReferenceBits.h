#pragma once
// The test's own writer of wire bits, independent of the kit's bit stream:
// bits most significant first, numbers of any width, right-aligned fields
// and the 48-bit address, packed into bytes at the end.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Bits as the wire has them, most significant first, written one by one.
class ReferenceBits
{
public:
    ReferenceBits& Bit(bool bit)
    {
        m_Bits.push_back(bit);
        return *this;
    }
    ReferenceBits& Bits(const char* text)
    {
        for (; *text != 0; ++text)
            if (*text == '0' || *text == '1')
                m_Bits.push_back(*text == '1');
        return *this;
    }
    // A number of the width, its most significant bit first.
    ReferenceBits& Number(uint64_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            m_Bits.push_back(((value >> i) & 1) != 0);
        return *this;
    }
    ReferenceBits& Byte(unsigned char value) { return Number(value, 8); }
    ReferenceBits& Text(const std::string& text)
    {
        for (char c : text)
            Byte((unsigned char)c);
        return *this;
    }
    // A right-aligned field taken from a little-endian 32-bit value: whole
    // bytes from the least significant, then the low bits of the next.
    ReferenceBits& RightAligned(uint32_t value, int width)
    {
        int byte = 0;
        for (; (byte + 1) * 8 <= width; ++byte)
            Number((value >> (8 * byte)) & 0xFF, 8);
        if (width % 8 != 0)
            Number((value >> (8 * byte)) & ((1u << (width % 8)) - 1), width % 8);
        return *this;
    }
    ReferenceBits& Float(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return Number(bits, 32);
    }
    // The complement of the dotted address's octets, then the port.
    ReferenceBits& Address(unsigned a, unsigned b, unsigned c, unsigned d, unsigned port)
    {
        return Byte((unsigned char)~a).Byte((unsigned char)~b).Byte((unsigned char)~c).Byte((unsigned char)~d)
            .Number(port, 16);
    }

    std::string String() const
    {
        std::string text;
        for (bool bit : m_Bits)
            text += bit ? '1' : '0';
        return text;
    }
    std::vector<unsigned char> Packed() const
    {
        std::vector<unsigned char> bytes((m_Bits.size() + 7) / 8, 0);
        for (size_t i = 0; i < m_Bits.size(); ++i)
            if (m_Bits[i])
                bytes[i / 8] |= (unsigned char)(0x80 >> (i % 8));
        return bytes;
    }
    size_t Size() const { return m_Bits.size(); }

private:
    std::vector<bool> m_Bits;
};

