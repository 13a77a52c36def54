using System;

namespace ZorvaEngine
{
    // The immediate-mode GUI's global state: the control that owns the mouse
    // (hot) and the one with keyboard focus, and the per-frame flag of
    // whether the GUI used the mouse, which the mouse-message dispatcher
    // reads before it hit-tests the scene.
    public partial class GUIUtility
    {
        private static int s_HotControl;
        private static int s_KeyboardControl;

        static GUIUtility()
        {
            MouseMessageDispatcher.mouseUsedByGUI = () => mouseUsed;
        }

        public static int hotControl
        {
            get { return s_HotControl; }
            set { s_HotControl = value; }
        }

        public static int keyboardControl
        {
            get { return s_KeyboardControl; }
            set { s_KeyboardControl = value; }
        }

        // Whether a control used the mouse in the last repaint or this
        // frame's clicks; a setting outside the repaint pass is dropped.
        public static bool mouseUsed
        {
            get { return GetMouseUsed(); }
            set { SetMouseUsed(value); }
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
    }
}
