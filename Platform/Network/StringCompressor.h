#pragma once
// The kit's string encoding for bit streams: a 16-bit byte count, then the
// bytes. Both ends share it; the limit counts the terminator, as the
// buffers the decoder fills do.
#include <string>

namespace RakNet
{
class BitStream;

class StringCompressor
{
public:
    static StringCompressor* Instance();

    // Writes at most maxCharsToWrite - 1 bytes of the text (to its first
    // zero byte). Language 0 is the only one.
    void EncodeString(const char* input, int maxCharsToWrite, BitStream* output, int languageID = 0);
    void EncodeString(const std::string& input, int maxCharsToWrite, BitStream* output, int languageID = 0);
    // Fills the buffer of maxCharsToWrite bytes with the text and its
    // terminator. A count that does not fit the buffer or the stream's bits
    // fails: the buffer holds the empty text and nothing is consumed. A
    // decoded text ends at its first zero byte; the whole count is consumed.
    bool DecodeString(char* output, int maxCharsToWrite, BitStream* input, int languageID = 0);
    bool DecodeString(std::string* output, int maxCharsToWrite, BitStream* input, int languageID = 0);
};
} // namespace RakNet
