/*
 * Appends one code point at a time to UTF-8 bytes or UTF-16 units by plain bit arithmetic. Neither
 * function checks its argument, so callers must keep out surrogates and values above 0x10FFFF.
 */
#pragma once
// Independent encoders the UTF-8 tests and fuzz target check the converter
// against.
#include <cstdint>
#include <string>
#include <vector>

inline void AppendUTF8(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
        out += char(cp);
    else if (cp < 0x800)
    {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    else
    {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

inline void AppendUTF16(std::vector<uint16_t>& out, uint32_t cp)
{
    if (cp < 0x10000)
        out.push_back(uint16_t(cp));
    else
    {
        // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give 0xD83D and its low ten bits
        // 0x200 give 0xDE00.
        out.push_back(uint16_t(0xD800 + ((cp - 0x10000) >> 10)));
        out.push_back(uint16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
}
