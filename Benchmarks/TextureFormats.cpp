// Texture pixels on the processor against their yardsticks. Counters:
// "reference_ratio" (our time / the reference library's time for the same
// work: the ETC1 library's decoder, goal 1.5 at most; pixman, goal 2 at
// most), "memcpy_fraction" (memcpy time of the same bytes / our time; 1.0
// is as fast as copying) and "pixels/s".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include <android/ETC1/etc1.h>
#include <pixman.h>

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Tests/Support/RandomBytes.h"

namespace
{
// A pixman view of a buffer, released with the view.
class PixmanImage
{
public:
    PixmanImage(pixman_format_code_t format, int width, int height, std::vector<uint8_t>& bytes, int rowBytes)
        : m_Image(pixman_image_create_bits(format, width, height, reinterpret_cast<uint32_t*>(bytes.data()), rowBytes))
    {
    }
    ~PixmanImage() { pixman_image_unref(m_Image); }
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
    pixman_image_t* Get() const { return m_Image; }

private:
    pixman_image_t* m_Image;
};

// Best of a few runs, so the yardstick is not a cold first touch.
double BestSeconds(const std::function<void()>& work)
{
    double best = 1e9;
    for (int run = 0; run < 5; ++run)
    {
        auto start = std::chrono::steady_clock::now();
        work();
        benchmark::ClobberMemory();
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

double MemcpySeconds(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> copy(bytes.size());
    return BestSeconds([&] {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
    });
}

// Runs our work for the benchmark's iterations and sets the counters.
void Measure(benchmark::State& state, const std::function<void()>& ours, double referenceSeconds, double memcpySeconds,
             double pixels)
{
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        ours();
        benchmark::ClobberMemory();
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double perIteration = elapsed.count() / double(state.iterations());
    if (referenceSeconds > 0)
        state.counters["reference_ratio"] = perIteration / referenceSeconds;
    if (memcpySeconds > 0)
        state.counters["memcpy_fraction"] = memcpySeconds / perIteration;
    state.counters["pixels/s"] = pixels / perIteration;
}

void BM_ETC1Decode2048(benchmark::State& state)
{
    const int size = 2048;
    const std::vector<uint8_t> blocks = RandomBytes(size_t(size / 4) * (size / 4) * 8, 1);
    std::vector<uint8_t> rgba(size_t(size) * size * 4), rgb(size_t(size) * size * 3);
    const double reference = BestSeconds([&] {
        etc1_decode_image(blocks.data(), rgb.data(), size, size, 3, size * 3);
        benchmark::DoNotOptimize(rgb.data());
    });
    Measure(state, [&] {
        DecompressTextureBlocks(kTexFormatETC1RGB, size, size, blocks.data(), size, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }, reference, 0, double(size) * size);
}
BENCHMARK(BM_ETC1Decode2048)->Unit(benchmark::kMillisecond);

// A 1024 x 1024 conversion into RGBA32 against pixman's SRC composite of
// the same bytes, and memcpy of the source.
void BenchmarkConversion(benchmark::State& state, TextureFormat from, pixman_format_code_t pixmanFrom)
{
    const int size = 1024;
    const int fromBytes = GetBytesPerPixel(from);
    std::vector<uint8_t> source = RandomBytes(size_t(size) * size * fromBytes, 2);
    std::vector<uint8_t> out(size_t(size) * size * 4), reference(out.size());
    const PixmanImage pixmanIn(pixmanFrom, size, size, source, size * fromBytes);
    const PixmanImage pixmanOut(PIXMAN_a8b8g8r8, size, size, reference, size * 4);
    const double pixmanSeconds = BestSeconds([&] {
        pixman_image_composite32(PIXMAN_OP_SRC, pixmanIn.Get(), nullptr, pixmanOut.Get(), 0, 0, 0, 0, 0, 0, size, size);
        benchmark::DoNotOptimize(reference.data());
    });
    ImageReference in(size, size, size * fromBytes, from, source.data());
    ImageReference to(size, size, size * 4, kTexFormatRGBA32, out.data());
    Measure(state, [&] {
        BlitImage(to, in, kImageBlitNoScaling);
        benchmark::DoNotOptimize(out.data());
    }, pixmanSeconds, MemcpySeconds(source), double(size) * size);
}

void BM_ConvertARGB32ToRGBA32_1024(benchmark::State& state)
{
    BenchmarkConversion(state, kTexFormatARGB32, PIXMAN_b8g8r8a8);
}
BENCHMARK(BM_ConvertARGB32ToRGBA32_1024)->Unit(benchmark::kMillisecond);

void BM_ConvertRGB24ToRGBA32_1024(benchmark::State& state)
{
    BenchmarkConversion(state, kTexFormatRGB24, PIXMAN_b8g8r8);
}
BENCHMARK(BM_ConvertRGB24ToRGBA32_1024)->Unit(benchmark::kMillisecond);

// 1024 x 1024 RGBA32 halved bilinearly, against pixman scaling by 2 with its
// bilinear filter, and memcpy of the source bytes.
void BM_BilinearHalving1024(benchmark::State& state)
{
    const int size = 1024, half = 512;
    std::vector<uint8_t> source = RandomBytes(size_t(size) * size * 4, 3);
    std::vector<uint8_t> out(size_t(half) * half * 4), reference(out.size());
    const PixmanImage pixmanIn(PIXMAN_a8b8g8r8, size, size, source, size * 4);
    const PixmanImage pixmanOut(PIXMAN_a8b8g8r8, half, half, reference, half * 4);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0));
    pixman_image_set_transform(pixmanIn.Get(), &scale);
    pixman_image_set_filter(pixmanIn.Get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
    const double pixmanSeconds = BestSeconds([&] {
        pixman_image_composite32(PIXMAN_OP_SRC, pixmanIn.Get(), nullptr, pixmanOut.Get(), 0, 0, 0, 0, 0, 0, half, half);
        benchmark::DoNotOptimize(reference.data());
    });
    ImageReference in(size, size, size * 4, kTexFormatRGBA32, source.data());
    ImageReference to(half, half, half * 4, kTexFormatRGBA32, out.data());
    Measure(state, [&] {
        BlitImage(to, in, kImageBlitBilinear);
        benchmark::DoNotOptimize(out.data());
    }, pixmanSeconds, MemcpySeconds(source), double(half) * half);
}
BENCHMARK(BM_BilinearHalving1024)->Unit(benchmark::kMillisecond);

// The whole chain of a 2048 x 2048 RGBA32 image, against memcpy of the chain.
void BM_GenerateMipChain2048(benchmark::State& state)
{
    const int size = 2048;
    const size_t chainBytes = size_t(GetFullMipChainSize(size, size, kTexFormatRGBA32));
    std::vector<uint8_t> chain = RandomBytes(chainBytes, 4);
    const double memcpySeconds = MemcpySeconds(chain);
    Measure(state, [&] {
        GenerateMipChain(chain.data(), size, size, 1, 4, kTexFormatRGBA32);
        benchmark::DoNotOptimize(chain.data());
    }, 0, memcpySeconds, double(chainBytes / 4 - size_t(size) * size));
}
BENCHMARK(BM_GenerateMipChain2048)->Unit(benchmark::kMillisecond);

// The decoding rate of PVRTC (no reference decoder to compare with).
void BenchmarkPVRTC(benchmark::State& state, TextureFormat format)
{
    const int size = 1024;
    const std::vector<uint8_t> words = RandomBytes(size_t(GetTextureImageSize(size, size, format)), 5);
    std::vector<uint8_t> out(size_t(size) * size * 4);
    Measure(state, [&] {
        DecompressTextureBlocks(format, size, size, words.data(), size, out.data());
        benchmark::DoNotOptimize(out.data());
    }, 0, 0, double(size) * size);
}

void BM_PVRTC4Decode1024(benchmark::State& state)
{
    BenchmarkPVRTC(state, kTexFormatPVRTC4RGBA);
}
BENCHMARK(BM_PVRTC4Decode1024)->Unit(benchmark::kMillisecond);

void BM_PVRTC2Decode1024(benchmark::State& state)
{
    BenchmarkPVRTC(state, kTexFormatPVRTC2RGBA);
}
BENCHMARK(BM_PVRTC2Decode1024)->Unit(benchmark::kMillisecond);
}
