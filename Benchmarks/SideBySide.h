#pragma once
// Side-by-side timing: the measured body and its reference run in turn in
// every iteration of one benchmark, on the same data, so a loaded machine or
// a warm cache favours neither. The reported time is the measured body's
// (register the benchmark with UseManualTime()); the named counter is the
// ratio of the two bodies' median times over all iterations. Both bodies
// run once untimed first, so first touches of memory are not counted.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace sidebyside
{
enum Ratio
{
    // Measured time / reference time: below 1 the engine is faster
    // ("vs_eigen", "vs_malloc", ...).
    kMeasuredOverReference,
    // Reference time / measured time: the share of the reference's speed
    // reached ("memcpy_fraction": 1.0 is as fast as copying).
    kReferenceOverMeasured,
};

inline double Median(std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

template <class Body>
double SecondsOf(Body& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline void SetRatio(benchmark::State& state, const char* counter, Ratio ratio, double measured, double reference)
{
    if (measured > 0.0 && reference > 0.0)
        state.counters[counter] = ratio == kMeasuredOverReference ? measured / reference : reference / measured;
    else
        state.SkipWithError("no time for one of the two bodies");
}

// Runs both bodies once per iteration, alternating which goes first.
template <class Measured, class Reference>
void Compare(benchmark::State& state, const char* counter, Ratio ratio, Measured measured, Reference reference)
{
    std::vector<double> measuredSeconds, referenceSeconds;
    measured();
    reference();
    bool referenceFirst = false;
    for (auto _ : state)
    {
        double m, r;
        if (referenceFirst)
        {
            r = SecondsOf(reference);
            m = SecondsOf(measured);
        }
        else
        {
            m = SecondsOf(measured);
            r = SecondsOf(reference);
        }
        referenceFirst = !referenceFirst;
        state.SetIterationTime(m);
        measuredSeconds.push_back(m);
        referenceSeconds.push_back(r);
    }
    SetRatio(state, counter, ratio, Median(measuredSeconds), Median(referenceSeconds));
}

// For allocators, whose cost depends on what the heap went through before:
// the reference runs in a child process forked before anything else, so
// both bodies start from the same heap state and neither sees the other's
// leftovers. The child runs its body for about half a second (at least 5
// rounds) and hands its median back; then the measured body runs here.
template <class Measured, class Reference>
void CompareInForkedProcess(benchmark::State& state, const char* counter, Ratio ratio, Measured measured,
                            Reference reference)
{
    int channel[2];
    double medianReference = 0.0;
    if (pipe(channel) == 0)
    {
        const pid_t child = fork();
        if (child == 0)
        {
            close(channel[0]);
            reference();
            std::vector<double> seconds;
            double total = 0.0;
            while (seconds.size() < 5 || (total < 0.5 && seconds.size() < 10000))
            {
                seconds.push_back(SecondsOf(reference));
                total += seconds.back();
            }
            const double median = Median(seconds);
            const bool written = write(channel[1], &median, sizeof(median)) == sizeof(median);
            _exit(written ? 0 : 1);
        }
        close(channel[1]);
        if (child > 0)
        {
            if (read(channel[0], &medianReference, sizeof(medianReference)) != sizeof(medianReference))
                medianReference = 0.0;
            waitpid(child, nullptr, 0);
        }
        close(channel[0]);
    }

    std::vector<double> measuredSeconds;
    measured();
    for (auto _ : state)
    {
        const double m = SecondsOf(measured);
        state.SetIterationTime(m);
        measuredSeconds.push_back(m);
    }
    SetRatio(state, counter, ratio, Median(measuredSeconds), medianReference);
}
} // namespace sidebyside
