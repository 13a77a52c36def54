using System;
using System.Collections.Generic;

namespace ZorvaEngine
{
    public partial class GUI
    {
        // Draws a window's contents; called with the window's ID.
        public delegate void WindowFunction(int id);

        // One window as its script last registered it, and where a drag or
        // the layout has put it since.
        internal sealed class _Window : IComparable
        {
            internal GUIStyle style;
            internal GUIContent title = new GUIContent();
            internal WindowFunction func;
            internal GUISkin skin;
            internal Rect rect;
            // Smaller is in front.
            internal int depth;
            internal float opacity;
            internal int id;
            // Registered since the last layout event.
            internal bool used;
            // Dragged (or resized by the layout) since the last registration.
            internal bool moved;
            // The layout gives the window exactly its rectangle's size.
            internal bool forceRect;
            internal Color color, backgroundColor, contentColor;
            internal Matrix4x4 matrix;
            internal int hint;
            internal bool enabled;

            // The window whose function is running, null outside window functions.
            internal static _Window current;

            internal _Window(int id, int depth)
            {
                this.id = id;
                this.depth = depth;
                hint = ("ZorvaWindow" + id).GetHashCode();
            }

            public int CompareTo(object other)
            {
                return depth - ((_Window)other).depth;
            }

            // The GUI state in force when the script registered the window.
            internal void SetupGUIValues()
            {
                GUI.color = color;
                GUI.backgroundColor = backgroundColor;
                GUI.contentColor = contentColor;
                GUI.matrix = matrix;
                GUI.skin = skin;
                GUI.enabled = enabled;
            }

            // Runs the window function inside the window's clip.
            internal void Do()
            {
                GUIUtility.AllocateControlID(hint, FocusType.Passive);
                current = this;
                GUIClip.Push(rect);
                GUIStyle.showKeyboardFocus = focusedWindow == id;
                try
                {
                    if (func != null)
                        func(id);
                }
                finally
                {
                    GUIStyle.showKeyboardFocus = true;
                    Event evt = Event.current;
                    GUIClip.Pop(evt, evt.type);
                    current = null;
                }
            }
        }

        // The windows of one owner (0 for the game's own), by window ID.
        internal sealed class _WindowList
        {
            // The list the window operations work on.
            internal static _WindowList instance = new _WindowList();
            static Dictionary<int, _WindowList> s_Owners;

            internal Dictionary<int, _Window> windows = new Dictionary<int, _Window>();

            internal static _WindowList ForOwner(int owner)
            {
                if (owner == 0)
                {
                    if (inGameWindows == null)
                        inGameWindows = new _WindowList();
                    return inGameWindows;
                }
                if (s_Owners == null)
                    s_Owners = new Dictionary<int, _WindowList>();
                _WindowList list;
                if (!s_Owners.TryGetValue(owner, out list))
                {
                    list = new _WindowList();
                    s_Owners[owner] = list;
                }
                return list;
            }

            // The current list's record of the ID; a missing one is reported.
            internal static _Window Get(int id)
            {
                _Window win = Find(id);
                if (win == null)
                    Debug.LogError("GUI: no window with ID " + id + " is registered this frame");
                return win;
            }

            // The current list's record of the ID, or null, quietly.
            internal static _Window Find(int id)
            {
                _Window win;
                return instance.windows.TryGetValue(id, out win) ? win : null;
            }
        }

        // Where a drag of a window by one of its handles started: the mouse's
        // offset from the window's corner, and the window's rectangle.
        internal sealed class WindowDragState
        {
            public Vector2 dragStartMousePosition;
            public Rect dragStartRect;
        }
    }
}
