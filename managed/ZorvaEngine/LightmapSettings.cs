namespace ZorvaEngine
{
    public enum LightmapsMode
    {
        Single = 0,
        Dual = 1,
        Directional = 2,
    }

    // The level's lightmaps and their mode. The list crosses as copies:
    // change a read array's elements, then assign the array back.
    public sealed partial class LightmapSettings
    {
        public LightmapSettings()
        {
        }
    }
}
