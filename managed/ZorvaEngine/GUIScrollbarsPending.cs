namespace ZorvaEngine
{
    // Placeholders of the two scrollbars a scroll view draws: only their
    // clamp of the value to the range less the size (no thumb, no arrows,
    // nothing drawn). This file goes away when the scrollbars land.
    public partial class GUI
    {
        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle style)
        {
            GUIUtility.AllocateControlID(sliderHint, FocusType.Passive, position);
            GUIUtility.AllocateControlID(repeatButtonHint, FocusType.Passive);
            GUIUtility.AllocateControlID(repeatButtonHint, FocusType.Passive);
            return leftValue < rightValue ? Mathf.Clamp(value, leftValue, rightValue - size) : Mathf.Clamp(value, rightValue, leftValue - size);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, GUIStyle style)
        {
            return HorizontalScrollbar(position, value, size, topValue, bottomValue, style);
        }
    }
}
