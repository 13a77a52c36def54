using System;

namespace ZorvaEngine
{
    // An axis-aligned box as centre and half-extents, laid out as the engine's
    // own box. Nothing is enforced: extents may be zero or negative. Formulas
    // are evaluated in double from float operands and rounded at every store,
    // return and hand-over; the vector operators round after each of them.
    public partial struct Bounds
    {
        private Vector3 m_Center;
        private Vector3 m_Extents;

        public Bounds(Vector3 center, Vector3 size)
        {
            m_Center = center;
            m_Extents = size * 0.5f;
        }

        public Vector3 center
        {
            get { return m_Center; }
            set { m_Center = value; }
        }

        public Vector3 extents
        {
            get { return m_Extents; }
            set { m_Extents = value; }
        }

        public Vector3 size
        {
            get { return m_Extents * 2.0f; }
            set { m_Extents = value * 0.5f; }
        }

        // The corners are recomputed on every read; no reordering.
        public Vector3 min
        {
            get { return m_Center - m_Extents; }
            set { SetFromMinMax(value, max); }
        }

        public Vector3 max
        {
            get { return m_Center + m_Extents; }
            set { SetFromMinMax(min, value); }
        }

        public void SetFromMinMax(Vector3 min, Vector3 max)
        {
            m_Extents = (max - min) * 0.5f;
            m_Center = min + m_Extents;
        }

        public void GrowToInclude(Vector3 point)
        {
            SetFromMinMax(Vector3.Min(min, point), Vector3.Max(max, point));
        }

        public void GrowToInclude(Bounds other)
        {
            GrowToInclude(other.m_Center - other.m_Extents);
            GrowToInclude(other.m_Center + other.m_Extents);
        }

        public void Grow(float amount)
        {
            float h = (float)((double)amount * 0.5);
            m_Extents = m_Extents + new Vector3(h, h, h);
        }

        public void Grow(Vector3 amount)
        {
            m_Extents = m_Extents + amount * 0.5f;
        }

        // Boxes that only touch overlap; any NaN makes the answer false.
        public bool Overlaps(Bounds other)
        {
            return min.x <= other.max.x && max.x >= other.min.x && min.y <= other.max.y && max.y >= other.min.y &&
                   min.z <= other.max.z && max.z >= other.min.z;
        }

        // Points on the faces are inside.
        public bool Contains(Vector3 point)
        {
            return Internal_Contains(this, point);
        }

        // 0 inside and on the faces.
        public float SqrDistance(Vector3 point)
        {
            return Internal_SqrDistance(this, point);
        }

        public bool IntersectRay(Ray ray)
        {
            float distance;
            return Internal_IntersectRay(ref ray, ref this, out distance);
        }

        // The entry distance, negative from inside; untouched on a miss.
        public bool IntersectRay(Ray ray, out float distance)
        {
            return Internal_IntersectRay(ref ray, ref this, out distance);
        }

        private static bool Internal_Contains(Bounds box, Vector3 point)
        {
            return INTERNAL_CALL_Internal_Contains(ref box, ref point);
        }

        private static float Internal_SqrDistance(Bounds box, Vector3 point)
        {
            return INTERNAL_CALL_Internal_SqrDistance(ref box, ref point);
        }

        private static bool Internal_IntersectRay(ref Ray ray, ref Bounds bounds, out float distance)
        {
            return INTERNAL_CALL_Internal_IntersectRay(ref ray, ref bounds, out distance);
        }

        // The vectors' tolerance on the centres, then on the extents.
        public static bool ApproximatelyEqual(Bounds a, Bounds b)
        {
            return a.m_Center == b.m_Center && a.m_Extents == b.m_Extents;
        }

        public static bool NotApproximatelyEqual(Bounds a, Bounds b)
        {
            return !ApproximatelyEqual(a, b);
        }

        public static bool operator ==(Bounds a, Bounds b) { return ApproximatelyEqual(a, b); }
        public static bool operator !=(Bounds a, Bounds b) { return NotApproximatelyEqual(a, b); }

        // Exact, and only against a Bounds.
        public override bool Equals(object other)
        {
            if (!(other is Bounds))
                return false;
            Bounds b = (Bounds)other;
            return m_Center.Equals(b.m_Center) && m_Extents.Equals(b.m_Extents);
        }

        public override int GetHashCode()
        {
            return m_Center.GetHashCode() ^ (m_Extents.GetHashCode() << 2);
        }

        public override string ToString()
        {
            return String.Format("Center: {0}, Extents: {1}", m_Center, m_Extents);
        }

        public string ToString(string format)
        {
            return String.Format("Center: {0}, Extents: {1}", m_Center.ToString(format), m_Extents.ToString(format));
        }
    }
}
