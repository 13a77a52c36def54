namespace ZorvaEngine
{
    // The network view component. Game objects hand out their first one as networkView.
    public partial class NetworkView : Behaviour
    {
    }
}
