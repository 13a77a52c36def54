namespace ZorvaEngine
{
    // The animation component. Game objects hand out their first one as animation.
    public partial class Animation : Behaviour
    {
    }
}
