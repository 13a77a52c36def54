namespace ZorvaEngine
{
    // A box of the scene that occlusion culling treats as one volume.
    public partial class OcclusionArea : Component
    {
        public OcclusionArea()
        {
        }

        public Vector3 center
        {
            get
            {
                Vector3 value = new Vector3();
                INTERNAL_get_center(out value);
                return value;
            }
            set { INTERNAL_set_center(ref value); }
        }

        public Vector3 size
        {
            get
            {
                Vector3 value = new Vector3();
                INTERNAL_get_size(out value);
                return value;
            }
            set { INTERNAL_set_size(ref value); }
        }
    }
}
