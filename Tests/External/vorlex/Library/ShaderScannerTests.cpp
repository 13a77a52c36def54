/*
 * Checks the shader scanner by turning each text into a line of readable tokens and comparing it
 * with the expected line. Most tests hold a table of rows, which ExpectScans or
 * ExpectScansWithMessages passes through Scan, and Scan formats what NextToken returns with
 * TokenText. The scanner is modal: a word such as "ZTest" or "SetTexture" changes which keywords
 * the following text can match, so many rows exist to show when a mode begins and ends. Scan
 * builds a new scanner for each text, so rows cannot affect one another. Tests about reuse, raw
 * bytes or interleaving drive a ShaderScanner directly, and must call ScanFromString before
 * NextToken.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderErrors.h"
#include "External/vorlex/Library/ShaderScanner.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/External/vorlex/Library/ParsedShaderDump.h"

namespace
{
using Vorlex::ShaderScanner;
using Vorlex::ShaderToken;

// A token as text: its kind's name, then "=value" for keywords that carry
// one, "(text)" for identifiers, strings and references, "(number)" for
// numbers; with withLines, "@line" as the scanner counted it after the token.
std::string TokenText(const ShaderToken& token)
{
    // A single-character token has the character's own code as its kind, so '{' prints as '{' in
    // quotes. Zero is left out because it means the end of the text.
    if (token.kind > 0 && token.kind < 256)
        return FormatString("'%c'", token.kind);
    // From here on kinds are told apart by name, so the expected strings in the tables depend on
    // the exact spelling GetShaderTokenName returns.
    std::string name = Vorlex::GetShaderTokenName(token.kind);
    if (name == "IDENTIFIER" || name == "STRING" || name == "PROPERTYREFERENCE")
        return name + "(" + token.text + ")";
    // Nine significant digits are enough to tell any two floats apart, so a result one step off
    // fails. It is also why 1.2 appears in the tables as 1.20000005.
    if (name == "NUMBER")
        return name + FormatString("(%.9g)", token.number);
    // Names whose value is printed. A kind that carries a value but is absent here prints as its
    // bare name, and then no table row can notice a wrong value.
    static const char* const kValued[] = {
        "ON", "BLENDFACTOR", "CULLFACE", "TEXTUREDIMENSION", "COMPARISON", "MASK", "FOGMODE",
        "COLORMATERIALMODE", "TEXGENMODE", "COMBINERSOURCE", "CHANNEL",
    };
    for (const char* valued : kValued)
        if (name == valued)
            return name + "=" + std::to_string(token.value);
    return name;
}

// Returns the tokens of the text joined by single blanks, or an empty string if there are none.
// With a null errors pointer the scanner runs without a place to record messages, so tests that
// expect messages have to pass one.
std::string Scan(const std::string& text, ShaderErrors* errors = nullptr, bool withLines = false)
{
    ShaderScanner scanner(errors);
    scanner.ScanFromString(text.data(), text.size());
    std::string out;
    // One token object is reused for the whole text, so it has to be formatted before the next
    // call to NextToken.
    ShaderToken token;
    // Bounded: a scanner that stopped advancing would otherwise never end.
    for (int i = 0; i < 10000 && scanner.NextToken(token) != 0; ++i)
    {
        if (!out.empty())
            out += " ";
        out += TokenText(token);
        if (withLines)
            out += "@" + std::to_string(scanner.GetLine());
    }
    return out;
}

// A text and its expected tokens without line numbers. Both are C strings, so a text with a zero
// byte in it cannot be a row.
struct ScanCase
{
    const char* text;
    const char* tokens;
};

// The count is passed separately because the array arrives as a plain pointer.
void ExpectScans(const ScanCase* cases, size_t count)
{
    // EXPECT_EQ does not stop the loop, so one run reports all failing rows, and the streamed text
    // tells which row each belongs to.
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(cases[i].tokens, Scan(cases[i].text)) << "text: " << cases[i].text;
}

// Tokens with their lines, and the messages the scanner recorded.
struct MessageCase
{
    const char* text;
    // Here the tokens carry "@line", unlike those in ScanCase.
    const char* tokens;
    // The output of DumpShaderErrors: for each message its line, "error" or "warning", the text
    // and a line feed. An empty string demands that nothing was recorded.
    const char* errors;
};

void ExpectScansWithMessages(const MessageCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // A new list for each row, so messages from one text do not show up in the next row's
        // dump.
        ShaderErrors errors;
        // This has to come before the dump below, because scanning is what fills the list.
        EXPECT_EQ(cases[i].tokens, Scan(cases[i].text, &errors, true)) << "text: " << cases[i].text;
        EXPECT_EQ(cases[i].errors, DumpShaderErrors(errors)) << "text: " << cases[i].text;
    }
}

// Covers words recognised without any mode word before them. Several spellings share one result:
// "True" scans like "On", and "ConstantColor" gives the same blend factor 1 as "One", so the
// parser cannot tell such pairs apart.
TEST(ShaderScannerTests, MainKeywordsAndTheirValues)
{
    const ScanCase cases[] = {
        {"Shader", "SHADER"},
        {"Properties", "PROPERTIES"},
        {"SubShader", "SUBSHADER"},
        {"Category", "CATEGORY"},
        {"Fallback", "FALLBACK"},
        {"Dependency", "DEPENDENCY"},
        {"Pass", "PASS"},
        {"GrabPass", "GRABPASS"},
        {"UsePass", "USEPASS"},
        {"Tags", "TAGS"},
        {"Name", "NAME"},
        {"LOD", "LOD"},
        {"Range", "RANGE"},
        {"BindChannels", "BINDCHANNELS"},
        {"Program", "PROGRAM"},
        {"SubProgram", "SUBPROGRAM"},
        {"Lighting", "LIGHTING"},
        {"SeparateSpecular", "SEPARATESPECULAR"},
        {"ZWrite", "ZWRITE"},
        {"AlphaToMask", "ALPHATOMASK"},
        {"Cull", "CULL"},
        {"Offset", "OFFSET"},
        {"Blend", "BLEND"},
        {"Material", "MATERIAL"},
        {"Ambient", "AMBIENT"},
        {"Diffuse", "DIFFUSE"},
        {"Specular", "SPECULAR"},
        {"Emission", "EMISSION"},
        {"Shininess", "SHININESS"},
        {"Color", "COLOR"},
        {"On", "ON=1"},
        {"True", "ON=1"},
        {"Off", "OFF"},
        {"False", "OFF"},
        {"Front", "CULLFACE=1"},
        {"Back", "CULLFACE=2"},
        {"Zero", "BLENDFACTOR=0"},
        {"One", "BLENDFACTOR=1"},
        {"DstColor", "BLENDFACTOR=2"},
        {"SrcColor", "BLENDFACTOR=3"},
        {"OneMinusDstColor", "BLENDFACTOR=4"},
        {"SrcAlpha", "BLENDFACTOR=5"},
        {"OneMinusSrcColor", "BLENDFACTOR=6"},
        {"DstAlpha", "BLENDFACTOR=7"},
        {"OneMinusDstAlpha", "BLENDFACTOR=8"},
        {"SrcAlphaSaturate", "BLENDFACTOR=9"},
        {"OneMinusSrcAlpha", "BLENDFACTOR=10"},
        {"ConstantColor", "BLENDFACTOR=1"},
        {"ConstantAlpha", "BLENDFACTOR=1"},
        {"OneMinusConstantColor", "BLENDFACTOR=0"},
        {"OneMinusConstantAlpha", "BLENDFACTOR=0"},
        // Keywords shared with texture blocks.
        {"Float", "FLOAT"},
        {"Vector", "VECTOR"},
        {"Matrix", "MATRIX"},
        {"Keywords", "KEYWORDS"},
        {"ConstBuffer", "CONSTBUFFER"},
        {"BindCB", "BINDCB"},
        // Words of other modes are identifiers here.
        {"Combine", "IDENTIFIER(Combine)"},
        {"Greater", "IDENTIFIER(Greater)"},
        {"Linear", "IDENTIFIER(Linear)"},
        {"Vertex", "IDENTIFIER(Vertex)"},
        {"SphereMap", "IDENTIFIER(SphereMap)"},
        {"Texture", "IDENTIFIER(Texture)"},
    };
    ExpectScans(cases, sizeof(cases) / sizeof(cases[0]));
}

// The longest match wins. "Pass2" is one identifier because that match is longer than "Pass",
// while "Pass{" splits because "{" cannot continue an identifier. In "2Dx" the keyword takes two
// characters and the number only one, and an identifier cannot start with a digit, so "x" is left
// over as its own token.
TEST(ShaderScannerTests, KeywordsIgnoreCaseAndEndWhereIdentifiersBegin)
{
    const ScanCase cases[] = {
        {"SubShader SUBSHADER subshader sUbShAdEr", "SUBSHADER SUBSHADER SUBSHADER SUBSHADER"},
        {"pass PASS Pass", "PASS PASS PASS"},
        {"Passes", "IDENTIFIER(Passes)"},
        {"Pass_", "IDENTIFIER(Pass_)"},
        {"Pass2", "IDENTIFIER(Pass2)"},
        {"Pass#", "IDENTIFIER(Pass#)"},
        {"#pragma", "IDENTIFIER(#pragma)"},
        {"_MainTex", "IDENTIFIER(_MainTex)"},
        {"Pass{", "PASS '{'"},
        {"Pass-", "PASS '-'"},
        {"Cull Off", "CULL OFF"},
        {"Offs", "IDENTIFIER(Offs)"},
        // A keyword that begins with a digit ends where the longest match does.
        {"2Dx", "TEXTUREDIMENSION=2 IDENTIFIER(x)"},
        {"3d", "TEXTUREDIMENSION=3"},
        {"cube Rect ANY", "TEXTUREDIMENSION=4 TEXTUREDIMENSION=2 TEXTUREDIMENSION=5"},
        {"2", "NUMBER(2)"},
    };
    ExpectScans(cases, sizeof(cases) / sizeof(cases[0]));
}

// A property reference is one token only if the name follows "[" directly and begins with a
// letter, "_" or "#". Otherwise "[" comes back alone and the rest is scanned separately, as in
// "[9a]" and "[ _A]". The brackets and the quotes are not part of the token's text.
TEST(ShaderScannerTests, TokenClassesAndSingleCharacters)
{
    const ScanCase cases[] = {
        {"{ } ( ) , = * + -", "'{' '}' '(' ')' ',' '=' '*' '+' '-'"},
        {"[_MainTex]", "PROPERTYREFERENCE(_MainTex)"},
        {"[#a_9]", "PROPERTYREFERENCE(#a_9)"},
        {"[9a]", "'[' NUMBER(9) IDENTIFIER(a) ']'"},
        {"[ _A]", "'[' IDENTIFIER(_A) ']'"},
        {"\"Diffuse Map\"", "STRING(Diffuse Map)"},
        {"\"\"", "STRING()"},
        // No escapes: the backslash is an ordinary character.
        {"\"a\\\" b", "STRING(a\\) IDENTIFIER(b)"},
        {"// all of this\nPass", "PASS"},
        {"Pass // Cull\n", "PASS"},
        {"Pass\t\tPass", "PASS PASS"},
    };
    ExpectScans(cases, sizeof(cases) / sizeof(cases[0]));
    // Characters the grammar never uses still come back as themselves.
    ShaderScanner scanner(nullptr);
    const char text[] = "@\xE9";
    // The length 2 leaves out the terminating zero of the array.
    scanner.ScanFromString(text, 2);
    ShaderToken token;
    EXPECT_EQ('@', scanner.NextToken(token));
    // The byte must come back as 233. Where char is signed it would be negative if it were widened
    // without going through unsigned char, and the kind would no longer be a valid character code.
    EXPECT_EQ(0xE9, scanner.NextToken(token));
    EXPECT_EQ(0, scanner.NextToken(token));
}

// A "-" belongs to the number only when a digit, or a point and a digit, follows directly; "+" is
// always its own token. A number takes one point at most, so "1.2.3" splits into 1.2 and .3, and
// there is no exponent form, so "1e5" is 1 followed by an identifier.
TEST(ShaderScannerTests, NumbersAreTokensOfTheirOwnForm)
{
    const ScanCase cases[] = {
        {"1.", "NUMBER(1)"},
        {".5", "NUMBER(0.5)"},
        {"-.5", "NUMBER(-0.5)"},
        {"007", "NUMBER(7)"},
        {"-0.5", "NUMBER(-0.5)"},
        {"- 0.5", "'-' NUMBER(0.5)"},
        {"+1", "'+' NUMBER(1)"},
        {"1.2.3", "NUMBER(1.20000005) NUMBER(0.300000012)"},
        {"1e5", "NUMBER(1) IDENTIFIER(e5)"},
        {"-", "'-'"},
        {".", "'.'"},
        {"-.", "'-' '.'"},
        {"10 -3", "NUMBER(10) NUMBER(-3)"},
    };
    ExpectScans(cases, sizeof(cases) / sizeof(cases[0]));
}

// The conversion accumulates in double with a running power of 0.1, so it
// can land one float away from a correctly rounded conversion.
TEST(ShaderScannerTests, NumberConversionIsTheScannersOwn)
{
    struct Case
    {
        const char* text;
        float expected;
    };
    // 16777217 is 2^24 + 1, which a float cannot hold. It lies halfway between two floats and goes
    // to the even one, 16777216. "+2.5" is accepted here although the scanner itself returns "+"
    // as a separate token.
    const Case cases[] = {
        {"0", 0.0f},
        {"-0", -0.0f},
        {"1.", 1.0f},
        {"+2.5", 2.5f},
        {"007", 7.0f},
        {"-.25", -0.25f},
        {"16777217", 16777216.0f},
        {"3.14159", 3.14159f},
    };
    for (const Case& c : cases)
    {
        float value = Vorlex::ConvertShaderNumber(c.text, strlen(c.text));
        EXPECT_EQ(c.expected, value) << c.text;
        // Zero and minus zero compare equal, so the check above would pass for "-0" even if the
        // sign were lost.
        EXPECT_EQ(std::signbit(c.expected), std::signbit(value)) << c.text;
    }

    // Texts where the two conversions differ, with both results bit for bit.
    struct Differing
    {
        const char* text;
        // Results are kept as bit patterns: 0x3f800000 is 1.0f and 0x3f800001 is the next float
        // above it, a difference that short decimal output would hide.
        uint32_t ownBits;
        uint32_t strtofBits;
    };
    const Differing differing[] = {
        // Just above the halfway point between 1 and the next float: the sum
        // lands on the halfway point in double and rounds to even.
        {"1.0000000596046448", 0x3f800000u, 0x3f800001u},
        {"1.00000005960464477539063", 0x3f800000u, 0x3f800001u},
    };
    for (const Differing& d : differing)
    {
        float own = Vorlex::ConvertShaderNumber(d.text, strlen(d.text));
        // The library result is the correctly rounded reference. Checking it as well proves that
        // the text really separates the two conversions; without that, a row could match the first
        // value and show nothing.
        float library = strtof(d.text, nullptr);
        uint32_t ownBits, libraryBits;
        // Copying the bytes reads the bit pattern without accessing a float through an integer
        // pointer, which the language does not allow.
        memcpy(&ownBits, &own, 4);
        memcpy(&libraryBits, &library, 4);
        EXPECT_EQ(d.ownBits, ownBits) << d.text;
        EXPECT_EQ(d.strtofBits, libraryBits) << d.text;
    }
}

TEST(ShaderScannerTests, LineBreaksOfFourKindsCountOnceEach)
{
    const ScanCase cases[] = {
        {"a\nb", "IDENTIFIER(a)@1 IDENTIFIER(b)@2"},
        {"a\rb", "IDENTIFIER(a)@1 IDENTIFIER(b)@2"},
        {"a\r\nb", "IDENTIFIER(a)@1 IDENTIFIER(b)@2"},
        {"a\n\rb", "IDENTIFIER(a)@1 IDENTIFIER(b)@2"},
        {"a\n\nb", "IDENTIFIER(a)@1 IDENTIFIER(b)@3"},
        {"a\r\rb", "IDENTIFIER(a)@1 IDENTIFIER(b)@3"},
        {"a\n\r\nb", "IDENTIFIER(a)@1 IDENTIFIER(b)@3"},
        {"a\r\n\rb", "IDENTIFIER(a)@1 IDENTIFIER(b)@3"},
        {"a\r\n\r\nb", "IDENTIFIER(a)@1 IDENTIFIER(b)@3"},
        // A string may span lines; each line feed in it counts.
        {"\"one\ntwo\nthree\" b", "STRING(one\ntwo\nthree)@3 IDENTIFIER(b)@3"},
        {"\"one\rtwo\" b", "STRING(one\rtwo)@1 IDENTIFIER(b)@1"},
        {"// x\r\nb", "IDENTIFIER(b)@2"},
    };
    // The rows are ScanCase, but ExpectScans does not print lines, so the loop calls Scan itself.
    for (const ScanCase& c : cases)
        EXPECT_EQ(c.tokens, Scan(c.text, nullptr, true)) << "text: " << c.text;
}

TEST(ShaderScannerTests, LineDirectiveSetsTheLineCounter)
{
    const MessageCase cases[] = {
        {"#LINE 7\nx", "IDENTIFIER(x)@7", ""},
        {"#line 42\nx\ny", "IDENTIFIER(x)@42 IDENTIFIER(y)@43", ""},
        {"#Line 4 2\nx", "IDENTIFIER(x)@42", ""},
        {"#LINE\t12 x y", "IDENTIFIER(y)@12", ""},
        // The character that stops the directive is consumed.
        {"#LINE 3x y", "IDENTIFIER(y)@3", ""},
        {"#LINE\nx", "IDENTIFIER(x)@0", ""},
        // Only "\r" of "\r\n" ends the directive; the "\n" is a line break.
        {"#LINE 9\r\nx", "IDENTIFIER(x)@10", ""},
        {"#LINEx", "IDENTIFIER(#LINEx)@1", ""},
        {"#LINE_3", "IDENTIFIER(#LINE_3)@1", ""},
        {"#LINE 5", "", "1 error: Parse error: EOF in #LINE directive\n"},
        {"a #LINE", "IDENTIFIER(a)@1", "1 error: Parse error: EOF in #LINE directive\n"},
        // Numbers beyond the largest line saturate, and later line breaks
        // keep the largest line.
        {"#LINE 99999999999999999999\nx\ny", "IDENTIFIER(x)@2147483647 IDENTIFIER(y)@2147483647", ""},
        {"#LINE 2147483646\nx\ny\nz", "IDENTIFIER(x)@2147483646 IDENTIFIER(y)@2147483647 IDENTIFIER(z)@2147483647", ""},
    };
    ExpectScansWithMessages(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(ShaderScannerTests, LineDirectiveTakesAtMost255Digits)
{
    // 255 digits end the directive; the digits after them are a number.
    std::string text = "#LINE " + std::string(255, '9') + "12 x";
    ShaderErrors errors;
    // When the digit limit ends the directive, nothing after it is swallowed, so "12" arrives
    // whole. This differs from a stop at a non-digit, which consumes that character.
    EXPECT_EQ("NUMBER(12)@2147483647 IDENTIFIER(x)@2147483647", Scan(text, &errors, true));
    EXPECT_EQ("", DumpShaderErrors(errors));

    // 254 zeros and the "8" are exactly 255 digits, so the limit ends the directive before the
    // "\n". That break is then scanned as an ordinary one and raises the line from 8 to 9.
    text = "#LINE " + std::string(254, '0') + "8\nx";
    EXPECT_EQ("IDENTIFIER(x)@9", Scan(text, &errors, true));
}

TEST(ShaderScannerTests, BlockCommentsNestAndCountLines)
{
    const MessageCase cases[] = {
        {"/* a */ x", "IDENTIFIER(x)@1", ""},
        {"/* a /* b */ c */ x", "IDENTIFIER(x)@1", ""},
        // The "*" right after an inner "*/" opens a level again.
        {"/*/* b */*/x", "", "1 error: Parse error: Block comment not closed (EOF in comment)\n"},
        {"/**/x", "IDENTIFIER(x)@1", ""},
        {"/* a ***/x", "IDENTIFIER(x)@1", ""},
        {"/* a */ */", "'*'@1 '/'@1", ""},
        {"/*\n\n*/x", "IDENTIFIER(x)@3", ""},
        {"/*\r\n*/x", "IDENTIFIER(x)@2", ""},
        {"/*\r\r*/x", "IDENTIFIER(x)@3", ""},
        // After "*" or "/", the next character is consumed unseen: these
        // line breaks are not counted.
        {"/* *\n */x", "IDENTIFIER(x)@1", ""},
        {"/* /\n */x", "IDENTIFIER(x)@1", ""},
        // Inside a nested comment, the character after an inner "*/" is
        // consumed too, and a "*" there opens a level again.
        {"/* /* */* */ */x", "IDENTIFIER(x)@1", ""},
        {"x /* never closed", "IDENTIFIER(x)@1", "1 error: Parse error: Block comment not closed (EOF in comment)\n"},
        {"/* /* */ open\n", "", "2 error: Parse error: Block comment not closed (EOF in comment)\n"},
        {"/* ends in a star *", "", "1 error: Parse error: Block comment not closed (EOF in comment)\n"},
        {"/* ends in a slash /", "", "1 error: Parse error: Block comment not closed (EOF in comment)\n"},
        // "//" inside a block comment is nothing special.
        {"/* // */x", "IDENTIFIER(x)@1", ""},
    };
    ExpectScansWithMessages(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(ShaderScannerTests, WarningAndErrorDirectivesRecordTheRestOfTheLine)
{
    const MessageCase cases[] = {
        {"#warning watch out  \nx", "IDENTIFIER(x)@1", "1 warning: watch out  \n"},
        {"a\n#error \t broken\r\nx", "IDENTIFIER(a)@1 IDENTIFIER(x)@3", "2 error: broken\n"},
        {"#WARNING loud\rx", "IDENTIFIER(x)@1", "1 warning: loud\n"},
        {"#warning\nx", "", "1 error: Parse error: #warning not terminated\n"},
        {"#error   \n", "", "1 error: Parse error: #error not terminated\n"},
        {"#warning at the end", "", "1 error: Parse error: #warning not terminated\n"},
        {"#error", "", "1 error: Parse error: #error not terminated\n"},
        {"#warnings", "IDENTIFIER(#warnings)@1", ""},
    };
    ExpectScansWithMessages(cases, sizeof(cases) / sizeof(cases[0]));
}

// "ZTest", "AlphaTest", "ColorMask" and "ColorMaterial" each change the mode until a fitting word
// arrives, and that word restores main mode. In "ZTest False On" the "On" is ON=1, whereas "True"
// read in comparison mode would be COMPARISON=4. Mask letters add up in any order: A is 1, B is 2,
// R and G together are 12, so RGB is 14, and "0" adds nothing.
TEST(ShaderScannerTests, ComparisonMaskAndColourMaterialModes)
{
    const ScanCase cases[] = {
        {"ZTest Never", "ZTEST COMPARISON=1"},
        {"ZTest Less", "ZTEST COMPARISON=2"},
        {"ZTest Equal", "ZTEST COMPARISON=3"},
        {"ZTest LEqual", "ZTEST COMPARISON=4"},
        {"ZTest Greater", "ZTEST COMPARISON=5"},
        {"ZTest NotEqual", "ZTEST COMPARISON=6"},
        {"ZTest GEqual", "ZTEST COMPARISON=7"},
        {"ZTest Always", "ZTEST COMPARISON=8"},
        {"ZTest True", "ZTEST COMPARISON=4"},
        {"ZTest Off Off", "ZTEST OFF OFF"},
        {"ZTest False On", "ZTEST OFF ON=1"},
        // Identifiers and numbers leave comparison mode as it is.
        {"ZTest Pass 1 Less Pass", "ZTEST IDENTIFIER(Pass) NUMBER(1) COMPARISON=2 PASS"},
        {"AlphaTest Greater [_Cutoff]", "ALPHATEST COMPARISON=5 PROPERTYREFERENCE(_Cutoff)"},
        {"AlphaTest Greater 0.5", "ALPHATEST COMPARISON=5 NUMBER(0.5)"},
        {"ColorMask RGB", "COLORMASK MASK=14"},
        {"ColorMask rgba", "COLORMASK MASK=15"},
        {"ColorMask A", "COLORMASK MASK=1"},
        {"ColorMask 0", "COLORMASK MASK=0"},
        {"ColorMask GR0", "COLORMASK MASK=12"},
        {"ColorMask Off", "COLORMASK IDENTIFIER(Off)"},
        {"ColorMask RGBx", "COLORMASK IDENTIFIER(RGBx)"},
        {"ColorMask RGB Off", "COLORMASK MASK=14 OFF"},
        {"ColorMaterial AmbientAndDiffuse Emission", "COLORMATERIAL COLORMATERIALMODE=2 EMISSION"},
        {"ColorMaterial Emission", "COLORMATERIAL COLORMATERIALMODE=1"},
        // Everything else is skipped a character at a time: comments,
        // strings, and the words before the mode word.
        {"ColorMaterial /* x */ \"q\" Pass xEmission", "COLORMATERIAL COLORMATERIALMODE=1"},
        {"ColorMaterial Diffuse", "COLORMATERIAL"},
    };
    ExpectScans(cases, sizeof(cases) / sizeof(cases[0]));

    // Line breaks skipped in colour-material mode are not counted; after it they are.
    EXPECT_EQ("COLORMATERIAL@1 COLORMATERIALMODE=2@1 PASS@2",
              Scan("ColorMaterial // a\n\n AmbientAndDiffuse\nPass", nullptr, true));
    // Nor do comment and directive starts act there.
    ShaderErrors errors;
    // Outside this mode the text would record a warning and leave a comment open. Here those
    // characters are skipped until "Emission" matches, and the empty dump below confirms that
    // neither directive nor comment was acted on.
    EXPECT_EQ("COLORMATERIAL COLORMATERIALMODE=1", Scan("ColorMaterial #warning x\n #LINE /* Emission", &errors));
    EXPECT_EQ("", DumpShaderErrors(errors));
}

// "Fog" itself starts the mode and "}" ends it. The last "Off" of the "Cull Off" row shows this:
// inside the braces the word is FOGMODE=0, after them it is the main keyword OFF. "Global" has the
// value -1, so the value must stay signed.
TEST(ShaderScannerTests, FogMode)
{
    const ScanCase cases[] = {
        {"Fog { Mode Off }", "FOG '{' MODE FOGMODE=0 '}'"},
        {"Fog { Mode Linear Mode Exp Mode Exp2 Mode Global }",
         "FOG '{' MODE FOGMODE=1 MODE FOGMODE=2 MODE FOGMODE=3 MODE FOGMODE=-1 '}'"},
        {"Fog { Color (1, 0.5, 0, 1) Density [_D] Range 1, 10 }",
         "FOG '{' COLOR '(' NUMBER(1) ',' NUMBER(0.5) ',' NUMBER(0) ',' NUMBER(1) ')' DENSITY PROPERTYREFERENCE(_D) RANGE "
         "NUMBER(1) ',' NUMBER(10) '}'"},
        // Only fog keywords there; after "}" main mode again.
        {"Fog { Cull Off } Off", "FOG '{' IDENTIFIER(Cull) FOGMODE=0 '}' OFF"},
        {"Mode Density", "IDENTIFIER(Mode) IDENTIFIER(Density)"},
    };
    ExpectScans(cases, sizeof(cases) / sizeof(cases[0]));
}

// "SetTexture" or a texture dimension enters the texture block and "}" returns to main mode. The
// same word can change kind: "One" is ONE here but BLENDFACTOR=1 in main mode. An "Alpha" form is
// a single token whose value is the plain source plus 4, so "Texture" is 1 and "Texture Alpha" is
// 5. In the row with four TexGen words, only the first is a keyword, because the first "}" has
// already left the block.
TEST(ShaderScannerTests, TextureBlockAndTexgenModes)
{
    const ScanCase cases[] = {
        {"SetTexture [_MainTex] { Combine Texture * Primary Double }",
         "SETTEXTURE PROPERTYREFERENCE(_MainTex) '{' COMBINE COMBINERSOURCE=1 '*' COMBINERSOURCE=3 DOUBLE '}'"},
        {"SetTexture [_A] { combine previous + constant quad, texture }",
         "SETTEXTURE PROPERTYREFERENCE(_A) '{' COMBINE COMBINERSOURCE=0 '+' COMBINERSOURCE=2 QUAD ',' COMBINERSOURCE=1 '}'"},
        {"SetTexture [_A] { Previous Alpha Texture Alpha Constant Alpha Primary Alpha }",
         "SETTEXTURE PROPERTYREFERENCE(_A) '{' COMBINERSOURCE=4 COMBINERSOURCE=5 COMBINERSOURCE=6 COMBINERSOURCE=7 '}'"},
        // The alpha forms take exactly one blank between the words.
        {"SetTexture [_A] { Texture  Alpha }", "SETTEXTURE PROPERTYREFERENCE(_A) '{' COMBINERSOURCE=1 IDENTIFIER(Alpha) '}'"},
        {"SetTexture [_A] { Texture\tAlpha }", "SETTEXTURE PROPERTYREFERENCE(_A) '{' COMBINERSOURCE=1 IDENTIFIER(Alpha) '}'"},
        {"SetTexture [_A] { One - Texture Lerp (Constant) Dot3 Dot3RGBA }",
         "SETTEXTURE PROPERTYREFERENCE(_A) '{' ONE '-' COMBINERSOURCE=1 LERP '(' COMBINERSOURCE=2 ')' DOT3 DOT3RGBA '}'"},
        {"SetTexture [_A] { ConstantColor [_Tint] Matrix [_Rot] LightmapMode }",
         "SETTEXTURE PROPERTYREFERENCE(_A) '{' CONSTANTCOLOR PROPERTYREFERENCE(_Tint) MATRIX PROPERTYREFERENCE(_Rot) "
         "LIGHTMAPMODE '}'"},
        // The keywords shared with main mode.
        {"SetTexture [_A] { Float Vector Matrix Keywords ConstBuffer BindCB SetTexture Any",
         "SETTEXTURE PROPERTYREFERENCE(_A) '{' FLOAT VECTOR MATRIX KEYWORDS CONSTBUFFER BINDCB SETTEXTURE TEXTUREDIMENSION=5"},
        // Main-only keywords are identifiers in a texture block.
        {"SetTexture [_A] { Cull ZTest Color }",
         "SETTEXTURE PROPERTYREFERENCE(_A) '{' IDENTIFIER(Cull) IDENTIFIER(ZTest) IDENTIFIER(Color) '}'"},
        // "Bind" keeps the texture block; its channel name is then an identifier.
        {"SetTexture [_A] { Bind \"x\" Vertex }",
         "SETTEXTURE PROPERTYREFERENCE(_A) '{' BIND STRING(x) IDENTIFIER(Vertex) '}'"},
        // TexGen: one of its modes, then the texture block again.
        {"SetTexture [_A] { TexGen SphereMap Combine }",
         "SETTEXTURE PROPERTYREFERENCE(_A) '{' TEXGEN TEXGENMODE=1 COMBINE '}'"},
        {"SetTexture [_A] { TexGen ObjectLinear } { TexGen EyeLinear } { TexGen CubeReflect } { TexGen CubeNormal }",
         "SETTEXTURE PROPERTYREFERENCE(_A) '{' TEXGEN TEXGENMODE=2 '}' '{' IDENTIFIER(TexGen) IDENTIFIER(EyeLinear) '}' "
         "'{' IDENTIFIER(TexGen) IDENTIFIER(CubeReflect) '}' '{' IDENTIFIER(TexGen) IDENTIFIER(CubeNormal) '}'"},
        // Texgen mode knows the main keywords, but "}" does not leave it.
        {"SetTexture [_A] { TexGen ZWrite Color } SphereMap Combine",
         "SETTEXTURE PROPERTYREFERENCE(_A) '{' TEXGEN ZWRITE COLOR '}' TEXGENMODE=1 COMBINE"},
        // A texture dimension enters the texture block from main mode.
        {"2D Combine } Combine", "TEXTUREDIMENSION=2 COMBINE '}' IDENTIFIER(Combine)"},
        {"SetTexture [_A] { Cube 3D Combine", "SETTEXTURE PROPERTYREFERENCE(_A) '{' TEXTUREDIMENSION=4 TEXTUREDIMENSION=3 COMBINE"},
        // After a texture property, the next "Color" is read in the texture block.
        {"_MainTex (\"Base\", 2D) = \"white\" _Color (\"Tint\", Color)",
         "IDENTIFIER(_MainTex) '(' STRING(Base) ',' TEXTUREDIMENSION=2 ')' '=' STRING(white) IDENTIFIER(_Color) '(' "
         "STRING(Tint) ',' IDENTIFIER(Color) ')'"},
        {"_MainTex (\"Base\", 2D) = \"white\" {} _Color (\"Tint\", Color)",
         "IDENTIFIER(_MainTex) '(' STRING(Base) ',' TEXTUREDIMENSION=2 ')' '=' STRING(white) '{' '}' IDENTIFIER(_Color) "
         "'(' STRING(Tint) ',' COLOR ')'"},
    };
    ExpectScans(cases, sizeof(cases) / sizeof(cases[0]));
}

// "Bind" in main mode waits for a channel name, and that name returns to main mode. Numbered names
// count up from a base: TexCoordN is 5 + N, so TEXCOORD7 is 12, and AttrN is 13 + N, so Attr15 is
// 28. "TexCoord" without a number is 4 and so differs from "TexCoord0". After "TexGen Bind Vertex"
// the mode is main, not the texture block, which is why "Combine" is an identifier there.
TEST(ShaderScannerTests, ChannelMode)
{
    const ScanCase cases[] = {
        {"Bind \"vertex\", Vertex Pass", "BIND STRING(vertex) ',' CHANNEL=1 PASS"},
        {"Bind \"color\", Color", "BIND STRING(color) ',' CHANNEL=2"},
        {"Bind \"color\", Color0", "BIND STRING(color) ',' CHANNEL=2"},
        {"Bind \"normal\", Normal", "BIND STRING(normal) ',' CHANNEL=3"},
        {"Bind \"texcoord\", TexCoord", "BIND STRING(texcoord) ',' CHANNEL=4"},
        {"Bind \"texcoord\", texcoord0", "BIND STRING(texcoord) ',' CHANNEL=5"},
        {"Bind \"texcoord\", TEXCOORD7", "BIND STRING(texcoord) ',' CHANNEL=12"},
        {"Bind \"tangent\", Attr0", "BIND STRING(tangent) ',' CHANNEL=13"},
        {"Bind \"tangent\", Attr9", "BIND STRING(tangent) ',' CHANNEL=22"},
        {"Bind \"tangent\", Attr10", "BIND STRING(tangent) ',' CHANNEL=23"},
        {"Bind \"tangent\", Attr15", "BIND STRING(tangent) ',' CHANNEL=28"},
        // Other names are identifiers and leave the mode as it is.
        {"Bind \"a\", TexCoord8 Tangent Attr16 Normal", "BIND STRING(a) ',' IDENTIFIER(TexCoord8) IDENTIFIER(Tangent) "
                                                         "IDENTIFIER(Attr16) CHANNEL=3"},
        // Main keywords other than "Color" are known in channel mode.
        {"Bind Pass Bind Vertex Vertex", "BIND PASS BIND CHANNEL=1 IDENTIFIER(Vertex)"},
        // "Bind" in texgen mode enters channel mode too.
        {"SetTexture [_A] { TexGen Bind Vertex Combine", "SETTEXTURE PROPERTYREFERENCE(_A) '{' TEXGEN BIND CHANNEL=1 IDENTIFIER(Combine)"},
    };
    ExpectScans(cases, sizeof(cases) / sizeof(cases[0]));
}

// One scanner is reused for several texts, so state left by an earlier text would show in a later
// one.
TEST(ShaderScannerTests, EachTextStartsAtLineOneInMainMode)
{
    ShaderScanner scanner(nullptr);
    ShaderToken token;
    const std::string first = "\n\nSetTexture [_A] {";
    scanner.ScanFromString(first.data(), first.size());
    while (scanner.NextToken(token) != 0)
    {
    }
    EXPECT_EQ(3, scanner.GetLine());

    const std::string second = "Cull";
    scanner.ScanFromString(second.data(), second.size());
    // The line is already back at 1 before a token is requested, so ScanFromString does the reset.
    EXPECT_EQ(1, scanner.GetLine());
    scanner.NextToken(token);
    // In a texture block "Cull" would be an identifier, so this name proves that the mode was
    // reset as well.
    EXPECT_STREQ("CULL", Vorlex::GetShaderTokenName(token.kind));
    EXPECT_EQ(0, scanner.NextToken(token));

    // Only the given bytes are read, even when more follow in memory.
    const char bytes[] = "Pass Cull";
    // The length covers "Pass" only. Reading one byte further would reach the blank and then
    // "Cull", and the last NextToken would not return 0.
    scanner.ScanFromString(bytes, 4);
    EXPECT_NE(0, scanner.NextToken(token));
    EXPECT_STREQ("PASS", Vorlex::GetShaderTokenName(token.kind));
    EXPECT_EQ(0, scanner.NextToken(token));

    scanner.ScanFromString("", 0);
    EXPECT_EQ(0, scanner.NextToken(token));
}

// A zero byte acts as the end of the text even when the given length goes beyond it.
TEST(ShaderScannerTests, AZeroByteEndsTheText)
{
    const char text[] = "Pass\0Cull";
    ShaderScanner scanner(nullptr);
    // sizeof counts the terminating zero, so 1 is subtracted. The 9 bytes passed still include
    // "Cull" after the inner zero, which strlen would have cut off.
    scanner.ScanFromString(text, sizeof(text) - 1);
    ShaderToken token;
    EXPECT_STREQ("PASS", Vorlex::GetShaderTokenName(scanner.NextToken(token)));
    EXPECT_EQ(0, scanner.NextToken(token));

    ShaderErrors errors;
    const char comment[] = "/* \0 */ Pass";
    Vorlex::ShaderScanner commentScanner(&errors);
    commentScanner.ScanFromString(comment, sizeof(comment) - 1);
    EXPECT_EQ(0, commentScanner.NextToken(token));
    EXPECT_EQ("1 error: Parse error: Block comment not closed (EOF in comment)\n", DumpShaderErrors(errors));
}
// Scanners are separate objects: two texts scanned in turns keep their own
// modes and lines.
TEST(ShaderScannerTests, ScannersAreIndependent)
{
    const std::string first = "SetTexture\n[_A] { Combine";
    const std::string second = "Combine\n\n\nCull";
    Vorlex::ShaderScanner a(nullptr), b(nullptr);
    a.ScanFromString(first.data(), first.size());
    b.ScanFromString(second.data(), second.size());
    Vorlex::ShaderToken token;
    std::string seen;
    // The first text has four tokens and the second has two, so four turns read both completely.
    for (int i = 0; i < 4; ++i)
    {
        a.NextToken(token);
        seen += std::string(Vorlex::GetShaderTokenName(token.kind)) + "@" + std::to_string(a.GetLine()) + " ";
        // The second scanner reaches its end after two turns; from then on it returns 0 and adds
        // nothing to the string.
        if (b.NextToken(token) != 0)
            seen += std::string(Vorlex::GetShaderTokenName(token.kind)) + "@" + std::to_string(b.GetLine()) + " ";
    }
    EXPECT_EQ("SETTEXTURE@1 IDENTIFIER@1 PROPERTYREFERENCE@2 CULL@4 '{'@2 COMBINE@2 ", seen);
}
} // namespace
