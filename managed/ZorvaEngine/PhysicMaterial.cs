namespace ZorvaEngine
{
    // How the values of two touching materials combine; the larger mode of
    // the two applies.
    public enum PhysicMaterialCombine
    {
        Average = 0,
        Minimum = 1,
        Multiply = 2,
        Maximum = 3
    }

    // Friction and bounce settings that colliders share.
    public partial class PhysicMaterial : Object
    {
        public PhysicMaterial()
        {
            Internal_CreateDynamicsMaterial(this, null);
        }

        public PhysicMaterial(string name)
        {
            Internal_CreateDynamicsMaterial(this, name);
        }

        // Another name for bounciness.
        public float bouncinessAlias
        {
            get { return bounciness; }
            set { bounciness = value; }
        }

        // The direction of the second frictions, as last set (not normalised).
        public Vector3 frictionDirection2
        {
            get { Vector3 value; INTERNAL_get_frictionDirection2(out value); return value; }
            set { INTERNAL_set_frictionDirection2(ref value); }
        }

        // Another name for frictionDirection2.
        public Vector3 frictionDirectionAlias
        {
            get { return frictionDirection2; }
            set { frictionDirection2 = value; }
        }
    }
}
