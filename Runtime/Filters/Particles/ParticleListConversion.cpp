#include "Runtime/Filters/Particles/ParticleListConversion.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/MathUtility.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZORVA_PARTICLE_SSE2 1
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define ZORVA_PARTICLE_AVX2 1
// Only AVX2: with FMA enabled the compiler could fuse the colours'
// multiply and add, which rounds once where the one-by-one conversion
// rounds twice.
#define ZORVA_TARGET_AVX2 __attribute__((target("avx2")))
#endif
#endif

namespace
{
// Both records start with the same eleven floats (position to start
// energy); the vector paths address both as rows of floats.
static_assert(offsetof(Particle, position) == offsetof(ScriptParticle, position) &&
                  offsetof(Particle, velocity) == offsetof(ScriptParticle, velocity) &&
                  offsetof(Particle, size) == offsetof(ScriptParticle, size) &&
                  offsetof(Particle, rotation) == offsetof(ScriptParticle, rotation) &&
                  offsetof(Particle, angularVelocity) == offsetof(ScriptParticle, angularVelocity) &&
                  offsetof(Particle, energy) == offsetof(ScriptParticle, energy) &&
                  offsetof(Particle, startEnergy) == offsetof(ScriptParticle, startEnergy),
              "the two particle records share their first eleven floats");
static_assert(offsetof(Particle, rotation) == 7 * sizeof(float) &&
                  offsetof(Particle, angularVelocity) == 8 * sizeof(float) &&
                  offsetof(Particle, energy) == 9 * sizeof(float) && offsetof(Particle, color) == 11 * sizeof(float) &&
                  offsetof(ScriptParticle, color) == 11 * sizeof(float),
              "the float rows the vector paths address");
const size_t kSharedParticlePrefix = offsetof(Particle, startEnergy) + sizeof(float);
const size_t kRecordFloats = sizeof(Particle) / sizeof(float);
const size_t kValueFloats = sizeof(ScriptParticle) / sizeof(float);
static_assert(kRecordFloats == 12 && kValueFloats == 15, "records of 12 floats, values of 15");

size_t ConvertScriptParticlesOneByOne(const ScriptParticle* values, size_t count, Particle* out, MinMaxAABB& bounds)
{
    size_t k = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const ScriptParticle& v = values[i];
        Particle& p = out[k];
        std::memcpy(&p, &v, kSharedParticlePrefix);
        MinMaxBoxEncapsulatePoint(bounds, v.position);
        p.rotation = Deg2Rad(v.rotation);
        p.angularVelocity = Deg2Rad(v.angularVelocity);
        p.startEnergy = std::max(v.startEnergy, v.energy);
        p.color = ColorRGBAfToRGBA32(v.color);
        k += v.energy > 0.0f ? 1 : 0;
    }
    return k;
}

void ConvertParticlesForScriptOneByOne(const Particle* particles, size_t count, ScriptParticle* out)
{
    for (size_t i = 0; i < count; ++i)
    {
        const Particle& p = particles[i];
        ScriptParticle& v = out[i];
        std::memcpy(&v, &p, kSharedParticlePrefix);
        v.rotation = Rad2DegForScript(p.rotation);
        v.angularVelocity = Rad2DegForScript(p.angularVelocity);
        v.color = ColorRGBA32ToRGBAf(p.color);
    }
}

#if ZORVA_PARTICLE_SSE2
// The vector paths keep the scalar order of operations lane by lane, and
// move every other field as raw bits (shuffles, blends, and max, which
// answers one of its operands unchanged), so NaN payloads pass untouched.
#define LANES(a, b, c, d) _MM_SHUFFLE(d, c, b, a)

inline __m128 Deg2RadLanes(__m128 degrees)
{
    return _mm_mul_ps(_mm_mul_ps(_mm_div_ps(degrees, _mm_set1_ps(360.0f)), _mm_set1_ps(2.0f)), _mm_set1_ps(kPI));
}

inline __m128 Rad2DegLanes(__m128 radians)
{
    return _mm_mul_ps(_mm_div_ps(_mm_mul_ps(radians, _mm_set1_ps(0.5f)), _mm_set1_ps(kPI)), _mm_set1_ps(360.0f));
}

// NormalizedFloatToByte up to the narrowing: maxps answers its second
// operand for NaN, so NaN clamps to 0 as there.
inline __m128i NormalizedFloatsToInts(__m128 v)
{
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

// Four colours' channels as bytes, colour i in lane i.
inline __m128 ColoursToBytes(__m128 c0, __m128 c1, __m128 c2, __m128 c3)
{
    const __m128i low = _mm_packs_epi32(NormalizedFloatsToInts(c0), NormalizedFloatsToInts(c1));
    const __m128i high = _mm_packs_epi32(NormalizedFloatsToInts(c2), NormalizedFloatsToInts(c3));
    return _mm_castsi128_ps(_mm_packus_epi16(low, high));
}

// The start energy raised to the energy in lane 2 of a value's floats 8-11
// (std::max (start, energy) is energy > start ? energy : start); lane 1
// stays the energy.
inline __m128 RaiseStartEnergy(__m128 c)
{
    return _mm_max_ps(_mm_shuffle_ps(c, c, LANES(0, 1, 1, 3)), c);
}

// Whether lane 1 (the energy of floats 8-11) is above 0, as 1 or 0.
inline size_t IsAlive(__m128 c)
{
    return size_t(_mm_movemask_ps(_mm_cmpgt_ps(c, _mm_setzero_ps())) >> 1) & 1;
}

// The rotation (lane 3 of floats 4-7) and angular velocity (lane 0 of
// floats 8-11) of two particles as (rotation 0, angular velocity 0,
// rotation 1, angular velocity 1).
inline __m128 GatherAngles(__m128 b0, __m128 c0, __m128 b1, __m128 c1)
{
    return _mm_shuffle_ps(_mm_shuffle_ps(b0, c0, LANES(3, 3, 0, 0)), _mm_shuffle_ps(b1, c1, LANES(3, 3, 0, 0)),
                          LANES(0, 2, 0, 2));
}

// A record from a value's floats 0-3 (a), 4-7 (b) and 8-11 (c), its angles
// in radians in lanes 0 and 1 of angles and its colour bytes in lane 0 of
// colour.
inline void StoreRecord(float* out, __m128 a, __m128 b, __m128 c, __m128 angles, __m128 colour)
{
    const __m128 raised = RaiseStartEnergy(c);
    const __m128 sizeAndRotation = _mm_shuffle_ps(b, _mm_shuffle_ps(b, angles, LANES(2, 2, 0, 0)), LANES(0, 1, 0, 2));
    const __m128 angularVelocityAndEnergy = _mm_shuffle_ps(angles, raised, LANES(1, 1, 1, 1));
    const __m128 startEnergyAndColour = _mm_shuffle_ps(raised, colour, LANES(2, 2, 0, 0));
    _mm_storeu_ps(out, a);
    _mm_storeu_ps(out + 4, sizeAndRotation);
    _mm_storeu_ps(out + 8, _mm_shuffle_ps(angularVelocityAndEnergy, startEnergyAndColour, LANES(0, 2, 0, 2)));
}

// The bounds as two vectors (lane 3 unused) and back. Growing in value
// order keeps which of +0 and -0 a bound holds as the one-by-one growth.
struct BoundsLanes
{
    __m128 min, max;

    explicit BoundsLanes(const MinMaxAABB& box)
        : min(_mm_setr_ps(box.m_Min.x, box.m_Min.y, box.m_Min.z, 0.0f))
        , max(_mm_setr_ps(box.m_Max.x, box.m_Max.y, box.m_Max.z, 0.0f))
    {
    }

    // MinVector3 (box, p) is p < box ? p : box: minps with the point first.
    void Grow(__m128 position)
    {
        min = _mm_min_ps(position, min);
        max = _mm_max_ps(position, max);
    }

    void Store(MinMaxAABB& box) const
    {
        float low[4], high[4];
        _mm_storeu_ps(low, min);
        _mm_storeu_ps(high, max);
        box.m_Min = Vector3f(low[0], low[1], low[2]);
        box.m_Max = Vector3f(high[0], high[1], high[2]);
    }
};

// One value into out + 12 k; answers k advanced past it when it lives.
inline size_t ConvertOneScriptParticle(const float* v, float* out, size_t k, BoundsLanes& bounds)
{
    const __m128 a = _mm_loadu_ps(v), b = _mm_loadu_ps(v + 4), c = _mm_loadu_ps(v + 8);
    bounds.Grow(a);
    const __m128 angles = Deg2RadLanes(GatherAngles(b, c, b, c));
    const __m128i channels = NormalizedFloatsToInts(_mm_loadu_ps(v + 11));
    const __m128i words = _mm_packs_epi32(channels, channels);
    StoreRecord(out + kRecordFloats * k, a, b, c, angles, _mm_castsi128_ps(_mm_packus_epi16(words, words)));
    return k + IsAlive(c);
}

size_t ConvertScriptParticlesSSE2(const ScriptParticle* values, size_t count, Particle* out, MinMaxAABB& box)
{
    const float* v = reinterpret_cast<const float*>(values);
    float* o = reinterpret_cast<float*>(out);
    BoundsLanes bounds(box);
    size_t k = 0, i = 0;
    // Four at a time: the angles of two particles share a division, the
    // colours of four are narrowed together.
    for (; i + 4 <= count; i += 4, v += 4 * kValueFloats)
    {
        __m128 a[4], b[4], c[4];
        for (int j = 0; j < 4; ++j)
        {
            a[j] = _mm_loadu_ps(v + j * kValueFloats);
            b[j] = _mm_loadu_ps(v + j * kValueFloats + 4);
            c[j] = _mm_loadu_ps(v + j * kValueFloats + 8);
            bounds.Grow(a[j]);
        }
        const __m128 angles01 = Deg2RadLanes(GatherAngles(b[0], c[0], b[1], c[1]));
        const __m128 angles23 = Deg2RadLanes(GatherAngles(b[2], c[2], b[3], c[3]));
        const __m128 colours = ColoursToBytes(_mm_loadu_ps(v + 11), _mm_loadu_ps(v + kValueFloats + 11),
                                              _mm_loadu_ps(v + 2 * kValueFloats + 11),
                                              _mm_loadu_ps(v + 3 * kValueFloats + 11));
        StoreRecord(o + kRecordFloats * k, a[0], b[0], c[0], angles01, colours);
        k += IsAlive(c[0]);
        StoreRecord(o + kRecordFloats * k, a[1], b[1], c[1], _mm_movehl_ps(angles01, angles01),
                    _mm_shuffle_ps(colours, colours, LANES(1, 1, 1, 1)));
        k += IsAlive(c[1]);
        StoreRecord(o + kRecordFloats * k, a[2], b[2], c[2], angles23,
                    _mm_shuffle_ps(colours, colours, LANES(2, 2, 2, 2)));
        k += IsAlive(c[2]);
        StoreRecord(o + kRecordFloats * k, a[3], b[3], c[3], _mm_movehl_ps(angles23, angles23),
                    _mm_shuffle_ps(colours, colours, LANES(3, 3, 3, 3)));
        k += IsAlive(c[3]);
    }
    for (; i < count; ++i, v += kValueFloats)
        k = ConvertOneScriptParticle(v, o, k, bounds);
    bounds.Store(box);
    return k;
}

// c / 255.0f for the four bytes of one colour (cvtdq2ps is exact on bytes).
inline __m128 BytesToUnitFloats(__m128i channels)
{
    return _mm_div_ps(_mm_cvtepi32_ps(channels), _mm_set1_ps(255.0f));
}

// A value from a record's floats 0-3 (n0), 4-7 (n1) and 8-11 (n2), its
// angles in degrees in lanes 0 and 1 of angles and its colour as floats.
inline void StoreValue(float* out, __m128 n0, __m128 n1, __m128 n2, __m128 angles, __m128 colour)
{
    const __m128 sizeAndRotation = _mm_shuffle_ps(n1, _mm_shuffle_ps(n1, angles, LANES(2, 2, 0, 0)), LANES(0, 1, 0, 2));
    _mm_storeu_ps(out, n0);
    _mm_storeu_ps(out + 4, sizeAndRotation);
    _mm_storeu_ps(out + 8, _mm_move_ss(n2, _mm_shuffle_ps(angles, angles, LANES(1, 1, 1, 1))));
    // Over lane 3 of the row before, which held the colour's bytes.
    _mm_storeu_ps(out + 11, colour);
}

inline void ConvertOneParticleForScript(const float* p, float* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128 n0 = _mm_loadu_ps(p), n1 = _mm_loadu_ps(p + 4), n2 = _mm_loadu_ps(p + 8);
    const __m128i bytes = _mm_castps_si128(_mm_shuffle_ps(n2, n2, LANES(3, 3, 3, 3)));
    const __m128i channels = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
    StoreValue(out, n0, n1, n2, Rad2DegLanes(GatherAngles(n1, n2, n1, n2)), BytesToUnitFloats(channels));
}

void ConvertParticlesForScriptSSE2(const Particle* particles, size_t count, ScriptParticle* out)
{
    const float* p = reinterpret_cast<const float*>(particles);
    float* o = reinterpret_cast<float*>(out);
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 4 <= count; i += 4, p += 4 * kRecordFloats, o += 4 * kValueFloats)
    {
        __m128 n0[4], n1[4], n2[4];
        for (int j = 0; j < 4; ++j)
        {
            n0[j] = _mm_loadu_ps(p + j * kRecordFloats);
            n1[j] = _mm_loadu_ps(p + j * kRecordFloats + 4);
            n2[j] = _mm_loadu_ps(p + j * kRecordFloats + 8);
        }
        const __m128 angles01 = Rad2DegLanes(GatherAngles(n1[0], n2[0], n1[1], n2[1]));
        const __m128 angles23 = Rad2DegLanes(GatherAngles(n1[2], n2[2], n1[3], n2[3]));
        // The four colours' bytes side by side, widened to one channel a lane.
        const __m128i bytes =
            _mm_castps_si128(_mm_movehl_ps(_mm_unpackhi_ps(n2[2], n2[3]), _mm_unpackhi_ps(n2[0], n2[1])));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
        StoreValue(o, n0[0], n1[0], n2[0], angles01, BytesToUnitFloats(_mm_unpacklo_epi16(low, zero)));
        StoreValue(o + kValueFloats, n0[1], n1[1], n2[1], _mm_movehl_ps(angles01, angles01),
                   BytesToUnitFloats(_mm_unpackhi_epi16(low, zero)));
        StoreValue(o + 2 * kValueFloats, n0[2], n1[2], n2[2], angles23,
                   BytesToUnitFloats(_mm_unpacklo_epi16(high, zero)));
        StoreValue(o + 3 * kValueFloats, n0[3], n1[3], n2[3], _mm_movehl_ps(angles23, angles23),
                   BytesToUnitFloats(_mm_unpackhi_epi16(high, zero)));
    }
    for (; i < count; ++i, p += kRecordFloats, o += kValueFloats)
        ConvertOneParticleForScript(p, o);
}
#endif

#if ZORVA_PARTICLE_AVX2
// Two particles a 256-bit vector, one in each half; the per-half shuffles
// and blends place the fields as the SSE2 path does.
ZORVA_TARGET_AVX2 inline __m256 LoadHalves(const float* low, const float* high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

ZORVA_TARGET_AVX2 inline void StoreHalves(float* low, float* high, __m256 v)
{
    _mm_storeu_ps(low, _mm256_castps256_ps128(v));
    _mm_storeu_ps(high, _mm256_extractf128_ps(v, 1));
}

ZORVA_TARGET_AVX2 inline __m256 Deg2RadLanes(__m256 degrees)
{
    return _mm256_mul_ps(_mm256_mul_ps(_mm256_div_ps(degrees, _mm256_set1_ps(360.0f)), _mm256_set1_ps(2.0f)),
                         _mm256_set1_ps(kPI));
}

ZORVA_TARGET_AVX2 inline __m256 Rad2DegLanes(__m256 radians)
{
    return _mm256_mul_ps(_mm256_div_ps(_mm256_mul_ps(radians, _mm256_set1_ps(0.5f)), _mm256_set1_ps(kPI)),
                         _mm256_set1_ps(360.0f));
}

ZORVA_TARGET_AVX2 inline __m256i NormalizedFloatsToInts(__m256 v)
{
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

ZORVA_TARGET_AVX2 size_t ConvertScriptParticlesAVX2(const ScriptParticle* values, size_t count, Particle* out,
                                                     MinMaxAABB& box)
{
    const float* v = reinterpret_cast<const float*>(values);
    float* o = reinterpret_cast<float*>(out);
    const __m256 zero = _mm256_setzero_ps();
    BoundsLanes bounds(box);
    size_t k = 0, i = 0;
    for (; i + 2 <= count; i += 2, v += 2 * kValueFloats)
    {
        const float* next = v + kValueFloats;
        const __m128 a0 = _mm_loadu_ps(v), a1 = _mm_loadu_ps(next);
        bounds.Grow(a0);
        bounds.Grow(a1);
        const __m256 b = LoadHalves(v + 4, next + 4), c = LoadHalves(v + 8, next + 8);
        // (angular velocity, angular velocity, rotation, rotation) in each
        // half: lane 0 is where row 2 wants it, lane 3 where row 1 does.
        const __m256 angles = Deg2RadLanes(_mm256_shuffle_ps(c, b, LANES(0, 0, 3, 3)));
        const __m256 raised = _mm256_max_ps(_mm256_shuffle_ps(c, c, LANES(0, 1, 1, 3)), c);
        // The packs leave each colour's four bytes in every lane of its half.
        const __m256i channels = NormalizedFloatsToInts(LoadHalves(v + 11, next + 11));
        const __m256i words = _mm256_packs_epi32(channels, channels);
        const __m256 colours = _mm256_castsi256_ps(_mm256_packus_epi16(words, words));
        const __m256 row1 = _mm256_blend_ps(b, angles, 0x88);
        const __m256 row2 = _mm256_blend_ps(_mm256_blend_ps(raised, angles, 0x11), colours, 0x88);
        const int alive = _mm256_movemask_ps(_mm256_cmp_ps(c, zero, _CMP_GT_OQ));
        float* first = o + kRecordFloats * k;
        k += size_t(alive >> 1) & 1;
        float* second = o + kRecordFloats * k;
        k += size_t(alive >> 5) & 1;
        _mm_storeu_ps(first, a0);
        _mm_storeu_ps(second, a1);
        StoreHalves(first + 4, second + 4, row1);
        StoreHalves(first + 8, second + 8, row2);
    }
    if (i < count)
        k = ConvertOneScriptParticle(v, o, k, bounds);
    bounds.Store(box);
    return k;
}

ZORVA_TARGET_AVX2 void ConvertParticlesForScriptAVX2(const Particle* particles, size_t count, ScriptParticle* out)
{
    const float* p = reinterpret_cast<const float*>(particles);
    float* o = reinterpret_cast<float*>(out);
    // Each half's colour bytes (12-15) spread to one channel a 32-bit lane.
    const __m256i spread = _mm256_setr_epi8(12, -1, -1, -1, 13, -1, -1, -1, 14, -1, -1, -1, 15, -1, -1, -1, 12, -1, -1,
                                            -1, 13, -1, -1, -1, 14, -1, -1, -1, 15, -1, -1, -1);
    size_t i = 0;
    for (; i + 2 <= count; i += 2, p += 2 * kRecordFloats, o += 2 * kValueFloats)
    {
        const float* next = p + kRecordFloats;
        const __m256 n0 = LoadHalves(p, next), n1 = LoadHalves(p + 4, next + 4), n2 = LoadHalves(p + 8, next + 8);
        const __m256 angles = Rad2DegLanes(_mm256_shuffle_ps(n2, n1, LANES(0, 0, 3, 3)));
        const __m256 colours = _mm256_div_ps(
            _mm256_cvtepi32_ps(_mm256_shuffle_epi8(_mm256_castps_si256(n2), spread)), _mm256_set1_ps(255.0f));
        const __m256 row1 = _mm256_blend_ps(n1, angles, 0x88), row2 = _mm256_blend_ps(n2, angles, 0x11);
        // Floats 7-10: the rotation, the angular velocity and the energies.
        const __m256 fromRotation =
            _mm256_castsi256_ps(_mm256_alignr_epi8(_mm256_castps_si256(row2), _mm256_castps_si256(row1), 12));
        // Each value as two 32-byte stores, floats 0-7 and 7-14: the array is
        // new and not yet in the cache, and fewer stores a line keep more of
        // its lines coming at once.
        _mm256_storeu_ps(o, _mm256_permute2f128_ps(n0, row1, 0x20));
        _mm256_storeu_ps(o + 7, _mm256_permute2f128_ps(fromRotation, colours, 0x20));
        _mm256_storeu_ps(o + kValueFloats, _mm256_permute2f128_ps(n0, row1, 0x31));
        _mm256_storeu_ps(o + kValueFloats + 7, _mm256_permute2f128_ps(fromRotation, colours, 0x31));
    }
    if (i < count)
        ConvertOneParticleForScript(p, o);
}
#endif
} // namespace

bool IsParticleConversionPathAvailable(ParticleConversionPath path)
{
    switch (path)
    {
    case kParticleConversionOneByOne:
        return true;
#if ZORVA_PARTICLE_SSE2
    case kParticleConversionSSE2:
        return true;
#endif
#if ZORVA_PARTICLE_AVX2
    case kParticleConversionAVX2:
        // The check includes the system's saving of the 256-bit registers.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#endif
    default:
        return false;
    }
}

ParticleConversionPath GetFastestParticleConversionPath()
{
    static const ParticleConversionPath fastest =
        IsParticleConversionPathAvailable(kParticleConversionAVX2)   ? kParticleConversionAVX2
        : IsParticleConversionPathAvailable(kParticleConversionSSE2) ? kParticleConversionSSE2
                                                                     : kParticleConversionOneByOne;
    return fastest;
}

size_t ConvertScriptParticles(const ScriptParticle* values, size_t count, Particle* out, MinMaxAABB& bounds,
                              ParticleConversionPath path)
{
    switch (path)
    {
#if ZORVA_PARTICLE_AVX2
    case kParticleConversionAVX2:
        return ConvertScriptParticlesAVX2(values, count, out, bounds);
#endif
#if ZORVA_PARTICLE_SSE2
    case kParticleConversionSSE2:
        return ConvertScriptParticlesSSE2(values, count, out, bounds);
#endif
    default:
        return ConvertScriptParticlesOneByOne(values, count, out, bounds);
    }
}

void ConvertParticlesForScript(const Particle* particles, size_t count, ScriptParticle* out,
                               ParticleConversionPath path)
{
    switch (path)
    {
#if ZORVA_PARTICLE_AVX2
    case kParticleConversionAVX2:
        ConvertParticlesForScriptAVX2(particles, count, out);
        return;
#endif
#if ZORVA_PARTICLE_SSE2
    case kParticleConversionSSE2:
        ConvertParticlesForScriptSSE2(particles, count, out);
        return;
#endif
    default:
        ConvertParticlesForScriptOneByOne(particles, count, out);
        return;
    }
}
