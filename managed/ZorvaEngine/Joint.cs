namespace ZorvaEngine
{
    // Base of the physics joints.
    public partial class Joint : Component
    {
    }
}
