/*
 * Turns view IDs into text and into a compact bit form and back. Write picks the shortest form
 * that holds the ID, 16 or 32 bits, and leading tag bits tell Read which form and type follow. The
 * field widths, the limits and the tag order have to agree between the two, and IsWritable repeats
 * Write's limits.
 */
#include "Runtime/Network/NetworkViewID.h"

#include <cstdio>

#include "Platform/Network/BitStream.h"

namespace
{
// A field of the given width from a 32-bit value, right-aligned: its bytes
// least significant first, then the low bits of the next.
void WriteField(RakNet::BitStream& stream, uint32_t value, unsigned bits)
{
    // For 10 bits of 0x2A5 the bytes are A5 and 02: A5 goes out whole, then the low two bits of
    // 02. ReadField puts the same bytes together again.
    const unsigned char bytes[4] = { (unsigned char)value, (unsigned char)(value >> 8), (unsigned char)(value >> 16),
                                     (unsigned char)(value >> 24) };
    stream.WriteBits(bytes, bits, true);
}

uint32_t ReadField(RakNet::BitStream& stream, unsigned bits)
{
    unsigned char bytes[4] = { 0, 0, 0, 0 };
    stream.ReadBits(bytes, bits, true);
    return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) | ((uint32_t)bytes[3] << 24);
}

const uint32_t kLongSceneIDLimit = 0x3FFF;
const uint32_t kLongPrefixLimit = 0x7FFF;
const uint32_t kLongAllocatedLimit = 0x1FFFFFFF;
} // namespace

std::string NetworkViewID::ToString() const
{
    char text[64];
    if (type == kSceneID)
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", id, levelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %d", (int)id);
    return text;
}

bool NetworkViewID::IsWritable() const
{
    // The long forms' limits are enough, because they include the short ones.
    if (type == kSceneID)
        return id <= kLongSceneIDLimit && levelPrefix <= kLongPrefixLimit;
    return id <= kLongAllocatedLimit;
}

bool NetworkViewID::Write(const NetworkViewID& viewID, RakNet::BitStream& stream)
{
    if (viewID.type == kSceneID)
    {
        // Two tag bits, 4 of prefix and 10 of ID make 16. ID 1023 with prefix 15 still fits; ID
        // 1024 takes the 32-bit form. An ID too large for both returns false before any bit is
        // written.
        if (viewID.id < 1024 && viewID.levelPrefix <= 15)
        {
            stream.Write0();
            stream.Write0();
            WriteField(stream, viewID.levelPrefix, 4);
            WriteField(stream, viewID.id, 10);
            return true;
        }
        if (viewID.id <= kLongSceneIDLimit && viewID.levelPrefix <= kLongPrefixLimit)
        {
            stream.Write1();
            stream.Write0();
            stream.Write0();
            WriteField(stream, viewID.levelPrefix, 15);
            WriteField(stream, viewID.id, 14);
            return true;
        }
        return false;
    }
    if (viewID.id <= kLongSceneIDLimit)
    {
        stream.Write0();
        stream.Write1();
        WriteField(stream, viewID.id, 14);
        return true;
    }
    if (viewID.id <= kLongAllocatedLimit)
    {
        stream.Write1();
        stream.Write0();
        stream.Write1();
        WriteField(stream, viewID.id, 29);
        return true;
    }
    return false;
}

bool NetworkViewID::Read(RakNet::BitStream& stream, NetworkViewID& viewID)
{
    viewID = NetworkViewID();
    // 16 bits cover a whole short form, so only the long form needs a second check.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    const unsigned start = stream.GetReadOffset();
    bool longForm = stream.ReadBit();
    bool sixtyFour = false;
    if (longForm)
    {
        sixtyFour = stream.ReadBit();
        // Two of the 32 bits are read by now; the type bit and 29 bits of fields remain. On
        // failure the offset goes back, so the caller finds the stream where it was.
        if (stream.GetNumberOfUnreadBits() < (sixtyFour ? 62u : 30u))
        {
            stream.SetReadOffset(start);
            return false;
        }
    }
    const bool allocated = stream.ReadBit();
    viewID.type = allocated ? kAllocatedID : kSceneID;
    // The 64-bit form is never written: only its type is taken.
    if (sixtyFour)
        return true;
    if (allocated)
        viewID.id = ReadField(stream, longForm ? 29 : 14);
    else
    {
        viewID.levelPrefix = ReadField(stream, longForm ? 15 : 4);
        viewID.id = ReadField(stream, longForm ? 14 : 10);
    }
    return true;
}
