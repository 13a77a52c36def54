namespace ZorvaEngine
{
    // One source submesh of a merge: where its mesh's vertices start in the
    // merged arrays, the game object that draws it (for the caller), and
    // whether its placement mirrors the geometry.
    public struct SubsetMergeSource
    {
        public Mesh mesh;
        public int baseVertex;
        public GameObject gameObject;
        public int sourceSubmesh;
        public bool mirrored;
    }
}
