using System;

namespace ZorvaEngine
{
    // An origin and a unit direction (the zero vector for one no longer than
    // 1e-5), laid out as the engine's own ray. Equality and hash are the class
    // library's defaults for value types.
    public struct Ray
    {
        private Vector3 m_Origin;
        private Vector3 m_Direction;

        public Ray(Vector3 origin, Vector3 direction)
        {
            m_Origin = origin;
            m_Direction = direction.normalized;
        }

        public Vector3 origin
        {
            get { return m_Origin; }
            set { m_Origin = value; }
        }

        public Vector3 direction
        {
            get { return m_Direction; }
            set { m_Direction = value.normalized; }
        }

        // Not clamped: a negative distance lies behind the origin.
        public Vector3 PointAt(float distance)
        {
            return m_Origin + m_Direction * distance;
        }

        public override string ToString()
        {
            return String.Format("Origin: {0}, Dir: {1}", m_Origin, m_Direction);
        }

        public string ToString(string format)
        {
            return String.Format("Origin: {0}, Dir: {1}", m_Origin.ToString(format), m_Direction.ToString(format));
        }
    }
}
