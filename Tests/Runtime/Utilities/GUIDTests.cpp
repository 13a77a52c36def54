#include "Runtime/Utilities/GUID.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
TEST(GUID, TextFormWritesEachWordFromItsLowestNibble)
{
    struct Case { GUID guid; const char* text; };
    const Case cases[] = {
        {GUID(0, 0, 0, 0), "00000000000000000000000000000000"},
        {GUID(1, 0, 0, 0), "10000000000000000000000000000000"},
        {GUID(0x12345678, 0, 0, 0), "87654321000000000000000000000000"},
        // Bytes 0x12 0x34 at the start of memory: the word's two low bytes.
        {GUID(0x3412, 0, 0, 0), "21430000000000000000000000000000"},
        {GUID(0, 0, 0, 0xF0000000), "0000000000000000000000000000000f"},
        {GUID(0xDEADBEEF, 0x01234567, 0x89ABCDEF, 0xFFFFFFFF), "feebdaed76543210fedcba98ffffffff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, GUIDToString(c.guid));
}

TEST(GUID, InitMakesDistinctRandomVersion4UUIDs)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        GUID guid;
        guid.Init();
        std::string text = GUIDToString(guid);
        ASSERT_EQ(32u, text.size());
        EXPECT_EQ(std::string::npos, text.find_first_not_of("0123456789abcdef"));
        EXPECT_TRUE(seen.insert(text).second) << text;
        // UUID byte 6 is bits 16-23 of word 1; its high nibble is the version.
        EXPECT_EQ(4u, (guid.data[1] >> 20) & 0xF);
        // UUID byte 8 is the low byte of word 2; its top bits are the variant.
        EXPECT_EQ(0x80u, guid.data[2] & 0xC0);
    }
}
}
