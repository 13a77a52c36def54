namespace ZorvaEngine
{
    // Base of the physics joints: the connected body (null holds the body
    // to the world), the joint's frame and the forces that break it.
    public partial class Joint : Component
    {
        public Joint()
        {
        }

        public Vector3 axis
        {
            get { Vector3 value; INTERNAL_get_axis(out value); return value; }
            set { INTERNAL_set_axis(ref value); }
        }

        public Vector3 anchor
        {
            get { Vector3 value; INTERNAL_get_anchor(out value); return value; }
            set { INTERNAL_set_anchor(ref value); }
        }
    }
}
