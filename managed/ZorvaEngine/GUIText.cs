namespace ZorvaEngine
{
    // A screen-space text. Game objects hand out their first one as guiText.
    public partial class GUIText : GUIElement
    {
    }
}
