namespace ZorvaEngine
{
    // How a camera clears its viewport before it draws.
    public enum CameraClearFlags
    {
        SkyBackground = 1,
        ColorBackground = 2,
        DepthBufferOnly = 3,
        NoClear = 4,
    }

    // The render loop a camera asks for; -1 takes the player settings' one.
    public enum RenderingPath
    {
        UsePlayerSettings = -1,
        VertexLit = 0,
        Forward = 1,
        DeferredLighting = 2,
    }

    // The depth textures a camera makes for its shaders (bit mask).
    public enum DepthTextureMode
    {
        None = 0,
        Depth = 1,
        DepthNormals = 2,
    }
}
