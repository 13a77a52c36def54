using System;
using System.Collections.Generic;

namespace ZorvaEngine
{
    // Windows: movable, focusable rectangles whose contents a window function
    // draws. A script registers its windows every frame; the engine gives an
    // input event to one window before the behaviours see it (BeginWindows),
    // and lays out and draws all of them back to front (EndWindows).
    public partial class GUI
    {
        // The window that holds focus, -1 for none.
        internal static int focusedWindow;
        // The windows' depths are to be renumbered at the next press.
        internal static bool windowLayersChanged;
        // The game's own windows (owner 0), made on first use.
        internal static _WindowList inGameWindows;

        // The drag records of the windows' handles, keyed by the handle's
        // control ID. Kept apart from the controls' state objects, whose IDs
        // they would otherwise share.
        static Dictionary<int, WindowDragState> s_DragStates = new Dictionary<int, WindowDragState>();

        // The event of a drag leaving, which goes to the window under the mouse too.
        const EventType kDragExited = (EventType)15;

        // A drag handle covering any window.
        static readonly Rect kWholeWindow = new Rect(0, 0, 10000, 10000);

        // Part of the static initialisation of GUI, in its order.
        private static void InitializeWindowState()
        {
            scrollViewStates = new Stack<ScrollViewState>();
            focusedWindow = -1;
            windowLayersChanged = false;
        }

        // The ID of the window whose function runs, -1 outside every window.
        internal static int currentWindowID
        {
            get { return _Window.current != null ? _Window.current.id : -1; }
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text)
        {
            return DoWindow(id, clientRect, func, GUIContent.TempText(text), skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image)
        {
            return DoWindow(id, clientRect, func, GUIContent.TempImage(image), skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent content)
        {
            return DoWindow(id, clientRect, func, content, skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, GUIContent.TempText(text), style, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, GUIContent.TempImage(image), style, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, title, style, true);
        }

        // Registers the window for this frame, or updates its record, and
        // returns where it is: once after a drag, the dragged rectangle.
        internal static Rect DoWindow(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style, bool forceRectOnLayout)
        {
            GUIUtility.CheckInsideGUI();
            _WindowList list = _WindowList.instance;
            _Window win;
            if (!list.windows.TryGetValue(id, out win))
            {
                win = new _Window(id, list.windows.Count);
                list.windows[id] = win;
                windowLayersChanged = true;
            }
            if (!win.moved)
                win.rect = clientRect;
            win.moved = false;
            win.opacity = 1;
            win.style = style ?? GUIStyle.none;
            win.title.text = title.text;
            win.title.image = title.image;
            win.title.tooltip = title.tooltip;
            win.func = func;
            win.used = true;
            win.enabled = enabled;
            win.color = color;
            win.backgroundColor = backgroundColor;
            win.matrix = matrix;
            win.skin = skin;
            win.contentColor = contentColor;
            win.forceRect = forceRectOnLayout;
            return win.rect;
        }

        public static void DragWindow()
        {
            DragWindow(kWholeWindow);
        }

        // Makes a rectangle of the current window, in its coordinates, a drag
        // handle. The drag works on absolute mouse positions through the
        // window's GUI matrix, and keeps the size the window had at the press.
        public static void DragWindow(Rect position)
        {
            GUIUtility.CheckInsideGUI();
            _Window win = _Window.current;
            if (win == null)
            {
                Debug.LogError("GUI.DragWindow can only be called from inside a window function");
                return;
            }
            int id = GUIUtility.AllocateControlID(FocusType.Passive);
            WindowDragState state;
            if (!s_DragStates.TryGetValue(id, out state))
            {
                state = new WindowDragState();
                s_DragStates[id] = state;
            }
            Event evt = Event.current;
            switch (evt.GetTypeForControl(id))
            {
            case EventType.MouseDown:
                if (position.Contains(evt.mousePosition) && GUIUtility.hotControl == 0)
                {
                    GUIUtility.hotControl = id;
                    evt.Use();
                    Vector3 corner = win.matrix.MultiplyPoint(new Vector3(win.rect.x, win.rect.y, 0));
                    state.dragStartMousePosition = GUIClip.GetAbsoluteMousePosition() - new Vector2(corner.x, corner.y);
                    state.dragStartRect = win.rect;
                }
                break;
            case EventType.MouseDrag:
                if (GUIUtility.hotControl == id)
                {
                    Vector2 moved = GUIClip.GetAbsoluteMousePosition() - state.dragStartMousePosition;
                    Vector3 p = win.matrix.inverse.MultiplyPoint(new Vector3(moved.x, moved.y, 0));
                    win.rect = new Rect(p.x, p.y, state.dragStartRect.width, state.dragStartRect.height);
                    win.moved = true;
                    evt.Use();
                }
                break;
            case EventType.MouseUp:
                if (GUIUtility.hotControl == id)
                {
                    GUIUtility.hotControl = 0;
                    evt.Use();
                }
                break;
            }
        }

        public static void FocusWindow(int windowID)
        {
            GUIUtility.CheckInsideGUI();
            focusedWindow = windowID;
        }

        public static void UnfocusWindow()
        {
            GUIUtility.CheckInsideGUI();
            focusedWindow = -1;
        }

        public static void BringWindowToFront(int windowID)
        {
            GUIUtility.CheckInsideGUI();
            _Window win = _WindowList.Get(windowID);
            if (win == null)
                return;
            int front = 0;
            foreach (_Window other in _WindowList.instance.windows.Values)
                front = Math.Min(front, other.depth);
            win.depth = front - 1;
            windowLayersChanged = true;
        }

        public static void BringWindowToBack(int windowID)
        {
            GUIUtility.CheckInsideGUI();
            _Window win = _WindowList.Get(windowID);
            if (win == null)
                return;
            int back = 0;
            foreach (_Window other in _WindowList.instance.windows.Values)
                back = Math.Max(back, other.depth);
            win.depth = back + 1;
            windowLayersChanged = true;
        }

        // The current list's windows front to back; windows of equal depth
        // keep the list's order.
        internal static List<_Window> GetSortedWindowList()
        {
            List<_Window> sorted = new List<_Window>(_WindowList.instance.windows.Values);
            for (int i = 1; i < sorted.Count; ++i)
            {
                _Window win = sorted[i];
                int j = i - 1;
                for (; j >= 0 && sorted[j].CompareTo(win) > 0; --j)
                    sorted[j + 1] = sorted[j];
                sorted[j + 1] = win;
            }
            return sorted;
        }

        // The front-most window under the mouse, each tried in its own GUI
        // matrix (which is left at the last one tried).
        internal static _Window FindWindowUnderMouse()
        {
            foreach (_Window win in GetSortedWindowList())
            {
                matrix = win.matrix;
                if (win.rect.Contains(Event.current.mousePosition))
                    return win;
            }
            return null;
        }

        // Gives the current event to the one window it is for, before the
        // behaviours see it: a press focuses and raises the window under it.
        internal static void BeginWindows(Event evt, int skinMode, IDList idList, int windowsOwnerID)
        {
            LayoutFields layout = LayoutFields.Remember();
            _WindowList.instance = _WindowList.ForOwner(windowsOwnerID);
            Matrix4x4 savedMatrix = matrix;
            _Window target = null;
            switch (Event.current.type)
            {
            case EventType.Layout:
                foreach (_Window win in _WindowList.instance.windows.Values)
                    win.used = false;
                break;
            case EventType.MouseDown:
                focusedWindow = -1;
                foreach (_Window win in GetSortedWindowList())
                {
                    matrix = win.matrix;
                    if (win.rect.Contains(Event.current.mousePosition))
                    {
                        focusedWindow = win.id;
                        target = win;
                        win.depth = -1;
                        break;
                    }
                }
                if (target != null || windowLayersChanged)
                {
                    int depth = 0;
                    foreach (_Window win in GetSortedWindowList())
                        win.depth = depth++;
                    windowLayersChanged = false;
                }
                break;
            case EventType.MouseUp:
            case EventType.MouseDrag:
                target = GUIUtility.hotControl == 0 ? FindWindowUnderMouse() : _WindowList.Find(focusedWindow);
                break;
            case EventType.DragUpdated:
            case EventType.DragPerform:
            case kDragExited:
                target = FindWindowUnderMouse();
                break;
            case EventType.Repaint:
                return;
            default:
                target = _WindowList.Find(focusedWindow);
                break;
            }
            // A window function that throws still leaves the behaviours'
            // list, matrix and layout as they were.
            try
            {
                if (target != null)
                {
                    target.SetupGUIValues();
                    IDList savedList = GUIUtility.s_CurrentList;
                    GUIUtility.SelectIDList(idList, target.id, true, false, true);
                    try
                    {
                        target.Do();
                    }
                    finally
                    {
                        GUIUtility.SelectIDList(savedList, 0, false, false, false);
                    }
                    GUIUtility.SetDidGUIWindowsEatLastEvent(true);
                }
            }
            finally
            {
                matrix = savedMatrix;
                layout.Restore();
            }
        }

        internal static void EndWindows()
        {
            EndWindows(GUIUtility.GetInGameWindowsIDList());
        }

        // Lays out the windows registered since the last layout event (the
        // others are dropped), or draws them back to front with their frames.
        internal static void EndWindows(IDList idList)
        {
            LayoutFields layout = LayoutFields.Remember();
            ResetState();
            Event evt = Event.current;
            IDList savedList = GUIUtility.s_CurrentList;
            // The layout and the repaint select the remembered list again at the end.
            bool selected = false;
            // A window function that throws still leaves the behaviour's list
            // and layout as they were.
            try
            {
                switch (evt.type)
                {
                case EventType.Layout:
                {
                    selected = true;
                    Dictionary<int, _Window> kept = new Dictionary<int, _Window>();
                    foreach (_Window win in new List<_Window>(_WindowList.instance.windows.Values))
                    {
                        if (!win.used)
                            continue;
                        GUILayoutOption[] options = win.forceRect
                            ? new GUILayoutOption[] { new GUILayoutOption(GUILayoutOption.Type.FixedWidth, win.rect.width),
                                                      new GUILayoutOption(GUILayoutOption.Type.FixedHeight, win.rect.height) }
                            : null;
                        GUILayoutUtility.BeginWindow(win.id, win.style, options);
                        win.SetupGUIValues();
                        GUIUtility.SelectIDList(idList, win.id, true, true, true);
                        win.Do();
                        GUILayoutUtility.DoLayout();
                        kept[win.id] = win;
                    }
                    _WindowList.instance.windows = kept;
                    break;
                }
                case EventType.Repaint:
                {
                    selected = true;
                    List<_Window> backToFront = GetSortedWindowList();
                    backToFront.Reverse();
                    foreach (_Window win in backToFront)
                    {
                        win.SetupGUIValues();
                        bool hover = win.rect.Contains(evt.mousePosition);
                        if (!object.ReferenceEquals(win.style, GUIStyle.none))
                            win.style.Draw(win.rect, win.title, hover, false, focusedWindow == win.id, false);
                        if (hover)
                            GUIUtility.mouseUsed = true;
                        GUIUtility.SelectIDList(idList, win.id, true, false, true);
                        win.Do();
                    }
                    break;
                }
                }
            }
            finally
            {
                if (selected)
                    GUIUtility.SelectIDList(savedList, 0, false, false, false);
                layout.Restore();
            }
        }

        // The layout's working cache, which the windows' passes replace with
        // their own: kept across them for the behaviour whose pass runs.
        struct LayoutFields
        {
            GUILayoutGroup topLevel;
            Stack<GUILayoutGroup> layoutGroups;
            GUILayoutGroup windows;

            internal static LayoutFields Remember()
            {
                LayoutFields fields;
                fields.topLevel = GUILayoutUtility.current.topLevel;
                fields.layoutGroups = GUILayoutUtility.current.layoutGroups;
                fields.windows = GUILayoutUtility.current.windows;
                return fields;
            }

            internal void Restore()
            {
                GUILayoutUtility.current.topLevel = topLevel;
                GUILayoutUtility.current.layoutGroups = layoutGroups;
                GUILayoutUtility.current.windows = windows;
            }
        }
    }
}
