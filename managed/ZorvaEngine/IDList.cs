using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace ZorvaEngine
{
    // A behaviour's control-ID list (or the in-game windows'): the same
    // controls asking in the same order get the same IDs in every event of
    // a frame, since the native list remembers the (hint, ID) pairs it
    // handed out and restarts at the first pair each pass. The statics keep
    // the controls' state objects and the named controls of every list.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class IDList
    {
        // First: the engine reads it, and 0 (the behaviour is gone) makes
        // it recreate the list.
        internal IntPtr m_Ptr;
        // The controls that take keyboard focus, in the order they asked for
        // their IDs in enabled key-down passes since the last layout event.
        internal ArrayList m_KeyboardFocusable;

        private static Hashtable s_StateObjects;
        private static Hashtable s_ControlNames;
        internal static string pendingControlName;

        static IDList()
        {
            s_StateObjects = new Hashtable();
            s_ControlNames = new Hashtable();
            pendingControlName = null;
        }

        internal IDList(IntPtr nativeList)
        {
            m_KeyboardFocusable = new ArrayList();
            m_Ptr = nativeList;
        }

        internal static Hashtable controlNames
        {
            get { return s_ControlNames; }
        }

        internal int GetControlID(int hint, FocusType focusType)
        {
            return GetControlID(hint, focusType, GUIUtility.noRectMarker);
        }

        internal int GetControlID(int hint, FocusType focusType, Rect rect)
        {
            Event current = Event.current;
            // Once a control used the event the rest of the pass takes no IDs.
            if (current.type == EventType.Used)
                return -1;
            int id = CalculateNextFromHintList(m_Ptr, hint);
            if (pendingControlName != null)
            {
                s_ControlNames[pendingControlName] = new GUIFocusRecord(id);
                pendingControlName = null;
            }
            if (current.type == EventType.Layout)
                return id;
            // The raw type: a key-down the filter turns into Ignore still counts.
            if (current.rawType != EventType.KeyDown)
                return id;
            if (!GUI.enabled)
                return id;
            if (GUIUtility.TakesKeyboardFocus(focusType))
            {
                m_KeyboardFocusable.Add(id);
                GUIUtility.AdvanceTabSearch(id);
            }
            if (rect != GUIUtility.noRectMarker)
            {
                if (id == GUIUtility.keyboardControl)
                    GUIUtility.focusedScrollView = GUI.GetTopScrollView();
                GUIUtility.focusRectangles[id] = rect;
            }
            return id;
        }

        // A new pass: the running index restarts; a layout pass also
        // forgets the focusable controls.
        internal void Reset(bool clear)
        {
            if (m_Ptr == IntPtr.Zero || m_KeyboardFocusable == null)
                Debug.LogError("The GUI's control-ID list is missing its native list or its focusable controls");
            ResetIdx(m_Ptr);
            if (clear)
                m_KeyboardFocusable.Clear();
        }

        // The state objects are shared by every list, so these need none.
        // The control's state object of exactly this type, made (and kept)
        // when there is none or one of another type.
        internal static object GetStateObject(Type type, int controlID)
        {
            object o = s_StateObjects[controlID];
            if (o == null || o.GetType() != type)
            {
                o = Activator.CreateInstance(type);
                s_StateObjects[controlID] = o;
            }
            return o;
        }

        // The stored state object when it is one of this type; never made.
        internal static object QueryStateObject(Type type, int controlID)
        {
            object o = s_StateObjects[controlID];
            return type.IsInstanceOfType(o) ? o : null;
        }

        internal void SkipToControlID(int controlID)
        {
            Internal_SkipToControlID(m_Ptr, controlID);
        }
    }

    // Where a named control lives: its window (-1 for none), its ID and the
    // behaviour whose pass it belongs to.
    internal sealed class GUIFocusRecord
    {
        internal int windowID;
        internal int controlID;
        internal int scriptInstanceID;

        internal GUIFocusRecord(int controlID)
        {
            windowID = GUI.currentWindowID;
            this.controlID = controlID;
            scriptInstanceID = GUIUtility.GetCurrentScriptID();
        }

        internal void Restore()
        {
            GUIUtility.ChangeKeyboardControl(controlID);
            GUI.FocusWindow(windowID);
            GUIUtility.SetKeyboardScriptInstanceID(scriptInstanceID);
        }
    }
}
