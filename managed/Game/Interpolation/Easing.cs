using System.Runtime.CompilerServices;
using ZorvaEngine;

// Interpolation: 22 easing curves, and (Easing.Paths.cs) the point
// sequences built on them.
//
// Every curve is evaluated left to right, products from the left and then
// the additions, and every single operation's float result is cast to
// float, which rounds it there whatever precision the runtime keeps
// intermediate floats in: results are the same bit for bit everywhere.
// Elapsed times past the duration hold the end value; nothing clamps below
// 0, so a negative time extrapolates.
public partial class Easing
{
    const float kHalfPi = 1.5707964f;
    const float kPi = 3.1415927f;

    public Easing()
    {
    }

    // The time forms; e > d is false when either is NaN. Clamped: e held at
    // d, then t = e / d. Unit: t = 1 past the end. Half: u runs from 0 to 2
    // over the duration.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    static float UnitTime(float e, float d)
    {
        return e > d ? 1.0f : (float)(e / d);
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    static float HalfTime(float e, float d)
    {
        return e > d ? 2.0f : (float)(e / (float)(d / 2.0f));
    }

    public static float Linear(float b, float c, float e, float d)
    {
        if (e > d)
            e = d;
        return (float)((float)(c * (float)(e / d)) + b);
    }

    public static float QuadIn(float b, float c, float e, float d)
    {
        float t = UnitTime(e, d);
        return (float)((float)((float)(c * t) * t) + b);
    }

    public static float QuadOut(float b, float c, float e, float d)
    {
        float t = UnitTime(e, d);
        return (float)((float)((float)(-c * t) * (float)(t - 2.0f)) + b);
    }

    public static float QuadInOut(float b, float c, float e, float d)
    {
        float u = HalfTime(e, d);
        if (u < 1.0f)
            return (float)((float)((float)((float)(c / 2.0f) * u) * u) + b);
        u = (float)(u - 1.0f);
        return (float)((float)((float)(-c / 2.0f) * (float)((float)(u * (float)(u - 2.0f)) - 1.0f)) + b);
    }

    public static float CubicIn(float b, float c, float e, float d)
    {
        float t = UnitTime(e, d);
        return (float)((float)((float)((float)(c * t) * t) * t) + b);
    }

    public static float CubicOut(float b, float c, float e, float d)
    {
        float t = (float)(UnitTime(e, d) - 1.0f);
        return (float)((float)(c * (float)((float)((float)(t * t) * t) + 1.0f)) + b);
    }

    public static float CubicInOut(float b, float c, float e, float d)
    {
        float u = HalfTime(e, d);
        if (u < 1.0f)
            return (float)((float)((float)((float)((float)(c / 2.0f) * u) * u) * u) + b);
        u = (float)(u - 2.0f);
        return (float)((float)((float)(c / 2.0f) * (float)((float)((float)(u * u) * u) + 2.0f)) + b);
    }

    public static float QuartIn(float b, float c, float e, float d)
    {
        float t = UnitTime(e, d);
        return (float)((float)((float)((float)((float)(c * t) * t) * t) * t) + b);
    }

    public static float QuartOut(float b, float c, float e, float d)
    {
        float t = (float)(UnitTime(e, d) - 1.0f);
        return (float)((float)(-c * (float)((float)((float)((float)(t * t) * t) * t) - 1.0f)) + b);
    }

    public static float QuartInOut(float b, float c, float e, float d)
    {
        float u = HalfTime(e, d);
        if (u < 1.0f)
            return (float)((float)((float)((float)((float)((float)(c / 2.0f) * u) * u) * u) * u) + b);
        u = (float)(u - 2.0f);
        return (float)((float)((float)(-c / 2.0f) * (float)((float)((float)((float)(u * u) * u) * u) - 2.0f)) + b);
    }

    public static float QuintIn(float b, float c, float e, float d)
    {
        float t = UnitTime(e, d);
        return (float)((float)((float)((float)((float)((float)(c * t) * t) * t) * t) * t) + b);
    }

    public static float QuintOut(float b, float c, float e, float d)
    {
        float t = (float)(UnitTime(e, d) - 1.0f);
        return (float)((float)(c * (float)((float)((float)((float)((float)(t * t) * t) * t) * t) + 1.0f)) + b);
    }

    public static float QuintInOut(float b, float c, float e, float d)
    {
        float u = HalfTime(e, d);
        if (u < 1.0f)
            return (float)((float)((float)((float)((float)((float)((float)(c / 2.0f) * u) * u) * u) * u) * u) + b);
        u = (float)(u - 2.0f);
        return (float)((float)((float)(c / 2.0f) * (float)((float)((float)((float)((float)(u * u) * u) * u) * u) + 2.0f)) + b);
    }

    public static float SineIn(float b, float c, float e, float d)
    {
        if (e > d)
            e = d;
        return (float)((float)((float)(-c * Mathf.Cos((float)((float)(e / d) * kHalfPi))) + c) + b);
    }

    public static float SineOut(float b, float c, float e, float d)
    {
        if (e > d)
            e = d;
        return (float)((float)(c * Mathf.Sin((float)((float)(e / d) * kHalfPi))) + b);
    }

    public static float SineInOut(float b, float c, float e, float d)
    {
        if (e > d)
            e = d;
        return (float)((float)((float)(-c / 2.0f) * (float)(Mathf.Cos((float)((float)(e * kPi) / d)) - 1.0f)) + b);
    }

    public static float ExpoIn(float b, float c, float e, float d)
    {
        if (e > d)
            e = d;
        return (float)((float)(c * Mathf.Pow(2.0f, (float)((float)((float)(e / d) - 1.0f) * 10.0f))) + b);
    }

    public static float ExpoOut(float b, float c, float e, float d)
    {
        if (e > d)
            e = d;
        return (float)((float)(c * (float)(-Mathf.Pow(2.0f, (float)((float)(e * -10.0f) / d)) + 1.0f)) + b);
    }

    public static float ExpoInOut(float b, float c, float e, float d)
    {
        float u = HalfTime(e, d);
        if (u < 1.0f)
            return (float)((float)((float)(c / 2.0f) * Mathf.Pow(2.0f, (float)((float)(u - 1.0f) * 10.0f))) + b);
        u = (float)(u - 1.0f);
        return (float)((float)((float)(c / 2.0f) * (float)(-Mathf.Pow(2.0f, (float)(u * -10.0f)) + 2.0f)) + b);
    }

    public static float CircIn(float b, float c, float e, float d)
    {
        float t = UnitTime(e, d);
        return (float)((float)(-c * (float)(Mathf.Sqrt((float)(1.0f - (float)(t * t))) - 1.0f)) + b);
    }

    public static float CircOut(float b, float c, float e, float d)
    {
        float t = (float)(UnitTime(e, d) - 1.0f);
        return (float)((float)(c * Mathf.Sqrt((float)(1.0f - (float)(t * t)))) + b);
    }

    public static float CircInOut(float b, float c, float e, float d)
    {
        float u = HalfTime(e, d);
        if (u < 1.0f)
            return (float)((float)((float)(-c / 2.0f) * (float)(Mathf.Sqrt((float)(1.0f - (float)(u * u))) - 1.0f)) + b);
        u = (float)(u - 2.0f);
        return (float)((float)((float)(c / 2.0f) * (float)(Mathf.Sqrt((float)(1.0f - (float)(u * u))) + 1.0f)) + b);
    }

    // A new function value bound to the curve of the kind; none for a value
    // outside 0 to 21.
    public static EaseFunction FunctionFor(EaseKind kind)
    {
        switch (kind)
        {
            case EaseKind.Linear: return new EaseFunction(Linear);
            case EaseKind.QuadIn: return new EaseFunction(QuadIn);
            case EaseKind.QuadOut: return new EaseFunction(QuadOut);
            case EaseKind.QuadInOut: return new EaseFunction(QuadInOut);
            case EaseKind.CubicIn: return new EaseFunction(CubicIn);
            case EaseKind.CubicOut: return new EaseFunction(CubicOut);
            case EaseKind.CubicInOut: return new EaseFunction(CubicInOut);
            case EaseKind.QuartIn: return new EaseFunction(QuartIn);
            case EaseKind.QuartOut: return new EaseFunction(QuartOut);
            case EaseKind.QuartInOut: return new EaseFunction(QuartInOut);
            case EaseKind.QuintIn: return new EaseFunction(QuintIn);
            case EaseKind.QuintOut: return new EaseFunction(QuintOut);
            case EaseKind.QuintInOut: return new EaseFunction(QuintInOut);
            case EaseKind.SineIn: return new EaseFunction(SineIn);
            case EaseKind.SineOut: return new EaseFunction(SineOut);
            case EaseKind.SineInOut: return new EaseFunction(SineInOut);
            case EaseKind.ExpoIn: return new EaseFunction(ExpoIn);
            case EaseKind.ExpoOut: return new EaseFunction(ExpoOut);
            case EaseKind.ExpoInOut: return new EaseFunction(ExpoInOut);
            case EaseKind.CircIn: return new EaseFunction(CircIn);
            case EaseKind.CircOut: return new EaseFunction(CircOut);
            case EaseKind.CircInOut: return new EaseFunction(CircInOut);
        }
        return null;
    }

    // Eases x, then y, then z of the start it was given, and returns it.
    public static Vector3 EaseVector(EaseFunction curve, Vector3 start, Vector3 distance, float elapsed, float duration)
    {
        start.x = curve(start.x, distance.x, elapsed, duration);
        start.y = curve(start.y, distance.y, elapsed, duration);
        start.z = curve(start.z, distance.z, elapsed, duration);
        return start;
    }
}
