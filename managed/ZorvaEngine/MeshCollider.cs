namespace ZorvaEngine
{
    // A collider made from a mesh's triangles, or from their convex hull.
    public partial class MeshCollider : Collider
    {
        public MeshCollider()
        {
        }

        // Another name for sharedMesh.
        public Mesh meshAlias
        {
            get { return sharedMesh; }
            set { sharedMesh = value; }
        }
    }
}
