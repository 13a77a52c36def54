using System;

namespace ZorvaEngine
{
    // The frame of every GUI pass: the engine calls BeginGUI before a
    // behaviour's OnGUI (and before the in-game windows see an event), then
    // EndGUI after it, or EndGUIFromException when it threw.
    public partial class GUIUtility
    {
        internal static void BeginGUI(Event evt, int skinMode, int instanceID, int useLayout, IDList idlist)
        {
            s_GUIActive = true;
            s_SkinMode = skinMode;
            s_CurrentScript = instanceID;
            // Every pass starts with the skin of its mode until the script
            // assigns its own.
            GUI.skin = null;
            Event.current = evt;
            GUI.ClearPassTooltip();
            GUI.ResetState();
            // A pass that ended in an exception may have left views open.
            GUI.scrollViewStates.Clear();
            GUIClip.Begin(evt, evt.type);
            SelectIDList(idlist, instanceID, false, Event.current.type == EventType.Layout, true);
            if (useLayout != 0)
                GUILayoutUtility.Begin(instanceID);
            GUI.changed = false;
        }

        internal static void EndGUI(int layoutType, int endWindows, IDList idlist)
        {
            s_CurrentList = idlist;
            try
            {
                if (layoutType != 0 && Event.current.type == EventType.Layout)
                    GUILayoutUtility.Layout();
                if (endWindows != 0)
                    GUI.EndWindows(GetInGameWindowsIDList());
                SelectIDList(idlist, s_CurrentScript, false, false, true);
                GUIClip.End(Event.current.type);
            }
            finally
            {
                Event.current = null;
                Internal_ExitGUI();
                s_GUIActive = false;
                s_CurrentList = null;
            }
        }

        // Whether the exception is the one that leaves a pass (itself or as
        // the inner exception, of exactly that class): then the pass ends
        // here and nothing is logged. Any other is the caller's to log.
        internal static bool EndGUIFromException(Exception exception)
        {
            if (exception == null)
                return false;
            if (!IsExitGUIException(exception) && !IsExitGUIException(exception.InnerException))
                return false;
            GUIClip.EndThroughException();
            try
            {
                Internal_ExitGUI();
            }
            finally
            {
                s_GUIActive = false;
                s_CurrentList = null;
            }
            return true;
        }

        private static bool IsExitGUIException(Exception exception)
        {
            return exception != null && exception.GetType() == typeof(ExitGUIException);
        }

        // Leaves the current GUI pass at once.
        public static void LeaveGUI()
        {
            throw new ExitGUIException();
        }

        // For the GUI calls that only make sense inside OnGUI.
        internal static void CheckInsideGUI()
        {
            if (!s_GUIActive)
                throw new ArgumentException("GUI functions can only be called from inside OnGUI.");
        }

        internal static bool guiIsActive
        {
            get { return s_GUIActive; }
        }
    }
}
