namespace ZorvaEngine
{
    // A physics body component. Game objects hand out their first one as rigidbody.
    public partial class Rigidbody : Component
    {
    }
}
