// LZMA stream decoding: a 32 MB body (the default game bundle's data files,
// its textures and serialized objects, repeated) fed in 131072-byte chunks
// into a memory web stream until its directory is published, side by side
// with the SDK's one-shot LzmaDec_DecodeToBuf of the same body into one
// buffer (counter vs_one_shot: stream time / one-shot time; goal 1.1).
// The stream's own work beyond the decoder is the chunk hand-over, the copy
// into 102400-byte blocks and the decompression thread's wake-ups.
#include <benchmark/benchmark.h>

#include <lzma/LzmaDec.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "PlatformDependent/CommonWebPlugin/Writer/ZorvaWebWriter.h"
#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"
#include "Runtime/Utilities/File.h"

namespace
{
const size_t kBodyTarget = 32u * 1024 * 1024;

struct Packed
{
    std::vector<std::uint8_t> file;
    ZorvaWebLayout layout;
};

// Packing happens once, on the first call. Later calls get the same object, so pointers into its
// file bytes stay valid for the whole benchmark.
const Packed& PackedBundle()
{
    static Packed packed = [] {
        std::set<std::string> paths;
        ListDirectoryContents(std::string(ZORVA_BENCH_BUNDLE_DIR) + "/Data", paths);
        std::vector<ZorvaWebFileEntry> source;
        for (const std::string& path : paths)
        {
            std::string bytes;
            // Directories, unreadable files and empty files are left out. The entry's name is what
            // follows the last slash; for a path without one, rfind gives npos, and adding 1 wraps
            // to 0, which keeps the whole path.
            if (!DirectoryExists(path) && ReadFileToString(bytes, path) && !bytes.empty())
                source.push_back(ZorvaWebFileEntry{ path.substr(path.rfind('/') + 1),
                                                    std::vector<std::uint8_t>(bytes.begin(), bytes.end()) });
        }
        std::vector<ZorvaWebFileEntry> files;
        size_t total = 0;
        for (int round = 0; total < kBodyTarget && !source.empty(); ++round)
            for (const ZorvaWebFileEntry& entry : source)
            {
                // Tested before each append, so the total passes kBodyTarget by less than the size
                // of one file. The round number in the name keeps the repeated copies apart.
                if (total >= kBodyTarget)
                    break;
                files.push_back(ZorvaWebFileEntry{ entry.name + "-" + std::to_string(round), entry.bytes });
                total += entry.bytes.size();
            }
        files.front().name = "CustomAssetBundle-bench";
        ZorvaWebWriteOptions options;
        options.compressionLevel = 1;
        Packed result;
        result.file = WriteZorvaWebFile(files, {}, options, &result.layout);
        return result;
    }();
    return packed;
}

void BM_WebStreamDecode(benchmark::State& state)
{
    const Packed& packed = PackedBundle();
    if (packed.file.empty())
    {
        state.SkipWithError("the bundle could not be packed");
        return;
    }
    const std::vector<std::uint8_t>& file = packed.file;
    const std::uint8_t* body = file.data() + packed.layout.headerSize;
    const size_t uncompressed = packed.layout.decompressed.size();
    // Combined with AND over the runs, so one stream that fails to publish is still reported after
    // the last run.
    bool published = true;

    auto stream = [&] {
        ZorvaWebStream* web = new ZorvaWebStream(nullptr, 0);
        web->Retain();
        for (size_t at = 0; at < file.size(); at += zorvaweb::kChunkSize)
        {
            // The last chunk takes what is left, and only that one passes true as the final
            // argument. A file of 300000 bytes goes in as 131072, 131072 and 37856.
            const size_t take = std::min(zorvaweb::kChunkSize, file.size() - at);
            web->FeedData(file.data() + at, take, at + take == file.size());
        }
        web->WaitForDecompression();
        web->Update();
        published = published && web->IsReady() && web->GetError() == nullptr;
        web->Release();
    };
    // Lambdas without captures convert to the plain function pointers the SDK expects.
    // LzmaDec_Free must get the same allocator as LzmaDec_Allocate.
    ISzAlloc allocator = { [](void*, size_t n) { return std::malloc(n); }, [](void*, void* p) { std::free(p); } };
    auto oneShot = [&] {
        CLzmaDec decoder;
        LzmaDec_Construct(&decoder);
        // The decoder takes its properties from the first 5 bytes of the body; the compressed data
        // is read from 13 bytes in, which is why inLength is shortened by the same 13.
        LzmaDec_Allocate(&decoder, body, 5, &allocator);
        LzmaDec_Init(&decoder);
        std::vector<std::uint8_t> out(uncompressed);
        // Both lengths work in two directions: they go in as the room and input available and come
        // back as the bytes written and consumed.
        SizeT outLength = uncompressed;
        SizeT inLength = file.size() - packed.layout.headerSize - 13;
        ELzmaStatus status;
        LzmaDec_DecodeToBuf(&decoder, out.data(), &outLength, body + 13, &inLength, LZMA_FINISH_END, &status);
        LzmaDec_Free(&decoder, &allocator);
        benchmark::DoNotOptimize(out.data());
    };
    sidebyside::Compare(state, "vs_one_shot", sidebyside::kMeasuredOverReference, stream, oneShot);
    if (!published)
        state.SkipWithError("the stream did not publish its directory");
    // Throughput counts decompressed bytes, not the size of the packed file.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(uncompressed));
}
BENCHMARK(BM_WebStreamDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
} // namespace
