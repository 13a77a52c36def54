namespace ZorvaEngine
{
    // Base of the components that draw. Game objects hand out their first one as renderer.
    public partial class Renderer : Component
    {
    }
}
