// Reads arbitrary bytes as one compressed rotation curve record (packed key
// times, packed quaternions and quantised slopes, the wrap modes and the
// path), as a compressed clip stores it, and decodes it as the clip does.
// Whatever the bytes: the decoder either refuses the record and leaves the
// curve as it was, or gives one key per packed value with times that never
// go back; the curve is then evaluated around its range (wrapped and
// clamped), and compressing it again gives a record that decodes to as
// many keys with the same path and wrap modes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/BinaryStreamReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryStreamWriter.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
bool ReadRecord(std::vector<std::uint8_t>& bytes, CompressedAnimationCurve& record)
{
    MemoryCacher cache(bytes);
    BinaryStreamReader reader(0);
    reader.Init(cache, 0, bytes.size());
    reader.Transfer(record, "curve");
    return reader.End() <= bytes.size() && !reader.IsOutOfRange();
}

std::vector<std::uint8_t> WriteRecord(CompressedAnimationCurve& record)
{
    std::vector<std::uint8_t> bytes;
    MemoryCacher cache(bytes);
    BinaryStreamWriter writer(0);
    writer.Init(cache);
    writer.Transfer(record, "curve");
    writer.CompleteWriting();
    return bytes;
}

void CheckDecoded(const CompressedAnimationCurve& record, const QuaternionCurve& curve)
{
    FuzzCheck(curve.curve.m_Curve.size() == record.m_Values.m_NumItems);
    FuzzCheck(curve.path == record.m_Path);
    FuzzCheck(curve.curve.m_PreInfinity == record.m_PreInfinity);
    FuzzCheck(curve.curve.m_PostInfinity == record.m_PostInfinity);
    for (size_t i = 1; i < curve.curve.m_Curve.size(); ++i)
        FuzzCheck(!(curve.curve.m_Curve[i].time < curve.curve.m_Curve[i - 1].time));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused records log; the console is not what is being tested.
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    CompressedAnimationCurve record;
    if (!ReadRecord(bytes, record))
        return 0;

    // A curve with a key of its own, which a refusal must leave alone.
    QuaternionCurve curve;
    curve.path = "untouched";
    curve.curve.m_Curve.resize(1);
    curve.curve.m_Curve[0].time = 42.0f;
    if (!record.DecompressQuaternionCurve(curve))
    {
        FuzzCheck(curve.path == "untouched");
        FuzzCheck(curve.curve.m_Curve.size() == 1 && curve.curve.m_Curve[0].time == 42.0f);
        return 0;
    }
    CheckDecoded(record, curve);

    if (curve.curve.GetKeyCount() > 0)
    {
        const std::pair<float, float> range = curve.curve.GetRange();
        const float span = range.second - range.first;
        for (float t : { range.first - 1.0f, range.first, range.first + span * 0.37f, range.second, range.second + 2.5f * span })
        {
            curve.curve.Evaluate(t);
            curve.curve.EvaluateClamp(t);
        }
    }

    CompressedAnimationCurve again;
    again.CompressQuaternionCurve(curve);
    std::vector<std::uint8_t> written = WriteRecord(again);
    CompressedAnimationCurve reread;
    FuzzCheck(ReadRecord(written, reread));
    QuaternionCurve decoded;
    FuzzCheck(reread.DecompressQuaternionCurve(decoded));
    CheckDecoded(reread, decoded);
    FuzzCheck(decoded.curve.m_Curve.size() == curve.curve.m_Curve.size());
    FuzzCheck(decoded.path == curve.path);
    return 0;
}
