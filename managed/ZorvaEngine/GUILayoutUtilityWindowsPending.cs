using System.Collections.Generic;

namespace ZorvaEngine
{
    // Placeholders of what the windows' passes call in the layout utility:
    // the working cache they keep across a window's pass, the start of a
    // window's layout and the layout of its tree. This file goes away when
    // the layout utility defines them.
    public partial class GUILayoutUtility
    {
        internal sealed class LayoutCache
        {
            internal GUILayoutGroup topLevel = new GUILayoutGroup();
            internal Stack<GUILayoutGroup> layoutGroups = new Stack<GUILayoutGroup>();
            internal GUILayoutGroup windows = new GUILayoutGroup();
        }

        internal static LayoutCache current = new LayoutCache();

        internal static void BeginWindow(int windowID, GUIStyle style, GUILayoutOption[] options)
        {
        }

        internal static void DoLayout()
        {
        }
    }
}
