namespace ZorvaEngine
{
    // Pixel formats of render textures; Default stands for the graphics
    // device's own default format.
    public enum RenderTextureFormat
    {
        ARGB32 = 0,
        Depth = 1,
        ARGBHalf = 2,
        ShadowMap = 3,
        RGB565 = 4,
        ARGB4444 = 5,
        ARGB1555 = 6,
        Default = 7,
    }
}
