namespace ZorvaEngine
{
    // Base of the physics shapes. Game objects hand out their first one as collider.
    public partial class Collider : Component
    {
    }
}
