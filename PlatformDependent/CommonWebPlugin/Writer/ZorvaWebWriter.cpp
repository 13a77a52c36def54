/*
 * Builds a ZorvaWeb container in memory and can save it to a path. BuildZorvaWebDirectory lays out
 * the directory and the file bytes; WriteZorvaWebFile compresses them, works out where each level
 * ends before and after compression, then joins header and body. CompressedBytesFor finds a
 * level's compressed end by decoding the new data again. The damage options act at set stages, so
 * their order decides what the finished bytes contain.
 */
#include "PlatformDependent/CommonWebPlugin/Writer/ZorvaWebWriter.h"

#include "PlatformDependent/CommonWebPlugin/ZorvaWebFormat.h"
#include "Runtime/Utilities/File.h"

#include <lzma/LzmaDec.h>
#include <lzma/LzmaEnc.h>

#include <cstdlib>
#include <cstring>

namespace
{
void* SdkAlloc(void*, size_t size)
{
    return size == 0 ? nullptr : std::malloc(size);
}

void SdkFree(void*, void* address)
{
    std::free(address);
}

ISzAlloc gSdkAllocator = { &SdkAlloc, &SdkFree };

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(std::uint8_t(value >> 24));
    out.push_back(std::uint8_t(value >> 16));
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

void AppendString(std::vector<std::uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// The compressed bytes the decoder takes to produce the first `target`
// bytes: the level's compressed end, so that progress reaches 1 when the
// level can be decoded.
size_t CompressedBytesFor(const std::uint8_t* properties, const std::vector<std::uint8_t>& compressed,
                          size_t target)
{
    if (target == 0)
        return 0;
    CLzmaDec decoder;
    LzmaDec_Construct(&decoder);
    if (LzmaDec_Allocate(&decoder, properties, zorvaweb::kLzmaPropertiesSize, &gSdkAllocator) != SZ_OK)
        return compressed.size();
    LzmaDec_Init(&decoder);
    std::vector<std::uint8_t> output(target);
    SizeT outputLength = target;
    SizeT inputLength = compressed.size();
    ELzmaStatus status;
    // inputLength goes in as the bytes on hand and comes out as the bytes used. LZMA_FINISH_ANY
    // lets the decoder stop at target in the middle of the stream. On failure the whole compressed
    // size is returned, the latest end a level can have.
    const SRes result = LzmaDec_DecodeToBuf(&decoder, output.data(), &outputLength, compressed.data(), &inputLength,
                                            LZMA_FINISH_ANY, &status);
    LzmaDec_Free(&decoder, &gSdkAllocator);
    return result == SZ_OK ? size_t(inputLength) : compressed.size();
}
} // namespace

std::vector<std::uint8_t> BuildZorvaWebDirectory(const std::vector<ZorvaWebFileEntry>& files,
                                                 std::vector<std::uint32_t>* offsets, std::vector<std::uint32_t>* sizes)
{
    // The directory's size is needed first, since offsets count from the start of the decompressed
    // data. Files "a" of 10 bytes and "bc" of 5 give 4 + 10 + 11 = 25, so they start at 25 and 35
    // and the result has 40 bytes.
    size_t directorySize = 4;
    for (const ZorvaWebFileEntry& file : files)
        directorySize += file.name.size() + 1 + 8;
    std::vector<std::uint8_t> out;
    AppendBigEndian(out, std::uint32_t(files.size()));
    size_t offset = directorySize;
    for (const ZorvaWebFileEntry& file : files)
    {
        AppendString(out, file.name);
        AppendBigEndian(out, std::uint32_t(offset));
        AppendBigEndian(out, std::uint32_t(file.bytes.size()));
        if (offsets != nullptr)
            offsets->push_back(std::uint32_t(offset));
        if (sizes != nullptr)
            sizes->push_back(std::uint32_t(file.bytes.size()));
        offset += file.bytes.size();
    }
    for (const ZorvaWebFileEntry& file : files)
        out.insert(out.end(), file.bytes.begin(), file.bytes.end());
    return out;
}

std::vector<std::uint8_t> WriteZorvaWebFile(const std::vector<ZorvaWebFileEntry>& files,
                                            const std::vector<std::uint32_t>& levelFileCounts,
                                            const ZorvaWebWriteOptions& options, ZorvaWebLayout* layoutOut)
{
    ZorvaWebLayout layout;
    // Raw data leaves offsets and sizes empty, so each level then ends at the end of the data.
    layout.decompressed = options.useRawDecompressedData
        ? options.rawDecompressedData
        : BuildZorvaWebDirectory(files, &layout.offsets, &layout.sizes);
    const std::vector<std::uint8_t>& data = layout.decompressed;

    std::vector<std::uint32_t> counts = levelFileCounts;
    if (counts.empty())
        counts.push_back(std::uint32_t(files.size()));
    // Counts such as 1, 1, 2 pass; 2, 1 or a count above the number of files gives an empty
    // result.
    for (size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > files.size() || (i > 0 && counts[i] < counts[i - 1]))
            return std::vector<std::uint8_t>();

    // The body: LZMA properties, the uncompressed size, the compressed data.
    CLzmaEncProps properties;
    LzmaEncProps_Init(&properties);
    properties.level = options.compressionLevel;
    if (options.dictionarySize != 0)
        properties.dictSize = options.dictionarySize;
    // Tells the encoder how much data is coming, so it can use a smaller dictionary for small
    // input.
    properties.reduceSize = std::uint32_t(data.size());
    properties.numThreads = 1;
    // Data that does not compress can grow, so 1000 bytes get a buffer of 2524; the encoder
    // reports an error if the room runs out.
    std::vector<std::uint8_t> compressed(data.size() + data.size() / 2 + 1024);
    SizeT compressedLength = compressed.size();
    std::uint8_t encodedProperties[zorvaweb::kLzmaPropertiesSize];
    SizeT propertiesLength = sizeof(encodedProperties);
    // The 0 after propertiesLength asks for no end marker, so a reader depends on the size stored
    // in front of the data.
    if (LzmaEncode(compressed.data(), &compressedLength, data.data(), data.size(), &properties, encodedProperties,
                   &propertiesLength, 0, nullptr, &gSdkAllocator, &gSdkAllocator)
            != SZ_OK
        || propertiesLength != zorvaweb::kLzmaPropertiesSize)
        return std::vector<std::uint8_t>();
    compressed.resize(compressedLength);

    // Each level ends after its last file; a level of no file ends after the directory.
    for (std::uint32_t count : counts)
    {
        std::uint32_t end;
        // With files starting at 25 and 35 and 40 bytes in all, counts of 0, 1 and 2 end at 25, 35
        // and 40.
        if (options.useRawDecompressedData || count == files.size())
            end = std::uint32_t(data.size());
        else if (count == 0)
            end = layout.offsets.empty() ? std::uint32_t(data.size()) : layout.offsets[0];
        else
            end = layout.offsets[count - 1] + layout.sizes[count - 1];
        layout.uncompressedEnds.push_back(end);
        const size_t bytes = end == data.size() ? compressed.size() : CompressedBytesFor(encodedProperties, compressed, end);
        // The 13 LZMA header bytes are added because the stream counts body bytes from the
        // properties on.
        layout.compressedEnds.push_back(std::uint32_t(zorvaweb::kLzmaHeaderSize + bytes));
    }

    std::vector<std::uint8_t> body(encodedProperties, encodedProperties + zorvaweb::kLzmaPropertiesSize);
    // A properties byte is (pb * 5 + lp) * 9 + lc and reaches 224 at most, so 225 is refused.
    if (options.badProperties)
        body[0] = 9 * 5 * 5;
    const std::uint64_t announced = std::uint64_t(std::int64_t(data.size()) + options.announcedSizeDelta);
    for (int i = 0; i < 8; ++i)
        body.push_back(std::uint8_t(announced >> (8 * i)));
    body.insert(body.end(), compressed.begin(), compressed.end());
    // Indices count from the start of the compressed data, and those past the body are ignored. An
    // index listed twice is inverted twice and so restored.
    for (size_t index : options.corruptBodyBytes)
        if (zorvaweb::kLzmaHeaderSize + index < body.size())
            body[zorvaweb::kLzmaHeaderSize + index] ^= 0xFF;
    // The cut comes before trailingBytes, so those stay whole after a shortened body.
    if (options.bodyLength < body.size())
        body.resize(options.bodyLength);
    body.insert(body.end(), options.trailingBytes.begin(), options.trailingBytes.end());

    // The header: its size is known before its fields are written.
    size_t headerSize = sizeof(zorvaweb::kSignature) + 4 + options.versionString1.size() + 1
        + options.versionString2.size() + 1 + 4 + 4 + 4 + 4 + 8 * counts.size()
        + (options.formatVersion >= zorvaweb::kFormatWithCompleteSize ? 4 : 0) + options.headerPadding;
    // Must equal the bytes written below, because the reader starts the body there. With default
    // options and one level it is 9 + 4 + 5 + 18 + 16 + 8 + 4 = 64.
    layout.headerSize = std::uint32_t(headerSize);
    std::vector<std::uint8_t> out;
    out.insert(out.end(), zorvaweb::kSignature, zorvaweb::kSignature + sizeof(zorvaweb::kSignature));
    AppendBigEndian(out, options.formatVersion);
    AppendString(out, options.versionString1);
    AppendString(out, options.versionString2);
    AppendBigEndian(out, options.valueA);
    AppendBigEndian(out, std::uint32_t(headerSize));
    AppendBigEndian(out, options.levelsNeededToStart < 0 ? std::uint32_t(counts.size())
                                                         : std::uint32_t(options.levelsNeededToStart));
    AppendBigEndian(out, std::uint32_t(counts.size()));
    for (size_t i = 0; i < counts.size(); ++i)
    {
        AppendBigEndian(out, layout.compressedEnds[i]);
        AppendBigEndian(out, layout.uncompressedEnds[i]);
    }
    // Counts the body after its damage, but not the cut by fileLength further down.
    if (options.formatVersion >= zorvaweb::kFormatWithCompleteSize)
        AppendBigEndian(out, std::uint32_t(headerSize + body.size()));
    out.resize(out.size() + options.headerPadding, 0);
    out.insert(out.end(), body.begin(), body.end());
    if (options.fileLength < out.size())
        out.resize(options.fileLength);
    // data refers to layout.decompressed, so it must not be used after this move.
    if (layoutOut != nullptr)
        *layoutOut = std::move(layout);
    return out;
}

bool WriteZorvaWebFileToPath(const std::string& path, const std::vector<ZorvaWebFileEntry>& files,
                             const std::vector<std::uint32_t>& levelFileCounts, const ZorvaWebWriteOptions& options)
{
    const std::vector<std::uint8_t> bytes = WriteZorvaWebFile(files, levelFileCounts, options);
    // The result is also empty when fileLength is 0; no file is written then.
    if (bytes.empty())
        return false;
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}
