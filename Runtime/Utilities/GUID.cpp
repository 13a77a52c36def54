/*
 * Makes random 128-bit identifiers from the kernel's getrandom and turns them into hex text; a
 * failed read logs an error and leaves the identifier all zero.
 */
#include "Runtime/Utilities/GUID.h"

#include <cerrno>
#include <sys/random.h>

#include "Runtime/Utilities/LogAssert.h"

static bool ReadRandomBytes(unsigned char* bytes, size_t count)
{
    size_t done = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on after the bytes already filled.
    while (done < count)
    {
        ssize_t got = getrandom(bytes + done, count - done, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

void GUID::Init()
{
    unsigned char bytes[16];
    if (!ReadRandomBytes(bytes, sizeof(bytes)))
    {
        ErrorString("getrandom (bytes, sizeof(bytes), 0)");
        data[0] = data[1] = data[2] = data[3] = 0;
        return;
    }
    // Mark it as a random UUID (version 4, RFC 4122 variant), as the
    // platform's UUID service does.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    // The top two bits become 10: 0xFF turns into 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);

    for (int i = 0; i < 4; ++i)
        data[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                  uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24;
}

std::string GUIDToString(const GUID& guid)
{
    static const char kHexDigits[] = "0123456789abcdef";
    std::string text(32, '0');
    // Low nibble first: a word of 0x1A gives "a1000000".
    for (int word = 0; word < 4; ++word)
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = kHexDigits[(guid.data[word] >> (nibble * 4)) & 0xF];
    return text;
}
