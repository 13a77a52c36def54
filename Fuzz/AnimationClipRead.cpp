// Reads arbitrary bytes as a stored animation clip, once as its compression
// flag says and once with the flag turned over, so that both the plain and
// the compressed branch see every input; then does with each clip what
// playback does: its post-load, its range, and every curve evaluated at a
// few times (float curves wrapped, every curve of two keys or more
// clamped), and writes it again, which
// compresses whatever keys the bytes made. Whatever the bytes, nothing reads
// past a key array and nothing is undefined.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/BinaryStreamReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
const float kTimes[] = { -1000.5f, -3.0f, -0.25f, 0.0f, 0.01f, 0.5f, 1.0f, 1.75f, 4.0f, 1e6f,
                         std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };

// Sampling's clamped evaluation, on curves of two keys or more as sampling
// binds them.
template<class Curve>
void Sample(const Curve& curve)
{
    if (curve.GetKeyCount() < 2)
        return;
    for (float t : kTimes)
        curve.EvaluateClamp(t);
    FuzzCheck(curve.m_ClampCache.index >= 0 && curve.m_ClampCache.index < curve.GetKeyCount());
}

void Play(AnimationClip& clip)
{
    clip.PostLoad(3);
    const std::pair<float, float> range = clip.GetRange();
    (void)range;
    for (const QuaternionCurve& record : clip.GetRotationCurves())
        Sample(record.curve);
    for (const Vector3Curve& record : clip.GetPositionCurves())
        Sample(record.curve);
    for (const Vector3Curve& record : clip.GetScaleCurves())
        Sample(record.curve);
    for (const FloatCurve& record : clip.GetFloatCurves())
    {
        Sample(record.curve);
        for (float t : kTimes)
            record.curve.Evaluate(t);
        FuzzCheck(record.curve.m_Cache.index >= 0 &&
                  (record.curve.GetKeyCount() == 0 || record.curve.m_Cache.index < record.curve.GetKeyCount()));
    }
    std::vector<uint8_t> written;
    WriteObjectToVector(clip, written);
}

void ReadAndPlay(std::vector<uint8_t>& bytes)
{
    AnimationClip* clip = Object::Produce<AnimationClip>();
    MemoryCacher cache(bytes);
    BinaryStreamReader reader(0);
    reader.Init(cache, 0, bytes.size());
    clip->TransferRead(reader);
    reader.End();
    Play(*clip);
    DestroySingleObject(clip);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Damaged clips log; the console is not what is being tested.
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    StartClassRegistryForTests();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    ReadAndPlay(bytes);
    // The flag follows the name: its length word, its bytes, padding to 4.
    if (size >= 4)
    {
        uint32_t nameLength;
        std::memcpy(&nameLength, data, 4);
        const uint64_t flag = 4 + (uint64_t(nameLength) + 3) / 4 * 4;
        if (flag < size)
        {
            std::vector<uint8_t> flipped(data, data + size);
            flipped[flag] = flipped[flag] != 0 ? 0 : 1;
            ReadAndPlay(flipped);
        }
    }
    return 0;
}
