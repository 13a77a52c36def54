// Text layout over the tests' baked "Pixel" font:
// - 200 cached GUI labels looked up every frame (counter "ns_per_lookup");
// - generating a wrapped 2000-character paragraph with the GUI generator,
//   and laying out 500 labels of 20 characters with the shared layout, each
//   beside a minimal loop that sums the advances and writes 4 vertices per
//   glyph from the same glyph tables (counter "vs_minimal": layout time /
//   loop time; goal: within 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Benchmarks/MinimalTextEmission.h"
#include "Benchmarks/SideBySide.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Misc/EngineClasses.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"

namespace
{
// Shared by the three text benchmarks. The function-local static runs its setup on the first call
// only, so later benchmarks and repeated runs reuse the same font.
Font& GetFont()
{
    static Font* font = [] {
        // The current thread is recorded as the main one and the classes are registered and
        // initialised before the font, an engine object, is made.
        SetMainThreadID(GetCurrentThreadID());
        RegisterAllClasses();
        Object::InitializeAllClasses();
        return NewPixelFont();
    }();
    return *font;
}

// Words of the font's letters, separated by single spaces.
std::string Words(size_t length, unsigned seed)
{
    // The array holds six chars with the terminator; the "% 5" below keeps the index to the five
    // letters.
    const char letters[] = "abcWA";
    std::string text;
    while (text.size() < length)
    {
        // A linear congruential step whose unsigned arithmetic wraps by definition, so a seed
        // gives the same text on each run.
        seed = seed * 1103515245u + 12345u;
        // Word length is 2 to 9. Seed 7 steps to 3429651764, whose upper half 52332 leaves 4
        // modulo 8, so the first word has 6 letters: "aacWAc".
        const size_t word = 2 + (seed >> 16) % 8;
        for (size_t i = 0; i < word && text.size() < length; ++i)
            text += letters[(seed >> (i + 3)) % 5];
        // Both appends check the length, so the result has exactly the requested size, though it
        // can end in a space.
        if (text.size() < length)
            text += ' ';
    }
    return text;
}

void BM_CachedLabelLookups(benchmark::State& state)
{
    Font& font = GetFont();
    const int kLabels = 200;
    std::vector<std::vector<uint16_t> > texts;
    for (int i = 0; i < kLabels; ++i)
        texts.push_back(Units("Wave " + std::to_string(i) + " abc"));
    std::vector<UTF16String> views;
    for (const std::vector<uint16_t>& text : texts)
        views.push_back(UTF16String(text.data(), (int)text.size()));
    // Fills the cache before the clock starts; the timed loop repeats the same arguments and so
    // measures lookups, not first-time generation.
    for (const UTF16String& view : views)
        TextMeshGenerator2::Get(view, &font, 0, 0.0f, 8.0f, 0, 0);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (const UTF16String& view : views)
            benchmark::DoNotOptimize(TextMeshGenerator2::Get(view, &font, 0, 0.0f, 8.0f, 0, 0));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The benchmark is registered with UseManualTime, so the library takes its time from this
        // call.
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
    state.counters["ns_per_lookup"] = seconds * 1e9 / ((double)state.iterations() * kLabels);
    // Flushed after the last use, so a repeated run or the next benchmark does not start with
    // these labels cached.
    TextMeshGenerator2::FlushCache();
}
BENCHMARK(BM_CachedLabelLookups)->UseManualTime();

void BM_GenerateWrappedParagraph(benchmark::State& state)
{
    Font& font = GetFont();
    const std::vector<uint16_t> text = Units(Words(2000, 7));
    TextMeshGenerator2* generator =
        TextMeshGenerator2::Get(UTF16String(text.data(), (int)text.size()), &font, 0, 300.0f, 8.0f, 0, 0);
    std::vector<TextVertex> minimal(4 * text.size());
    sidebyside::Compare(
        state, "vs_minimal", sidebyside::kMeasuredOverReference,
        [&] {
            // Called on the generator fetched once above, which keeps the cache lookup out of the
            // measured time.
            generator->Generate();
            benchmark::DoNotOptimize(generator->GetBounds());
        },
        [&] { benchmark::DoNotOptimize(MinimalLayout(font, text, minimal.data())); });
    state.SetItemsProcessed(state.iterations() * (int64_t)text.size());
    TextMeshGenerator2::FlushCache();
}
BENCHMARK(BM_GenerateWrappedParagraph)->UseManualTime();

void BM_TextLayoutOf500Labels(benchmark::State& state)
{
    Font& font = GetFont();
    const int kLabels = 500;
    std::vector<TextLayout> layouts(kLabels);
    std::vector<std::vector<uint16_t> > texts;
    for (int i = 0; i < kLabels; ++i)
    {
        layouts[i].SetFont(&font);
        // Each index seeds its own text; the exact length of 20 is what the shared buffers below
        // are sized for.
        layouts[i].SetText(Words(20, (unsigned)i));
        layouts[i].lineSpacing = 1.0f;
        layouts[i].tabSize = 8.0f;
        layouts[i].anchor = 4;
        layouts[i].alignment = 1;
        // Read back from the layout, so the reference loop walks the same characters.
        texts.push_back(layouts[i].GetText());
    }
    // Room for one label at 4 vertices and 6 indices a character, 80 and 120 in all; each label
    // overwrites the one before.
    std::vector<TextVertex> vertices(4 * 20);
    std::vector<uint16_t> indices(6 * 20);
    sidebyside::Compare(
        state, "vs_minimal", sidebyside::kMeasuredOverReference,
        [&] {
            for (TextLayout& layout : layouts)
            {
                int vertexCount, indexCount;
                AABB bounds;
                layout.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
                benchmark::DoNotOptimize(bounds);
            }
        },
        [&] {
            for (const std::vector<uint16_t>& text : texts)
                benchmark::DoNotOptimize(MinimalLayout(font, text, vertices.data()));
        });
    // Items are characters, 10000 per iteration.
    state.SetItemsProcessed(state.iterations() * kLabels * 20);
}
BENCHMARK(BM_TextLayoutOf500Labels)->UseManualTime();
} // namespace
