using System.Collections;

namespace ZorvaEngine
{
    // The GUI's open scroll views and in-game windows, as the pass framing
    // reaches them: the engine lets the windows take an event before the
    // behaviours (BeginWindows) and the last behaviour's pass lays out and
    // draws them (EndWindows). No window is registered yet in this form:
    // both do nothing, no window function runs, no scroll view is open.
    public partial class GUI
    {
        // Innermost on top.
        internal static Stack scrollViewStates;
        internal static int focusedWindow;
        internal static bool windowLayersChanged;

        // Part of the static initialisation of GUI, in its order.
        private static void InitializeWindowState()
        {
            scrollViewStates = new Stack();
            focusedWindow = -1;
            windowLayersChanged = false;
        }

        internal static void BeginWindows(Event evt, int skinMode, IDList idlist, int ownerID)
        {
        }

        internal static void EndWindows(IDList idlist)
        {
        }

        // The ID of the window whose function runs, -1 outside every window.
        internal static int currentWindowID
        {
            get { return -1; }
        }

        public static void FocusWindow(int windowID)
        {
            GUIUtility.CheckInsideGUI();
            focusedWindow = windowID;
        }

        internal static ScrollViewState GetTopScrollView()
        {
            if (scrollViewStates.Count == 0)
                return null;
            return scrollViewStates.Peek() as ScrollViewState;
        }
    }
}
