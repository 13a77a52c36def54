namespace ZorvaEngine
{
    // A light component. Game objects hand out their first one as light.
    public partial class Light : Behaviour
    {
    }
}
