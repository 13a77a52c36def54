using System;
using System.Runtime.CompilerServices;

namespace ZorvaEngine
{
    // Single-precision helpers. Every formula is evaluated in double from its
    // float operands and rounded to float wherever a value is stored, returned
    // or passed on; the casts are written out so that no JIT setting changes a
    // result. NextPowerOfTwo, ClosestPowerOfTwo, IsPowerOfTwo and PerlinNoise
    // are computed natively.
    public partial struct Mathf
    {
        public const float Pi = 3.14159274f;
        public const float Infinity = float.PositiveInfinity;
        public const float NegativeInfinity = float.NegativeInfinity;
        public const float DegreesToRadians = 0.0174532924f;
        public const float RadiansToDegrees = 57.2957802f;

        // The damped approach's shortest smoothing time and its decay terms.
        private const float kMinimumSmoothTime = 0.0001f;
        private const float kDecaySquareTerm = 0.48f;
        private const float kDecayCubeTerm = 0.235f;
        // NearlyEqual's relative tolerance and its floor (8 times the smallest float).
        private const float kRelativeTolerance = 1e-6f;
        private const float kToleranceFloor = 1.12103877e-44f;

        public static float Sin(float f) { return (float)Math.Sin((double)f); }
        public static float Cos(float f) { return (float)Math.Cos((double)f); }
        public static float Tan(float f) { return (float)Math.Tan((double)f); }
        public static float Asin(float f) { return (float)Math.Asin((double)f); }
        public static float Acos(float f) { return (float)Math.Acos((double)f); }
        public static float Atan(float f) { return (float)Math.Atan((double)f); }
        public static float Atan2(float y, float x) { return (float)Math.Atan2((double)y, (double)x); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Sqrt(float f) { return (float)Math.Sqrt((double)f); }
        public static float Pow(float f, float p) { return (float)Math.Pow((double)f, (double)p); }
        public static float Exp(float power) { return (float)Math.Exp((double)power); }
        public static float Log(float f) { return (float)Math.Log((double)f); }
        public static float Log(float f, float p) { return (float)Math.Log((double)f, (double)p); }
        public static float Log10(float f) { return (float)Math.Log10((double)f); }
        public static float Floor(float f) { return (float)Math.Floor((double)f); }
        public static float Ceil(float f) { return (float)Math.Ceiling((double)f); }
        // Halfway values go to the even neighbour.
        public static float Round(float f) { return (float)Math.Round((double)f); }
        public static int FloorInt(float f) { return (int)Math.Floor((double)f); }
        public static int CeilInt(float f) { return (int)Math.Ceiling((double)f); }
        public static int RoundInt(float f) { return (int)Math.Round((double)f); }

        // -0 and NaN come back unchanged.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Abs(float f) { return f < 0.0f ? -f : f; }
        // The smallest int raises the class library's overflow exception.
        public static int Abs(int value) { return Math.Abs(value); }

        // b on a tie and whenever either is NaN.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Min(float a, float b) { return a < b ? a : b; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Max(float a, float b) { return a > b ? a : b; }
        public static int Min(int a, int b) { return a < b ? a : b; }
        public static int Max(int a, int b) { return a > b ? a : b; }

        // An empty array gives 0; a NaN element never replaces the result.
        public static float Min(params float[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0.0f;
            float result = values[0];
            for (int i = 1; i < count; i++)
                if (values[i] < result)
                    result = values[i];
            return result;
        }

        public static int Min(params int[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0;
            int result = values[0];
            for (int i = 1; i < count; i++)
                if (values[i] < result)
                    result = values[i];
            return result;
        }

        public static float Max(params float[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0.0f;
            float result = values[0];
            for (int i = 1; i < count; i++)
                if (values[i] > result)
                    result = values[i];
            return result;
        }

        public static int Max(params int[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0;
            int result = values[0];
            for (int i = 1; i < count; i++)
                if (values[i] > result)
                    result = values[i];
            return result;
        }

        // 1 for 0 and -0, -1 for NaN.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

        // min is tested first; a NaN value comes back unchanged.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Clamp(float value, float min, float max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        public static int Clamp(int value, int min, int max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Clamp01(float value)
        {
            if (value < 0.0f)
                return 0.0f;
            if (value > 1.0f)
                return 1.0f;
            return value;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Lerp(float from, float to, float t)
        {
            return (float)((double)from + ((double)to - (double)from) * (double)Clamp01(t));
        }

        public static float InverseLerp(float from, float to, float value)
        {
            if (from < to)
            {
                if (value < from)
                    return 0.0f;
                if (value > to)
                    return 1.0f;
                return (float)(((double)value - (double)from) / ((double)to - (double)from));
            }
            if (to < from)
            {
                if (value < to)
                    return 1.0f;
                if (value > from)
                    return 0.0f;
                return (float)(1.0 - ((double)value - (double)to) / ((double)from - (double)to));
            }
            return 0.0f;
        }

        // The shorter way round; the result is not wrapped.
        public static float LerpDegrees(float from, float to, float t)
        {
            float d = Wrap((float)((double)to - (double)from), 360.0f);
            if (d > 180.0f)
                d = (float)((double)d - 360.0);
            return (float)((double)from + (double)d * (double)Clamp01(t));
        }

        // Zero slope at both ends.
        public static float HermiteInterpolate(float from, float to, float t)
        {
            t = Clamp01(t);
            float s = (float)(((-2.0 * (double)t) * (double)t) * (double)t + (3.0 * (double)t) * (double)t);
            return (float)((double)to * (double)s + (double)from * (1.0 - (double)s));
        }

        // A negative maxDelta moves away from the target.
        public static float StepTowards(float current, float target, float maxDelta)
        {
            if (Abs((float)((double)target - (double)current)) <= maxDelta)
                return target;
            return (float)((double)current + (double)Sign((float)((double)target - (double)current)) * (double)maxDelta);
        }

        public static float StepTowardsDegrees(float current, float target, float maxDelta)
        {
            target = (float)((double)current + (double)DeltaDegrees(current, target));
            return StepTowards(current, target, maxDelta);
        }

        // In (-180, 180]: an exact half turn gives +180.
        public static float DeltaDegrees(float current, float target)
        {
            float d = Wrap((float)((double)target - (double)current), 360.0f);
            if (d > 180.0f)
                d = (float)((double)d - 360.0);
            return d;
        }

        // Into [0, length) up to rounding, negative t included; a zero length gives NaN.
        public static float Wrap(float t, float length)
        {
            return (float)((double)t - (double)Floor((float)((double)t / (double)length)) * (double)length);
        }

        // Up from 0 at t = 0 to length at t = length, and back to 0 at 2 * length.
        public static float TriangleWave(float t, float length)
        {
            float w = Wrap(t, (float)((double)length * 2.0));
            return (float)((double)length - (double)Abs((float)((double)w - (double)length)));
        }

        // Keeps the sign; beyond absMax the value passes unchanged.
        public static float PowerCurve(float value, float absMax, float gamma)
        {
            bool negative = value < 0.0f;
            float a = Abs(value);
            if (a > absMax)
                return negative ? -a : a;
            float r = (float)((double)Pow((float)((double)a / (double)absMax), gamma) * (double)absMax);
            return negative ? -r : r;
        }

        // A relative tolerance with a tiny floor; NaN is never nearly equal.
        public static bool NearlyEqual(float a, float b)
        {
            float tolerance = Max((float)((double)kRelativeTolerance * (double)Max(Abs(a), Abs(b))), kToleranceFloor);
            return Abs((float)((double)b - (double)a)) < tolerance;
        }

        public static float DampedApproach(float current, float target, ref float velocity, float smoothTime)
        {
            return DampedApproach(current, target, ref velocity, smoothTime, Infinity, Time.deltaTime);
        }

        public static float DampedApproach(float current, float target, ref float velocity, float smoothTime, float maxSpeed)
        {
            return DampedApproach(current, target, ref velocity, smoothTime, maxSpeed, Time.deltaTime);
        }

        // A critically damped spring towards the target; the caller keeps the
        // velocity between calls. A step of no time (a paused frame) moves
        // nothing and leaves the velocity as it was: the step's last velocity
        // would be 0 / 0 at rest.
        public static float DampedApproach(float current, float target, ref float velocity, float smoothTime, float maxSpeed,
                                           float deltaTime)
        {
            if (deltaTime <= 0.0f)
                return current;
            smoothTime = Max(kMinimumSmoothTime, smoothTime);
            float omega = (float)(2.0 / (double)smoothTime);
            float x = (float)((double)omega * (double)deltaTime);
            float decay = (float)(1.0 / (((1.0 + (double)x) + ((double)kDecaySquareTerm * (double)x) * (double)x) +
                                         (((double)kDecayCubeTerm * (double)x) * (double)x) * (double)x));
            float change = (float)((double)current - (double)target);
            float givenTarget = target;
            float maxChange = (float)((double)maxSpeed * (double)smoothTime);
            change = Clamp(change, -maxChange, maxChange);
            target = (float)((double)current - (double)change);
            float temp = (float)(((double)velocity + (double)omega * (double)change) * (double)deltaTime);
            velocity = (float)(((double)velocity - (double)omega * (double)temp) * (double)decay);
            float result = (float)((double)target + ((double)change + (double)temp) * (double)decay);
            if (((double)givenTarget - (double)current > 0.0) == (result > givenTarget))
            {
                result = givenTarget;
                velocity = (float)(((double)result - (double)givenTarget) / (double)deltaTime);
            }
            return result;
        }

        public static float DampedApproachDegrees(float current, float target, ref float velocity, float smoothTime)
        {
            return DampedApproachDegrees(current, target, ref velocity, smoothTime, Infinity, Time.deltaTime);
        }

        public static float DampedApproachDegrees(float current, float target, ref float velocity, float smoothTime, float maxSpeed)
        {
            return DampedApproachDegrees(current, target, ref velocity, smoothTime, maxSpeed, Time.deltaTime);
        }

        public static float DampedApproachDegrees(float current, float target, ref float velocity, float smoothTime, float maxSpeed,
                                                  float deltaTime)
        {
            target = (float)((double)current + (double)DeltaDegrees(current, target));
            return DampedApproach(current, target, ref velocity, smoothTime, maxSpeed, deltaTime);
        }
    }
}
