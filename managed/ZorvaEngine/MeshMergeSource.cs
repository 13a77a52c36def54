namespace ZorvaEngine
{
    // One source mesh of a merge: the mesh, the renderer that draws it (for
    // the caller), where it goes and how its lightmap coordinates are scaled
    // ((1, 1, 0, 0) leaves them as they are).
    public struct MeshMergeSource
    {
        public Mesh mesh;
        public Renderer renderer;
        public Matrix4x4 matrix;
        public Vector4 lightmapScaleOffset;
    }
}
