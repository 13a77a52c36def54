/*
 * Converts text between UTF-8 and UTF-16 in both directions. On the way in, the lead byte gives
 * the sequence length, IsLegalUTF8 checks the whole sequence, and only then is it decoded and
 * written as one or two units. ConvertUTF8StringToUTF16 wraps that loop with a buffer sized for
 * the worst case. On the way out, surrogate pairs are joined first and each code point is then
 * written in its shortest form.
 */
#include "Runtime/Utilities/UTF8.h"

namespace
{
// Bytes that follow each lead byte. 4 and 5 belong to the obsolete five- and
// six-byte forms, which are never legal but still decide how far to look.
const unsigned char kTrailingBytesForUTF8[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
};

// What the shifted-in lead and trailing bytes add up to beyond the code point,
// by number of trailing bytes.
const uint32_t kOffsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                      0x03C82080UL, 0xFA082080UL, 0x82082080UL};

const uint32_t kReplacementChar = 0xFFFD;
const uint32_t kMaxBMP = 0xFFFF;
const uint32_t kMaxUTF16 = 0x10FFFF;
const uint32_t kSurrogateHighStart = 0xD800;
const uint32_t kSurrogateLowStart = 0xDC00;
const uint32_t kSurrogateLowEnd = 0xDFFF;
// A surrogate pair carries 20 bits, ten in each half, counted from 0x10000.
const int kHalfShift = 10;
const uint32_t kHalfBase = 0x10000;
const uint32_t kHalfMask = 0x3FF;

// The caller must have made sure that length bytes are readable, since all of them are looked at.
bool IsLegalUTF8(const unsigned char* source, int length)
{
    // Lengths 5 and 6 come from the table's 4 and 5 and end here.
    if (length < 1 || length > 4)
        return false;
    const unsigned char lead = source[0];
    for (int i = 1; i < length; ++i)
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    if (length >= 2)
    {
        // Some lead bytes narrow the range of the second byte. After E0 and F0 low values would be
        // overlong forms, after ED high values would be surrogates, and after F4 they would pass
        // 0x10FFFF.
        const unsigned char second = source[1];
        switch (lead)
        {
        case 0xE0: if (second < 0xA0) return false; break;
        case 0xED: if (second > 0x9F) return false; break;
        case 0xF0: if (second < 0x90) return false; break;
        case 0xF4: if (second > 0x8F) return false; break;
        default: break;
        }
    }
    // 0x80 to 0xBF can only be trailing bytes, and C0 and C1 could only spell values below 0x80 in
    // two bytes.
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    if (lead > 0xF4)
        return false;
    return true;
}
}

bool UTF8ToUTF16(const char* sourceChars, size_t length, uint16_t* target, size_t* unitsWritten)
{
    const unsigned char* source = reinterpret_cast<const unsigned char*>(sourceChars);
    const unsigned char* sourceEnd = source + length;
    uint16_t* const targetStart = target;
    // One unit per source byte is enough: sequences of one to three bytes give one unit, and four
    // bytes give two.
    uint16_t* const targetEnd = target + length;

    while (source < sourceEnd)
    {
        const int extraBytesToRead = kTrailingBytesForUTF8[*source];
        // A sequence cut off by the end of the text: keep what came before it.
        if (extraBytesToRead >= sourceEnd - source)
            break;
        if (!IsLegalUTF8(source, extraBytesToRead + 1))
        {
            *unitsWritten = 0;
            return false;
        }

        // The marker bits are added along with the payload and taken off in one subtraction. For
        // E2 82 AC the sum runs 0x3880, 0x3902, 0xE4080, 0xE412C; less 0xE2080 that leaves 0x20AC.
        uint32_t ch = 0;
        for (int i = 0; i < extraBytesToRead; ++i)
        {
            ch += *source++;
            ch <<= 6;
        }
        ch += *source++;
        ch -= kOffsetsFromUTF8[extraBytesToRead];

        if (target >= targetEnd)
            break;
        if (ch <= kMaxBMP)
        {
            if (ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd)
                *target++ = static_cast<uint16_t>(kReplacementChar);
            else
                *target++ = static_cast<uint16_t>(ch);
        }
        else if (ch > kMaxUTF16)
            *target++ = static_cast<uint16_t>(kReplacementChar);
        else
        {
            // No room for both halves of the pair: stop before the sequence.
            if (target + 1 >= targetEnd)
                break;
            // 0x1F600 becomes 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits 0x200
            // give DE00.
            ch -= kHalfBase;
            *target++ = static_cast<uint16_t>((ch >> kHalfShift) + kSurrogateHighStart);
            *target++ = static_cast<uint16_t>((ch & kHalfMask) + kSurrogateLowStart);
        }
    }
    *unitsWritten = static_cast<size_t>(target - targetStart);
    return true;
}

bool ConvertUTF8StringToUTF16(const std::string& utf8, std::vector<uint16_t>& utf16)
{
    utf16.resize(utf8.size());
    size_t written = 0;
    bool ok = UTF8ToUTF16(utf8.data(), utf8.size(), utf16.data(), &written);
    // Cuts the buffer to what was written; on failure written is 0, so the vector ends up empty.
    utf16.resize(written);
    return ok;
}

std::string ConvertUTF16ToUTF8String(const uint16_t* units, size_t count)
{
    std::string utf8;
    // Exact for ASCII only; other units take up to three bytes and the string grows.
    utf8.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t ch = units[i];
        if (ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd)
        {
            // The bounds test comes before the read of the next unit, so a high half at the very
            // end counts as unpaired.
            const bool paired = ch < kSurrogateLowStart && i + 1 < count && units[i + 1] >= kSurrogateLowStart &&
                                units[i + 1] <= kSurrogateLowEnd;
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The ++i consumes the low half;
            // an unpaired half consumes only itself, so the unit behind it is still converted.
            if (paired)
                ch = kHalfBase + ((ch - kSurrogateHighStart) << kHalfShift) + (units[++i] - kSurrogateLowStart);
            else
                ch = kReplacementChar;
        }
        if (ch < 0x80)
            utf8 += static_cast<char>(ch);
        else if (ch < 0x800)
        {
            utf8 += static_cast<char>(0xC0 | (ch >> 6));
            utf8 += static_cast<char>(0x80 | (ch & 0x3F));
        }
        else if (ch <= kMaxBMP)
        {
            // 0x20AC is split into 4, 6 and 6 bits and gives E2 82 AC.
            utf8 += static_cast<char>(0xE0 | (ch >> 12));
            utf8 += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (ch & 0x3F));
        }
        else
        {
            utf8 += static_cast<char>(0xF0 | (ch >> 18));
            utf8 += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return utf8;
}
