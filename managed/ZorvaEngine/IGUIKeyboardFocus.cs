namespace ZorvaEngine
{
    // A control's state object that wants to hear when its control loses
    // or gains keyboard focus.
    public interface IGUIKeyboardFocus
    {
        void OnKeyboardFocusLost();
        void OnKeyboardFocusGained();
    }
}
