#pragma once
// References for scripts' whole-array copies: memcpy of the same bytes into
// one buffer (warm, as a copy into the same place each time is), and into
// fresh memory, the next of as many buffers as fill the script heap's
// reservation at start-up: a script's read makes a new array, written where
// the one that many bytes of allocation ago was, so that destination is as
// far from the cache as the array's. Header only: every Benchmarks/*.cpp is
// a program of its own.
#include <benchmark/benchmark.h>

#include <mono/metadata/mono-gc.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Benchmarks/ScriptHost.h"
#include "Benchmarks/SideBySide.h"
#include "Runtime/Mono/MonoManager.h"

class MemcpyReferences
{
public:
    explicit MemcpyReferences(size_t bytes)
        : m_Bytes(bytes), m_Source(bytes, 7), m_Destination(bytes),
          m_FreshDestinations((kInitialScriptHeapBytes / bytes + 1) * bytes, 1)
    {
        // Every fresh buffer written once before anything is timed.
        CopyIntoFreshMemory(int(m_FreshDestinations.size() / bytes));
    }

    double SecondsOfCopies(int n)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i)
        {
            std::memcpy(m_Destination.data(), m_Source.data(), m_Bytes);
            benchmark::ClobberMemory();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    double SecondsOfCopiesIntoFreshMemory(int n)
    {
        const auto start = std::chrono::steady_clock::now();
        CopyIntoFreshMemory(n);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    void CopyIntoFreshMemory(int n)
    {
        const size_t buffers = m_FreshDestinations.size() / m_Bytes;
        for (int i = 0; i < n; ++i)
        {
            std::memcpy(m_FreshDestinations.data() + m_Next * m_Bytes, m_Source.data(), m_Bytes);
            benchmark::ClobberMemory();
            m_Next = (m_Next + 1) % buffers;
        }
    }

    size_t m_Bytes;
    std::vector<uint8_t> m_Source, m_Destination, m_FreshDestinations;
    size_t m_Next = 0;
};

// The script's n copies (timeScript answers their seconds) and n of each
// reference in turn in every round, the first of the three changing, the
// medians compared, so that a loaded machine favours none: "vs_memcpy"
// against the one buffer, "vs_memcpy_into_fresh_memory" against fresh
// memory; times per copy in microseconds; the collections the rounds caused
// per copy. The script's rounds start once its heap has gone round (the
// untimed calls that took: "warm_up_rounds"); a round of copies that make
// arrays should span several of the heap's collections, so that each round
// carries its share of them and the median is not decided by whether a
// round happened to hold one. Register with UseManualTime(): the script's
// time is reported.
template <class TimeScript>
void RunBesideMemcpyReferences(benchmark::State& state, MemcpyReferences& references, int n, TimeScript timeScript)
{
    const int warmUpRounds = WarmUpScriptHeap(timeScript);
    references.SecondsOfCopies(n);
    const int collections = mono_gc_collection_count(0);
    std::vector<double> script, warm, fresh;
    int round = 0;
    for (auto _ : state)
    {
        double s = 0.0, w = 0.0, f = 0.0;
        switch (round++ % 3)
        {
        case 0: s = timeScript(); w = references.SecondsOfCopies(n); f = references.SecondsOfCopiesIntoFreshMemory(n); break;
        case 1: w = references.SecondsOfCopies(n); f = references.SecondsOfCopiesIntoFreshMemory(n); s = timeScript(); break;
        default: f = references.SecondsOfCopiesIntoFreshMemory(n); s = timeScript(); w = references.SecondsOfCopies(n); break;
        }
        state.SetIterationTime(s);
        script.push_back(s);
        warm.push_back(w);
        fresh.push_back(f);
    }
    const double medianScript = sidebyside::Median(script);
    const double medianWarm = sidebyside::Median(warm);
    const double medianFresh = sidebyside::Median(fresh);
    state.counters["script_us_per_copy"] = medianScript / n * 1e6;
    state.counters["memcpy_us_per_copy"] = medianWarm / n * 1e6;
    state.counters["memcpy_into_fresh_memory_us_per_copy"] = medianFresh / n * 1e6;
    sidebyside::SetRatio(state, "vs_memcpy", sidebyside::kMeasuredOverReference, medianScript, medianWarm);
    sidebyside::SetRatio(state, "vs_memcpy_into_fresh_memory", sidebyside::kMeasuredOverReference, medianScript,
                         medianFresh);
    state.counters["collections_per_copy"] =
        double(mono_gc_collection_count(0) - collections) / (double(state.iterations()) * n);
    state.counters["warm_up_rounds"] = warmUpRounds;
}
