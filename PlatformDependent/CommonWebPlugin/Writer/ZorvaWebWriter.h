#pragma once
// Packs files into a "ZorvaWeb" container: the header with its level table
// and complete size, the LZMA body and, first in the decompressed data, the
// directory. For the data builder and the tests only; the player reads these
// files and never writes them.
//
// The damage switches make the broken containers that the readers must
// refuse; a default ZorvaWebWriteOptions makes a sound file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ZorvaWebFileEntry
{
    std::string name;
    std::vector<std::uint8_t> bytes;
};

struct ZorvaWebWriteOptions
{
    std::uint32_t formatVersion = 2;
    // Stored in the header; the stream keeps them without reading them.
    std::string versionString1 = "zw/2";
    std::string versionString2 = "zorva-databuilder";
    std::uint32_t valueA = 0;
    // -1: every level must be complete before the content is used.
    int levelsNeededToStart = -1;
    // Zero bytes after the header's fields, inside the header size.
    std::uint32_t headerPadding = 0;
    // LZMA level 0-9 and dictionary size (0: the level's default).
    int compressionLevel = 5;
    std::uint32_t dictionarySize = 1u << 20;

    // --- Damage
    // Replaces the directory and files: these bytes are the decompressed data.
    bool useRawDecompressedData = false;
    std::vector<std::uint8_t> rawDecompressedData;
    // Added to the uncompressed size the LZMA header announces.
    std::int64_t announcedSizeDelta = 0;
    // An LZMA properties byte the decoder refuses (lc/lp/pb out of range).
    bool badProperties = false;
    // Body bytes (the LZMA header included) kept; SIZE_MAX keeps all.
    size_t bodyLength = SIZE_MAX;
    // Bytes appended after the body.
    std::vector<std::uint8_t> trailingBytes;
    // Body bytes past the LZMA header that are inverted.
    std::vector<size_t> corruptBodyBytes;
    // File bytes kept from the start of the whole file (a cut header); SIZE_MAX keeps all.
    size_t fileLength = SIZE_MAX;
};

// What the writer laid out, for tests that compare against it.
struct ZorvaWebLayout
{
    std::uint32_t headerSize = 0;
    std::vector<std::uint8_t> decompressed;
    // Directory entries: offset and size in the decompressed data.
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> sizes;
    // Per level: compressed end (body bytes, LZMA header included) and uncompressed end.
    std::vector<std::uint32_t> compressedEnds;
    std::vector<std::uint32_t> uncompressedEnds;
};

// The decompressed data for these files: the directory, then each file's
// bytes in order.
std::vector<std::uint8_t> BuildZorvaWebDirectory(const std::vector<ZorvaWebFileEntry>& files,
                                                 std::vector<std::uint32_t>* offsets = nullptr,
                                                 std::vector<std::uint32_t>* sizes = nullptr);

// The whole container. levelFileCounts[i] is the number of leading files
// that level i needs (non-decreasing, each at most the file count); empty
// gives one level of all files. Returns an empty vector when the encoder
// fails or the levels are not in order.
std::vector<std::uint8_t> WriteZorvaWebFile(const std::vector<ZorvaWebFileEntry>& files,
                                            const std::vector<std::uint32_t>& levelFileCounts,
                                            const ZorvaWebWriteOptions& options = ZorvaWebWriteOptions(),
                                            ZorvaWebLayout* layout = nullptr);

// The same, written to a file; false when packing or writing fails.
bool WriteZorvaWebFileToPath(const std::string& path, const std::vector<ZorvaWebFileEntry>& files,
                             const std::vector<std::uint32_t>& levelFileCounts,
                             const ZorvaWebWriteOptions& options = ZorvaWebWriteOptions());
