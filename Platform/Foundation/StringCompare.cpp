/*
 * Walks both texts in step, handing digit runs to a helper that moves both positions past them and
 * comparing other bytes directly, until something differs or a text ends.
 */
#include "Platform/Foundation/StringCompare.h"

static bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Compares the digit runs starting at i and j by value, without converting
// them, so that no run is too long; advances both past their runs.
static int CompareDigitRuns(const std::string& a, size_t& i, const std::string& b, size_t& j)
{
    // Leading zeros go, but the last digit stays, so "00" and "0" both become one digit and
    // compare equal.
    while (i < a.size() && a[i] == '0' && i + 1 < a.size() && IsDigit(a[i + 1]))
        ++i;
    while (j < b.size() && b[j] == '0' && j + 1 < b.size() && IsDigit(b[j + 1]))
        ++j;
    size_t endA = i, endB = j;
    while (endA < a.size() && IsDigit(a[endA]))
        ++endA;
    while (endB < b.size() && IsDigit(b[endB]))
        ++endB;

    int result = 0;
    // Without leading zeros the longer run is the larger number: "10" beats "9"; equal lengths are
    // settled by the first differing digit.
    if (endA - i != endB - j)
        result = endA - i < endB - j ? -1 : 1;
    else
    {
        for (size_t k = 0; k < endA - i && result == 0; ++k)
        {
            if (a[i + k] != b[j + k])
                result = a[i + k] < b[j + k] ? -1 : 1;
        }
    }
    i = endA;
    j = endB;
    return result;
}

int CompareStringsNumerically(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
    {
        if (IsDigit(a[i]) && IsDigit(b[j]))
        {
            int runs = CompareDigitRuns(a, i, b, j);
            if (runs != 0)
                return runs;
            continue;
        }
        // Unsigned, so that bytes above 127 sort after ASCII.
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[j]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}
