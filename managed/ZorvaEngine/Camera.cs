namespace ZorvaEngine
{
    // A camera component. Game objects hand out their first one as camera.
    public partial class Camera : Behaviour
    {
    }
}
