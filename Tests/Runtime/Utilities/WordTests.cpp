/*
 * Pins the behaviour of the string helpers with tables of inputs and expected results: case
 * changes, comparison, prefixes, joining, number parsing and formatting, replacing and splitting.
 * The rows concentrate on edges where callers could be surprised, such as bytes above 0x7F, empty
 * arguments, numbers out of range and text that grows while it is being replaced. The tests share
 * no state and can run in any order.
 */
#include "Runtime/Utilities/Word.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{
TEST(Word, CaseChangesOnlyTouchASCIILetters)
{
    for (int i = 0; i < 256; ++i)
    {
        char c = static_cast<char>(i);
        // Upper and lower case ASCII letters lie 32 apart ('A' is 65, 'a' is 97); the other byte
        // values must come back unchanged.
        char lower = (i >= 'A' && i <= 'Z') ? static_cast<char>(i + 32) : c;
        char upper = (i >= 'a' && i <= 'z') ? static_cast<char>(i - 32) : c;
        EXPECT_EQ(lower, ToLower(c)) << i;
        EXPECT_EQ(upper, ToUpper(c)) << i;
    }
}

TEST(Word, StringCaseHelpersKeepEveryOtherByte)
{
    // The characters [, @, ` and { stand directly beside the letter ranges, so a limit off by one
    // would alter them. The bytes C3 96 are one UTF-8 letter, which must stay as it is.
    const std::string text = "Hello, W\xC3\x96rld [@`{] 09";
    EXPECT_EQ("hello, w\xC3\x96rld [@`{] 09", ToLowerString(text));
    EXPECT_EQ("HELLO, W\xC3\x96RLD [@`{] 09", ToUpperString(text));
    std::string inPlace = text;
    ToUpperInPlace(inPlace);
    EXPECT_EQ(ToUpperString(text), inPlace);
    EXPECT_EQ("", ToLowerString(""));
}

TEST(Word, CompareStringsIgnoreCaseGivesTheFirstDifference)
{
    struct Case { const char* a; const char* b; int expected; };
    // The result is the difference of the first unequal characters, not just a sign. "ab" against
    // "a" compares 'b' with the terminating zero and gives 98. "Z" against "[" gives 122 - 91 =
    // 31; compared in upper case it would be -1. The byte 0xC3 counts as 195 - 256 = -61.
    const Case cases[] = {
        {"", "", 0},
        {"abc", "ABC", 0},
        {"MiXeD", "mixed", 0},
        {"a", "b", -1},
        {"B", "a", 1},
        {"ab", "a", 'b'},
        {"a", "ab", -'b'},
        {"Z", "[", 'z' - '['},   // compared lower-cased
        {"[", "a", '[' - 'a'},
        {"a\xC3", "a", -61},      // bytes above 0x7F count as negative
        {"\xC3", "\xC4", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CompareStringsIgnoreCase(c.a, c.b)) << c.a << " / " << c.b;
}

TEST(Word, BeginsWithComparesThePrefixLength)
{
    struct Case { std::string text; const char* prefix; bool expected; };
    // A text shorter than the prefix must not match, and an empty prefix matches even an empty
    // text.
    const Case cases[] = {
        {"Content/Textures", "Content", true},
        {"Content", "Content", true},
        {"Content", "", true},
        {"", "", true},
        {"Conten", "Content", false},
        {"content/x", "Content", false},
        {"", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, BeginsWith(c.text, c.prefix)) << c.text << " / " << c.prefix;
}

TEST(Word, ConcatStringsJoinsBoth)
{
    EXPECT_EQ("foobar", ConcatStrings("foo", "bar"));
    EXPECT_EQ("foo", ConcatStrings("foo", ""));
    EXPECT_EQ("", ConcatStrings("", ""));
}

TEST(Word, StringToIntReadsTheLeadingNumber)
{
    struct Case { const char* text; int expected; };
    const Case cases[] = {
        {"42", 42},
        {"  -17x", -17},
        {"+5", 5},
        {"007", 7},
        {"12.9", 12},
        {"abc", 0},
        {"", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        // Out of range saturates instead of wrapping to the low 32 bits.
        {"3000000000", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-3000000000", INT_MIN},
    };
    for (const Case& c : cases)
    {
        // Both overloads, for a C string and a std::string, have to agree on every row.
        EXPECT_EQ(c.expected, StringToInt(c.text)) << c.text;
        EXPECT_EQ(c.expected, StringToInt(std::string(c.text))) << c.text;
    }
}

TEST(Word, FormatIntToStringKeepsAtMost254Characters)
{
    EXPECT_EQ("5", FormatIntToString(5, "%d"));
    EXPECT_EQ("-00012", FormatIntToString(-12, "%06d"));
    EXPECT_EQ("ff", FormatIntToString(255, "%x"));
    // Asks for 300 digits and gets the first 254, which are zeros: the final 1 is cut off. The
    // widths 254 and 253 below show that the limit itself still fits.
    std::string wide = FormatIntToString(1, "%0300d");
    EXPECT_EQ(254u, wide.size());
    EXPECT_EQ(std::string(254, '0'), wide);
    EXPECT_EQ(254u, FormatIntToString(7, "%0254d").size());
    EXPECT_EQ(253u, FormatIntToString(7, "%0253d").size());
}

TEST(Word, ReplaceStringReplacesEveryOccurrenceOnce)
{
    struct Case { std::string text; std::string find; std::string replace; size_t start; std::string expected; };
    // "aaa" growing to six letters shows that inserted text is not searched again. A start of 1
    // skips the match at 0, while a start beyond the end or an empty search text changes nothing.
    const Case cases[] = {
        {"aaa", "a", "aa", 0, "aaaaaa"},
        {"abcabc", "b", "", 0, "acac"},
        {"abcabc", "abc", "x", 0, "xx"},
        {"abcabc", "abc", "x", 1, "abcx"},
        {"abc", "", "x", 0, "abc"},
        {"abc", "z", "x", 0, "abc"},
        {"abc", "a", "x", 10, "abc"},
        {"a.b.c", ".", "::", 0, "a::b::c"},
        {"xxxx", "xx", "x", 0, "xx"},
    };
    for (const Case& c : cases)
    {
        std::string text = c.text;
        ReplaceString(text, c.find, c.replace, c.start);
        EXPECT_EQ(c.expected, text) << c.text << " " << c.find << "->" << c.replace;
    }
}

TEST(Word, SplitLeavesOutEmptyPieces)
{
    typedef std::vector<std::string> Pieces;
    struct Case { std::string text; char separator; Pieces expected; };
    const Case cases[] = {
        {",a,,b,", ',', {"a", "b"}},
        {"", ',', {}},
        {",,,", ',', {}},
        {"abc", ',', {"abc"}},
        {"a b  c", ' ', {"a", "b", "c"}},
        {"path/to/file", '/', {"path", "to", "file"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Split(c.text.data(), c.text.size(), c.separator)) << c.text;

    // Only the given length is read.
    const char text[] = "a,b,c";
    // Length 3 covers "a,b", so the "c" must not appear.
    EXPECT_EQ(Pieces({"a", "b"}), Split(text, 3, ','));
}
}
