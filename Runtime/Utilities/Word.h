#pragma once
// String helpers with ASCII-only case rules: bytes outside A-Z and a-z never
// change case, whatever the locale. FormatString and FormatStringV live with
// the log.
#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/Utilities/LogAssert.h"

inline char ToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline char ToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

std::string ToLowerString(const std::string& text);
std::string ToUpperString(const std::string& text);
void ToUpperInPlace(std::string& text);

// The difference of the first lower-cased pair that differs, as signed
// characters; 0 when both strings end together.
int CompareStringsIgnoreCase(const char* a, const char* b);

bool BeginsWith(const std::string& text, const char* prefix);
std::string ConcatStrings(const char* a, const char* b);

// The leading decimal number of the text (after blanks and a sign), 0 when
// there is none; values beyond the int range give INT_MAX or INT_MIN.
int StringToInt(const char* text);
int StringToInt(const std::string& text);

// At most 254 characters.
std::string FormatIntToString(int value, const char* format);

// Replaces every occurrence of find from startPos on; the search resumes just
// behind each inserted replacement, so a replacement holding find is not
// replaced again.
void ReplaceString(std::string& text, const std::string& find, const std::string& replace, size_t startPos = 0);

// The non-empty pieces between separators, in order.
std::vector<std::string> Split(const char* chars, size_t length, char separator);
