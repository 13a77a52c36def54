/*
 * Compares the SHA-1 of each message in a table, passed as pointer and length, with its known
 * digest of 40 lower-case hex characters.
 */
#include "Runtime/Utilities/SHA1.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(SHA1, HexOfKnownMessages)
{
    // The data is a std::string so that a message holding one zero byte keeps its length.
    struct Case { std::string data; const char* hex; };
    const Case cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1, '\0'), "5ba93c9db0cff93f52b521d7420e43f6eda2784f"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases)
    {
        std::string hex = ComputeSHA1Hex(c.data.data(), c.data.size());
        EXPECT_EQ(40u, hex.size());
        EXPECT_EQ(c.hex, hex) << c.data.substr(0, 16);
    }
}
}
