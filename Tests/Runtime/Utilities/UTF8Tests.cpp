/*
 * Tests conversion between UTF-8 and UTF-16 in both directions. Hand-written tables pin the edges
 * of each encoded length, truncated input and illegal input, and two sweeps run over the scalar
 * values, taking their expected results from the encoders in UnicodeEncoding.h. The two directions
 * treat bad input differently: illegal UTF-8 fails the whole conversion and leaves no units, while
 * a lone surrogate in UTF-16 is replaced and the rest goes on.
 */
#include "Runtime/Utilities/UTF8.h"
#include "Tests/Runtime/Utilities/UnicodeEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
typedef std::vector<uint16_t> Units;

// Makes bytes readable in failure messages: 0xC3 0xA9 becomes "C3 A9 ". The loop variable is
// unsigned because a negative char would index before the start of the digit table.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes)
    {
        text += digits[b >> 4];
        text += digits[b & 0xF];
        text += ' ';
    }
    return text;
}

TEST(UTF8ToUTF16, ConvertsLegalTextAndRejectsIllegalText)
{
    struct Case { std::string bytes; bool ok; Units units; };
    // The legal rows sit at the first and last code point of each length, such as 0x7F and 0x80,
    // or 0x7FF and 0x800, where a wrong limit shows first. 0xD7FF and 0xE000 are the neighbours of
    // the surrogate range.
    const Case cases[] = {
        {"", true, {}},
        {"abc", true, {'a', 'b', 'c'}},
        {"\x7F", true, {0x7F}},
        {"\xC2\x80", true, {0x80}},
        {"\xC3\xA9", true, {0xE9}},
        {"\xDF\xBF", true, {0x7FF}},
        {"\xE0\xA0\x80", true, {0x800}},
        {"\xE2\x82\xAC", true, {0x20AC}},
        {"\xED\x9F\xBF", true, {0xD7FF}},
        {"\xEE\x80\x80", true, {0xE000}},
        {"\xEF\xBF\xBF", true, {0xFFFF}},
        {"\xF0\x90\x80\x80", true, {0xD800, 0xDC00}},
        {"\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}},
        {"\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}},
        {"a\xC3\xA9z", true, {'a', 0xE9, 'z'}},
        // Cut off by the end of the text: what came before stands.
        {"a\xE2\x82", true, {'a'}},
        {"a\xF0\x9F\x98", true, {'a'}},
        {"\xC3", true, {}},
        {"ab\xFF", true, {'a', 'b'}}, // announces five more bytes
        // Illegal: overlong forms, surrogates, beyond U+10FFFF, bad trailing bytes.
        {"\xC0\x80", false, {}},
        {"\xC1\xBF", false, {}},
        {"\xE0\x80\x80", false, {}},
        {"\xE0\x9F\xBF", false, {}},
        {"\xED\xA0\x80", false, {}},
        {"\xED\xBF\xBF", false, {}},
        {"\xF0\x80\x80\x80", false, {}},
        {"\xF0\x8F\xBF\xBF", false, {}},
        {"\xF4\x90\x80\x80", false, {}},
        {"\xF5\x80\x80\x80", false, {}},
        {"\xF8\x88\x80\x80\x80", false, {}},
        {"\xFC\x84\x80\x80\x80\x80", false, {}},
        {"\x80", false, {}},
        {"\xBF", false, {}},
        {"\xC3\x28", false, {}},
        {"\xC3\xC3", false, {}},
        {"\xE2\x28\xA1", false, {}},
        {"\xE2\x82\x28", false, {}},
        {"\xF0\x9F\x98\x28", false, {}},
        // Below the range the lead byte allows, yet not a trailing byte either.
        {std::string("\xED\x41\x80"), false, {}},
        {std::string("\xF4\x7F\x80\x80"), false, {}},
        {std::string("\xE0\x20\x80"), false, {}},
        // Units written before the illegal byte are dropped too.
        {"ab\xC0\x80" "cd", false, {}},
    };
    for (const Case& c : cases)
    {
        // Filled beforehand, so a conversion that appends, or that leaves old units behind on
        // failure or empty input, does not pass.
        Units units{1, 2, 3};
        EXPECT_EQ(c.ok, ConvertUTF8StringToUTF16(c.bytes, units)) << Hex(c.bytes);
        EXPECT_EQ(c.units, units) << Hex(c.bytes);
    }
}

TEST(UTF8ToUTF16, ReportsTheUnitCountAndZeroOnFailure)
{
    const char good[] = "x\xF0\x9F\x98\x80y";
    // One unit per input byte is enough room, since no UTF-8 sequence yields more units than it
    // has bytes: the four-byte one here gives two.
    uint16_t target[sizeof(good) - 1];
    size_t written = 99;
    EXPECT_TRUE(UTF8ToUTF16(good, sizeof(good) - 1, target, &written));
    ASSERT_EQ(4u, written);
    EXPECT_EQ(0xD83D, target[1]);
    EXPECT_EQ(0xDE00, target[2]);
    EXPECT_EQ('y', target[3]);

    // Three good characters come before the stray trailing byte, so a count of zero shows that
    // partial progress is not reported.
    const char bad[] = "xyz\x80";
    uint16_t badTarget[sizeof(bad) - 1];
    written = 99;
    EXPECT_FALSE(UTF8ToUTF16(bad, sizeof(bad) - 1, badTarget, &written));
    EXPECT_EQ(0u, written);
}

TEST(UTF8ToUTF16, EmbeddedNulIsAUnit)
{
    Units units;
    // The explicit length 3 is needed; built from the bare literal, the string would end at the
    // NUL.
    EXPECT_TRUE(ConvertUTF8StringToUTF16(std::string("a\0b", 3), units));
    EXPECT_EQ(Units({'a', 0, 'b'}), units);
}

TEST(UTF8ToUTF16, EveryScalarValueRoundTrips)
{
    std::string utf8;
    Units expected;
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp)
    {
        // Surrogates are not scalar values. A single one encoded here would make the conversion of
        // the whole string fail.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        AppendUTF8(utf8, cp);
        AppendUTF16(expected, cp);
    }
    Units units;
    ASSERT_TRUE(ConvertUTF8StringToUTF16(utf8, units));
    ASSERT_EQ(expected.size(), units.size());
    EXPECT_TRUE(expected == units);
}

TEST(UTF16ToUTF8, EncodesEveryUnitAndReplacesLoneSurrogates)
{
    // In the last row the first 0xD83D is followed by another high half, so it becomes U+FFFD (EF
    // BF BD), while the second still pairs with 0xDE00.
    const struct
    {
        Units units;
        std::string bytes;
    } cases[] = {
        {{}, ""},
        {{'a', 0, 'b'}, std::string("a\0b", 3)},
        {{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
        // Halves without their other half.
        {{0xD83D}, "\xEF\xBF\xBD"},
        {{0xDE00, 'x'}, "\xEF\xBF\xBDx"},
        {{0xD83D, 'x', 0xDE00}, "\xEF\xBF\xBDx\xEF\xBF\xBD"},
        {{0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(c.bytes), Hex(ConvertUTF16ToUTF8String(c.units.data(), c.units.size())));
}

TEST(UTF16ToUTF8, EveryScalarValueRoundTrips)
{
    // Converts one code point per call, so a failure can name the value that caused it.
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp)
    {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        std::string expected;
        AppendUTF8(expected, cp);
        Units units;
        AppendUTF16(units, cp);
        ASSERT_EQ(expected, ConvertUTF16ToUTF8String(units.data(), units.size())) << cp;
    }
}
}
