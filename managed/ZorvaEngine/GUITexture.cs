namespace ZorvaEngine
{
    // A screen-space image. Game objects hand out their first one as guiTexture.
    public partial class GUITexture : GUIElement
    {
    }
}
