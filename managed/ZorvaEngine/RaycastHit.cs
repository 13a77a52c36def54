namespace ZorvaEngine
{
    // What a ray query hit, laid out as the engine fills it: point, normal,
    // face index, distance, barycentric coordinate, then the collider.
    public partial struct RaycastHit
    {
#pragma warning disable 649
        private Vector3 m_Point;
        private Vector3 m_Normal;
        private uint m_FaceID;
        private float m_Distance;
        private Vector2 m_UV;
        private Collider m_Collider;
#pragma warning restore 649

        public Vector3 point { get { return m_Point; } set { m_Point = value; } }
        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        public Vector3 barycentricCoordinate
        {
            get { return new Vector3((float)(1.0 - ((double)m_UV.y + m_UV.x)), m_UV.x, m_UV.y); }
            // The pair is (u, v) = (x, y); z follows from them.
            set { m_UV = new Vector2(value.x, value.y); }
        }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }
        public int triangleIndex { get { return (int)m_FaceID; } }
        public Collider collider { get { return m_Collider; } }

        // The texture coordinate under the hit, of the first and the second
        // channel; (0, 0) off a mesh collider's triangles.
        public Vector2 textureCoord
        {
            get { return CalculateRaycastTexCoord(m_Collider, m_UV, m_Point, (int)m_FaceID, 0); }
        }

        public Vector2 textureCoord2
        {
            get { return CalculateRaycastTexCoord(m_Collider, m_UV, m_Point, (int)m_FaceID, 1); }
        }

        // Another name for textureCoord2.
        public Vector2 textureCoord2Alias
        {
            get { return textureCoord2; }
        }

        // The second channel's coordinate placed in the collider's renderer's
        // lightmap; raises on a record without a collider.
        public Vector2 lightmapCoord
        {
            get
            {
                Vector2 coord = CalculateRaycastTexCoord(m_Collider, m_UV, m_Point, (int)m_FaceID, 1);
                Renderer renderer = m_Collider.renderer;
                if (renderer != null)
                {
                    Vector4 st = renderer.lightmapTilingOffset;
                    coord.x = (float)((double)coord.x * st.x + st.z);
                    coord.y = (float)((double)coord.y * st.y + st.w);
                }
                return coord;
            }
        }

        private static Vector2 CalculateRaycastTexCoord(Collider col, Vector2 uv, Vector3 point, int face, int textureChannel)
        {
            Vector2 output;
            INTERNAL_CALL_CalculateRaycastTexCoord(out output, col, ref uv, ref point, face, textureChannel);
            return output;
        }

        // Null when the collider is gone; else the body it belongs to, if any.
        public Rigidbody attachedRigidbody
        {
            get { return m_Collider != null ? m_Collider.attachedRigidbody : null; }
        }

        public Transform transform
        {
            get
            {
                Rigidbody body = attachedRigidbody;
                if (body != null)
                    return body.transform;
                if (m_Collider != null)
                    return m_Collider.transform;
                return null;
            }
        }
    }
}
