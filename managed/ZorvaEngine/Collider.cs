namespace ZorvaEngine
{
    // Base of the physics shapes. Game objects hand out their first one as collider.
    public partial class Collider : Component
    {
        public Collider()
        {
        }

        public Bounds bounds
        {
            get { Bounds value = new Bounds(); INTERNAL_get_bounds(out value); return value; }
        }

        public Vector3 ClosestPointOnBounds(Vector3 position)
        {
            return INTERNAL_CALL_ClosestPointOnBounds(this, ref position);
        }

        // This collider alone; a hit's collider is this very object.
        public bool Raycast(Ray ray, out RaycastHit hitInfo, float distance)
        {
            return Internal_Raycast(this, ray, out hitInfo, distance);
        }

        private static bool Internal_Raycast(Collider col, Ray ray, out RaycastHit hitInfo, float distance)
        {
            return INTERNAL_CALL_Internal_Raycast(col, ref ray, out hitInfo, distance);
        }
    }
}
