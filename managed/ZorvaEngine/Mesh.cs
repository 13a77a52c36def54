namespace ZorvaEngine
{
    // Geometry scripts build and edit: vertex channels as whole arrays,
    // submesh index lists, bounds, skin data and combining. The engine keeps
    // the data; every array crosses as a copy.
    public partial class Mesh : Object
    {
        public Mesh()
        {
            Internal_Create(this);
        }

        public void Clear()
        {
            INTERNAL_CALL_Clear(this);
        }

        // The second texture coordinates under their other name.
        public Vector2[] uv1
        {
            get { return uv2; }
            set { uv2 = value; }
        }

        public Bounds bounds
        {
            get
            {
                Bounds value = new Bounds();
                INTERNAL_get_bounds(out value);
                return value;
            }
            set { INTERNAL_set_bounds(ref value); }
        }

        public void RecalculateBounds()
        {
            INTERNAL_CALL_RecalculateBounds(this);
        }

        public void RecalculateNormals()
        {
            INTERNAL_CALL_RecalculateNormals(this);
        }

        public void Optimize()
        {
            INTERNAL_CALL_Optimize(this);
        }

        public void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes)
        {
            CombineMeshes(combine, mergeSubMeshes, true);
        }

        public void CombineMeshes(CombineInstance[] combine)
        {
            CombineMeshes(combine, true, true);
        }
    }
}
