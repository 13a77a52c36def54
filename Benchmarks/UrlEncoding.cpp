// UrlTranscoder.UrlEncode of 1 MB of random bytes from a script against a C
// loop doing the same escaping (the same escape set, lower-case digits, a
// plus sign for a space) over the same bytes into a buffer of twice the
// input's size. Goal: "vs_c" within 5.
#include "Benchmarks/ScriptHost.h"

#include <cstring>

#include "Benchmarks/SideBySide.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
const int kSize = 1 << 20;

BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "UrlEncoding.dll"), "UrlEncodingBench");
    return host;
}

std::vector<uint8_t> Input()
{
    std::vector<uint8_t> bytes(kSize);
    uint32_t state = 1;
    for (uint8_t& b : bytes)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = uint8_t(state);
    }
    return bytes;
}

__attribute__((noinline)) size_t EncodeInC(const std::vector<uint8_t>& input, std::vector<uint8_t>& output)
{
    static const char kEscaped[] = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
    static const char kDigits[] = "0123456789abcdef";
    output.resize(input.size() * 3);
    uint8_t* out = output.data();
    for (uint8_t b : input)
    {
        if (b == 32)
            *out++ = '+';
        else if (b < 32 || b > 126 || std::memchr(kEscaped, b, sizeof kEscaped - 1) != nullptr)
        {
            *out++ = '%';
            *out++ = uint8_t(kDigits[b >> 4]);
            *out++ = uint8_t(kDigits[b & 15]);
        }
        else
            *out++ = b;
    }
    return size_t(out - output.data());
}

void BM_ScriptUrlEncode1MB(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    host.Call("Prepare", kSize);
    const std::vector<uint8_t> input = Input();
    std::vector<uint8_t> output;
    int managed = 0;
    size_t native = 0;
    WarmUpScriptHeap([&] { managed = host.Call("Encode", 1); });
    sidebyside::Compare(
        state, "vs_c", sidebyside::kMeasuredOverReference, [&] { managed = host.Call("Encode", 1); },
        [&] { native = EncodeInC(input, output); });
    if (size_t(managed) != native)
        state.SkipWithError("the two encodings differ in length");
}
BENCHMARK(BM_ScriptUrlEncode1MB)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
} // namespace
