/*
 * Writes text to a bit stream as a byte count and raw bytes, and reads it back. Both encoders take
 * their length from EncodedLength(), so they cut a text alike; both decoders ask PeekCount() first
 * and move the read position only once the count is known to fit. The language argument is
 * ignored.
 */
#include "Platform/Network/StringCompressor.h"

#include <cstdint>
#include <cstring>

#include "Platform/Network/BitStream.h"

namespace RakNet
{
namespace
{
// The longest text the 16-bit count can carry.
const int kMaximumEncodedLength = 0xFFFF;

int EncodedLength(const char* input, size_t available, int maxCharsToWrite)
{
    if (maxCharsToWrite <= 1 || input == nullptr)
        return 0;
    size_t limit = (size_t)maxCharsToWrite - 1;
    if (limit > (size_t)kMaximumEncodedLength)
        limit = kMaximumEncodedLength;
    // A limit of 256 gives at most 255 bytes, fewer when a zero byte or the end of the input comes
    // first.
    const size_t length = strnlen(input, available < limit ? available : limit);
    return (int)length;
}

// The count and where the text starts, when both fit; nothing consumed.
bool PeekCount(BitStream& input, int maxCharsToWrite, uint16_t* count)
{
    const unsigned start = input.GetReadOffset();
    if (!input.Read(*count))
        return false;
    // The unread bits are measured after the count itself, so a count of 3 needs 24 more bits.
    const bool fits = (int)*count < maxCharsToWrite && (uint64_t)*count * 8u <= input.GetNumberOfUnreadBits();
    // Rewound on success too, which is why the decoders skip the 16 bits themselves.
    input.SetReadOffset(start);
    return fits;
}
} // namespace

StringCompressor* StringCompressor::Instance()
{
    static StringCompressor instance;
    return &instance;
}

void StringCompressor::EncodeString(const char* input, int maxCharsToWrite, BitStream* output, int)
{
    // The size of a bare pointer's text is unknown, so only the limit bounds the scan.
    const int length = EncodedLength(input, (size_t)-1, maxCharsToWrite);
    output->Write((uint16_t)length);
    output->Write(input, (unsigned)length);
}

void StringCompressor::EncodeString(const std::string& input, int maxCharsToWrite, BitStream* output, int)
{
    const int length = EncodedLength(input.c_str(), input.size(), maxCharsToWrite);
    output->Write((uint16_t)length);
    output->Write(input.data(), (unsigned)length);
}

bool StringCompressor::DecodeString(char* output, int maxCharsToWrite, BitStream* input, int)
{
    if (maxCharsToWrite <= 0)
        return false;
    output[0] = 0;
    uint16_t count = 0;
    if (!PeekCount(*input, maxCharsToWrite, &count))
        return false;
    input->IgnoreBits(16);
    input->Read(output, count);
    // In range, because PeekCount() passes only counts below maxCharsToWrite.
    output[count] = 0;
    return true;
}

bool StringCompressor::DecodeString(std::string* output, int maxCharsToWrite, BitStream* input, int)
{
    output->clear();
    uint16_t count = 0;
    if (maxCharsToWrite <= 0 || !PeekCount(*input, maxCharsToWrite, &count))
        return false;
    input->IgnoreBits(16);
    output->resize(count);
    if (count > 0)
        input->Read(&(*output)[0], count);
    // The text ends at its first NUL, as in a character buffer.
    output->resize(strnlen(output->data(), count));
    return true;
}
} // namespace RakNet
