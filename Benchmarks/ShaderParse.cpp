// Parsing shader text against running the scanner alone over the same bytes:
// the shader texts of the test corpus, repeated until they make 1 MB, parsed
// one text after another. The goal is a whole parse within 3x of the scan.
// Counters: "MB" per second of each benchmark, and "parse_over_scan" (median parse
// time / median scan time, both measured in the same iterations).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderParser.h"
#include "External/vorlex/Library/ShaderScanner.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
// 1 << 20 is 1,048,576 bytes. It is a floor and not an exact size, because the corpus grows by
// whole passes over the files and usually ends somewhat above it.
const size_t kCorpusBytes = 1 << 20;

struct Corpus
{
    // Whole file texts, the same ones coming round again with each pass. bytes is the sum of their
    // sizes and is what the rates are computed from.
    std::vector<std::string> texts;
    size_t bytes = 0;
};

// Built on the first call and returned as it stands afterwards. With no matching file texts stays
// empty, so each call reads the directory again and returns an empty corpus.
const Corpus& GetCorpus()
{
    static Corpus corpus;
    if (!corpus.texts.empty())
        return corpus;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(ZORVA_FIXTURES_DIR "/Shaders"))
        if (entry.path().extension() == ".vorlex")
        {
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream contents;
            contents << file.rdbuf();
            files.push_back(contents.str());
        }
    // Directory iteration has no specified order; sorting by content gives the same sequence of
    // texts on every run.
    std::sort(files.begin(), files.end());
    // Files of 300,000 bytes together need four passes and give 1,200,000 bytes. The empty check
    // matters: without files bytes would never grow and the loop would not end.
    while (!files.empty() && corpus.bytes < kCorpusBytes)
        for (const std::string& text : files)
        {
            corpus.texts.push_back(text);
            corpus.bytes += text.size();
        }
    return corpus;
}

void ParseAll(const Corpus& corpus)
{
    for (const std::string& text : corpus.texts)
    {
        // Errors and parsed shader are new for each text, so destroying them is part of the
        // measured parse time.
        ShaderErrors errors;
        std::unique_ptr<Vorlex::ParsedShader> shader =
            Vorlex::ParseShaderText(text.data(), text.size(), kGfxRendererOpenGLES20, errors);
        benchmark::DoNotOptimize(shader.get());
    }
}

void ScanAll(const Corpus& corpus)
{
    // One scanner and one token serve all texts; ScanFromString points the scanner at the next
    // text, and a zero from NextToken ends it.
    Vorlex::ShaderScanner scanner(nullptr);
    Vorlex::ShaderToken token;
    for (const std::string& text : corpus.texts)
    {
        scanner.ScanFromString(text.data(), text.size());
        while (scanner.NextToken(token) != 0)
            benchmark::DoNotOptimize(token);
    }
}

void ReportRate(benchmark::State& state, size_t bytesPerIteration)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytesPerIteration));
    // MB here means 1e6 bytes. 100 iterations of 1,200,000 bytes are 120 MB, which over 2 seconds
    // shows as 60.
    state.counters["MB"] =
        benchmark::Counter(double(state.iterations()) * double(bytesPerIteration) / 1e6, benchmark::Counter::kIsRate);
}

void BM_ParseShaderText(benchmark::State& state)
{
    const Corpus& corpus = GetCorpus();
    for (auto _ : state)
        ParseAll(corpus);
    ReportRate(state, corpus.bytes);
}
BENCHMARK(BM_ParseShaderText)->Unit(benchmark::kMillisecond);

void BM_ScanShaderText(benchmark::State& state)
{
    const Corpus& corpus = GetCorpus();
    for (auto _ : state)
        ScanAll(corpus);
    ReportRate(state, corpus.bytes);
}
BENCHMARK(BM_ScanShaderText)->Unit(benchmark::kMillisecond);

double SecondsOf(void (*body)(const Corpus&), const Corpus& corpus)
{
    const auto start = std::chrono::steady_clock::now();
    body(corpus);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double>& values)
{
    // Reorders the caller's vector and needs at least one value. For an even count it yields the
    // upper middle one: {4, 1, 3, 2} gives index 2, which is 3.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Both in every iteration, alternating which goes first; the reported time
// is the parse's.
void BM_ParseAgainstScan(benchmark::State& state)
{
    const Corpus& corpus = GetCorpus();
    std::vector<double> parseSeconds, scanSeconds;
    // Alternating keeps either side from always running on caches the other has just filled.
    bool scanFirst = false;
    for (auto _ : state)
    {
        double parse, scan;
        if (scanFirst)
        {
            scan = SecondsOf(ScanAll, corpus);
            parse = SecondsOf(ParseAll, corpus);
        }
        else
        {
            parse = SecondsOf(ParseAll, corpus);
            scan = SecondsOf(ScanAll, corpus);
        }
        scanFirst = !scanFirst;
        // Only the parse counts as iteration time, so the rates reported below are parse rates
        // although each iteration also scans.
        state.SetIterationTime(parse);
        parseSeconds.push_back(parse);
        scanSeconds.push_back(scan);
    }
    ReportRate(state, corpus.bytes);
    const double medianScan = Median(scanSeconds);
    // A zero median would make the ratio meaningless, so the counter is then left out.
    if (medianScan > 0.0)
        state.counters["parse_over_scan"] = Median(parseSeconds) / medianScan;
}
BENCHMARK(BM_ParseAgainstScan)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
