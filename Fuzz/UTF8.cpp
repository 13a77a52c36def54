// Feeds arbitrary bytes to the UTF-8 to UTF-16 converter and checks what it
// promises: it never writes past a target of one unit per source byte, fails
// with a count of 0, and on success gives well-formed UTF-16 that re-encodes
// to the input up to a cut-off final sequence.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Utilities/UTF8.h"
#include "Tests/Runtime/Utilities/UnicodeEncoding.h"
#include "Fuzz/FuzzCheck.h"

namespace
{
// How many bytes follow a lead byte, by the converter's own table.
size_t TrailingBytes(unsigned char lead)
{
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* source = reinterpret_cast<const char*>(data);
    // Exactly as many units as bytes, so the sanitizer sees any overrun.
    std::unique_ptr<uint16_t[]> target(new uint16_t[size == 0 ? 1 : size]);
    size_t written = 12345;
    bool ok = UTF8ToUTF16(source, size, target.get(), &written);

    std::vector<uint16_t> converted;
    bool convertedOk = ConvertUTF8StringToUTF16(std::string(source, size), converted);
    FuzzCheck(ok == convertedOk);
    FuzzCheck(converted.size() == (ok ? written : 0));

    if (!ok)
    {
        FuzzCheck(written == 0);
        return 0;
    }
    FuzzCheck(written <= size);
    for (size_t i = 0; i < written; ++i)
        FuzzCheck(converted[i] == target[i]);

    // Well-formed UTF-16: every surrogate is half of a high-low pair.
    std::string reencoded;
    for (size_t i = 0; i < written; ++i)
    {
        uint32_t unit = target[i];
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            FuzzCheck(i + 1 < written && target[i + 1] >= 0xDC00 && target[i + 1] <= 0xDFFF);
            uint32_t cp = 0x10000 + ((unit - 0xD800) << 10) + (target[i + 1] - 0xDC00);
            AppendUTF8(reencoded, cp);
            ++i;
        }
        else
        {
            FuzzCheck(unit < 0xDC00 || unit > 0xDFFF);
            AppendUTF8(reencoded, unit);
        }
    }

    // The input is the re-encoded text followed by at most one sequence that
    // announces more bytes than are left.
    FuzzCheck(reencoded.size() <= size);
    FuzzCheck(reencoded.compare(0, std::string::npos, source, reencoded.size()) == 0);
    size_t tail = size - reencoded.size();
    if (tail != 0)
        FuzzCheck(TrailingBytes(data[reencoded.size()]) >= tail);
    return 0;
}
