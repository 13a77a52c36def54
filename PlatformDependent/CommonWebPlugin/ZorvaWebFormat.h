#pragma once
// The "ZorvaWeb" container as the stream reads it and the writer makes it:
// a big-endian header with the level table, then one LZMA body in the
// classic layout (5 property bytes, the uncompressed size as 8 bytes
// little-endian, the compressed data), whose decompressed data starts with
// the directory (big-endian count, then per entry a NUL-terminated name, a
// big-endian offset and size) and holds the files after it.
#include <cstddef>
#include <cstdint>

namespace zorvaweb
{
// With its NUL: 9 bytes.
constexpr char kSignature[] = "ZorvaWeb";
// Format versions from 2 on store the complete file size after the levels.
constexpr std::uint32_t kFormatWithCompleteSize = 2;
constexpr size_t kLzmaPropertiesSize = 5;
// Properties and the 8-byte uncompressed size.
constexpr size_t kLzmaHeaderSize = 13;

// Downloads arrive in chunks of this size.
constexpr size_t kChunkSize = 131072;
// Memory streams keep their data in blocks of this size (the persistent
// manager reads its memory streams in the same blocks).
constexpr size_t kMemoryBlockSize = 102400;
// The decoder writes into one output buffer of this size.
constexpr size_t kOutputBufferSize = 262144;

// Reads a big-endian word at the cursor and steps past it; false (and the
// cursor unmoved) when fewer than 4 bytes remain.
inline bool ReadBigEndianWord(const std::uint8_t*& cursor, const std::uint8_t* end, std::uint32_t& value)
{
    if (end - cursor < 4)
        return false;
    value = (std::uint32_t(cursor[0]) << 24) | (std::uint32_t(cursor[1]) << 16) | (std::uint32_t(cursor[2]) << 8)
        | std::uint32_t(cursor[3]);
    cursor += 4;
    return true;
}
} // namespace zorvaweb
