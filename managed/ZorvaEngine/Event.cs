using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace ZorvaEngine
{
    // One GUI event as scripts see it. Its fields are exactly the engine's
    // event record, in its order and widths, so the engine fills an event by
    // copying the record into it and the clip stack rewrites its mouse values
    // in place. The command name is an 8-bit text the event owns, freed
    // when the event is collected.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Event
    {
        private int m_Type;
        private Vector2 m_MousePosition;
        private Vector2 m_Delta;
        private int m_Button;
        private int m_Modifiers;
        private float m_Pressure;
        private int m_ClickCount;
        private char m_Character;
        private short m_KeyCode;
        private IntPtr m_CommandName;

        private static Event s_Current;
        private static Dictionary<string, int> s_KeyNames;

        // Every field 0: a mouse-down at (0, 0).
        public Event()
        {
        }

        public Event(Event other)
        {
            CopyInternal(other, this);
        }

        // The command-name text is native memory the event owns.
        ~Event()
        {
            Cleanup();
        }

        // ------------------------------------------------ types

        public EventType rawType
        {
            get { return (EventType)m_Type; }
        }

        // The type a control sees: what the GUI's enabled flag and the mouse
        // outside the clip filter out reads as Ignore. Only the current event
        // is filtered.
        public EventType type
        {
            get
            {
                if (!object.ReferenceEquals(this, s_Current))
                    return (EventType)m_Type;
                if (!GUI.enabled)
                {
                    if (m_Type == (int)EventType.Repaint || m_Type == (int)EventType.Layout || m_Type == (int)EventType.Used)
                        return (EventType)m_Type;
                    return EventType.Ignore;
                }
                if (GUIClip.enabled)
                    return (EventType)m_Type;
                switch ((EventType)m_Type)
                {
                case EventType.MouseDown:
                case EventType.MouseUp:
                case EventType.DragUpdated:
                case EventType.DragPerform:
                    return EventType.Ignore;
                default:
                    return (EventType)m_Type;
                }
            }
            set { m_Type = (int)value; }
        }

        // The type as one control sees it: while a control is hot, mouse
        // events outside the clip reach only that control, key events only
        // it and the keyboard control.
        public EventType GetTypeForControl(int controlID)
        {
            int hot = GUIUtility.hotControl;
            if (hot == 0)
                return type;
            if (m_Type <= (int)EventType.MouseDrag && m_Type >= 0)
            {
                if (!GUI.enabled)
                    return EventType.Ignore;
                if (GUIClip.enabled || controlID == hot)
                    return (EventType)m_Type;
                return EventType.Ignore;
            }
            if (m_Type >= (int)EventType.KeyDown && m_Type <= (int)EventType.ScrollWheel)
            {
                if (!GUI.enabled)
                    return EventType.Ignore;
                if (GUIClip.enabled || controlID == hot || controlID == GUIUtility.keyboardControl)
                    return (EventType)m_Type;
                return EventType.Ignore;
            }
            return (EventType)m_Type;
        }

        // ------------------------------------------------ fields

        public Vector2 mousePosition
        {
            get { return m_MousePosition; }
            set { m_MousePosition = value; }
        }

        public Vector2 delta
        {
            get { return m_Delta; }
            set { m_Delta = value; }
        }

        // No 3-D mouse on this platform: a fixed ray.
        public Ray mouseRay
        {
            get { return new Ray(new Vector3(0, 1, 0), new Vector3(0, 1, 0)); }
            set { }
        }

        public int button
        {
            get { return m_Button; }
            set { m_Button = value; }
        }

        public EventModifiers modifiers
        {
            get { return (EventModifiers)m_Modifiers; }
            set { m_Modifiers = (int)value; }
        }

        public float pressure
        {
            get { return m_Pressure; }
            set { m_Pressure = value; }
        }

        public int clickCount
        {
            get { return m_ClickCount; }
            set { m_ClickCount = value; }
        }

        public char character
        {
            get { return m_Character; }
            set { m_Character = value; }
        }

        public string commandName
        {
            get { return ConvertCStringToString(m_CommandName); }
            set { m_CommandName = ConvertStringToCString(m_CommandName, value); }
        }

        public KeyCode keyCode
        {
            get { return (KeyCode)m_KeyCode; }
            set { m_KeyCode = (short)value; }
        }

        // ------------------------------------------------ modifiers

        public bool shift
        {
            get { return HasModifier(EventModifiers.Shift); }
            set { SetModifier(EventModifiers.Shift, value); }
        }

        public bool control
        {
            get { return HasModifier(EventModifiers.Control); }
            set { SetModifier(EventModifiers.Control, value); }
        }

        public bool alt
        {
            get { return HasModifier(EventModifiers.Alt); }
            set { SetModifier(EventModifiers.Alt, value); }
        }

        public bool command
        {
            get { return HasModifier(EventModifiers.Command); }
            set { SetModifier(EventModifiers.Command, value); }
        }

        public bool capsLock
        {
            get { return HasModifier(EventModifiers.CapsLock); }
            set { SetModifier(EventModifiers.CapsLock, value); }
        }

        public bool numeric
        {
            get { return HasModifier(EventModifiers.Numeric); }
            set { SetModifier(EventModifiers.Numeric, value); }
        }

        public bool functionKey
        {
            get { return HasModifier(EventModifiers.FunctionKey); }
        }

        private bool HasModifier(EventModifiers bit)
        {
            return (m_Modifiers & (int)bit) != 0;
        }

        private void SetModifier(EventModifiers bit, bool on)
        {
            if (on)
                m_Modifiers |= (int)bit;
            else
                m_Modifiers &= ~(int)bit;
        }

        // ------------------------------------------------ the current event

        public static Event current
        {
            get { return s_Current; }
            set { s_Current = value; }
        }

        public void Use()
        {
            m_Type = (int)EventType.Used;
        }

        public bool isKey
        {
            get
            {
                EventType t = type;
                return t == EventType.KeyDown || t == EventType.KeyUp;
            }
        }

        public bool isMouse
        {
            get
            {
                EventType t = type;
                return t == EventType.MouseDown || t == EventType.MouseUp || t == EventType.MouseMove || t == EventType.MouseDrag;
            }
        }

        // ------------------------------------------------ key descriptions

        // A key-down event from a description: modifier prefixes, then a key
        // name of the GUI's key table, a single character or a KeyCode name.
        public static Event FromKeyDescription(string key)
        {
            Event e = new Event();
            e.m_Type = (int)EventType.KeyDown;
            if (string.IsNullOrEmpty(key))
                return e;
            int start = 0;
            for (; start < key.Length; ++start)
            {
                int bit = GUIChoices.ModifierOfKeyPrefix(key[start]);
                if (bit == 0)
                    break;
                e.m_Modifiers |= bit;
            }
            string name = key.Substring(start).ToLower();
            if (name.Length == 0)
                return e;
            if (s_KeyNames == null)
            {
                s_KeyNames = new Dictionary<string, int>();
                for (int i = 0; i < GUIChoices.KeyNames.Length; ++i)
                    s_KeyNames[GUIChoices.KeyNames[i].name] = i;
            }
            int index;
            if (s_KeyNames.TryGetValue(name, out index))
            {
                GUIChoices.KeyName entry = GUIChoices.KeyNames[index];
                e.m_Character = entry.character;
                e.m_KeyCode = (short)entry.keyCode;
                e.m_Modifiers |= (int)entry.modifiers;
                return e;
            }
            if (name.Length == 1)
            {
                e.m_Character = name[0];
                e.m_KeyCode = (short)name[0];
                if (e.m_Modifiers != 0)
                    e.m_Character = '\0';
                return e;
            }
            try
            {
                e.m_KeyCode = (short)(KeyCode)Enum.Parse(typeof(KeyCode), name, true);
            }
            catch (ArgumentException)
            {
                Debug.LogError("A key description names no key: " + name);
            }
            return e;
        }

        // ------------------------------------------------ comparison

        public override int GetHashCode()
        {
            int hash = 1;
            if (isKey)
                hash = (ushort)m_KeyCode;
            if (isMouse)
                hash = m_MousePosition.GetHashCode();
            return (hash * 37) | m_Modifiers;
        }

        public override bool Equals(object obj)
        {
            if (obj == null)
                return false;
            if (object.ReferenceEquals(this, obj))
                return true;
            if (obj.GetType() != GetType())
                return false;
            Event other = (Event)obj;
            if (type != other.type || m_Modifiers != other.m_Modifiers)
                return false;
            if (isKey)
                return m_KeyCode == other.m_KeyCode;
            if (isMouse)
                return m_MousePosition == other.m_MousePosition;
            return false;
        }

        public override string ToString()
        {
            if (isKey)
            {
                if (m_Character == '\0')
                    return string.Format("Event:{0}   Character:\\0   Modifiers:{1}   KeyCode:{2}", type, modifiers, keyCode);
                return string.Format("Event:{0}   Character:{1} ({2})   Modifiers:{3}   KeyCode:{4}", type, m_Character, (int)m_Character, modifiers, keyCode);
            }
            if (isMouse)
                return string.Format("Event: {0}   Position: {1} Modifiers: {2}", type, m_MousePosition, modifiers);
            return string.Empty + type;
        }
    }
}
