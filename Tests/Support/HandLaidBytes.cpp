/*
 * Appends little-endian words and padded strings to a byte vector.
 */
#include "Tests/Support/HandLaidBytes.h"

void AppendWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(word >> (8 * i)));
}

void AppendString(std::vector<uint8_t>& bytes, const std::string& text)
{
    AppendWord(bytes, uint32_t(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    // Padding counts from the vector's start: "abcde" in an empty one takes 4 + 5 + 3 bytes.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}
