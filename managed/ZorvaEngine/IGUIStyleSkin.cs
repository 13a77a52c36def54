using ZorvaEngine;

namespace ZorvaEngineInternal
{
    // What a style asks of the skin that is current: its style of a name and
    // its text-editing settings. The skin class sets GUIStyle.currentSkin
    // when a skin becomes current.
    public interface IGUIStyleSkin
    {
        // The skin's style of that name; its error style (after a warning)
        // when it has none.
        GUIStyle GetStyle(string styleName);
        // Seconds per blink; 0 does not blink.
        float cursorFlashSpeed { get; }
        Color cursorColor { get; }
        Color selectionColor { get; }
    }
}
