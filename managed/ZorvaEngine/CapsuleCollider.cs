namespace ZorvaEngine
{
    // A capsule collider: centre, radius, height and the local axis it lies along (0 x, 1 y, 2 z).
    public partial class CapsuleCollider : Collider
    {
        public CapsuleCollider()
        {
        }

        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }
    }
}
