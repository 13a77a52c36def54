using System;
using System.Collections;

namespace ZorvaEngine
{
    // The immediate-mode GUI's global state: the control that owns the mouse
    // (hot) and the one with keyboard focus, the control-ID list of the pass
    // in progress, the skin mode, the Tab search and focus moves, named
    // focus, and the coordinate helpers. The pass framing is in
    // GUIUtilityPasses.cs.
    public partial class GUIUtility
    {
        // The rectangle a control passes when it has none.
        internal static Rect noRectMarker;
        // The scroll view to scroll when keyboard focus moves.
        internal static ScrollViewState focusedScrollView;
        // Control ID to the rectangle of each control seen in an enabled
        // key-down pass.
        internal static Hashtable focusRectangles;
        private static TabSearchState s_TabSearchState;
        private static int s_TabFirst;
        private static int s_TabPrevious;
        private static int s_TabNext;
        private static int s_TabLast;
        internal static IDList s_CurrentList;
        private static int s_HotControl;
        private static int s_KeyboardControl;
        private static int s_SkinMode;
        private static int s_CurrentScript;
        private static bool s_GUIActive;
        internal static Vector2 s_ScreenPointOffset;

        internal enum TabSearchState
        {
            None = 0,
            Searching = 1,
            KeyboardControlSeen = 2,
            NextFound = 3,
        }

        static GUIUtility()
        {
            noRectMarker = new Rect(0, 0, 1, 1);
            focusedScrollView = null;
            focusRectangles = new Hashtable();
            s_TabSearchState = TabSearchState.None;
            s_ScreenPointOffset = Vector2.zero;
            MouseMessageDispatcher.mouseUsedByGUI = () => mouseUsed;
        }

        // ------------------------------------------------ hot and keyboard control

        public static int hotControl
        {
            get { return ReadHotControl(); }
            set { ChangeHotControl(value); }
        }

        public static int keyboardControl
        {
            get { return ReadKeyboardControl(); }
            set { ChangeKeyboardControl(value); }
        }

        internal static int ReadHotControl()
        {
            return s_HotControl;
        }

        internal static void ChangeHotControl(int id)
        {
            s_HotControl = id;
        }

        internal static int ReadKeyboardControl()
        {
            return s_KeyboardControl;
        }

        // The state objects of the old and the new control hear of the
        // change; the engine learns which script now holds keyboard focus.
        internal static void ChangeKeyboardControl(int id)
        {
            IGUIKeyboardFocus old = FindStateObject(typeof(IGUIKeyboardFocus), s_KeyboardControl) as IGUIKeyboardFocus;
            if (old != null)
                old.OnKeyboardFocusLost();
            s_KeyboardControl = id;
            SetKeyboardScriptInstanceID(s_CurrentScript);
            IGUIKeyboardFocus gained = FindStateObject(typeof(IGUIKeyboardFocus), id) as IGUIKeyboardFocus;
            if (gained != null)
                gained.OnKeyboardFocusGained();
        }

        // The engine's plain store and read of the keyboard control.
        internal static void Internal_SetKeyboardControl(int control)
        {
            s_KeyboardControl = control;
        }

        internal static int Internal_GetKeyboardControl()
        {
            return s_KeyboardControl;
        }

        // Whether a control used the mouse in the last repaint or this
        // frame's clicks; a setting outside the repaint pass is dropped.
        public static bool mouseUsed
        {
            get { return GetMouseUsed(); }
            set { SetMouseUsed(value); }
        }

        internal static int GetCurrentScriptID()
        {
            return s_CurrentScript;
        }

        // ------------------------------------------------ control IDs

        public static int AllocateControlID(FocusType focus)
        {
            return s_CurrentList.GetControlID(0, focus, noRectMarker);
        }

        public static int AllocateControlID(int hint, FocusType focus)
        {
            return s_CurrentList.GetControlID(hint, focus, noRectMarker);
        }

        public static int AllocateControlID(GUIContent contents, FocusType focus)
        {
            return s_CurrentList.GetControlID(contents.GetHash(), focus, noRectMarker);
        }

        public static int AllocateControlID(FocusType focus, Rect position)
        {
            return s_CurrentList.GetControlID(0, focus, position);
        }

        public static int AllocateControlID(int hint, FocusType focus, Rect position)
        {
            return s_CurrentList.GetControlID(hint, focus, position);
        }

        public static int AllocateControlID(GUIContent contents, FocusType focus, Rect position)
        {
            return s_CurrentList.GetControlID(contents.GetHash(), focus, position);
        }

        public static object GetStateObjectFor(Type t, int controlID)
        {
            return IDList.GetStateObject(t, controlID);
        }

        public static object FindStateObject(Type t, int controlID)
        {
            return IDList.QueryStateObject(t, controlID);
        }

        internal static void SkipToControlID(int controlID)
        {
            s_CurrentList.SkipToControlID(controlID);
        }

        // Makes the list current and picks the layout cache of the script
        // (or window); a reset starts the list's pass, and a layout pass's
        // reset forgets its focusable controls.
        internal static void SelectIDList(IDList idlist, int instanceID, bool isWindow, bool isLayout, bool reset)
        {
            s_CurrentList = idlist;
            GUILayoutUtility.SelectIDList(instanceID, isWindow);
            if (reset && idlist != null)
                idlist.Reset(isLayout);
        }

        // Focus type 2 (passive) and 0 take no keyboard focus.
        internal static bool TakesKeyboardFocus(FocusType focus)
        {
            return focus == FocusType.Keyboard || (int)focus >= 3;
        }

        // ------------------------------------------------ Tab search

        // Started by the engine before a Tab key-down reaches the scripts.
        internal static void BeginTabControlSearch()
        {
            s_TabSearchState = TabSearchState.Searching;
            s_TabFirst = 0;
            s_TabPrevious = 0;
            s_TabNext = 0;
            s_TabLast = 0;
        }

        // Each keyboard-focusable control of an enabled key-down pass.
        internal static void AdvanceTabSearch(int id)
        {
            switch (s_TabSearchState)
            {
                case TabSearchState.Searching:
                    if (s_TabFirst == 0)
                        s_TabFirst = id;
                    if (id == s_KeyboardControl)
                        s_TabSearchState = TabSearchState.KeyboardControlSeen;
                    else
                        s_TabPrevious = id;
                    break;
                case TabSearchState.KeyboardControlSeen:
                    s_TabNext = id;
                    s_TabSearchState = TabSearchState.NextFound;
                    break;
                case TabSearchState.NextFound:
                    s_TabLast = id;
                    break;
            }
        }

        // After the Tab key-down when no script used it: the keyboard
        // control moves by the direction, wrapping; written directly, the
        // controls are not told.
        internal static void EndTabControlSearch(int direction)
        {
            if (s_TabSearchState == TabSearchState.None)
            {
                Debug.LogError("A Tab focus search ended that never began, direction " + direction);
                return;
            }
            if (direction == 1)
            {
                if (s_TabSearchState == TabSearchState.Searching || s_TabSearchState == TabSearchState.KeyboardControlSeen)
                    s_KeyboardControl = s_TabFirst;
                else if (s_TabSearchState == TabSearchState.NextFound)
                    s_KeyboardControl = s_TabNext;
                else
                    Debug.Log("Tab focus search in an unknown state " + (int)s_TabSearchState);
            }
            else if (direction == -1)
            {
                if (s_TabSearchState == TabSearchState.Searching)
                    s_KeyboardControl = s_TabLast;
                else if (s_TabSearchState == TabSearchState.KeyboardControlSeen || s_TabSearchState == TabSearchState.NextFound)
                    s_KeyboardControl = s_TabPrevious != 0 ? s_TabPrevious : s_TabLast;
                else
                    Debug.Log("Tab focus search in an unknown state " + (int)s_TabSearchState);
            }
        }

        // ------------------------------------------------ focus moves

        // Moves the keyboard control among the current list's focusable
        // controls; past either end it wraps, or with hand-over tells the
        // engine that the next (or previous) script takes the focus.
        internal static void MoveFocus(int current, bool forward, bool handOver)
        {
            ArrayList focusable = s_CurrentList.m_KeyboardFocusable;
            int n = focusable.Count;
            int i = current == -1 ? -1 : focusable.IndexOf(current);
            if (i == -1)
                i = forward ? -1 : n;
            int j = forward ? i + 1 : i - 1;
            if (j >= n)
            {
                if (handOver)
                    SetKeyboardDirection(1);
                else if (n > 0)
                    ChangeKeyboardControl((int)focusable[0]);
            }
            else if (j < 0)
            {
                if (handOver)
                    SetKeyboardDirection(-1);
                else if (n > 0)
                    ChangeKeyboardControl((int)focusable[n - 1]);
            }
            else
            {
                ChangeKeyboardControl((int)focusable[j]);
            }
        }

        // A focus move that scrolls the newly focused control into view
        // when it was seen inside a scroll view.
        internal static void MoveFocusAndScroll(bool forward)
        {
            int before = s_KeyboardControl;
            MoveFocus(before, forward, true);
            if (s_KeyboardControl != before && focusedScrollView != null && focusRectangles.ContainsKey(s_KeyboardControl))
                focusedScrollView.ScrollTo((Rect)focusRectangles[s_KeyboardControl]);
        }

        // Tab in a key-down moves the focus forward, shift-Tab back.
        internal static void HandleTabKey()
        {
            Event current = Event.current;
            if (current.type != EventType.KeyDown || current.keyCode != KeyCode.Tab)
                return;
            if (s_CurrentList.m_KeyboardFocusable.IndexOf(s_KeyboardControl) == -1)
                return;
            MoveFocus(s_KeyboardControl, !current.shift, false);
        }

        internal static void ClearFocusRectangles()
        {
            focusRectangles.Clear();
            focusedScrollView = null;
        }

        // ------------------------------------------------ named focus

        internal static void NameNextControl(string name)
        {
            IDList.pendingControlName = name;
        }

        internal static void FocusNamedControl(string name)
        {
            GUIFocusRecord record = IDList.controlNames[name] as GUIFocusRecord;
            if (record != null && record.controlID != s_KeyboardControl)
                record.Restore();
        }

        internal static string GetFocusedControlName()
        {
            if (s_KeyboardControl < 0)
                return string.Empty;
            foreach (DictionaryEntry entry in IDList.controlNames)
            {
                GUIFocusRecord record = entry.Value as GUIFocusRecord;
                if (record != null && record.controlID == s_KeyboardControl)
                    return (string)entry.Key;
            }
            return string.Empty;
        }

        // ------------------------------------------------ skins

        // The built-in skin of a mode: the game skin for 0, none for others.
        internal static GUISkin GetSkinForMode(int mode)
        {
            Object skin = Internal_LoadSkin(mode, typeof(GUISkin));
            if (skin != null && skin.GetType() == typeof(GUISkin))
                return (GUISkin)skin;
            return null;
        }

        internal static GUISkin GetGameSkin()
        {
            return GetSkinForMode(s_SkinMode);
        }

        // ------------------------------------------------ coordinates

        public static Vector2 GUIToScreen(Vector2 guiPoint)
        {
            return GUIClip.Unclip(guiPoint) + s_ScreenPointOffset;
        }

        public static Vector2 ScreenToGUI(Vector2 screenPoint)
        {
            return GUIClip.Clip(screenPoint - s_ScreenPointOffset);
        }

        // Turns the GUI matrix by the angle (degrees) about the pivot, a
        // point of the current clip.
        public static void RotateAroundPoint(float angle, Vector2 pivotPoint)
        {
            Matrix4x4 m = GUI.matrix;
            GUI.matrix = Matrix4x4.identity;
            Vector2 q = GUIClip.Unclip(pivotPoint);
            double half = angle * Math.PI / 360.0;
            Quaternion rotation = new Quaternion(0, 0, (float)Math.Sin(half), (float)Math.Cos(half));
            Vector3 pivot = new Vector3(q.x, q.y, 0);
            GUI.matrix = Matrix4x4.TRS(pivot, rotation, Vector3.one) * Matrix4x4.TRS(-pivot, Quaternion.identity, Vector3.one) * m;
        }

        // Scales the GUI matrix about the pivot, unclipped under the current matrix.
        public static void ScaleAroundPoint(Vector2 scale, Vector2 pivotPoint)
        {
            Matrix4x4 m = GUI.matrix;
            Vector2 q = GUIClip.Unclip(pivotPoint);
            Vector3 pivot = new Vector3(q.x, q.y, 0);
            GUI.matrix = Matrix4x4.TRS(pivot, Quaternion.identity, new Vector3(scale.x, scale.y, 1)) *
                         Matrix4x4.TRS(-pivot, Quaternion.identity, Vector3.one) * m;
        }
    }
}
