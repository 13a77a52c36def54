using System;

namespace ZorvaEngine
{
    // Four bytes red, green, blue, alpha, laid out as the engine's packed colour.
    // Equality and hash are the class library's defaults for value types.
    public struct Color32
    {
        public byte r;
        public byte g;
        public byte b;
        public byte a;

        public Color32(byte r, byte g, byte b, byte a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        // a + (b - a) * t in one formula per channel, truncated; t clamped to 0..1.
        public static Color32 Lerp(Color32 a, Color32 b, float t)
        {
            double s = (double)Mathf.Clamp01(t);
            return new Color32(LerpChannel(a.r, b.r, s), LerpChannel(a.g, b.g, s), LerpChannel(a.b, b.b, s),
                               LerpChannel(a.a, b.a, s));
        }

        private static byte LerpChannel(byte from, byte to, double t)
        {
            return (byte)(uint)((double)(float)from + (double)(float)(to - from) * t);
        }

        // Clamped, then scaled and truncated; a NaN channel gives 0.
        public static Color32 FromColor(Color c)
        {
            return new Color32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
        }

        private static byte ToByte(float channel)
        {
            float clamped = Mathf.Clamp01(channel);
            if (float.IsNaN(clamped))
                return 0;
            return (byte)(uint)((double)clamped * 255.0);
        }

        public static Color ToColor(Color32 c)
        {
            return new Color((float)((double)c.r / 255.0), (float)((double)c.g / 255.0), (float)((double)c.b / 255.0),
                             (float)((double)c.a / 255.0));
        }

        public static implicit operator Color32(Color c) { return FromColor(c); }
        public static implicit operator Color(Color32 c) { return ToColor(c); }

        public override string ToString()
        {
            return String.Format(Color.FormattedText, r, g, b, a);
        }

        public string ToString(string format)
        {
            return String.Format(Color.FormattedText, r.ToString(format), g.ToString(format), b.ToString(format),
                                 a.ToString(format));
        }
    }
}
