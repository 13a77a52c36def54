using System;

namespace ZorvaEngine
{
    // A rectangle as x, y, width and height, laid out as the engine's own.
    // Nothing reorders the edges: a size may be zero or negative. Formulas are
    // evaluated in double from float operands and rounded at every store,
    // return and hand-over.
    public struct Rect
    {
        private float m_X;
        private float m_Y;
        private float m_Width;
        private float m_Height;

        public Rect(float x, float y, float width, float height)
        {
            m_X = x;
            m_Y = y;
            m_Width = width;
            m_Height = height;
        }

        public Rect(Rect source)
        {
            m_X = source.m_X;
            m_Y = source.m_Y;
            m_Width = source.m_Width;
            m_Height = source.m_Height;
        }

        public static Rect FromMinMax(float left, float top, float right, float bottom)
        {
            return new Rect(left, top, (float)((double)right - (double)left), (float)((double)bottom - (double)top));
        }

        public float x { get { return m_X; } set { m_X = value; } }
        public float y { get { return m_Y; } set { m_Y = value; } }
        public float width { get { return m_Width; } set { m_Width = value; } }
        public float height { get { return m_Height; } set { m_Height = value; } }

        public float leftEdge { get { return m_X; } }
        public float rightEdge { get { return (float)((double)m_X + (double)m_Width); } }
        public float topEdge { get { return m_Y; } }
        public float bottomEdge { get { return (float)((double)m_Y + (double)m_Height); } }

        // The edge setters move one edge and keep the opposite one where it was.
        public float minX
        {
            get { return m_X; }
            set
            {
                float right = (float)((double)m_X + (double)m_Width);
                m_Width = (float)((double)right - (double)value);
                m_X = value;
            }
        }

        public float minY
        {
            get { return m_Y; }
            set
            {
                float bottom = (float)((double)m_Y + (double)m_Height);
                m_Height = (float)((double)bottom - (double)value);
                m_Y = value;
            }
        }

        public float maxX
        {
            get { return (float)((double)m_Width + (double)m_X); }
            set { m_Width = (float)((double)value - (double)m_X); }
        }

        public float maxY
        {
            get { return (float)((double)m_Height + (double)m_Y); }
            set { m_Height = (float)((double)value - (double)m_Y); }
        }

        // Half open: the left and top edges are inside, the right and bottom
        // ones outside; any NaN gives false.
        public bool Contains(Vector2 point)
        {
            return Contains(point.x, point.y);
        }

        // z is ignored.
        public bool Contains(Vector3 point)
        {
            return Contains(point.x, point.y);
        }

        private bool Contains(float px, float py)
        {
            if (!(px >= m_X))
                return false;
            if (!(px < (float)((double)m_X + (double)m_Width)))
                return false;
            if (!(py >= m_Y))
                return false;
            return py < (float)((double)m_Y + (double)m_Height);
        }

        // Exact, with no tolerance: a NaN field makes them unequal.
        public static bool Equal(Rect a, Rect b)
        {
            return a.m_X == b.m_X && a.m_Y == b.m_Y && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
        }

        public static bool NotEqual(Rect a, Rect b)
        {
            return a.m_X != b.m_X || a.m_Y != b.m_Y || a.m_Width != b.m_Width || a.m_Height != b.m_Height;
        }

        public static bool operator ==(Rect a, Rect b) { return Equal(a, b); }
        public static bool operator !=(Rect a, Rect b) { return NotEqual(a, b); }

        // Exact, NaN equal to NaN, and only against a Rect.
        public override bool Equals(object other)
        {
            if (!(other is Rect))
                return false;
            Rect r = (Rect)other;
            return m_X.Equals(r.m_X) && m_Y.Equals(r.m_Y) && m_Width.Equals(r.m_Width) && m_Height.Equals(r.m_Height);
        }

        // The width takes the left shift and y the right shift by 2.
        public override int GetHashCode()
        {
            return BitConverter.SingleToInt32Bits(m_X) ^ (BitConverter.SingleToInt32Bits(m_Width) << 2) ^
                   (BitConverter.SingleToInt32Bits(m_Y) >> 2) ^ (BitConverter.SingleToInt32Bits(m_Height) >> 1);
        }

        public override string ToString()
        {
            return String.Format("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", m_X, m_Y, m_Width, m_Height);
        }

        public string ToString(string format)
        {
            return String.Format("(x:{0}, y:{1}, width:{2}, height:{3})", m_X.ToString(format), m_Y.ToString(format),
                                 m_Width.ToString(format), m_Height.ToString(format));
        }
    }
}
