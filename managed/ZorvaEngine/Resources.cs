namespace ZorvaEngine
{
    // Objects the engine holds beyond the loaded level.
    public sealed partial class Resources
    {
        public Resources()
        {
        }
    }
}
