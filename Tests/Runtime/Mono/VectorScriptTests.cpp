/*
 * Feeds numbers to the managed VectorProbe script and compares what comes back with a C++
 * evaluation of the same operations in the oracle namespace, with the engine's own functions, or
 * with stated constants. The bulk tests flatten their cases into one list of doubles, CallProbe
 * runs a named probe method over it, and the answer is a flat list cut into equal blocks, one per
 * case. The functions that build expected values and the name tables must follow the probe's
 * output order slot for slot, because only position ties a value to its meaning. Text and error
 * messages come back through the trace instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/ScriptMathOracle.h"

namespace
{
// The call is made for its effect while the program's statics are initialised, before the tests
// run; the stored value is not read here.
const bool gEnvironment = AddMonoTestEnvironment();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

using oracle::V2;
using oracle::V3;

class VectorScriptTest : public ::testing::Test
{
protected:
    // Starts each test with an empty trace, since some tests compare the whole text.
    void SetUp() override { TakeTrace(); }
};

// One input row for the probe's Vector3Ops. The single scalar s plays several parts at once:
// factor, divisor, lerp parameter, longest length for the clamp and step length, so a row chosen
// for one operation also runs through the others.
struct Case3
{
    const char* what;
    V3 a, b;
    float s;
};

// The ordinary, the edges of the rules and values where the double
// evaluation differs from a float one.
std::vector<Case3> Vector3Cases()
{
    // The smallest float greater than 1e-5f, so the row using it sits one step past the
    // normalisation threshold.
    const float justAboveEpsilon = std::nextafter(1e-5f, 1.0f);
    // The edge-case test reads these rows by position, 0 to 23. Inserting or removing one in the
    // middle shifts its indices, so a new row belongs after the last.
    std::vector<Case3> cases = {
        { "ordinary", { { 3, 0, 4 } }, { { 1, 2, 3 } }, 0.5f },
        { "rounding in double", { { 0.1f, 0.2f, 0.3f } }, { { 0.7f, 0.11f, 13.3f } }, 0.123f },
        { "NaN component", { { kNaN, 1, 2 } }, { { 1, 1, 1 } }, 2.0f },
        { "NaN in both", { { kNaN, 1, 2 } }, { { kNaN, 1, 2 } }, 1.0f },
        { "signed zeros", { { -0.0f, 0.0f, -0.0f } }, { { 0.0f, -0.0f, 0.0f } }, 1.0f },
        { "length 1e-6 normalises to zero", { { 1e-6f, 0, 0 } }, { { 0, 0, 0 } }, 1e-5f },
        { "length exactly 1e-5", { { 1e-5f, 0, 0 } }, { { 0, 0, 0 } }, 3.0f },
        { "length just above 1e-5", { { justAboveEpsilon, 0, 0 } }, { { 0, 0, 1e-7f } }, 3.0f },
        { "difference 1e-5 is not equal", { { 0, 0, 0 } }, { { 1e-5f, 0, 0 } }, 1.0f },
        { "a step of the whole distance", { { 0, 0, 0 } }, { { 3, 4, 0 } }, 5.0f },
        { "a shorter step", { { 0, 0, 0 } }, { { 3, 4, 0 } }, 2.0f },
        { "a negative step", { { 1, 1, 1 } }, { { 3, 4, 0 } }, -1.0f },
        { "current at target", { { 2, 2, 2 } }, { { 2, 2, 2 } }, 0.0f },
        { "clamp leaves a shorter vector", { { 3, 4, 0 } }, { { 0, 1, 0 } }, 5.0f },
        { "clamp shortens a longer one", { { 6, 8, 0 } }, { { 0, 1, 0 } }, 5.0f },
        { "clamp with a NaN length", { { 6, 8, 0 } }, { { 0, 1, 0 } }, kNaN },
        { "parallel", { { 1, 0, 0 } }, { { 2, 0, 0 } }, 0.25f },
        { "opposite", { { 1, 0, 0 } }, { { -1, 0, 0 } }, 0.75f },
        { "against a zero vector", { { 1, 2, 3 } }, { { 0, 0, 0 } }, 0.0f },
        { "huge", { { 1e20f, -1e20f, 3e19f } }, { { 2, 3, 4 } }, 1e19f },
        { "infinite", { { kInf, 0, 1 } }, { { 1, 0, 0 } }, kInf },
        { "division by zero", { { 1, -1, 0 } }, { { 5, 6, 7 } }, 0.0f },
        { "t beyond the ends", { { 1, 2, 3 } }, { { -4, 5, 6 } }, -1.0f },
        { "t past 1", { { 1, 2, 3 } }, { { -4, 5, 6 } }, 2.0f },
    };
    // A fixed seed repeats the same random rows on each run, so a failure can be reproduced. They
    // follow the 24 written rows and leave those positions alone, which makes 64 cases in all.
    std::mt19937 engine(101);
    std::uniform_real_distribution<float> range(-50.0f, 50.0f);
    for (int i = 0; i < 40; ++i)
        cases.push_back({ "random", { { range(engine), range(engine), range(engine) } },
                          { { range(engine), range(engine), range(engine) } }, range(engine) / 7.0f });
    return cases;
}

// Flattens a vector into consecutive slots, x first, the order in which the name tables list the
// components.
void Put(std::vector<float>& o, const V3& v)
{
    o.insert(o.end(), { v[0], v[1], v[2] });
}

void Put(std::vector<float>& o, const V2& v)
{
    o.insert(o.end(), { v[0], v[1] });
}

// The managed results of one case, in the probe's order.
std::vector<float> ExpectedVector3(const V3& a, const V3& b, float s)
{
    using namespace oracle;
    // The pushes below fill 72 slots and must stay in step with kVector3Results. Swapping two of
    // them would compare a right result under the wrong name.
    std::vector<float> o;
    Put(o, a + b);
    Put(o, a - b);
    Put(o, -a);
    Put(o, a * s);
    Put(o, s * a);
    Put(o, a / s);
    Put(o, ScaleComponents(a, b));
    o.push_back(Dot(a, b));
    Put(o, Cross(a, b));
    // Pushed twice because the probe reports two script forms, squaredLength and SquaredLength,
    // which have to agree. The repeated Length, Normalize and ScaleComponents values are there for
    // the same reason.
    o.push_back(SquaredLength(a));
    o.push_back(SquaredLength(a));
    o.push_back(Length(a));
    o.push_back(Length(a));
    Put(o, Normalize(a));
    Put(o, Normalize(a));
    Put(o, Normalize(a));
    Put(o, Lerp(a, b, s));
    o.push_back(Distance(a, b));
    Put(o, ClampLength(a, s));
    Put(o, Project(a, b));
    // The operands are swapped here: b comes first, unlike in the Project and Reflect calls beside
    // it.
    Put(o, ExcludeComponent(b, a));
    Put(o, Reflect(a, b));
    o.push_back(AngleDegrees(a, b));
    o.push_back(AngleRadians(a, b));
    Put(o, StepTowards(a, b, s));
    Put(o, Min(a, b));
    Put(o, Max(a, b));
    // Truth values travel as 1 and 0, so they fit the same list of numbers as the components.
    o.push_back(ApproximatelyEqual(a, b) ? 1.0f : 0.0f);
    o.push_back(NotApproximatelyEqual(a, b) ? 1.0f : 0.0f);
    o.push_back(Equals(a, b) ? 1.0f : 0.0f);
    // A float holds 24 significant bits, so a large hash is rounded here. The probe's value is
    // narrowed to float as well before the comparison and rounds alike: 16777217 becomes 16777216
    // on both sides.
    o.push_back((float)Hash(a));
    Put(o, ScaleComponents(a, b));
    return o;
}

// Labels for the failure messages, and also the source of the block size: the tests take the
// number of results per case from the length of this table. An added result needs a name here and
// a push in ExpectedVector3 at the same position.
const char* const kVector3Results[] = {
    "add.x", "add.y", "add.z", "subtract.x", "subtract.y", "subtract.z", "negate.x", "negate.y", "negate.z",
    "v*d.x", "v*d.y", "v*d.z", "d*v.x", "d*v.y", "d*v.z", "v/d.x", "v/d.y", "v/d.z", "scale.x", "scale.y", "scale.z",
    "dot", "cross.x", "cross.y", "cross.z", "squaredLength", "SquaredLength", "length", "Length",
    "normalized.x", "normalized.y", "normalized.z", "Normalize.x", "Normalize.y", "Normalize.z",
    "NormalizeInPlace.x", "NormalizeInPlace.y", "NormalizeInPlace.z", "lerp.x", "lerp.y", "lerp.z", "distance",
    "clampLength.x", "clampLength.y", "clampLength.z", "project.x", "project.y", "project.z",
    "exclude.x", "exclude.y", "exclude.z", "reflect.x", "reflect.y", "reflect.z", "angleDegrees", "angleRadians",
    "step.x", "step.y", "step.z", "min.x", "min.y", "min.z", "max.x", "max.y", "max.z", "==", "!=", "Equals", "hash",
    "ScaleBy.x", "ScaleBy.y", "ScaleBy.z",
};

// A result of the probe as the float (or int, or 0/1) it was.
void ExpectSameResults(const std::vector<float>& expected, const std::vector<double>& actual, size_t offset,
                       const char* const* names, size_t count)
{
    // Both checks guard the indexing below. A failed ASSERT leaves only this helper, so the caller
    // goes on with its next case.
    ASSERT_EQ(count, expected.size());
    ASSERT_LE(offset + count, actual.size());
    for (size_t k = 0; k < count; ++k)
    {
        // A float widened to double and narrowed again is unchanged, so nothing is lost on the way
        // through the probe's list of doubles.
        const float value = (float)actual[offset + k];
        // Plain == would not do here: NaN never equals NaN under it, and -0 equals 0. The bits are
        // printed as well because two different floats can show the same rounded decimal text.
        EXPECT_TRUE(oracle::Same(expected[k], value))
            << names[k] << ": " << value << " (bits " << std::hex << oracle::Bits(value) << "), expected " << std::dec
            << expected[k] << " (bits " << std::hex << oracle::Bits(expected[k]) << ")" << std::dec;
    }
}

// Sends all cases in one call. Seven numbers go in per case and 72 come out, so 64 cases make 448
// arguments and 4608 results.
TEST_F(VectorScriptTest, Vector3ResultsEqualTheDoubleEvaluationBitForBit)
{
    const std::vector<Case3> cases = Vector3Cases();
    std::vector<double> arguments;
    for (const Case3& c : cases)
        arguments.insert(arguments.end(), { c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2], c.s });
    const std::vector<double> results = CallProbe("VectorProbe", "Vector3Ops", arguments);
    const size_t perCase = sizeof(kVector3Results) / sizeof(kVector3Results[0]);
    // Without the right total, the offsets below would read the wrong block or run past the end.
    ASSERT_EQ(cases.size() * perCase, results.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case3& c = cases[i];
        SCOPED_TRACE(::testing::Message() << c.what << ": (" << c.a[0] << ", " << c.a[1] << ", " << c.a[2] << "), ("
                                          << c.b[0] << ", " << c.b[1] << ", " << c.b[2] << "), " << c.s);
        // Block i starts at i * perCase; the row at index 2, for example, begins at slot 144.
        ExpectSameResults(ExpectedVector3(c.a, c.b, c.s), results, i * perCase, kVector3Results, perCase);
    }
}

// The rules' own statements, beside the formula comparison above.
TEST_F(VectorScriptTest, Vector3EdgeCasesGiveTheirStatedValues)
{
    const std::vector<Case3> cases = Vector3Cases();
    std::vector<double> arguments;
    // Takes just the 24 written rows; the random ones have no stated answers.
    for (size_t i = 0; i < 24; ++i)
        arguments.insert(arguments.end(), { cases[i].a[0], cases[i].a[1], cases[i].a[2], cases[i].b[0], cases[i].b[1],
                                            cases[i].b[2], cases[i].s });
    const std::vector<double> r = CallProbe("VectorProbe", "Vector3Ops", arguments);
    const size_t perCase = sizeof(kVector3Results) / sizeof(kVector3Results[0]);
    ASSERT_EQ(24 * perCase, r.size());
    // Finds a slot by the start of its name and returns the first match in table order, so a name
    // must be long enough to be unambiguous. Case matters: "normalized" and "Normalize" are
    // different results. For at(9, "step.y") the name is at index 57, which gives slot 9 * 72 + 57
    // = 705.
    auto at = [&](size_t caseIndex, const char* name, int component = 0) {
        for (size_t k = 0; k < perCase; ++k)
            if (std::string(kVector3Results[k]).compare(0, std::string(name).size(), name) == 0)
                return r[caseIndex * perCase + k + component];
        // ADD_FAILURE records the unknown name without leaving the lambda, so a value still has to
        // be returned.
        ADD_FAILURE() << name;
        return 0.0;
    };
    // Normalisation: 1e-6 and exactly 1e-5 give zero, just above divides.
    EXPECT_EQ(0.0, at(5, "normalized.x"));
    EXPECT_EQ(0.0, at(6, "normalized.x"));
    EXPECT_EQ(1.0, at(7, "normalized.x"));
    // Equality: 1e-12 is below the tolerance, 1e-10 is not; Equals is exact.
    EXPECT_EQ(1.0, at(5, "=="));
    EXPECT_EQ(0.0, at(5, "Equals"));
    EXPECT_EQ(0.0, at(8, "=="));
    EXPECT_EQ(1.0, at(8, "!="));
    // NaN: neither equal nor unequal, yet Equals of identical NaN vectors holds.
    EXPECT_EQ(0.0, at(2, "=="));
    // Both operators answer false when a component is NaN, so != cannot be written as the negation
    // of ==.
    EXPECT_EQ(0.0, at(2, "!="));
    EXPECT_EQ(1.0, at(3, "Equals"));
    // Negation makes -0 of 0.
    EXPECT_TRUE(std::signbit(at(4, "negate.y")));
    // Steps: the whole distance or more, or current at target, give the target exactly.
    EXPECT_EQ(3.0, at(9, "step.x"));
    EXPECT_EQ(4.0, at(9, "step.y"));
    // The way from the origin to (3, 4, 0) is 5 long. A step of 2 covers two fifths of it, which
    // gives 1.2 and 1.6.
    EXPECT_NEAR(1.2, at(10, "step.x"), 1e-6);
    EXPECT_NEAR(1.6, at(10, "step.y"), 1e-6);
    // The step length of this row is 0, so the target has to come back even without any movement.
    EXPECT_EQ(2.0, at(12, "step.z"));
    // ClampLength.
    EXPECT_EQ(3.0, at(13, "clampLength.x"));
    // (6, 8, 0) has length 10; clamped to 5 it is halved to (3, 4, 0).
    EXPECT_NEAR(3.0, at(14, "clampLength.x"), 1e-6);
    EXPECT_NEAR(4.0, at(14, "clampLength.y"), 1e-6);
    // Any ordered comparison with NaN is false, so a NaN limit leaves the vector as it was.
    EXPECT_EQ(6.0, at(15, "clampLength.x"));
    // Angles: 0 parallel, 180 opposite, 90 against zero; projection onto zero is zero.
    EXPECT_EQ(0.0, at(16, "angleDegrees"));
    EXPECT_NEAR(180.0, at(17, "angleDegrees"), 1e-4);
    EXPECT_NEAR(90.0, at(18, "angleDegrees"), 1e-4);
    EXPECT_EQ(0.0, at(18, "project.x"));
    // Row 5 has a zero b too, so this is a second projection onto zero, with a tiny a.
    EXPECT_EQ(0.0, at(5, "project.x"));
    // Lerp clamps t.
    EXPECT_EQ(1.0, at(22, "lerp.x"));
    // A t of 2 is cut to 1 and gives b.x, as the t of -1 in the row before is raised to 0 and
    // gives a.x.
    EXPECT_EQ(-4.0, at(23, "lerp.x"));
}

// Per vector: normalized, Normalize, NormalizeInPlace, a ray's direction by
// constructor and by setter (five Vector3s), then the Vector2 and Vector4 forms.
const size_t kNormalisationResults = 5 * 3 + 2 + 4;

// The expected directions for one input vector. The Vector2 form has its own because it drops z
// and so measures another length: (3, 0, 4) gives (0.6, 0, 0.8) as a Vector3 but (1, 0) as a
// Vector2.
struct Normalised
{
    V3 v3;
    V2 v2;
    oracle::V4 v4;
};

// Checks one vector's block of 21 results, starting at offset in r.
void ExpectNormalisations(const V3& v, const Normalised& expected, const std::vector<double>& r, size_t offset)
{
    SCOPED_TRACE(::testing::Message() << "(" << v[0] << ", " << v[1] << ", " << v[2] << ")");
    std::vector<float> e;
    // The five Vector3 forms must agree with one another, so the same expected value is repeated
    // for each of them.
    for (int form = 0; form < 5; ++form)
        Put(e, expected.v3);
    Put(e, expected.v2);
    e.insert(e.end(), { expected.v4[0], expected.v4[1], expected.v4[2], expected.v4[3] });
    // The order is that of the pushes above: five triples, then the Vector2 pair, then the four
    // components of the Vector4.
    static const char* const names[] = {
        "normalized.x", "normalized.y", "normalized.z", "Normalize.x", "Normalize.y", "Normalize.z",
        "NormalizeInPlace.x", "NormalizeInPlace.y", "NormalizeInPlace.z", "new Ray.x", "new Ray.y", "new Ray.z",
        "set_direction.x", "set_direction.y", "set_direction.z", "Vector2.x", "Vector2.y",
        "Vector4.x", "Vector4.y", "Vector4.z", "Vector4.w",
    };
    ExpectSameResults(e, r, offset, names, kNormalisationResults);
}

// Passes three numbers per vector; the probe makes the Vector2 and Vector4 inputs from them
// itself. The callers check that 21 results came back for each vector before they index.
std::vector<double> CallNormalisations(const std::vector<V3>& vectors)
{
    std::vector<double> arguments;
    for (const V3& v : vectors)
        arguments.insert(arguments.end(), { v[0], v[1], v[2] });
    return CallProbe("VectorProbe", "Normalisations", arguments);
}

// Every vector whose float squared length is finite keeps the plain rule's
// result bit for bit; longer finite ones are measured in double and come out
// unit length, where the plain rule made them zero; infinities and NaNs keep
// the plain rule's result.
TEST_F(VectorScriptTest, NormalisingKeepsThePlainRuleUnlessTheFloatLengthOverflows)
{
    using namespace oracle;
    // The longest x whose float square is finite, and the next float.
    float longest = (float)std::sqrt((double)std::numeric_limits<float>::max());
    // The root was rounded to float and may land on either side of the limit. This loop walks down
    // to a finite square, the next walks up as long as the following float still has one. The
    // limit is at 2^64, whose square 2^128 is just past the largest float.
    while (std::isinf(SquaredLength(V3{ { longest, 0, 0 } })))
        longest = std::nextafter(longest, 0.0f);
    while (!std::isinf(SquaredLength(V3{ { std::nextafter(longest, kInf), 0, 0 } })))
        longest = std::nextafter(longest, kInf);
    const float firstOverflowing = std::nextafter(longest, kInf);

    // These vectors reach from zero and subnormal components up to the edge of the range. The last
    // one still belongs here: 2 * (1.3e19)^2 is 3.38e38, just under the largest float of about
    // 3.40e38.
    std::vector<V3> ordinary = {
        { { 3, 0, 4 } },          { { 0.1f, 0.2f, 0.3f } },   { { 1, 1, 1 } },
        { { -7.5f, 2.25f, 1e-3f } }, { { 0, 0, 0 } },          { { -0.0f, 0.0f, -0.0f } },
        { { 1e-6f, 0, 0 } },      { { 1e-5f, 0, 0 } },        { { std::nextafter(1e-5f, 1.0f), 0, 0 } },
        { { 1e-40f, -1e-40f, 0 } }, { { 1e19f, 1e19f, 0 } },  { { 1e19f, -1e19f, 1e19f } },
        { { longest, 0, 0 } },    { { 0, -longest, 0 } },     { { 1.3e19f, 1.3e19f, 0 } },
    };
    std::mt19937 engine(303);
    // Drawing the exponent instead of the value spreads the sizes evenly from 1e-7 to 1e19; a
    // plain uniform draw would give almost nothing but large numbers. At the upper end three
    // squares add up to about 3e38, still a finite float.
    std::uniform_real_distribution<double> exponent(-7.0, 19.0);
    std::uniform_int_distribution<int> sign(0, 1);
    for (int i = 0; i < 200; ++i)
    {
        V3 v;
        for (int k = 0; k < 3; ++k)
            v[k] = (float)((sign(engine) ? -1.0 : 1.0) * std::pow(10.0, exponent(engine)));
        // The plain rule is the expected result only while the float squared length is finite;
        // longer vectors are compared with exact directions further down.
        if (!std::isinf(SquaredLength(v)))
            ordinary.push_back(v);
    }
    // Keeps the comparison from passing on a handful of vectors if the ranges above are changed
    // and the filter drops too many.
    ASSERT_GT(ordinary.size(), 150u);
    const std::vector<double> r = CallNormalisations(ordinary);
    ASSERT_EQ(ordinary.size() * kNormalisationResults, r.size());
    for (size_t i = 0; i < ordinary.size(); ++i)
    {
        const V3& v = ordinary[i];
        // PlainNormalize is the rule without the measurement in double, so a difference here means
        // that an ordinary vector's result has changed.
        const V3 plain = PlainNormalize(v);
        ExpectNormalisations(v, { plain, PlainNormalize(V2{ { v[0], v[1] } }),
                                  PlainNormalize(V4{ { v[0], v[1], v[2], 0.0f } }) },
                             r, i * kNormalisationResults);
    }

    // Past the float range of the squared length, with their exact directions.
    const float m = std::numeric_limits<float>::max();
    // Computed in double and narrowed once, so each constant is the float nearest to the exact
    // component, as a bitwise comparison requires.
    const float third = (float)(1.0 / std::sqrt(3.0)), half = (float)(1.0 / std::sqrt(2.0));
    // Scaling by a power of two is exact in binary, so (3 * p64, 4 * p64, 0) points exactly along
    // (3, 4, 0) and must give 0.6 and 0.8.
    const float p64 = std::ldexp(1.0f, 64);
    const struct
    {
        V3 v, direction;
    } huge[] = {
        { { { 1e20f, 0, 0 } }, { { 1, 0, 0 } } },
        { { { 0, 0, -1e20f } }, { { 0, 0, -1 } } },
        { { { firstOverflowing, 0, 0 } }, { { 1, 0, 0 } } },
        { { { 3e38f, 3e38f, 0 } }, { { half, half, 0 } } },
        { { { 1e30f, -1e30f, 1e30f } }, { { third, -third, third } } },
        { { { m, m, m } }, { { third, third, third } } },
        { { { -m, 0, m } }, { { -half, 0, half } } },
        { { { 3 * p64, 4 * p64, 0 } }, { { 0.6f, 0.8f, 0 } } },
    };
    std::vector<V3> hugeVectors;
    for (const auto& h : huge)
        hugeVectors.push_back(h.v);
    const std::vector<double> rh = CallNormalisations(hugeVectors);
    ASSERT_EQ(hugeVectors.size() * kNormalisationResults, rh.size());
    for (size_t i = 0; i < hugeVectors.size(); ++i)
    {
        const V3& v = huge[i].v;
        // Confirms that the row really overflows in float; otherwise it would not exercise the
        // measurement in double.
        ASSERT_TRUE(std::isinf(Length(v)));
        const V3& d = huge[i].direction;
        // The Vector2 result cannot be taken from d, because without z the direction changes:
        // (1e30, -1e30, 1e30) has components of 1/sqrt(3), but its x and y alone have 1/sqrt(2).
        // The Vector4 has w = 0, so its length and direction are those of the Vector3.
        ExpectNormalisations(v, { d, Normalize(V2{ { v[0], v[1] } }), V4{ { d[0], d[1], d[2], 0.0f } } }, rh,
                             i * kNormalisationResults);
        // Dividing a finite component by an infinite length gives 0. This shows that the expected
        // directions above differ from what the plain rule yields.
        EXPECT_EQ(0.0f, Length(PlainNormalize(v))) << "the plain rule gave no direction";
    }

    // Infinite and NaN components: as the plain rule, NaNs included.
    const std::vector<V3> unbounded = {
        { { kInf, 0, 0 } },    { { -kInf, 1e20f, 0 } }, { { kInf, kInf, kInf } }, { { kNaN, 0, 0 } },
        { { kNaN, 1e20f, 0 } }, { { kInf, kNaN, 0 } },  { { 1e20f, kNaN, 0 } },
    };
    const std::vector<double> ru = CallNormalisations(unbounded);
    ASSERT_EQ(unbounded.size() * kNormalisationResults, ru.size());
    for (size_t i = 0; i < unbounded.size(); ++i)
    {
        const V3& v = unbounded[i];
        // Measuring in double cannot make an infinite length finite or settle a NaN, so the
        // expected values come from the plain rule again, as for the ordinary vectors.
        ExpectNormalisations(v, { PlainNormalize(v), PlainNormalize(V2{ { v[0], v[1] } }),
                                  PlainNormalize(V4{ { v[0], v[1], v[2], 0.0f } }) },
                             ru, i * kNormalisationResults);
    }
}

// One input row for Vector2Ops, flattened to five numbers; s has the same several parts as in
// Case3.
struct Case2
{
    V2 a, b;
    float s;
};

std::vector<float> ExpectedVector2(const V2& a, const V2& b, float s)
{
    using namespace oracle;
    // Fills 46 slots in the order of kVector2Results, under the same rule as ExpectedVector3.
    std::vector<float> o;
    Put(o, a + b);
    Put(o, a - b);
    Put(o, -a);
    Put(o, a * s);
    Put(o, s * a);
    Put(o, a / s);
    Put(o, ScaleComponents(a, b));
    o.push_back(Dot(a, b));
    // Three pushes for three script forms: the squaredLength, SquaredLength() and SquaredLength
    // entries of the table.
    o.push_back(SquaredLength(a));
    o.push_back(SquaredLength(a));
    o.push_back(SquaredLength(a));
    o.push_back(Length(a));
    Put(o, Normalize(a));
    Put(o, Normalize(a));
    Put(o, Lerp(a, b, s));
    o.push_back(Length(a - b));
    Put(o, ClampLength(a, s));
    o.push_back(AngleDegrees(a, b));
    Put(o, StepTowards(a, b, s));
    Put(o, Min(a, b));
    Put(o, Max(a, b));
    o.push_back(ApproximatelyEqual(a, b) ? 1.0f : 0.0f);
    o.push_back(NotApproximatelyEqual(a, b) ? 1.0f : 0.0f);
    o.push_back(Equals(a, b) ? 1.0f : 0.0f);
    o.push_back((float)Hash(a));
    Put(o, ScaleComponents(a, b));
    // The conversions at the end: to Vector3 sets z to 0, and from Vector3 keeps x and y.
    o.insert(o.end(), { a[0], a[1], 0.0f, a[0], a[1] });
    return o;
}

const char* const kVector2Results[] = {
    "add.x", "add.y", "subtract.x", "subtract.y", "negate.x", "negate.y", "v*d.x", "v*d.y", "d*v.x", "d*v.y",
    "v/d.x", "v/d.y", "scale.x", "scale.y", "dot", "squaredLength", "SquaredLength()", "SquaredLength", "length",
    "normalized.x", "normalized.y", "NormalizeInPlace.x", "NormalizeInPlace.y", "lerp.x", "lerp.y", "distance",
    "clampLength.x", "clampLength.y", "angleDegrees", "step.x", "step.y", "min.x", "min.y", "max.x", "max.y",
    "==", "!=", "Equals", "hash", "ScaleBy.x", "ScaleBy.y", "toVector3.x", "toVector3.y", "toVector3.z",
    "fromVector3.x", "fromVector3.y",
};

TEST_F(VectorScriptTest, Vector2ResultsEqualTheDoubleEvaluationBitForBit)
{
    std::vector<Case2> cases = {
        { { { 3, 4 } }, { { 1, 2 } }, 0.5f },      { { { 0.1f, 0.7f } }, { { 0.3f, 13.3f } }, 0.123f },
        { { { kNaN, 1 } }, { { kNaN, 1 } }, 2.0f }, { { { -0.0f, 0.0f } }, { { 0.0f, -0.0f } }, 1.0f },
        { { { 1e-6f, 0 } }, { { 0, 0 } }, 1e-5f },  { { { 1e-5f, 0 } }, { { 0, 0 } }, 3.0f },
        { { { 0, 0 } }, { { 3, 4 } }, 5.0f },       { { { 0, 0 } }, { { 3, 4 } }, 2.0f },
        { { { 6, 8 } }, { { 1, 0 } }, 5.0f },       { { { 1, 0 } }, { { -1, 0 } }, 0.5f },
        { { { 1, 2 } }, { { 0, 0 } }, -1.0f },      { { { 1, -1 } }, { { 5, 6 } }, 0.0f },
    };
    // Another fixed seed; with the 12 written rows this makes 52 cases, 260 arguments and 2392
    // results.
    std::mt19937 engine(202);
    std::uniform_real_distribution<float> range(-50.0f, 50.0f);
    for (int i = 0; i < 40; ++i)
        cases.push_back({ { { range(engine), range(engine) } }, { { range(engine), range(engine) } }, range(engine) / 7.0f });
    std::vector<double> arguments;
    for (const Case2& c : cases)
        arguments.insert(arguments.end(), { c.a[0], c.a[1], c.b[0], c.b[1], c.s });
    const std::vector<double> results = CallProbe("VectorProbe", "Vector2Ops", arguments);
    const size_t perCase = sizeof(kVector2Results) / sizeof(kVector2Results[0]);
    ASSERT_EQ(cases.size() * perCase, results.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case2& c = cases[i];
        SCOPED_TRACE(::testing::Message() << "(" << c.a[0] << ", " << c.a[1] << "), (" << c.b[0] << ", " << c.b[1] << "), " << c.s);
        std::vector<float> expected = ExpectedVector2(c.a, c.b, c.s);
        ExpectSameResults(expected, results, i * perCase, kVector2Results, perCase);
    }
}

TEST_F(VectorScriptTest, DampedApproachStepsAsItsDoubleEvaluation)
{
    const struct
    {
        const char* what;
        V3 current, target, velocity;
        // An infinite maxSpeed stands for no limit on the speed.
        float smoothTime, maxSpeed, deltaTime;
    } cases[] = {
        { "towards a target", { { 0, 0, 0 } }, { { 10, -5, 2 } }, { { 0, 0, 0 } }, 0.3f, kInf, 0.02f },
        { "with velocity", { { 1, 2, 3 } }, { { -4, 0.5f, 9 } }, { { 3, -1, 0.25f } }, 0.7f, kInf, 1.0f / 30.0f },
        { "limited speed", { { 0, 0, 0 } }, { { 100, 100, 0 } }, { { 0, 0, 0 } }, 1.0f, 2.0f, 0.1f },
        { "passing the target", { { 9.99f, 0, 0 } }, { { 10, 0, 0 } }, { { 50, 0, 0 } }, 0.1f, kInf, 0.5f },
        { "smooth time 0", { { 0, 0, 0 } }, { { 1, 1, 1 } }, { { 0, 0, 0 } }, 0.0f, kInf, 0.02f },
        { "at rest on the target", { { 3, 3, 3 } }, { { 3, 3, 3 } }, { { 0, 0, 0 } }, 0.2f, kInf, 0.02f },
        // The overshoot test is a dot product, so no time never divides by 0.
        { "no time", { { 3, 3, 3 } }, { { 3, 3, 3 } }, { { 1, 0, 0 } }, 0.2f, kInf, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<double> r = CallProbe(
            "VectorProbe", "DampedApproach",
            { c.current[0], c.current[1], c.current[2], c.target[0], c.target[1], c.target[2], c.velocity[0], c.velocity[1],
              c.velocity[2], c.smoothTime, c.maxSpeed, c.deltaTime });
        // The oracle updates the velocity through this argument, so it works on a copy: the row is
        // const, and the probe has to start from the same initial value.
        V3 velocity = c.velocity;
        const V3 result = oracle::DampedApproach(c.current, c.target, velocity, c.smoothTime, c.maxSpeed, c.deltaTime);
        // Built after the oracle call, so that the second triple holds the updated velocity. The
        // probe reports the result first and the new velocity second.
        std::vector<float> expected;
        Put(expected, result);
        Put(expected, velocity);
        const char* const names[] = { "result.x", "result.y", "result.z", "velocity.x", "velocity.y", "velocity.z" };
        ExpectSameResults(expected, r, 0, names, 6);
    }
    // Reaching or passing the target lands on it with no velocity left.
    EXPECT_EQ(std::vector<double>({ 10, 0, 0, 0, 0, 0 }),
              CallProbe("VectorProbe", "DampedApproach", { 9.99f, 0, 0, 10, 0, 0, 50, 0, 0, 0.1f, kInf, 0.5f }));
}

TEST_F(VectorScriptTest, ShortFormsOfTheDampedApproachReadTheFramesDeltaTime)
{
    ResetScriptTime();
    // Frames have to run after the reset so that the delta time read below is that of a frame.
    RunFrames(2);
    const float deltaTime = GetTimeManager().GetDeltaTime();
    // The arguments are current, target, velocity, smooth time and maximum speed. Each of the two
    // short forms returns six numbers, and slot 12 holds the delta time the script saw.
    const std::vector<double> r =
        CallProbe("VectorProbe", "DampedApproachOfTheFrame", { 0, 0, 0, 4, -2, 1, 0.5, 0, 0, 0.4, 3 });
    ASSERT_EQ(13u, r.size());
    // Checked first because the oracle below is given the engine's delta time; a different value
    // in the script would make every later mismatch misleading.
    EXPECT_EQ(deltaTime, (float)r[12]);
    for (int form = 0; form < 2; ++form)
    {
        SCOPED_TRACE(form);
        V3 velocity = { { 0.5f, 0, 0 } };
        // The first form takes no maximum speed and must act as if it were infinite; the second
        // uses the 3 passed above.
        const V3 result = oracle::DampedApproach({ { 0, 0, 0 } }, { { 4, -2, 1 } }, velocity, 0.4f, form == 0 ? kInf : 3.0f,
                                                 deltaTime);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(result[k], (float)r[6 * form + k]);
            // For the second form the result is in slots 6 to 8 and the velocity in 9 to 11.
            EXPECT_EQ(velocity[k], (float)r[6 * form + 3 + k]);
        }
    }
}

// Slerp, RotateTowards and both OrthoNormalize forms are the engine's.
TEST_F(VectorScriptTest, NativeVectorOperationsAreTheCoresOwn)
{
    const struct
    {
        Vector3f a, b, c;
        float t, maxRadians, maxMagnitude;
    } cases[] = {
        { Vector3f(1, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 1), 0.5f, 0.3f, 0.5f },
        { Vector3f(1, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 1), 1.5f, 10.0f, 10.0f },   // t clamped to 1
        { Vector3f(1, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 1), -0.5f, -0.2f, -1.0f },  // t clamped to 0
        { Vector3f(3, 1, -2), Vector3f(-3, -1, 2.5f), Vector3f(1, 1, 1), 0.25f, 1.0f, 0.1f },
        { Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.5f, 1.0f, 1.0f },      // degenerate
        { Vector3f(2, 0, 0), Vector3f(4, 0, 0), Vector3f(8, 0, 0), 0.5f, 1.0f, 1.0f },      // parallel
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.a.x << "," << c.a.y << "," << c.a.z << " t " << c.t);
        const std::vector<double> r = CallProbe("VectorProbe", "Natives",
                                                { c.a.x, c.a.y, c.a.z, c.b.x, c.b.y, c.b.z, c.c.x, c.c.y, c.c.z, c.t, c.maxRadians,
                                                  c.maxMagnitude });
        ASSERT_EQ(21u, r.size());
        // The script's Slerp limits t itself, while the engine function is called directly here
        // and gets the limited value: 1.5 becomes 1 and -0.5 becomes 0. The two limits of the
        // rotation are passed on as they are, negative ones included.
        const float t = std::min(std::max(c.t, 0.0f), 1.0f);
        // Both functions change their arguments in place, so each works on its own copies of the
        // inputs.
        Vector3f a2 = c.a, b2 = c.b, a3 = c.a, b3 = c.b, c3 = c.c;
        OrthoNormalizeVectors(a2, b2);
        OrthoNormalizeThreeVectors(a3, b3, c3);
        // Seven vectors of three components make up the 21 results, in the order in which the
        // probe returns them.
        const Vector3f expected[] = { SlerpVector3(c.a, c.b, t), RotateTowardsVector3(c.a, c.b, c.maxRadians, c.maxMagnitude),
                                      a2, b2, a3, b3, c3 };
        for (int v = 0; v < 7; ++v)
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(oracle::Same(expected[v][k], (float)r[3 * v + k])) << "vector " << v << " component " << k;
    }
}

// Seen as unsigned, -1 is 4294967295 and -2147483648 is 2147483648, so one comparison with the
// component count refuses negative and too large indices alike.
TEST_F(VectorScriptTest, IndexersTestTheIndexAsUnsignedAndAFailedWriteChangesNothing)
{
    const std::vector<double> r = CallProbe("VectorProbe", "Indexers", {});
    EXPECT_EQ(std::vector<double>({ 10, 2, 30, 4, 50 }), r);
    const std::string v3 = "Invalid component index.";
    const std::string v2 = "Invalid Vector2 index: only 0 (x) and 1 (y) exist.";
    EXPECT_EQ("Vector3[-1]: " + v3 + "|Vector3[-1] not written: True|Vector3[3]: " + v3 + "|Vector3[3] not written: True|" +
                  "Vector3[-2147483648]: " + v3 + "|Vector3[-2147483648] not written: True|" +
                  "Vector2[-1]: " + v2 + "|Vector2[-1] not written: True|Vector2[2]: " + v2 + "|Vector2[2] not written: True",
              TakeTrace());
}

TEST_F(VectorScriptTest, NamedConstantsAreNewValues)
{
    // Comparing whole lists checks the count too: a constant added to or dropped from the probe's
    // output fails even if the other values are right.
    EXPECT_EQ(std::vector<double>({ 0, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, -1, 0, 1, 0, 0, -1, 0, -1, 0, 0, 1, 0, 0, 0, 0, 1, 7, 8, 0,
                                    0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1 }),
              CallProbe("VectorProbe", "Constants", {}));
}

// The probe returns eight flags, 1 for true. The two mixed-type comparisons give 0, the same
// values 1, null and the string 0. Then -0 against 0 gives 1 while their hashes give 0, and the
// last 1 is NaN against NaN.
TEST_F(VectorScriptTest, EqualsIsExactAndOnlyForTheSameType)
{
    // Vector2 against Vector3 either way, same values, null, a string;
    // -0 equals 0 but hashes apart; NaN equals NaN.
    EXPECT_EQ(std::vector<double>({ 0, 0, 1, 0, 0, 1, 0, 1 }), CallProbe("VectorProbe", "EqualsAcrossTypes", {}));
}

TEST_F(VectorScriptTest, TextFormsFollowTheCurrentCulture)
{
    // The returned numbers are not used; the text arrives in the trace. It holds the same four
    // forms twice, first with a decimal point and then with a decimal comma, while the separators
    // between components stay the same. With one decimal, -2.25 is written as -2.3, so the half is
    // rounded away from zero.
    CallProbe("VectorProbe", "TextForms", {});
    EXPECT_EQ("(1.5, -2.3, 1000.1) (1.500, -2.250, 1000.125) [0.5; -3.0] [5.00E-001; -3.00E+000]|"
              "(1,5, -2,3, 1000,1) (1,500, -2,250, 1000,125) [0,5; -3,0] [5,00E-001; -3,00E+000]",
              TakeTrace());
}
}
