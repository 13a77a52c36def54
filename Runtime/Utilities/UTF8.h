#pragma once
// UTF-8 to UTF-16 conversion for text layout, and back for managed strings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Converts length bytes of UTF-8 into target, which must hold length units.
// Surrogate and out-of-range code points become U+FFFD; a sequence cut off by
// the end of the source ends the text there. Illegal UTF-8 gives false with
// *unitsWritten 0.
bool UTF8ToUTF16(const char* source, size_t length, uint16_t* target, size_t* unitsWritten);

// The whole string into utf16 (emptied on failure).
bool ConvertUTF8StringToUTF16(const std::string& utf8, std::vector<uint16_t>& utf16);

// The units as UTF-8, every unit kept (a NUL unit is a zero byte); a
// surrogate without its other half becomes U+FFFD.
std::string ConvertUTF16ToUTF8String(const uint16_t* units, size_t count);
