namespace ZorvaEngine
{
    // What a control says of keyboard focus when it asks for its ID.
    public enum FocusType
    {
        // Buttons, toggles, grids and sliders.
        Native = 0,
        // Keyboard-focus stops: text fields.
        Keyboard = 1,
        // Boxes, groups, scroll views, scrollbars and window bodies.
        Passive = 2,
    }
}
