using System;
using System.Runtime.CompilerServices;

namespace ZorvaEngine
{
    // Four floats red, green, blue, alpha, laid out as the engine's own
    // colour. Nothing clamps the channels but the interpolation factor and the
    // conversion to bytes. Formulas are evaluated in double from float
    // operands and rounded at every store, return and hand-over.
    public struct Color
    {
        // The plain text form; the one with a number format is shared with Color32.
        private const string kText = "RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})";
        internal const string FormattedText = "RGBA({0}, {1}, {2}, {3})";
        private const float kRedLuma = 0.299f;
        private const float kGreenLuma = 0.587f;
        private const float kBlueLuma = 0.114f;

        public float r;
        public float g;
        public float b;
        public float a;

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Color(float r, float g, float b, float a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        public Color(float r, float g, float b)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = 1.0f;
        }

        public float this[int index]
        {
            get
            {
                if ((uint)index >= 4u)
                    throw new IndexOutOfRangeException(Vector3.ComponentIndexMessage);
                switch (index)
                {
                    case 0: return r;
                    case 1: return g;
                    case 2: return b;
                    default: return a;
                }
            }
            set
            {
                if ((uint)index >= 4u)
                    throw new IndexOutOfRangeException(Vector3.ComponentIndexMessage);
                switch (index)
                {
                    case 0: r = value; break;
                    case 1: g = value; break;
                    case 2: b = value; break;
                    default: a = value; break;
                }
            }
        }

        // Alpha is ignored.
        public float luma
        {
            get { return (float)(((double)kRedLuma * (double)r + (double)kGreenLuma * (double)g) + (double)kBlueLuma * (double)b); }
        }

        public static Color red { get { return new Color(1.0f, 0.0f, 0.0f, 1.0f); } }
        public static Color green { get { return new Color(0.0f, 1.0f, 0.0f, 1.0f); } }
        public static Color blue { get { return new Color(0.0f, 0.0f, 1.0f, 1.0f); } }
        public static Color white { get { return new Color(1.0f, 1.0f, 1.0f, 1.0f); } }
        public static Color black { get { return new Color(0.0f, 0.0f, 0.0f, 1.0f); } }
        public static Color yellow { get { return new Color(1.0f, 0.921568632f, 0.0156862754f, 1.0f); } }
        public static Color cyan { get { return new Color(0.0f, 1.0f, 1.0f, 1.0f); } }
        public static Color magenta { get { return new Color(1.0f, 0.0f, 1.0f, 1.0f); } }
        public static Color gray { get { return new Color(0.5f, 0.5f, 0.5f, 1.0f); } }
        public static Color grayAlias { get { return new Color(0.5f, 0.5f, 0.5f, 1.0f); } }
        public static Color transparentBlack { get { return new Color(0.0f, 0.0f, 0.0f, 0.0f); } }

        public override string ToString()
        {
            return String.Format(kText, r, g, b, a);
        }

        public string ToString(string format)
        {
            return String.Format(FormattedText, r.ToString(format), g.ToString(format), b.ToString(format), a.ToString(format));
        }

        // The hash of the colour as a Vector4.
        public override int GetHashCode()
        {
            return ToVector4(this).GetHashCode();
        }

        // Exact: channel by channel, NaN equal to NaN, and only against a Color.
        public override bool Equals(object other)
        {
            if (!(other is Color))
                return false;
            Color c = (Color)other;
            return r.Equals(c.r) && g.Equals(c.g) && b.Equals(c.b) && a.Equals(c.a);
        }

        // t is clamped to 0..1; alpha is interpolated like the others.
        public static Color Lerp(Color a, Color b, float t)
        {
            double s = (double)Mathf.Clamp01(t);
            return new Color((float)((double)a.r + ((double)b.r - (double)a.r) * s),
                             (float)((double)a.g + ((double)b.g - (double)a.g) * s),
                             (float)((double)a.b + ((double)b.b - (double)a.b) * s),
                             (float)((double)a.a + ((double)b.a - (double)a.a) * s));
        }

        public static Color Add(Color a, Color b)
        {
            return new Color((float)((double)a.r + (double)b.r), (float)((double)a.g + (double)b.g),
                             (float)((double)a.b + (double)b.b), (float)((double)a.a + (double)b.a));
        }

        public static Color Subtract(Color a, Color b)
        {
            return new Color((float)((double)a.r - (double)b.r), (float)((double)a.g - (double)b.g),
                             (float)((double)a.b - (double)b.b), (float)((double)a.a - (double)b.a));
        }

        public static Color Modulate(Color a, Color b)
        {
            return new Color((float)((double)a.r * (double)b.r), (float)((double)a.g * (double)b.g),
                             (float)((double)a.b * (double)b.b), (float)((double)a.a * (double)b.a));
        }

        public static Color MultiplyByScalar(Color c, float d)
        {
            return new Color((float)((double)c.r * (double)d), (float)((double)c.g * (double)d),
                             (float)((double)c.b * (double)d), (float)((double)c.a * (double)d));
        }

        public static Color MultiplyByScalar(float d, Color c)
        {
            return MultiplyByScalar(c, d);
        }

        // No guard against d = 0.
        public static Color DivideByScalar(Color c, float d)
        {
            return new Color((float)((double)c.r / (double)d), (float)((double)c.g / (double)d),
                             (float)((double)c.b / (double)d), (float)((double)c.a / (double)d));
        }

        // Through the four-component vector's tolerance.
        public static bool ApproximatelyEqual(Color a, Color b)
        {
            return ToVector4(a) == ToVector4(b);
        }

        public static bool NotApproximatelyEqual(Color a, Color b)
        {
            return ToVector4(a) != ToVector4(b);
        }

        public static Vector4 ToVector4(Color c) { return new Vector4(c.r, c.g, c.b, c.a); }
        public static Color FromVector4(Vector4 v) { return new Color(v.x, v.y, v.z, v.w); }

        public static Color operator +(Color a, Color b) { return Add(a, b); }
        public static Color operator -(Color a, Color b) { return Subtract(a, b); }
        public static Color operator *(Color a, Color b) { return Modulate(a, b); }
        public static Color operator *(Color c, float d) { return MultiplyByScalar(c, d); }
        public static Color operator *(float d, Color c) { return MultiplyByScalar(d, c); }
        public static Color operator /(Color c, float d) { return DivideByScalar(c, d); }
        public static bool operator ==(Color a, Color b) { return ApproximatelyEqual(a, b); }
        public static bool operator !=(Color a, Color b) { return NotApproximatelyEqual(a, b); }
        public static implicit operator Vector4(Color c) { return ToVector4(c); }
        public static implicit operator Color(Vector4 v) { return FromVector4(v); }
    }
}
