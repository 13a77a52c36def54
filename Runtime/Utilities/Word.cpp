/*
 * Implements case conversion, comparison, number parsing and formatting, replacing and splitting
 * for strings. Case changes go through the header's ToLower and ToUpper byte by byte, so
 * multi-byte UTF-8 characters pass through unchanged.
 */
#include "Runtime/Utilities/Word.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string ToLowerString(const std::string& text)
{
    std::string result(text);
    for (char& c : result)
        c = ToLower(c);
    return result;
}

std::string ToUpperString(const std::string& text)
{
    std::string result(text);
    ToUpperInPlace(result);
    return result;
}

void ToUpperInPlace(std::string& text)
{
    for (char& c : text)
        c = ToUpper(c);
}

int CompareStringsIgnoreCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // The signed cast makes bytes from 0x80 up compare below ASCII, whether or not plain char
        // is signed on the platform.
        signed char ca = static_cast<signed char>(ToLower(*a));
        signed char cb = static_cast<signed char>(ToLower(*b));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

bool BeginsWith(const std::string& text, const char* prefix)
{
    // strncmp stops at the end of a shorter text, which then simply differs; an empty prefix
    // matches every text.
    return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

std::string ConcatStrings(const char* a, const char* b)
{
    size_t lengthA = std::strlen(a);
    size_t lengthB = std::strlen(b);
    std::string result;
    result.reserve(lengthA + lengthB);
    result.append(a, lengthA);
    result.append(b, lengthB);
    return result;
}

int StringToInt(const char* text)
{
    // long is 64 bits here: clamp as a 32-bit long would, rather than
    // truncating the number to its low bits.
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int StringToInt(const std::string& text)
{
    return StringToInt(text.c_str());
}

std::string FormatIntToString(int value, const char* format)
{
    char buffer[256];
    // format has to consume exactly one int. The size 255 leaves room for 254 characters and the
    // terminator.
    std::snprintf(buffer, 255, format, value);
    buffer[254] = 0;
    return std::string(buffer);
}

void ReplaceString(std::string& text, const std::string& find, const std::string& replace, size_t startPos)
{
    // An empty string is found at every position, so the loop below would never end.
    if (find.empty())
        return;
    size_t pos = text.find(find, startPos);
    while (pos != std::string::npos)
    {
        text.replace(pos, find.size(), replace);
        // Replacing "a" with "aa" in "aba" gives "aabaa": the inserted letters are skipped.
        pos = text.find(find, pos + replace.size());
    }
}

std::vector<std::string> Split(const char* chars, size_t length, char separator)
{
    std::vector<std::string> pieces;
    size_t pieceStart = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        // The end of the text closes the last piece like a separator, and testing it first keeps
        // chars[length] from being read. "a,,b" gives "a" and "b".
        if (i == length || chars[i] == separator)
        {
            if (i > pieceStart)
                pieces.emplace_back(chars + pieceStart, i - pieceStart);
            pieceStart = i + 1;
        }
    }
    return pieces;
}
