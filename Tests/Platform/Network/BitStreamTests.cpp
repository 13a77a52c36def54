// The kit's bit stream and string encoding on their own: bit order across
// byte edges, aligned and unaligned whole bytes, numbers in network order,
// reads that fail without consuming, streams over borrowed bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Network/BitStream.h"
#include "Platform/Network/StringCompressor.h"

namespace
{
// Copies the bytes out, so the result stays comparable after the stream changes or goes away.
std::vector<unsigned char> Bytes(const RakNet::BitStream& stream)
{
    return std::vector<unsigned char>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// Bits as text, most significant first, for readable failures.
std::string Bits(const RakNet::BitStream& stream)
{
    // Bit i sits in byte i / 8 at shift 7 - i % 8. Bit 9, for example, is read from byte 1 shifted
    // right by 6.
    std::string text;
    for (unsigned i = 0; i < stream.GetNumberOfBitsUsed(); ++i)
        text += (stream.GetData()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return text;
}
} // namespace

TEST(BitStream, BitsGoMostSignificantFirstAndFieldsSpanBytes)
{
    struct Case
    {
        const char* name;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        void (*write)(RakNet::BitStream&);
        const char* bits;
    };
    const Case cases[] = {
        { "single bits", [](RakNet::BitStream& s) { s.Write1(); s.Write0(); s.Write1(); s.Write1(); }, "1011" },
        { "right-aligned 3 of 0x05", [](RakNet::BitStream& s) { const unsigned char v = 0x05; s.WriteBits(&v, 3, true); }, "101" },
        { "left-aligned 3 of 0xA0", [](RakNet::BitStream& s) { const unsigned char v = 0xA0; s.WriteBits(&v, 3, false); }, "101" },
        { "12 right-aligned bits after one", [](RakNet::BitStream& s) {
              // The single bit pushes everything after it off the byte edge. Right-aligned, the 12
              // bits are the whole of 0xC3 (11000011) and then the low four bits of 0x0A (1010),
              // which gives 1 11000011 1010.
              s.Write1();
              const unsigned char v[2] = { 0xC3, 0x0A };
              s.WriteBits(v, 12, true);
          }, "1110000111010" },
        { "a byte after 5 bits", [](RakNet::BitStream& s) {
              // Five ones leave three free bits in the first byte, so 0x81 is split: 100 ends that
              // byte and 00001 starts the next.
              const unsigned char v = 0x1F;
              s.WriteBits(&v, 5, true);
              s.Write((unsigned char)0x81);
          }, "1111110000001" },
        { "uint16 after one bit", [](RakNet::BitStream& s) { s.Write0(); s.Write((uint16_t)0x8001); }, "01000000000000001" },
        { "int32 -2", [](RakNet::BitStream& s) { s.Write((int32_t)-2); }, "11111111111111111111111111111110" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new stream, because the expected text covers the stream from its first
        // bit.
        RakNet::BitStream stream;
        c.write(stream);
        EXPECT_EQ(c.bits, Bits(stream));
    }
}

TEST(BitStream, NumbersTravelMostSignificantByteFirstAndReadBack)
{
    RakNet::BitStream stream;
    // One leading bit keeps every later value off the byte edges, so each number has to be split
    // across bytes on the way in and joined again on the way out.
    stream.Write1();
    stream.Write((uint16_t)0x1234);
    // This is the complement of 0x01234567, that is 0xFEDCBA98: a negative value whose four bytes
    // all differ, so swapped bytes would show.
    stream.Write((int32_t)-19088744);
    stream.Write((uint64_t)0x0102030405060708ull);
    stream.Write(1.5f);
    stream.Write(-0.25);
    // After the leading bit, the 16-bit value's bytes in order: 0x12 shifted by one.
    EXPECT_EQ(0x80 | (0x12 >> 1), stream.GetData()[0]);
    EXPECT_EQ(1u + 16 + 32 + 64 + 32 + 64, stream.GetNumberOfBitsUsed());

    bool bit = false;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    // The reads follow the order of the writes, since the stream holds no type marks. The chain
    // stops at the first read that fails.
    ASSERT_TRUE(stream.Read(bit) && stream.Read(u16) && stream.Read(i32) && stream.Read(u64) && stream.Read(f) &&
                stream.Read(d));
    EXPECT_TRUE(bit);
    EXPECT_EQ(0x1234, u16);
    EXPECT_EQ(-19088744, i32);
    EXPECT_EQ(0x0102030405060708ull, u64);
    // 1.5 and -0.25 are exact in binary, so plain equality is right here.
    EXPECT_EQ(1.5f, f);
    EXPECT_EQ(-0.25, d);
    // All 209 bits are used up, so no padding was put between the values.
    EXPECT_EQ(0u, stream.GetNumberOfUnreadBits());

    // Without the leading bit the values start on a byte edge and the network order can be read
    // directly from the bytes.
    RakNet::BitStream aligned;
    aligned.Write((uint32_t)0xA1B2C3D4u);
    EXPECT_EQ((std::vector<unsigned char>{ 0xA1, 0xB2, 0xC3, 0xD4 }), Bytes(aligned));
}

TEST(BitStream, ReadsThatNeedMoreBitsFailAndConsumeNothing)
{
    // 16 bits and one more make 17. Skipping 3 leaves 14, and each read below asks for 15 or 16.
    RakNet::BitStream stream;
    stream.Write((uint16_t)0xBEEF);
    stream.Write1();
    stream.IgnoreBits(3);
    struct Case
    {
        const char* name;
        bool (*read)(RakNet::BitStream&);
    };
    const Case cases[] = {
        { "uint16", [](RakNet::BitStream& s) { uint16_t v; return s.Read(v); } },
        { "15 bits", [](RakNet::BitStream& s) { unsigned char v[2]; return s.ReadBits(v, 15, true); } },
        { "2 bytes", [](RakNet::BitStream& s) { char v[2]; return s.Read(v, 2); } },
        { "ignore 15", [](RakNet::BitStream& s) { return s.IgnoreBits(15); } },
    };
    // The cases share one stream on purpose: a failed read that moved the position would show in
    // the offset checks here and disturb the cases after it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.read(stream));
        EXPECT_EQ(3u, stream.GetReadOffset());
        EXPECT_EQ(14u, stream.GetNumberOfUnreadBits());
    }
    unsigned char rest[2] = { 0, 0 };
    ASSERT_TRUE(stream.ReadBits(rest, 14, true));
    // 0xBEEF after its first 3 bits, then the set bit: 1 1110 1110 1111 1.
    EXPECT_EQ(0xF7, rest[0]);
    // The last six bits, 011111, come out right-aligned in their byte: 0x1F and not 0x7C.
    EXPECT_EQ(0x1F, rest[1]);
    // All 17 bits are taken by now. ReadBit can only answer false, while Read reports the failure
    // through its return value.
    EXPECT_FALSE(stream.ReadBit());
    bool none = true;
    EXPECT_FALSE(stream.Read(none));
}

TEST(BitStream, StreamsAppendOthersAndBorrowBytesUntilWritten)
{
    unsigned char borrowed[3] = { 0xF0, 0x0F, 0xAA };
    RakNet::BitStream reader(borrowed, 3, false);
    // With false as the last argument the stream works directly on the caller's array, which must
    // therefore outlive it.
    EXPECT_EQ(borrowed, reader.GetData());
    // Appending a stream takes its unread part only, so after this skip 20 of the 24 bits go over.
    reader.IgnoreBits(4);

    RakNet::BitStream out;
    out.Write1();
    out.Write(reader);
    EXPECT_EQ("1" "0000" "00001111" "10101010", Bits(out));

    // Writing to a borrowing stream copies first: the caller's bytes stay.
    reader.Write0();
    // Appending one bit gave the reader storage of its own. Its 24 bits moved along and the new
    // one makes 25.
    EXPECT_NE(borrowed, reader.GetData());
    EXPECT_EQ(0xF0, borrowed[0]);
    EXPECT_EQ(25u, reader.GetNumberOfBitsUsed());

    // Moving the write position back also shortens the stream: 21 bits become the first three,
    // 100, and the next bit follows them.
    out.SetWriteOffset(3);
    out.Write1();
    EXPECT_EQ("1001", Bits(out));
    out.Reset();
    EXPECT_EQ(0u, out.GetNumberOfBitsUsed());
    for (int i = 0; i < 1000; ++i)
        out.Write((uint32_t)i);
    // The read offset counts bits, so the last of the 1000 values begins at 999 * 32 = 31968.
    out.SetReadOffset(999 * 32);
    uint32_t last = 0;
    ASSERT_TRUE(out.Read(last));
    EXPECT_EQ(999u, last);
}

TEST(StringCompressor, TextsRoundTripWithinTheLimitAndBadCountsFailWithoutConsuming)
{
    RakNet::StringCompressor& compressor = *RakNet::StringCompressor::Instance();
    RakNet::BitStream stream;
    stream.Write1();
    compressor.EncodeString("level one", 4096, &stream);
    // The limit counts the closing NUL, as a character buffer would, so of 5000 characters 4095
    // are kept.
    compressor.EncodeString(std::string(5000, 'x'), 4096, &stream);
    compressor.EncodeString("", 4096, &stream);
    // Skips the leading bit, which is there so that the texts are stored and read off the byte
    // edges.
    stream.IgnoreBits(1);
    char text[4096];
    ASSERT_TRUE(compressor.DecodeString(text, sizeof(text), &stream));
    EXPECT_STREQ("level one", text);
    std::string longText;
    ASSERT_TRUE(compressor.DecodeString(&longText, 4096, &stream));
    EXPECT_EQ(std::string(4095, 'x'), longText);
    ASSERT_TRUE(compressor.DecodeString(text, sizeof(text), &stream));
    EXPECT_STREQ("", text);

    // A text read from the wire ends at its first NUL, as it would in a
    // character buffer, and the whole count is consumed: what was read
    // encodes back to the same text.
    const unsigned char withNul[] = { 0x00, 0x04, 'a', 'b', 0x00, 'c', 0x00, 0x01, 'z' };
    // The wire form is a two-byte count and then the characters: 4 for a, b, NUL, c, and 1 for z.
    RakNet::BitStream wire(const_cast<unsigned char*>(withNul), sizeof(withNul), true);
    std::string cut;
    ASSERT_TRUE(compressor.DecodeString(&cut, 4096, &wire));
    EXPECT_EQ("ab", cut);
    // This works only if all four counted characters were consumed. Had reading stopped at the
    // NUL, the next count would be made of 'c' and 0x00, that is 0x6300.
    ASSERT_TRUE(compressor.DecodeString(text, sizeof(text), &wire));
    EXPECT_STREQ("z", text);
    RakNet::BitStream again;
    compressor.EncodeString(cut, 4096, &again);
    std::string back;
    ASSERT_TRUE(compressor.DecodeString(&back, 4096, &again));
    EXPECT_EQ(cut, back);

    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        int limit;
    };
    // In turn: 5 characters announced with 2 present, 3 characters that leave no room for the NUL
    // in a buffer of 3, and one byte where the count needs two.
    const Case cases[] = {
        { "count beyond the bits", { 0x00, 0x05, 'a', 'b' }, 100 },
        { "count beyond the buffer", { 0x00, 0x03, 'a', 'b', 'c' }, 3 },
        { "count cut short", { 0x00 }, 100 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RakNet::BitStream bad(const_cast<unsigned char*>(c.bytes.data()), (unsigned)c.bytes.size(), true);
        // Old text is put in first, so the empty string afterwards proves that a failed decode
        // clears the buffer.
        std::strcpy(text, "old");
        EXPECT_FALSE(compressor.DecodeString(text, c.limit, &bad));
        EXPECT_STREQ("", text);
        EXPECT_EQ(0u, bad.GetReadOffset());
    }
}
