/*
 * Decodes an LZMA body that arrives in chunks of any length and reads the file directory from the
 * result. Feed gathers the header, sets up the decoder once, then repeats three steps: decode into
 * m_Output, hand the bytes to ProcessOutput, publish the new count. The memory variant copies the
 * output into blocks allocated on demand, and ParseDirectoryFromMemory lists the files whose data
 * has fully arrived. The first error makes later feeds return at once. Finish belongs after the
 * last Feed, since it frees the decoder and its buffer.
 */
#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"

#include "Runtime/Utilities/LogAssert.h"

#include <lzma/LzmaDec.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

static const char* const kPropertiesError = "Invalid Zorva Web File (Couldn't Decode Properties).";
static const char* const kDecompressionError = "Invalid Zorva Web File (Decompression Failure).";
static const char* const kDirectoryError = "Invalid Zorva Web File (Can't read Directory).";
static const char* const kBadLengthError = "Bad file length.";
static const char* const kBlockAllocationError = "Could not allocate decompress buffer block.";

// Memory obtained through this is released with std::free, so a replacement must return blocks
// that free accepts, or null to fail.
static WebStreamAllocateFunction gAllocate = nullptr;

void SetWebStreamAllocatorForTests(WebStreamAllocateFunction allocate)
{
    gAllocate = allocate;
}

void* WebStreamAllocate(size_t size)
{
    if (gAllocate != nullptr)
        return gAllocate(size);
    return std::malloc(size);
}

static void* SdkAlloc(void*, size_t size)
{
    return size == 0 ? nullptr : WebStreamAllocate(size);
}

static void SdkFree(void*, void* address)
{
    std::free(address);
}

static ISzAlloc gSdkAllocator = { &SdkAlloc, &SdkFree };

struct CompressedFileStream::Decoder
{
    CLzmaDec state;
};

CompressedFileStream::CompressedFileStream()
    : m_Output(nullptr)
    , m_PropertiesParsed(false)
    , m_Decoder(nullptr)
    , m_UncompressedSize(0)
    , m_BytesDecompressed(0)
    , m_Error(nullptr)
    , m_SizeLimit(UINT64_MAX)
    , m_Stop(nullptr)
    , m_LzmaHeader()
    , m_LzmaHeaderFill(0)
{
}

CompressedFileStream::~CompressedFileStream()
{
    FreeDecoder();
}

// May run more than once, as Finish and the destructor both call it: each pointer is set to null
// after its release.
void CompressedFileStream::FreeDecoder()
{
    if (m_Decoder != nullptr)
    {
        LzmaDec_Free(&m_Decoder->state, &gSdkAllocator);
        delete m_Decoder;
        m_Decoder = nullptr;
    }
    std::free(m_Output);
    m_Output = nullptr;
}

void CompressedFileStream::SetError(const char* message)
{
    const char* none = nullptr;
    // The exchange succeeds only while no error is set. Just the pointer is kept, so a message
    // must outlive the stream, as the string constants above do.
    m_Error.compare_exchange_strong(none, message, std::memory_order_acq_rel);
}

bool CompressedFileStream::DecodeProperties(const std::uint8_t* header)
{
    std::uint32_t size = 0;
    // The size is stored least significant byte first: 0x10, 0x27, 0, 0 gives 10000.
    for (int i = 0; i < 4; ++i)
        size |= std::uint32_t(header[zorvaweb::kLzmaPropertiesSize + i]) << (8 * i);
    // An announced size past the limit is refused before any of it is allocated.
    if (size > m_SizeLimit)
        return false;

    // The dictionary never needs to be larger than the data it decodes: a
    // header announcing gigabytes of dictionary for a small body is held to
    // the body's size, so a download cannot make the decoder allocate more
    // than it will produce.
    std::uint8_t properties[zorvaweb::kLzmaPropertiesSize];
    // A copy is needed because the dictionary size in it may be overwritten below.
    std::memcpy(properties, header, sizeof(properties));
    std::uint32_t dictionary = 0;
    for (int i = 0; i < 4; ++i)
        dictionary |= std::uint32_t(properties[1 + i]) << (8 * i);
    // 4096 is the smallest dictionary LZMA uses. A header asking for 64 MB with a body of 10000
    // bytes is held to 10000.
    const std::uint32_t needed = std::max<std::uint32_t>(size, 4096);
    if (dictionary > needed)
        for (int i = 0; i < 4; ++i)
            properties[1 + i] = std::uint8_t(needed >> (8 * i));

    m_Decoder = new Decoder;
    LzmaDec_Construct(&m_Decoder->state);
    // A failed LzmaDec_Allocate has already released what it took, so only the Decoder itself is
    // deleted here.
    if (LzmaDec_Allocate(&m_Decoder->state, properties, zorvaweb::kLzmaPropertiesSize, &gSdkAllocator) != SZ_OK)
    {
        delete m_Decoder;
        m_Decoder = nullptr;
        return false;
    }
    LzmaDec_Init(&m_Decoder->state);
    m_Output = static_cast<std::uint8_t*>(WebStreamAllocate(zorvaweb::kOutputBufferSize));
    if (m_Output == nullptr)
    {
        FreeDecoder();
        return false;
    }
    m_UncompressedSize = size;
    // Set only once the decoder and the output buffer both exist, because Feed goes straight to
    // decoding when it is true.
    m_PropertiesParsed = true;
    return true;
}

void CompressedFileStream::Feed(const std::uint8_t* bytes, size_t length)
{
    if (GetError() != nullptr)
        return;
    if (!m_PropertiesParsed)
    {
        // The LZMA header may straddle two chunks when the stream header ends near a chunk's end.
        const size_t take = std::min(length, zorvaweb::kLzmaHeaderSize - m_LzmaHeaderFill);
        std::memcpy(m_LzmaHeader + m_LzmaHeaderFill, bytes, take);
        // With the 13-byte header, chunks of 10 and 20 bytes give 10 and then 3 to the header,
        // which leaves 17 for the decoder.
        m_LzmaHeaderFill += take;
        bytes += take;
        length -= take;
        if (m_LzmaHeaderFill < zorvaweb::kLzmaHeaderSize)
            return;
        if (!DecodeProperties(m_LzmaHeader))
        {
            SetError(kPropertiesError);
            return;
        }
    }

    while (length > 0)
    {
        // Tested before each buffer, so a stop waits for one decoding step at most. It sets no
        // error, and the flag guards no other data, so a relaxed load is enough.
        if (m_Stop != nullptr && m_Stop->load(std::memory_order_relaxed))
            return;
        const std::uint64_t done = m_BytesDecompressed.load(std::memory_order_relaxed);
        // Cannot wrap: each pass decodes at most the remaining bytes.
        const std::uint64_t remaining = m_UncompressedSize - done;
        if (remaining == 0)
        {
            // Compressed bytes after the last decompressed byte: the body runs on.
            SetError(kBadLengthError);
            return;
        }
        SizeT outputLength = SizeT(std::min<std::uint64_t>(remaining, zorvaweb::kOutputBufferSize));
        // When the rest fits into this buffer, the decoder is told that the data must end there;
        // otherwise a full buffer is only a pause.
        const ELzmaFinishMode mode = remaining <= zorvaweb::kOutputBufferSize ? LZMA_FINISH_END : LZMA_FINISH_ANY;
        // Both lengths go in as the room available and come back as the bytes actually used.
        SizeT inputLength = length;
        ELzmaStatus status;
        const SRes result =
            LzmaDec_DecodeToBuf(&m_Decoder->state, m_Output, &outputLength, bytes, &inputLength, mode, &status);
        if (result != SZ_OK)
        {
            SetError(kDecompressionError);
            return;
        }
        bytes += inputLength;
        length -= inputLength;
        if (outputLength > 0)
        {
            if (!ProcessOutput(outputLength))
                return;
            // The count rises only after ProcessOutput, which takes its write position from the
            // old count. The release store pairs with the acquire load in GetBytesDecompressed, so
            // a thread that sees the new count also sees the bytes.
            m_BytesDecompressed.store(done + outputLength, std::memory_order_release);
        }
        else if (inputLength == 0)
        {
            // The decoder neither takes input nor gives output: it has
            // reached an end mark before the announced size.
            SetError(kBadLengthError);
            return;
        }
    }
}

bool CompressedFileStream::ParseDirectory(const std::uint8_t* data, size_t length)
{
    if (ReadDirectory(data, length))
        return true;
    SetError(kDirectoryError);
    return false;
}

bool CompressedFileStream::ReadDirectory(const std::uint8_t* data, size_t length)
{
    // A directory that does not read leaves no entries behind.
    if (ReadEntries(data, length))
        return true;
    m_Entries.clear();
    return false;
}

bool CompressedFileStream::ReadEntries(const std::uint8_t* data, size_t length)
{
    // The directory may be parsed repeatedly as data comes in, so each attempt starts from an
    // empty list.
    m_Entries.clear();
    const std::uint8_t* cursor = data;
    const std::uint8_t* const end = data + length;
    auto readWord = [&](std::uint32_t& value) { return zorvaweb::ReadBigEndianWord(cursor, end, value); };
    std::uint32_t count;
    if (!readWord(count))
        return false;
    // The count is not used to reserve memory; one that is too large simply fails when the data
    // runs out.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // The search stops at the end of the data, so a name cut off before its NUL fails.
        const std::uint8_t* nul = static_cast<const std::uint8_t*>(std::memchr(cursor, 0, size_t(end - cursor)));
        if (nul == nullptr)
            return false;
        std::string name(reinterpret_cast<const char*>(cursor), size_t(nul - cursor));
        cursor = nul + 1;
        std::uint32_t offset, size;
        if (!readWord(offset) || !readWord(size))
            return false;
        // offset <= offset + size <= uncompressed size, without wrapping.
        const std::uint64_t entryEnd = std::uint64_t(offset) + size;
        // An entry may end exactly at the uncompressed size. Passing this test also means that
        // entryEnd fits into 32 bits, so the cast below loses nothing.
        if (entryEnd > m_UncompressedSize)
            return false;
        AddEntry(name, offset, std::uint32_t(entryEnd));
    }
    return true;
}

// --- Memory

CompressedFileStreamMemory::CompressedFileStreamMemory()
    : m_Blocks(nullptr)
    , m_BlockCount(0)
    , m_ParseLimit(0)
{
}

CompressedFileStreamMemory::~CompressedFileStreamMemory()
{
    // Blocks that no output reached are null, which free ignores.
    for (size_t i = 0; i < m_BlockCount; ++i)
        std::free(m_Blocks[i]);
    std::free(m_Blocks);
}

bool CompressedFileStreamMemory::ProcessOutput(size_t count)
{
    if (m_Blocks == nullptr)
    {
        // The table of block pointers is small (8 bytes per 100 KB); the
        // blocks themselves are allocated as output reaches them.
        const size_t blocks = GetUncompressedSize() / zorvaweb::kMemoryBlockSize + 1;
        m_Blocks = static_cast<std::uint8_t**>(WebStreamAllocate(blocks * sizeof(std::uint8_t*)));
        if (m_Blocks == nullptr)
        {
            ConsolePrintf("Could not allocate decompress buffer blocks array (size %d)\n", int(blocks));
            SetError(kBlockAllocationError);
            return false;
        }
        // Null marks a block as not yet allocated, both for the loop below and for the destructor.
        std::memset(m_Blocks, 0, blocks * sizeof(std::uint8_t*));
        m_BlockCount = blocks;
    }
    std::uint64_t position = GetBytesDecompressed();
    const std::uint8_t* source = m_Output;
    while (count > 0)
    {
        // Position 250000 falls into block 2 at offset 45200.
        const size_t block = size_t(position / zorvaweb::kMemoryBlockSize);
        const size_t within = size_t(position % zorvaweb::kMemoryBlockSize);
        if (block >= m_BlockCount)
        {
            SetError(kBadLengthError);
            return false;
        }
        if (m_Blocks[block] == nullptr)
        {
            m_Blocks[block] = static_cast<std::uint8_t*>(WebStreamAllocate(zorvaweb::kMemoryBlockSize));
            if (m_Blocks[block] == nullptr)
            {
                ConsolePrintf("Could not allocate small decompress buffer block (size %d)\n",
                              int(zorvaweb::kMemoryBlockSize));
                SetError(kBlockAllocationError);
                return false;
            }
        }
        // Output is split at block borders: 300 bytes at position 102300 put 100 into block 0 and
        // 200 into block 1.
        const size_t take = std::min(count, zorvaweb::kMemoryBlockSize - within);
        std::memcpy(m_Blocks[block] + within, source, take);
        source += take;
        count -= take;
        position += take;
    }
    return true;
}

void CompressedFileStreamMemory::AddEntry(const std::string& name, std::uint32_t start, std::uint32_t end)
{
    // An entry whose data is still incomplete is left out without failing the parse; a later parse
    // rebuilds the list and picks it up.
    if (end <= m_ParseLimit)
        m_Entries.push_back(Entry{ name, start, end });
}

void CompressedFileStreamMemory::Finish()
{
    // Only the decoder and its output buffer go; the blocks stay readable until the stream is
    // destroyed.
    FreeDecoder();
}

bool CompressedFileStreamMemory::ParseDirectoryFromMemory(bool quiet)
{
    // Read once, so that the length and the entry filter use the same count while decoding goes
    // on. Zero means that the first block may not exist yet; that returns false without an error,
    // even when not quiet.
    m_ParseLimit = GetBytesDecompressed();
    if (m_ParseLimit == 0)
        return false;
    // Blocks are separate allocations, so parsing must stay inside the first one, and the whole
    // directory has to fit there.
    const size_t length = size_t(std::min<std::uint64_t>(m_ParseLimit, zorvaweb::kMemoryBlockSize));
    // Quiet: a directory that does not read yet may read once more data is
    // in, so the failure is left for a later call that is not quiet.
    if (quiet)
        return ReadDirectory(m_Blocks[0], length);
    return ParseDirectory(m_Blocks[0], length);
}
