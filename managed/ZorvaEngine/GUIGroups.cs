namespace ZorvaEngine
{
    // Groups: a clip rectangle the script opens and closes; the controls
    // drawn inside are placed from its corner and cut at its edges.
    public partial class GUI
    {
        public static void BeginGroup(Rect position)
        {
            BeginGroup(position, GUIContent.none, GUIStyle.none);
        }

        public static void BeginGroup(Rect position, string text)
        {
            BeginGroup(position, GUIContent.TempText(text), GUIStyle.none);
        }

        public static void BeginGroup(Rect position, Texture image)
        {
            BeginGroup(position, GUIContent.TempImage(image), GUIStyle.none);
        }

        public static void BeginGroup(Rect position, GUIContent content)
        {
            BeginGroup(position, content, GUIStyle.none);
        }

        public static void BeginGroup(Rect position, GUIStyle style)
        {
            BeginGroup(position, GUIContent.none, style);
        }

        public static void BeginGroup(Rect position, string text, GUIStyle style)
        {
            BeginGroup(position, GUIContent.TempText(text), style);
        }

        public static void BeginGroup(Rect position, Texture image, GUIStyle style)
        {
            BeginGroup(position, GUIContent.TempImage(image), style);
        }

        public static void BeginGroup(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckInsideGUI();
            int id = GUIUtility.AllocateControlID(groupHint, FocusType.Passive);
            // A bare group draws nothing and leaves the mouse to what lies under it.
            if (!object.ReferenceEquals(content, GUIContent.none) || !object.ReferenceEquals(style, GUIStyle.none))
            {
                Event evt = Event.current;
                if (evt.type == EventType.Repaint)
                    style.Draw(position, content, id);
                else if (position.Contains(evt.mousePosition))
                    GUIUtility.mouseUsed = true;
            }
            GUIClip.Push(position);
        }

        public static void EndGroup()
        {
            Event evt = Event.current;
            GUIClip.Pop(evt, evt.type);
        }
    }
}
