#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Filters/Particles/ParticleListConversion.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/MathUtility.h"

namespace
{
float FromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// Signalling and payload NaNs: copied fields must keep their bits.
const float kSignallingNaN = FromBits(0x7f800001u);
const float kPayloadNaN = FromBits(0xffc12345u);

// Fields copied as they are, positions among them (the bounds see their
// zeros' signs, NaN and the infinities).
const float kPlainFloats[] = { 0.0f, -0.0f, 1.5f, -3.25f, kSignallingNaN, kPayloadNaN, INFINITY, -INFINITY,
                               1e-45f, -1e-40f, FLT_MAX, 7.0f, -0.0f, 0.0f, 1e6f };
// Angles; the tiny ones round differently if the steps of a conversion are
// merged or reordered.
const float kAngles[] = { 0.0f, 90.0f, -180.0f, 33.3f, 1e6f, -1e-3f, 359.99f, NAN, INFINITY, -INFINITY, 1e-45f,
                          -0.0f, FLT_MAX, -1e30f, 1.5707964f, kSignallingNaN, 3e-36f, -7.77e-37f, 1.1e-38f };
// Energies, several without life (not above 0), NaN among them.
const float kEnergies[] = { 2.0f, 0.0f, 1.0f, 3.5f, -1.0f, 0.5f, NAN, 1e-45f, -0.0f, INFINITY, 4.0f };
const float kStartEnergies[] = { 3.0f, 0.25f, NAN, 2.0f, -INFINITY, 1e-45f, 9.0f };
// Channels around the rounding edges, beyond 0..1 and not numbers.
const float kChannels[] = { NAN, -0.5f, -0.0f, 0.0f, 0.5f / 255.0f, std::nextafter(0.5f / 255.0f, 0.0f), 0.0019607f,
                            0.5f, 127.5f / 255.0f, std::nextafter(127.5f / 255.0f, 1.0f), 254.5f / 255.0f,
                            std::nextafter(254.5f / 255.0f, 0.0f), 0.99f, 0.99999994f, 1.0f, 1.0000001f, 7.0f, 3e9f,
                            1e30f, -1e30f, FLT_MAX, INFINITY, -INFINITY, 1e-45f, kSignallingNaN };

template<class T, size_t N> float Pick(const T (&table)[N], size_t i)
{
    return table[i % N];
}

// Value i of a list: each field walks its table at its own pace, so every
// combination meets every place in a block; dead values come in runs too.
ScriptParticle MakeValue(size_t i)
{
    ScriptParticle v;
    v.position = Vector3f(Pick(kPlainFloats, i), Pick(kPlainFloats, i * 7 + 3), float(i) * -0.5f);
    v.velocity = Vector3f(Pick(kPlainFloats, i + 5), Pick(kPlainFloats, i + 9), Pick(kPlainFloats, i * 3));
    v.size = Pick(kPlainFloats, i + 11);
    v.rotation = Pick(kAngles, i);
    v.angularVelocity = Pick(kAngles, i * 5 + 2);
    v.energy = (i / 9) % 4 == 3 ? 0.0f : Pick(kEnergies, i);
    v.startEnergy = Pick(kStartEnergies, i);
    v.color = ColorRGBAf(Pick(kChannels, i), Pick(kChannels, i * 3 + 1), Pick(kChannels, i * 7 + 5),
                         Pick(kChannels, i * 11 + 9));
    return v;
}

// Record i of a list: every colour byte in every channel, and the angles'
// odd values.
Particle MakeRecord(size_t i)
{
    Particle p;
    p.position = Vector3f(Pick(kPlainFloats, i), Pick(kPlainFloats, i + 1), float(i));
    p.velocity = Vector3f(Pick(kPlainFloats, i + 2), Pick(kPlainFloats, i * 3), Pick(kPlainFloats, i + 4));
    p.size = Pick(kPlainFloats, i + 6);
    p.rotation = Pick(kAngles, i);
    p.angularVelocity = Pick(kAngles, i * 3 + 1);
    p.energy = Pick(kPlainFloats, i + 8);
    p.startEnergy = Pick(kPlainFloats, i * 5);
    p.color = ColorRGBA32(uint8_t(i), uint8_t(255 - i), uint8_t(i * 37 + 11), uint8_t(i * 101 + 200));
    return p;
}

// The one-by-one conversions of a value and of a record: the fields both
// have (the first eleven floats) copied, the others converted.
const size_t kSharedBytes = offsetof(Particle, startEnergy) + sizeof(float);

Particle OneByOneRecord(const ScriptParticle& v)
{
    Particle p;
    std::memcpy(&p, &v, kSharedBytes);
    p.rotation = Deg2Rad(v.rotation);
    p.angularVelocity = Deg2Rad(v.angularVelocity);
    p.startEnergy = std::max(v.startEnergy, v.energy);
    p.color = ColorRGBAfToRGBA32(v.color);
    return p;
}

ScriptParticle OneByOneValue(const Particle& p)
{
    ScriptParticle v;
    std::memcpy(&v, &p, kSharedBytes);
    v.rotation = Rad2DegForScript(p.rotation);
    v.angularVelocity = Rad2DegForScript(p.angularVelocity);
    v.color = ColorRGBA32ToRGBAf(p.color);
    return v;
}

std::vector<ParticleConversionPath> AvailablePaths()
{
    std::vector<ParticleConversionPath> paths;
    for (ParticleConversionPath path :
         { kParticleConversionOneByOne, kParticleConversionSSE2, kParticleConversionAVX2 })
        if (IsParticleConversionPathAvailable(path))
            paths.push_back(path);
    return paths;
}

const int kMaxCount = 200;
// Where a list starts in its buffer: on a record, and one float off it.
const size_t kFloatOffsets[] = { 0, 1 };

template<class T> const uint8_t* BytesOf(const T& value)
{
    return reinterpret_cast<const uint8_t*>(&value);
}

// Every available path converts script values to the bits the one-by-one
// conversions give, whatever the count (so every tail after whole groups)
// and wherever the dead values fall; the bounds hold every value in order
// (which zero a bound keeps depends on it); nothing past the count is written.
TEST(ParticleListConversionTest, ScriptValuesBecomeRecordsAsOneByOneOnEveryPath)
{
    ASSERT_TRUE(IsParticleConversionPathAvailable(GetFastestParticleConversionPath()));
    for (ParticleConversionPath path : AvailablePaths())
        for (size_t offset : kFloatOffsets)
            for (int count = 0; count <= kMaxCount; ++count)
            {
                SCOPED_TRACE(testing::Message() << "path " << path << ", " << count << " values, offset " << offset);
                // The list starts at a different value each count, so the
                // dead runs fall everywhere in the groups.
                const size_t start = size_t(count) * 13;
                std::vector<float> source((size_t(count) + 1) * 15 + offset);
                ScriptParticle* values = reinterpret_cast<ScriptParticle*>(source.data() + offset);
                MinMaxAABB expectedBounds = MinMaxBoxInit();
                std::vector<Particle> expected;
                for (int i = 0; i < count; ++i)
                {
                    const ScriptParticle v = MakeValue(start + size_t(i));
                    std::memcpy(&values[i], &v, sizeof(v));
                    MinMaxBoxEncapsulatePoint(expectedBounds, v.position);
                    if (!(v.energy > 0.0f))
                        continue;
                    expected.push_back(OneByOneRecord(v));
                }

                // A sentinel record after the count's room.
                std::vector<float> destination((size_t(count) + 1) * 12 + offset, 0.0f);
                Particle* out = reinterpret_cast<Particle*>(destination.data() + offset);
                const Particle sentinel = MakeRecord(3);
                std::memcpy(&out[count], &sentinel, sizeof(sentinel));
                MinMaxAABB bounds = MinMaxBoxInit();
                const size_t kept = ConvertScriptParticles(values, size_t(count), out, bounds, path);

                ASSERT_EQ(expected.size(), kept);
                for (size_t i = 0; i < kept; ++i)
                    ASSERT_EQ(0, std::memcmp(&expected[i], &out[i], sizeof(Particle))) << "record " << i;
                EXPECT_EQ(0, std::memcmp(BytesOf(expectedBounds), BytesOf(bounds), sizeof(bounds)));
                EXPECT_EQ(0, std::memcmp(&sentinel, &out[count], sizeof(sentinel))) << "written past the count";
            }
}

// The bounds grow from the box given, in value order: of equal +0 and -0
// the first one met stays, NaN changes nothing.
TEST(ParticleListConversionTest, BoundsGrowInValueOrderFromTheBoxGiven)
{
    struct Case
    {
        const char* what;
        MinMaxAABB box;
        std::vector<Vector3f> positions;
    };
    const Vector3f plusMinus(0.0f, -0.0f, 0.0f), minusPlus(-0.0f, 0.0f, -0.0f);
    const Case cases[] = {
        { "zeros, one by one", MinMaxBoxInit(), { plusMinus, minusPlus } },
        { "zeros, a group and a tail", MinMaxBoxInit(), { minusPlus, plusMinus, minusPlus, plusMinus, plusMinus } },
        { "NaN first", MinMaxBoxInit(), { Vector3f(NAN, 1.0f, -1.0f), minusPlus, plusMinus } },
        { "from a box of zeros", MinMaxAABB(plusMinus, minusPlus), { minusPlus, plusMinus, Vector3f(0.0f, 5.0f, -5.0f) } },
    };
    for (const Case& c : cases)
        for (ParticleConversionPath path : AvailablePaths())
        {
            SCOPED_TRACE(testing::Message() << c.what << ", path " << path);
            std::vector<ScriptParticle> values;
            MinMaxAABB expected = c.box;
            for (const Vector3f& position : c.positions)
            {
                values.push_back(MakeValue(values.size()));
                values.back().position = position;
                MinMaxBoxEncapsulatePoint(expected, position);
            }
            std::vector<Particle> out(values.size());
            MinMaxAABB bounds = c.box;
            ConvertScriptParticles(values.data(), values.size(), out.data(), bounds, path);
            EXPECT_EQ(0, std::memcmp(BytesOf(expected), BytesOf(bounds), sizeof(bounds)));
        }
}

// Every available path converts records to the script values the
// one-by-one conversions give, bit for bit, every colour byte included;
// nothing past the count is written.
TEST(ParticleListConversionTest, RecordsBecomeScriptValuesAsOneByOneOnEveryPath)
{
    for (ParticleConversionPath path : AvailablePaths())
        for (size_t offset : kFloatOffsets)
            for (int count = 0; count <= kMaxCount + 56; ++count)
            {
                SCOPED_TRACE(testing::Message() << "path " << path << ", " << count << " records, offset " << offset);
                std::vector<float> source(size_t(count) * 12 + offset);
                Particle* records = reinterpret_cast<Particle*>(source.data() + offset);
                for (int i = 0; i < count; ++i)
                {
                    const Particle p = MakeRecord(size_t(i));
                    std::memcpy(&records[i], &p, sizeof(p));
                }
                std::vector<float> destination((size_t(count) + 1) * 15 + offset, 0.0f);
                ScriptParticle* out = reinterpret_cast<ScriptParticle*>(destination.data() + offset);
                const ScriptParticle sentinel = MakeValue(5);
                std::memcpy(&out[count], &sentinel, sizeof(sentinel));

                ConvertParticlesForScript(records, size_t(count), out, path);

                for (int i = 0; i < count; ++i)
                {
                    const ScriptParticle v = OneByOneValue(records[i]);
                    ASSERT_EQ(0, std::memcmp(&v, &out[i], sizeof(v))) << "value " << i;
                }
                EXPECT_EQ(0, std::memcmp(&sentinel, &out[count], sizeof(sentinel))) << "written past the count";
            }
}
} // namespace
