#pragma once
// The decompressors of a web stream: the LZMA body is decoded into one
// output buffer and handed on, either into memory blocks
// (CompressedFileStreamMemory) or into the download cache
// (CompressedFileStreamDiskCache). Feed, ProcessOutput and Finish run on the
// stream's decompression thread only; the main thread reads the count of
// bytes decompressed (published after the bytes it counts) and, for memory
// streams, parses the directory from the first block.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PlatformDependent/CommonWebPlugin/ZorvaWebFormat.h"

class CompressedFileStream
{
public:
    // A file of the directory: [offset, end) of the decompressed data.
    struct Entry
    {
        std::string name;
        std::uint32_t offset;
        std::uint32_t end;
    };

    CompressedFileStream();
    virtual ~CompressedFileStream();
    CompressedFileStream(const CompressedFileStream&) = delete;
    CompressedFileStream& operator=(const CompressedFileStream&) = delete;

    // The largest uncompressed size accepted: the LZMA header's size above
    // it (or above limit, the header's last level end) is refused before
    // anything is allocated for it.
    void SetUncompressedSizeLimit(std::uint64_t limit) { m_SizeLimit = limit; }
    // Decoding stops early when this flag rises (the stream is being destroyed).
    void SetStopFlag(const std::atomic<bool>* stop) { m_Stop = stop; }

    // Body bytes: the 13-byte LZMA header first, then the compressed data.
    void Feed(const std::uint8_t* bytes, size_t length);
    // After the last body byte: the decompressed data is complete.
    virtual void Finish() = 0;
    virtual bool IsDiskCache() const = 0;

    // Reads the directory; each entry goes to AddEntry. False, with the
    // directory error set, when it cannot be read or an entry lies outside
    // the uncompressed data.
    bool ParseDirectory(const std::uint8_t* data, size_t length);

    // Null while there is none; the first error stays.
    const char* GetError() const { return m_Error.load(std::memory_order_acquire); }
    bool HasParsedProperties() const { return m_PropertiesParsed; }
    std::uint32_t GetUncompressedSize() const { return m_UncompressedSize; }
    // Any thread: the bytes it counts are in place before it counts them.
    std::uint64_t GetBytesDecompressed() const { return m_BytesDecompressed.load(std::memory_order_acquire); }
    const std::vector<Entry>& GetEntries() const { return m_Entries; }

protected:
    // count bytes were just decoded into m_Output; they belong at offset
    // GetBytesDecompressed(). False stops decoding (the error is set).
    virtual bool ProcessOutput(size_t count) = 0;
    virtual void AddEntry(const std::string& name, std::uint32_t start, std::uint32_t end) = 0;
    // Keeps the first error only.
    void SetError(const char* message);
    void FreeDecoder();

    std::vector<Entry> m_Entries;
    // kOutputBufferSize bytes while decoding; null before and after.
    std::uint8_t* m_Output;

    // ParseDirectory without setting the error.
    bool ReadDirectory(const std::uint8_t* data, size_t length);

private:
    bool ReadEntries(const std::uint8_t* data, size_t length);
    bool DecodeProperties(const std::uint8_t* header);

    bool m_PropertiesParsed;
    // The SDK's decoder state; its headers stay in the source file.
    struct Decoder;
    Decoder* m_Decoder;
    std::uint32_t m_UncompressedSize;
    std::atomic<std::uint64_t> m_BytesDecompressed;
    std::atomic<const char*> m_Error;
    std::uint64_t m_SizeLimit;
    const std::atomic<bool>* m_Stop;
    // The LZMA header gathered across feeds.
    std::uint8_t m_LzmaHeader[zorvaweb::kLzmaHeaderSize];
    size_t m_LzmaHeaderFill;
};

// The decompressed data in blocks of 102400 bytes, each allocated when the
// first of its bytes arrives; the block table is what the persistent
// manager reads its memory streams from.
class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    CompressedFileStreamMemory();
    ~CompressedFileStreamMemory() override;

    void Finish() override;
    bool IsDiskCache() const override { return false; }

    // Main thread: the directory from the first block, over the bytes
    // decompressed so far. Quiet, a failure sets no error (more data may mend it).
    bool ParseDirectoryFromMemory(bool quiet);

    // Null until the first output.
    std::uint8_t** GetBlocks() const { return m_Blocks; }
    size_t GetBlockCount() const { return m_BlockCount; }

protected:
    bool ProcessOutput(size_t count) override;
    void AddEntry(const std::string& name, std::uint32_t start, std::uint32_t end) override;

private:
    std::uint8_t** m_Blocks;
    size_t m_BlockCount;
    // While a directory is parsed: entries ending past this are left for later.
    std::uint64_t m_ParseLimit;
};

// Test and fuzz seam: the memory allocations of the decompressors go
// through these (null restores malloc).
typedef void* (*WebStreamAllocateFunction)(size_t size);
void SetWebStreamAllocatorForTests(WebStreamAllocateFunction allocate);
void* WebStreamAllocate(size_t size);
