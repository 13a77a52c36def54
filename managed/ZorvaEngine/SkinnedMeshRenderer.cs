namespace ZorvaEngine
{
    // How many bones may move each vertex; the engine reads the value as given.
    public enum SkinQuality
    {
        Auto = 0,
        Bone1 = 1,
        Bone2 = 2,
        Bone4 = 4,
    }

    // The renderer that deforms its mesh by its bone transforms.
    public partial class SkinnedMeshRenderer : Renderer
    {
        public SkinnedMeshRenderer()
        {
        }

        // Normals are always skinned.
        public bool normalSkinning
        {
            get { return true; }
            set { }
        }

        public Bounds localBounds
        {
            get
            {
                Bounds value = new Bounds();
                INTERNAL_get_localBounds(out value);
                return value;
            }
            set { INTERNAL_set_localBounds(ref value); }
        }
    }
}
