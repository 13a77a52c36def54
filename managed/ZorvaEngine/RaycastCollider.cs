namespace ZorvaEngine
{
    // A short downward probe: a body rests on its tip.
    public partial class RaycastCollider : Collider
    {
        public RaycastCollider()
        {
        }

        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }
    }
}
