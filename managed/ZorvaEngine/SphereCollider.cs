namespace ZorvaEngine
{
    // A sphere collider: centre and radius in the game object's local space.
    public partial class SphereCollider : Collider
    {
        public SphereCollider()
        {
        }

        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }
    }
}
