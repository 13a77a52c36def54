namespace ZorvaEngine
{
    // The GUI's clip stack as scripts reach it: groups, scroll views and
    // windows push and pop clip regions, points and rectangles convert
    // between absolute GUI coordinates and the innermost clip's.
    public sealed partial class GUIClip
    {
        private GUIClip()
        {
        }

        // The short forms clip the current event with its filtered type.
        public static void Push(Rect screenRect)
        {
            Push(screenRect, Vector2.zero);
        }

        public static void Push(Rect screenRect, Vector2 scrollOffset)
        {
            Event current = Event.current;
            Push(current, current.type, screenRect, scrollOffset, Vector2.zero, false);
        }

        public static void Push(Event e, EventType type, Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
        {
            INTERNAL_CALL_Push(e, type, ref screenRect, ref scrollOffset, ref renderOffset, resetOffset);
        }

        public static void SetMatrix(Event e, EventType type, Matrix4x4 m)
        {
            INTERNAL_CALL_SetMatrix(e, type, ref m);
        }

        public static Vector2 Unclip(Vector2 pos)
        {
            INTERNAL_CALL_Unclip_Vector2(ref pos);
            return pos;
        }

        public static Rect Unclip(Rect rect)
        {
            INTERNAL_CALL_Unclip_Rect(ref rect);
            return rect;
        }

        public static Vector2 Clip(Vector2 absolutePos)
        {
            INTERNAL_CALL_Clip_Vector2(ref absolutePos);
            return absolutePos;
        }

        public static Rect Clip(Rect absoluteRect)
        {
            INTERNAL_CALL_Clip_Rect(ref absoluteRect);
            return absoluteRect;
        }

        public static void SetGUIClipRect(Rect rect)
        {
            INTERNAL_CALL_SetGUIClipRect(ref rect);
        }

        public static void SetAbsoluteGUIScroll(Vector2 scroll)
        {
            INTERNAL_CALL_SetAbsoluteGUIScroll(ref scroll);
        }

        public static void SetAbsoluteMousePosition(Vector2 position)
        {
            INTERNAL_CALL_SetAbsoluteMousePosition(ref position);
        }

        public static Vector2 GetAbsoluteMousePosition()
        {
            Vector2 position;
            INTERNAL_GetAbsoluteMousePosition(out position);
            return position;
        }
    }
}
