namespace ZorvaEngine
{
    // The device, its operating system and its graphics capabilities.
    public sealed partial class SystemInfo
    {
        public SystemInfo()
        {
        }
    }
}
