// Curve evaluation and compressed rotation curves, each beside a plain
// loop doing the same work (counter "vs_plain": engine time / plain time):
// - Evaluate of a 64-key float curve over 10^6 increasing times, clamped
//   (the times cross the keys once) and looping (they cross them eight
//   times), against a loop that advances the segment index by hand over the
//   same times, computes the same Hermite coefficients at each segment
//   change and evaluates them in Horner form (goal: within 1.3);
// - EvaluateClamp of a 64-key rotation curve over the same times, against
//   the same loop over four components (goal: within 1.3);
// - Evaluate at 10^6 random times, against std::upper_bound and the same
//   cubic (goal: within 1.3);
// - reading the rotation curves of a compressed clip of 100 curves of 300
//   keys, against unpacking the same packed vectors alone (goal: within 1.2).
// Both loops store every value, as sampling does. "allocations" counts the
// heap allocations of one pass of the measured body (evaluation: goal 0);
// "engine_sum" and "plain_sum", the sums of the values each wrote, show
// that both did the same work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Benchmarks/AllocationCounter.h"
#include "Benchmarks/SideBySide.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/BinaryStreamReader.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
const int kKeyCount = 64;
const int kSampleCount = 1000000;

template<class T> float& At(T& v, int c) { return CurveValueTraits<T>::At(v, c); }
template<class T> float At(const T& v, int c) { return CurveValueTraits<T>::At(v, c); }

// Uneven spacing, values and slopes that change from key to key.
template<class T>
AnimationCurveTpl<T> MakeCurve()
{
    AnimationCurveTpl<T> curve;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> step(0.05f, 0.3f), value(-1.0f, 1.0f);
    float time = 0.0f;
    for (int i = 0; i < kKeyCount; ++i)
    {
        typename AnimationCurveTpl<T>::Keyframe key;
        key.time = time;
        for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
        {
            At(key.value, c) = value(random);
            At(key.inSlope, c) = At(key.outSlope, c) = value(random);
        }
        curve.PushKey(key);
        time += step(random);
    }
    return curve;
}

std::vector<float> IncreasingTimes(float first, float last)
{
    std::vector<float> times(kSampleCount);
    for (int i = 0; i < kSampleCount; ++i)
        times[i] = first + (last - first) * (float(i) / kSampleCount);
    return times;
}

// The plain evaluation: the coefficients of one segment, as the curve
// computes them, and its cubic.
template<class T>
struct PlainSegment
{
    T c[4];
    float start;

    void Compute(const KeyframeTpl<T>& l, const KeyframeTpl<T>& r)
    {
        start = l.time;
        float dx = r.time - l.time;
        if (!(dx >= 0.0001f))
            dx = 0.0001f;
        const float length2 = dx * dx, length3 = length2 * dx;
        for (int k = 0; k < CurveValueTraits<T>::kComponents; ++k)
        {
            const float m0 = At(l.outSlope, k), m1 = At(r.inSlope, k), p0 = At(l.value, k);
            const float dy = At(r.value, k) - p0;
            At(c[0], k) = (dx * m0 + dx * m1 - 2.0f * dy) / length3;
            At(c[1], k) = (3.0f * dy - 2.0f * dx * m0 - dx * m1) / length2;
            At(c[2], k) = m0;
            At(c[3], k) = p0;
        }
    }
    T Value(float t) const
    {
        const float u = t - start;
        return ((c[0] * u + c[1]) * u + c[2]) * u + c[3];
    }
};

template<class T>
float Sum(const T& v)
{
    float sum = 0.0f;
    for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
        sum += At(v, c);
    return sum;
}

// The segment index advanced by hand over increasing times (wrapped, a
// saw-tooth of them): a new segment when the time passes its end.
template<class T>
void PlainIncreasing(const AnimationCurveTpl<T>& curve, const std::vector<float>& times, bool wrap, T* out)
{
    const KeyframeTpl<T>* keys = curve.m_Curve.data();
    const int n = curve.GetKeyCount();
    const float first = keys[0].time, last = keys[n - 1].time, length = last - first;
    int index = 0;
    PlainSegment<T> segment;
    segment.Compute(keys[0], keys[1]);
    float begin = keys[0].time, end = keys[1].time;
    for (float t : times)
    {
        float w = t;
        if (w >= last)
            w = wrap ? first + RepeatTime(t - first, length) : last;
        if (!(w >= begin && w < end))
        {
            if (w < begin)
                index = 0;
            while (index < n - 2 && w >= keys[index + 1].time)
                ++index;
            segment.Compute(keys[index], keys[index + 1]);
            begin = keys[index].time;
            end = index == n - 2 ? std::numeric_limits<float>::infinity() : keys[index + 1].time;
        }
        *out++ = segment.Value(w);
    }
}

template<class T, class Evaluate>
void EngineOver(const std::vector<float>& times, Evaluate evaluate, T* out)
{
    for (float t : times)
        *out++ = evaluate(t);
}

// The sum of what a pass wrote.
template<class T>
float SumOf(const std::vector<T>& values)
{
    float sum = 0.0f;
    for (const T& v : values)
        sum += Sum(v);
    return sum;
}

template<class Measured>
void CountAllocations(benchmark::State& state, Measured measured)
{
    const long before = AllocationCount();
    measured();
    state.counters["allocations"] = double(AllocationCount() - before);
}

void BM_EvaluateFloatIncreasing(benchmark::State& state)
{
    const bool looping = state.range(0) != 0;
    AnimationCurve curve = MakeCurve<float>();
    if (looping)
        curve.m_PostInfinity = AnimationCurve::kInternalRepeat;
    const std::pair<float, float> range = curve.GetRange();
    const std::vector<float> times =
        IncreasingTimes(range.first, looping ? range.first + 8 * (range.second - range.first) : range.second);
    std::vector<float> engine(times.size()), plain(times.size());
    auto measured = [&] {
        EngineOver<float>(times, [&](float t) { return curve.Evaluate(t); }, engine.data());
        benchmark::DoNotOptimize(engine.data());
    };
    sidebyside::Compare(state, "vs_plain", sidebyside::kMeasuredOverReference, measured, [&] {
        PlainIncreasing(curve, times, looping, plain.data());
        benchmark::DoNotOptimize(plain.data());
    });
    CountAllocations(state, measured);
    state.counters["engine_sum"] = SumOf(engine);
    state.counters["plain_sum"] = SumOf(plain);
}
BENCHMARK(BM_EvaluateFloatIncreasing)->Arg(0)->Arg(1)->ArgName("looping")->UseManualTime();

void BM_EvaluateClampRotation(benchmark::State& state)
{
    const AnimationCurveQuat curve = MakeCurve<Quaternionf>();
    const std::pair<float, float> range = curve.GetRange();
    const std::vector<float> times = IncreasingTimes(range.first, range.second);
    std::vector<Quaternionf> engine(times.size()), plain(times.size());
    auto measured = [&] {
        EngineOver<Quaternionf>(times, [&](float t) { return curve.EvaluateClamp(t); }, engine.data());
        benchmark::DoNotOptimize(engine.data());
    };
    sidebyside::Compare(state, "vs_plain", sidebyside::kMeasuredOverReference, measured, [&] {
        PlainIncreasing(curve, times, false, plain.data());
        benchmark::DoNotOptimize(plain.data());
    });
    CountAllocations(state, measured);
    state.counters["engine_sum"] = SumOf(engine);
    state.counters["plain_sum"] = SumOf(plain);
}
BENCHMARK(BM_EvaluateClampRotation)->UseManualTime();

void BM_EvaluateRandomTimes(benchmark::State& state)
{
    const AnimationCurve curve = MakeCurve<float>();
    const std::pair<float, float> range = curve.GetRange();
    std::mt19937 random(9);
    std::uniform_real_distribution<float> where(range.first, range.second);
    std::vector<float> times(kSampleCount);
    for (float& t : times)
        t = where(random);
    const Keyframe* keys = curve.m_Curve.data();
    const int n = curve.GetKeyCount();
    std::vector<float> engine(times.size()), plain(times.size());
    auto measured = [&] {
        EngineOver<float>(times, [&](float t) { return curve.Evaluate(t); }, engine.data());
        benchmark::DoNotOptimize(engine.data());
    };
    sidebyside::Compare(state, "vs_plain", sidebyside::kMeasuredOverReference, measured, [&] {
        PlainSegment<float> segment;
        float* out = plain.data();
        for (float t : times)
        {
            const Keyframe* upper =
                std::upper_bound(keys, keys + n, t, [](float x, const Keyframe& key) { return x < key.time; });
            const int i = std::min(std::max(int(upper - keys) - 1, 0), n - 2);
            segment.Compute(keys[i], keys[i + 1]);
            *out++ = segment.Value(t);
        }
        benchmark::DoNotOptimize(plain.data());
    });
    CountAllocations(state, measured);
    state.counters["engine_sum"] = SumOf(engine);
    state.counters["plain_sum"] = SumOf(plain);
}
BENCHMARK(BM_EvaluateRandomTimes)->UseManualTime();

void BM_ReadCompressedRotationCurves(benchmark::State& state)
{
    AnimationClip* clip = new AnimationClip(&GetDefaultAllocator(), kCreateObjectDefault);
    clip->SetCompressed(true);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f), slope(-2.0f, 2.0f);
    for (int c = 0; c < 100; ++c)
    {
        QuaternionCurve record;
        record.path = "Root/Bone" + std::to_string(c);
        for (int k = 0; k < 300; ++k)
        {
            const float a = angle(random);
            const Quaternionf q(std::sin(a) * 0.6f, 0.0f, std::sin(a) * 0.8f, std::cos(a));
            const Quaternionf in(slope(random), slope(random), slope(random), slope(random));
            record.curve.PushKey(AnimationCurveQuat::Keyframe(k / 30.0f, q, in, in));
        }
        clip->GetRotationCurves().push_back(record);
    }
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*clip, bytes);
    AnimationClip::CompressedQuaternionCurves compressed;
    clip->CompressRotationCurves(compressed);

    AnimationClip* read = new AnimationClip(&GetDefaultAllocator(), kCreateObjectDefault);
    std::vector<float> times(300), slopes(300 * 8);
    std::vector<Quaternionf> values(300);
    sidebyside::Compare(
        state, "vs_plain", sidebyside::kMeasuredOverReference,
        [&] {
            MemoryCacher cache(bytes);
            BinaryStreamReader reader(0);
            reader.Init(cache, 0, bytes.size());
            read->TransferRead(reader);
            reader.End();
            benchmark::DoNotOptimize(read->GetRotationCurves().data());
        },
        [&] {
            for (const CompressedAnimationCurve& curve : compressed)
            {
                UnpackKeyTimes(curve.m_Times, times.data());
                curve.m_Values.Unpack(values.data());
                curve.m_Slopes.Unpack(slopes.data());
                benchmark::DoNotOptimize(values.data());
            }
        });
    delete read;
    delete clip;
}
BENCHMARK(BM_ReadCompressedRotationCurves)->UseManualTime();
} // namespace
