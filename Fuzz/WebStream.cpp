// Arbitrary bytes as a downloaded "ZorvaWeb" file: through the header
// parser, into a memory stream fed in splits the input itself chooses, and,
// when the directory parses, every listed file opened as a serialized file
// over the stream's blocks and read as a bundle's files are. Whatever the
// bytes, the stream ends with its error or with a directory whose entries lie
// inside the decoded data, and it allocates no more than the size limit.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Fuzz/FuzzCheck.h"
#include "Fuzz/ReadEveryObject.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
// The decoded data a fuzz input may announce: a few times its own size is
// enough to reach every path, and keeps the run's memory bounded.
const std::uint64_t kFuzzSizeLimit = 16 * 1024 * 1024;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    StartClassRegistryForTests();
    RegisterDefaultTagsAndLayers();
    SetManagerInContext(ManagerContext::kNotificationManager, Object::Produce<NotificationManager>());
    SetWebStreamSizeLimit(kFuzzSizeLimit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    ZorvaWebHeader header;
    const int parsed = ParseZorvaWebHeader(header, data, data + size);
    FuzzCheck(parsed >= kZorvaWebHeaderComplete && parsed <= kZorvaWebHeaderNotThisFormat);
    FuzzCheck(header.complete == (parsed == kZorvaWebHeaderComplete));
    if (parsed == kZorvaWebHeaderComplete)
        FuzzCheck(header.headerSize <= size && header.levelsNeededToStart <= header.levels.size());

    // The split sizes come from the input's own bytes (xorshift over its length and first bytes).
    std::uint32_t state = std::uint32_t(size) * 2654435761u + (size > 0 ? data[0] : 0) + 1;
    ZorvaWebStream* stream = new ZorvaWebStream(nullptr, 0);
    stream->Retain();
    size_t at = 0;
    do
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const size_t piece = std::min<size_t>(size - at, 1 + state % 200000);
        stream->FeedData(data + at, piece, at + piece == size);
        at += piece;
    } while (at < size);
    stream->WaitForDecompression();
    int levels;
    do
    {
        levels = stream->GetLevelsAvailable();
        UpdateAllZorvaWebStreams();
        stream->GetProgress();
    } while (levels != stream->GetLevelsAvailable());

    CompressedFileStreamMemory* memory = stream->GetMemoryDecompressor();
    FuzzCheck(memory->GetBytesDecompressed() <= kFuzzSizeLimit);
    if (stream->GetError() == nullptr && memory->GetBlocks() != nullptr)
    {
        for (const CompressedFileStream::Entry& entry : stream->GetEntries())
        {
            FuzzCheck(entry.offset <= entry.end && entry.end <= memory->GetBytesDecompressed());
            SerializedFile file;
            if (file.InitializeMemoryBlocks(memory->GetBlocks(), entry.end, entry.offset, kSerializedFileOptions))
                ReadRepairAndWake(file);
        }
    }
    stream->Release();
    return 0;
}
