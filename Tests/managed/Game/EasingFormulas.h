/*
 * Computes the reference values that the easing tests compare the scripts' results with. A curve
 * takes the start b, the distance c, the elapsed time e and the duration d, turns e and d into a
 * time through one of three helpers, and returns b plus a share of c. The helpers hold the time at
 * its end once e passes d, so a late call gives the same value as a call at d. The table at the
 * end lets a test pick a curve by its kind number and use its name in messages. Nothing here keeps
 * state, so calls may come in any order.
 */
#pragma once
// The easing curves' formulas written out for the tests: float operands,
// each operation rounded to float in the order the formula gives (the test
// sources are compiled without contracting a product and a sum into one
// operation), cos, sin, 2^x and the square root in double and then rounded.
#include <cmath>

namespace
{
namespace formula
{
// Both constants are floats on purpose: the product with the time is rounded to float before Cos
// or Sin widens it to double.
const float kHalfPi = 1.5707964f;
const float kPi = 3.1415927f;

float Cos(float x) { return (float)std::cos((double)x); }
float Sin(float x) { return (float)std::sin((double)x); }
float Exp2(float x) { return (float)std::pow(2.0, (double)x); }
float Sqrt(float x) { return (float)std::sqrt((double)x); }

// The three time forms.
float Clamped(float e, float d) { return e > d ? d : e; }
// Past the duration the answer is 1 without a division, so a duration of 0 is fine for e above 0,
// while e = 0 with d = 0 divides 0 by 0.
float Unit(float e, float d) { return e > d ? 1.0f : e / d; }
// Runs from 0 to 2 over the duration, so below 1 means the first half. For e = 3 and d = 4 it
// gives 3 / 2 = 1.5.
float Half(float e, float d) { return e > d ? 2.0f : e / (d / 2.0f); }

float Linear(float b, float c, float e, float d) { e = Clamped(e, d); return c * (e / d) + b; }
float QuadIn(float b, float c, float e, float d) { float t = Unit(e, d); return c * t * t + b; }
float QuadOut(float b, float c, float e, float d) { float t = Unit(e, d); return -c * t * (t - 2.0f) + b; }
float QuadInOut(float b, float c, float e, float d)
{
    float u = Half(e, d);
    if (u < 1.0f)
        return c / 2.0f * u * u + b;
    // Shifted by 1, not by 2 as in the higher powers. At the middle u becomes 0 and the result is
    // c / 2 + b; at the end u becomes 1 and -c / 2 * (-1 - 1) gives c + b.
    u = u - 1.0f;
    return -c / 2.0f * (u * (u - 2.0f) - 1.0f) + b;
}
float CubicIn(float b, float c, float e, float d) { float t = Unit(e, d); return c * t * t * t + b; }
float CubicOut(float b, float c, float e, float d) { float t = Unit(e, d) - 1.0f; return c * (t * t * t + 1.0f) + b; }
float CubicInOut(float b, float c, float e, float d)
{
    float u = Half(e, d);
    if (u < 1.0f)
        return c / 2.0f * u * u * u + b;
    // After the shift u runs from -1 to 0, so the bracket goes from 1 to 2 and the value from c /
    // 2 + b to c + b, joining the first half without a jump.
    u = u - 2.0f;
    return c / 2.0f * (u * u * u + 2.0f) + b;
}
float QuartIn(float b, float c, float e, float d) { float t = Unit(e, d); return c * t * t * t * t + b; }
float QuartOut(float b, float c, float e, float d) { float t = Unit(e, d) - 1.0f; return -c * (t * t * t * t - 1.0f) + b; }
float QuartInOut(float b, float c, float e, float d)
{
    float u = Half(e, d);
    if (u < 1.0f)
        return c / 2.0f * u * u * u * u + b;
    // The even power loses the sign of u, hence the -2 and the negated c: the bracket runs from -1
    // to -2, which again gives c / 2 and then c.
    u = u - 2.0f;
    return -c / 2.0f * (u * u * u * u - 2.0f) + b;
}
float QuintIn(float b, float c, float e, float d) { float t = Unit(e, d); return c * t * t * t * t * t + b; }
float QuintOut(float b, float c, float e, float d) { float t = Unit(e, d) - 1.0f; return c * (t * t * t * t * t + 1.0f) + b; }
float QuintInOut(float b, float c, float e, float d)
{
    float u = Half(e, d);
    if (u < 1.0f)
        return c / 2.0f * u * u * u * u * u + b;
    u = u - 2.0f;
    return c / 2.0f * (u * u * u * u * u + 2.0f) + b;
}
float SineIn(float b, float c, float e, float d) { e = Clamped(e, d); return -c * Cos(e / d * kHalfPi) + c + b; }
float SineOut(float b, float c, float e, float d) { e = Clamped(e, d); return c * Sin(e / d * kHalfPi) + b; }
float SineInOut(float b, float c, float e, float d) { e = Clamped(e, d); return -c / 2.0f * (Cos(e * kPi / d) - 1.0f) + b; }
// Does not begin exactly at b: at e = 0 the power is 2^-10, so the value is b + c / 1024. ExpoOut
// misses its end by the same amount.
float ExpoIn(float b, float c, float e, float d) { e = Clamped(e, d); return c * Exp2((e / d - 1.0f) * 10.0f) + b; }
float ExpoOut(float b, float c, float e, float d) { e = Clamped(e, d); return c * (-Exp2(e * -10.0f / d) + 1.0f) + b; }
float ExpoInOut(float b, float c, float e, float d)
{
    float u = Half(e, d);
    if (u < 1.0f)
        return c / 2.0f * Exp2((u - 1.0f) * 10.0f) + b;
    u = u - 1.0f;
    return c / 2.0f * (-Exp2(u * -10.0f) + 2.0f) + b;
}
float CircIn(float b, float c, float e, float d) { float t = Unit(e, d); return -c * (Sqrt(1.0f - t * t) - 1.0f) + b; }
float CircOut(float b, float c, float e, float d) { float t = Unit(e, d) - 1.0f; return c * Sqrt(1.0f - t * t) + b; }
float CircInOut(float b, float c, float e, float d)
{
    float u = Half(e, d);
    if (u < 1.0f)
        return -c / 2.0f * (Sqrt(1.0f - u * u) - 1.0f) + b;
    // Moves the second half to -1..0, where the root rises from 0 to 1.
    u = u - 2.0f;
    return c / 2.0f * (Sqrt(1.0f - u * u) + 1.0f) + b;
}
} // namespace formula

// One row of the table, which pairs a formula with its label.
struct Curve
{
    const char* name;
    float (*value)(float b, float c, float e, float d);
    // The time form: 'A' clamped, 'B' unit, 'C' half.
    char form;
};

// In the order of their kind values.
const Curve kCurves[] = {
    { "Linear", formula::Linear, 'A' },         { "QuadIn", formula::QuadIn, 'B' },
    { "QuadOut", formula::QuadOut, 'B' },       { "QuadInOut", formula::QuadInOut, 'C' },
    { "CubicIn", formula::CubicIn, 'B' },       { "CubicOut", formula::CubicOut, 'B' },
    { "CubicInOut", formula::CubicInOut, 'C' }, { "QuartIn", formula::QuartIn, 'B' },
    { "QuartOut", formula::QuartOut, 'B' },     { "QuartInOut", formula::QuartInOut, 'C' },
    { "QuintIn", formula::QuintIn, 'B' },       { "QuintOut", formula::QuintOut, 'B' },
    { "QuintInOut", formula::QuintInOut, 'C' }, { "SineIn", formula::SineIn, 'A' },
    { "SineOut", formula::SineOut, 'A' },       { "SineInOut", formula::SineInOut, 'A' },
    { "ExpoIn", formula::ExpoIn, 'A' },         { "ExpoOut", formula::ExpoOut, 'A' },
    { "ExpoInOut", formula::ExpoInOut, 'C' },   { "CircIn", formula::CircIn, 'B' },
    { "CircOut", formula::CircOut, 'B' },       { "CircInOut", formula::CircInOut, 'C' },
};
// Kept by hand, so it has to change together with the rows of kCurves.
const int kCurveCount = 22;
} // namespace
