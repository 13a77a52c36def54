// Internal calls of the scripts' random numbers, all drawn from the engine's
// one shared generator. Each draw is its own statement, so the numbers are
// taken in the order written whatever order the compiler evaluates arguments in.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineRandom.generated.h"

#include <cmath>

#include "Runtime/Math/Random/Random.h"

namespace
{
const float kTwoPi = 6.2831855f;

// z, then the angle about the z axis.
Vector3f DrawOnUnitSphere(XorshiftRandom& random)
{
    const float z = random.Range(-1.0f, 1.0f);
    const float angle = random.Range(0.0f, kTwoPi);
    const float r = std::sqrt(1.0f - z * z);
    return Vector3f(r * std::cos(angle), r * std::sin(angle), z);
}
}

extern "C" int ZorvaEngine_Random_get_seed()
{
    return (int)GetScriptingRandom().GetSeed();
}

extern "C" void ZorvaEngine_Random_set_seed(int value)
{
    GetScriptingRandom().SetSeed((uint32_t)value);
}

extern "C" float ZorvaEngine_Random_Range(float min, float max)
{
    return GetScriptingRandom().Range(min, max);
}

// In unsigned 32-bit arithmetic, so that the full span of int neither
// overflows nor changes sign.
extern "C" int ZorvaEngine_Random_RandomRangeInt(int min, int max)
{
    const uint32_t lo = (uint32_t)min;
    const uint32_t hi = (uint32_t)max;
    if (min < max)
        return (int)(lo + GetScriptingRandom().Next() % (hi - lo));
    if (max < min)
        return (int)(lo - GetScriptingRandom().Next() % (lo - hi));
    return min;
}

extern "C" float ZorvaEngine_Random_get_value()
{
    return GetScriptingRandom().GetFloat();
}

extern "C" Vector3f ZorvaEngine_Random_get_insideUnitSphere()
{
    XorshiftRandom& random = GetScriptingRandom();
    const Vector3f direction = DrawOnUnitSphere(random);
    const float fraction = random.GetFloat();
    return direction * std::pow(fraction, 1.0f / 3.0f);
}

extern "C" void ZorvaEngine_Random_GetRandomUnitCircle(Vector2f* output)
{
    XorshiftRandom& random = GetScriptingRandom();
    const float angle = random.Range(0.0f, kTwoPi);
    const float radius = std::sqrt(random.Range(0.0f, 1.0f));
    *output = Vector2f(std::cos(angle) * radius, std::sin(angle) * radius);
}

extern "C" Vector3f ZorvaEngine_Random_get_onUnitSphere()
{
    return DrawOnUnitSphere(GetScriptingRandom());
}

extern "C" Quaternionf ZorvaEngine_Random_get_rotation()
{
    XorshiftRandom& random = GetScriptingRandom();
    Quaternionf q;
    q.x = random.Range(-1.0f, 1.0f);
    q.y = random.Range(-1.0f, 1.0f);
    q.z = random.Range(-1.0f, 1.0f);
    q.w = random.Range(-1.0f, 1.0f);
    q = QuaternionNormalizeSafe(q);
    if (q.w < 0.0f)
        q = -q;
    return q;
}
