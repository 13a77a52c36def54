#pragma once
// The scanner of shader text: longest match over eight modes (main,
// comparison, mask, texture block, fog, colour material, texgen, channel),
// keywords in any case, its own number conversion, "#LINE", "#warning" and
// "#error". Each scanner is its own object, so a parse may run while another
// is suspended.
#include <cstddef>
#include <string>

class ShaderErrors;

namespace Vorlex
{
// Where the scanner keeps its line count and reports its messages.
struct ScannerState
{
    ShaderErrors* errors = nullptr;
    int line = 1;
    bool atEnd = false;   // the text's end was read by a directive or a comment
    bool ended = false;   // the token stream is over: its end, or a scanner message
};

// A token as the scanner gives it; which value is meaningful depends on the kind.
struct ShaderToken
{
    int kind = 0;         // 0: the end of the text
    std::string text;     // identifier, string, property reference
    float number = 0.0f;  // number
    int value = 0;        // keywords that carry a value
};

class ShaderScanner
{
public:
    // Scanner messages and directives go to the given list (may be null).
    explicit ShaderScanner(ShaderErrors* errors);
    ~ShaderScanner();
    ShaderScanner(const ShaderScanner&) = delete;
    ShaderScanner& operator=(const ShaderScanner&) = delete;

    // Reads a copy of the bytes from line 1 in main mode.
    void ScanFromString(const char* text, size_t length);
    // The next token's kind (0 at the end) and value.
    int NextToken(ShaderToken& token);
    int GetLine() const { return m_State.line; }

    // The flex scanner handle, for the grammar.
    void* GetHandle() const { return m_Scanner; }

private:
    void ReleaseBuffer();

    ScannerState m_State;
    void* m_Scanner;
    void* m_Buffer;
};

// The token kind's name in the grammar ("PASS", "'{'", ...).
const char* GetShaderTokenName(int kind);

// Decimal digits accumulated in double precision (integer digits as
// d * 10 + digit, fraction digits as digit times a running power of 0.1),
// then negated for a leading "-" and narrowed to float.
float ConvertShaderNumber(const char* text, size_t length);
} // namespace Vorlex
