namespace ZorvaEngine
{
    // The points p with DotProduct(normal, p) + distance = 0; the signed
    // distance is positive on the side the normal points to. The constructors
    // normalise the normal, the normal's setter does not. Equality, hash and
    // text are the class library's defaults for value types.
    public struct Plane
    {
        private Vector3 m_Normal;
        private float m_Distance;

        // The distance comes from the normal as given, so the point lies on
        // the plane only for a unit normal.
        public Plane(Vector3 inNormal, Vector3 inPoint)
        {
            m_Normal = Vector3.Normalize(inNormal);
            m_Distance = -Vector3.DotProduct(inNormal, inPoint);
        }

        public Plane(Vector3 inNormal, float d)
        {
            m_Normal = Vector3.Normalize(inNormal);
            m_Distance = d;
        }

        // Collinear or coincident points give the zero normal.
        public Plane(Vector3 a, Vector3 b, Vector3 c)
        {
            m_Normal = Vector3.Normalize(Vector3.CrossProduct(b - a, c - a));
            m_Distance = -Vector3.DotProduct(m_Normal, a);
        }

        public Vector3 normal
        {
            get { return m_Normal; }
            set { m_Normal = value; }
        }

        public float distance
        {
            get { return m_Distance; }
            set { m_Distance = value; }
        }

        public void SetFromNormalAndPoint(Vector3 inNormal, Vector3 inPoint)
        {
            this = new Plane(inNormal, inPoint);
        }

        public void SetFromPoints(Vector3 a, Vector3 b, Vector3 c)
        {
            this = new Plane(a, b, c);
        }

        public float SignedDistance(Vector3 point)
        {
            return (float)((double)Vector3.DotProduct(m_Normal, point) + (double)m_Distance);
        }

        // A point on the plane is not on the positive side.
        public bool IsOnPositiveSide(Vector3 point)
        {
            return (double)Vector3.DotProduct(m_Normal, point) + (double)m_Distance > 0.0;
        }

        // Both strictly on one side by the signed distance; a point on the
        // plane, or a NaN, is on neither.
        public bool OnSameSide(Vector3 p1, Vector3 p2)
        {
            float d1 = SignedDistance(p1);
            float d2 = SignedDistance(p2);
            return (d1 > 0.0f && d2 > 0.0f) || (d1 < 0.0f && d2 < 0.0f);
        }

        // enter is written either way: 0 for a parallel ray, negative for a
        // plane behind the origin; only a hit ahead of the origin is true.
        public bool IntersectRay(Ray ray, out float enter)
        {
            float along = Vector3.DotProduct(ray.direction, m_Normal);
            float offset = (float)(-(double)Vector3.DotProduct(ray.origin, m_Normal) - (double)m_Distance);
            if (Mathf.NearlyEqual(along, 0.0f))
            {
                enter = 0.0f;
                return false;
            }
            enter = (float)((double)offset / (double)along);
            return enter > 0.0f;
        }
    }
}
