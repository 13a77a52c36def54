namespace ZorvaEngine
{
    // Four floats red, green, blue, alpha, laid out as the engine's own colour.
    public struct Color
    {
        public float r;
        public float g;
        public float b;
        public float a;

        public Color(float r, float g, float b, float a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        public static Color white
        {
            get { return new Color(1.0f, 1.0f, 1.0f, 1.0f); }
        }

        // x, y, z, w as red, green, blue, alpha.
        public static implicit operator Color(Vector4 v)
        {
            return new Color(v.x, v.y, v.z, v.w);
        }
    }
}
