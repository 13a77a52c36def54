namespace ZorvaEngine
{
    // Base of the screen-space GUI elements. Game objects hand out their first one as guiElement.
    public partial class GUIElement : Behaviour
    {
    }
}
