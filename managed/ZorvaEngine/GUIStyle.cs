using System;
using System.Runtime.InteropServices;
using ZorvaEngineInternal;

namespace ZorvaEngine
{
    // How an immediate-mode control looks: eight states, four offsets, a
    // font and the text and layout settings. The style owns a native record
    // that draws and measures; every change of a setting is copied into it at
    // once, and so is every read of the fields from a file (the engine calls
    // Apply after reading them).
    [Serializable]
    [StructLayout(LayoutKind.Sequential)]
    public partial class GUIStyle
    {
        [NonSerialized]
        internal IntPtr m_Ptr;
        [SerializeField]
        private string m_Name = "";
        [SerializeField]
        private GUIStyleState m_Normal = new GUIStyleState();
        [SerializeField]
        private GUIStyleState m_Hover = new GUIStyleState();
        [SerializeField]
        private GUIStyleState m_Active = new GUIStyleState();
        [SerializeField]
        private GUIStyleState m_Focused = new GUIStyleState();
        [SerializeField]
        private GUIStyleState m_OnNormal = new GUIStyleState();
        [SerializeField]
        private GUIStyleState m_OnHover = new GUIStyleState();
        [SerializeField]
        private GUIStyleState m_OnActive = new GUIStyleState();
        [SerializeField]
        private GUIStyleState m_OnFocused = new GUIStyleState();
        [SerializeField]
        private RectOffset m_Border = new RectOffset();
        [SerializeField]
        private RectOffset m_Padding = new RectOffset();
        [SerializeField]
        private RectOffset m_Margin = new RectOffset();
        [SerializeField]
        private RectOffset m_Overflow = new RectOffset();
        [SerializeField]
        private Font m_Font;
        [SerializeField]
        private int m_ImagePosition;
        [SerializeField]
        private int m_Alignment;
        [SerializeField]
        private bool m_WordWrap;
        [SerializeField]
        private int m_TextClipping = 1;
        [SerializeField]
        private Vector2 m_ContentOffset;
        [SerializeField]
        private Vector2 m_ClipOffset;
        [SerializeField]
        private float m_FixedWidth;
        [SerializeField]
        private float m_FixedHeight;
        [SerializeField]
        private int m_FontSize;
        [SerializeField]
        private int m_FontStyle;
        [SerializeField]
        private bool m_StretchWidth = true;
        [SerializeField]
        private bool m_StretchHeight;

        // Off while a window other than the focused one draws its controls.
        internal static bool showKeyboardFocus = true;
        // The skin that is current, or null; the skin class keeps it.
        internal static IGUIStyleSkin currentSkin;
        // The style a name without a style gives; the skin class sets it.
        internal static GUIStyle skinErrorStyle;

        private static GUIStyle s_None;

        static GUIStyle()
        {
            s_None = new GUIStyle();
        }

        public GUIStyle()
        {
            Init();
            SetOwners();
            Apply();
        }

        public GUIStyle(GUIStyle other)
        {
            Init();
            SetOwners();
            normal = other.normal;
            hover = other.hover;
            active = other.active;
            focused = other.focused;
            onNormal = other.onNormal;
            onHover = other.onHover;
            onActive = other.onActive;
            onFocused = other.onFocused;
            border = other.border;
            padding = other.padding;
            margin = other.margin;
            overflow = other.overflow;
            m_Name = other.m_Name;
            m_Font = other.m_Font;
            m_ImagePosition = other.m_ImagePosition;
            m_Alignment = other.m_Alignment;
            m_WordWrap = other.m_WordWrap;
            m_TextClipping = other.m_TextClipping;
            m_ContentOffset = other.m_ContentOffset;
            m_ClipOffset = other.m_ClipOffset;
            m_FixedWidth = other.m_FixedWidth;
            m_FixedHeight = other.m_FixedHeight;
            m_FontSize = other.m_FontSize;
            m_FontStyle = other.m_FontStyle;
            m_StretchWidth = other.m_StretchWidth;
            m_StretchHeight = other.m_StretchHeight;
            SetOwners();
            Apply();
        }

        ~GUIStyle()
        {
            Cleanup();
        }

        private void SetOwners()
        {
            m_Normal.m_Owner = this;
            m_Hover.m_Owner = this;
            m_Active.m_Owner = this;
            m_Focused.m_Owner = this;
            m_OnNormal.m_Owner = this;
            m_OnHover.m_Owner = this;
            m_OnActive.m_Owner = this;
            m_OnFocused.m_Owner = this;
            m_Border.m_Owner = this;
            m_Padding.m_Owner = this;
            m_Margin.m_Owner = this;
            m_Overflow.m_Owner = this;
        }

        // ------------------------------------------------ settings

        public string name
        {
            get { return m_Name; }
            set { m_Name = value; }
        }

        public GUIStyleState normal
        {
            get { return m_Normal; }
            set { m_Normal.Assign(value); }
        }

        public GUIStyleState hover
        {
            get { return m_Hover; }
            set { m_Hover.Assign(value); }
        }

        public GUIStyleState active
        {
            get { return m_Active; }
            set { m_Active.Assign(value); }
        }

        public GUIStyleState onNormal
        {
            get { return m_OnNormal; }
            set { m_OnNormal.Assign(value); }
        }

        public GUIStyleState onHover
        {
            get { return m_OnHover; }
            set { m_OnHover.Assign(value); }
        }

        public GUIStyleState onActive
        {
            get { return m_OnActive; }
            set { m_OnActive.Assign(value); }
        }

        public GUIStyleState focused
        {
            get { return m_Focused; }
            set { m_Focused.Assign(value); }
        }

        public GUIStyleState onFocused
        {
            get { return m_OnFocused; }
            set { m_OnFocused.Assign(value); }
        }

        public RectOffset border
        {
            get { return m_Border; }
            set { m_Border.Assign(value); }
        }

        public RectOffset margin
        {
            get { return m_Margin; }
            set { m_Margin.Assign(value); }
        }

        public RectOffset padding
        {
            get { return m_Padding; }
            set { m_Padding.Assign(value); }
        }

        public RectOffset overflow
        {
            get { return m_Overflow; }
            set { m_Overflow.Assign(value); }
        }

        public Font font
        {
            get { return m_Font; }
            set
            {
                m_Font = value;
                Apply();
            }
        }

        public ImagePosition imagePosition
        {
            get { return (ImagePosition)m_ImagePosition; }
            set
            {
                m_ImagePosition = (int)value;
                Apply();
            }
        }

        public TextAnchor alignment
        {
            get { return (TextAnchor)m_Alignment; }
            set
            {
                m_Alignment = (int)value;
                Apply();
            }
        }

        public bool wordWrap
        {
            get { return m_WordWrap; }
            set
            {
                m_WordWrap = value;
                Apply();
            }
        }

        public TextClipping clipping
        {
            get { return (TextClipping)m_TextClipping; }
            set
            {
                m_TextClipping = (int)value;
                Apply();
            }
        }

        public Vector2 contentOffset
        {
            get { return m_ContentOffset; }
            set
            {
                m_ContentOffset = value;
                Apply();
            }
        }

        public Vector2 clipOffset
        {
            get { return m_ClipOffset; }
            set
            {
                m_ClipOffset = value;
                Apply();
            }
        }

        // The same field, for the scroll views' own use.
        internal Vector2 Internal_clipOffset
        {
            get { return m_ClipOffset; }
            set
            {
                m_ClipOffset = value;
                Apply();
            }
        }

        public float fixedWidth
        {
            get { return m_FixedWidth; }
            set
            {
                m_FixedWidth = value;
                Apply();
            }
        }

        public int fontSize
        {
            get { return m_FontSize; }
            set
            {
                m_FontSize = value;
                Apply();
            }
        }

        public FontStyle fontStyle
        {
            get { return (FontStyle)m_FontStyle; }
            set
            {
                m_FontStyle = (int)value;
                Apply();
            }
        }

        public float fixedHeight
        {
            get { return m_FixedHeight; }
            set
            {
                m_FixedHeight = value;
                Apply();
            }
        }

        public bool stretchWidth
        {
            get { return m_StretchWidth; }
            set
            {
                m_StretchWidth = value;
                Apply();
            }
        }

        public bool stretchHeight
        {
            get { return m_StretchHeight; }
            set
            {
                m_StretchHeight = value;
                Apply();
            }
        }

        // Copies every setting into the native record.
        public void Apply()
        {
            Internal_ApplyToCache();
        }

        public float lineHeight
        {
            get { return Mathf.Round(Internal_GetLineHeight(m_Ptr)); }
        }

        // ------------------------------------------------ drawing

        public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawContent(position, null, null, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, string text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawContent(position, text, null, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, Texture image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawContent(position, null, image, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawContent(position, content.text, content.image, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIContent content, int controlID)
        {
            Draw(position, content, controlID, false);
        }

        // The form the controls use: the flags come from the mouse, the hot
        // and keyboard controls and the GUI's enabled flag.
        public void Draw(Rect position, GUIContent content, int controlID, bool on)
        {
            int flags = ControlDrawFlags(position, controlID);
            DrawContent(position, content.text, content.image, (flags & kHover) != 0, (flags & kActive) != 0, on,
                        (flags & kKeyboardFocus) != 0);
        }

        private const int kHover = 1;
        private const int kActive = 2;
        private const int kKeyboardFocus = 4;

        // Hover, active and keyboard focus of a control drawn at the
        // position; a mouse over it counts as used by the GUI.
        internal static int ControlDrawFlags(Rect position, int controlID)
        {
            Event current = Event.current;
            bool inside = position.Contains(current.mousePosition);
            bool mouseOver = inside && GUIClip.enabled;
            int hot = GUIUtility.hotControl;
            int flags = 0;
            if (mouseOver && (hot == controlID || hot == 0))
                flags |= kHover;
            if (mouseOver)
                GUIUtility.mouseUsed = true;
            if (hot == controlID && GUI.enabled && inside)
                flags |= kActive;
            if (GUIUtility.keyboardControl == controlID && GUI.enabled && showKeyboardFocus)
                flags |= kKeyboardFocus;
            return flags;
        }

        private void DrawContent(Rect position, string text, Texture image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Internal_DrawArguments arguments = new Internal_DrawArguments();
            arguments.text = text;
            arguments.image = image;
            arguments.target = m_Ptr;
            arguments.position = position;
            Internal_Draw(ref arguments, isHover, isActive, on, hasKeyboardFocus);
        }

        // Only in the repaint event; the cursor shows for the first half of
        // every blink period after the last input.
        public void DrawCursor(Rect position, GUIContent content, int controlID, int character)
        {
            if (Event.current.type != EventType.Repaint)
                return;
            Apply();
            Color cursorColor = CursorColorNow();
            INTERNAL_CALL_Internal_DrawCursor(m_Ptr, ref position, content.text, content.image, character, ref cursorColor);
        }

        public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter, int lastSelectedCharacter)
        {
            DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
        }

        internal void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter,
                                            int lastSelectedCharacter, bool drawSelectionAsComposition)
        {
            Event current = Event.current;
            Internal_DrawWithTextSelectionArguments arguments = new Internal_DrawWithTextSelectionArguments();
            arguments.target = m_Ptr;
            arguments.text = content.text;
            arguments.image = content.image;
            arguments.position = position;
            arguments.firstPos = firstSelectedCharacter;
            arguments.lastPos = lastSelectedCharacter;
            arguments.cursorColor = CursorColorNow();
            arguments.selectionColor = currentSkin != null ? currentSkin.selectionColor : kDefaultSelectionColor;
            bool isHover = position.Contains(current.mousePosition);
            bool isActive = controlID == GUIUtility.hotControl;
            bool hasKeyboardFocus = controlID == GUIUtility.keyboardControl && showKeyboardFocus;
            Internal_DrawWithTextSelection(ref arguments, isHover, isActive, false, hasKeyboardFocus, drawSelectionAsComposition);
        }

        // Without a current skin the cursor is white and does not blink, and
        // the selection is light blue, as a new skin's settings have them.
        private static readonly Color kDefaultCursorColor = new Color(1, 1, 1, 1);
        private static readonly Color kDefaultSelectionColor = new Color(0.5f, 0.5f, 1, 1);

        private static Color CursorColorNow()
        {
            return CursorColorAt(Time.realtimeSinceStartup, Internal_GetCursorFlashOffset(), currentSkin);
        }

        // The cursor's colour at a time, given the time of the last input.
        internal static Color CursorColorAt(float now, float lastInput, IGUIStyleSkin skin)
        {
            float speed = skin != null ? skin.cursorFlashSpeed : 0.0f;
            Color shown = skin != null ? skin.cursorColor : kDefaultCursorColor;
            if (speed == 0.0f)
                return shown;
            float phase = ((now - lastInput) % speed) / speed;
            return phase < 0.5f ? shown : new Color(0, 0, 0, 0);
        }

        // ------------------------------------------------ cursor geometry

        public Vector2 GetCursorPixelPosition(Rect position, GUIContent content, int cursorStringIndex)
        {
            Apply();
            Vector2 result;
            INTERNAL_CALL_Internal_GetCursorPixelPosition(m_Ptr, ref position, content.text, content.image, cursorStringIndex, out result);
            return result;
        }

        public int GetCursorStringIndex(Rect position, GUIContent content, Vector2 cursorPixelPosition)
        {
            Apply();
            return INTERNAL_CALL_Internal_GetCursorStringIndex(m_Ptr, ref position, content.text, content.image, ref cursorPixelPosition);
        }

        // ------------------------------------------------ measuring

        public Vector2 CalcSize(GUIContent content)
        {
            Vector2 result;
            Internal_CalcSize(m_Ptr, content.text, content.image, out result);
            return result;
        }

        // The size of a control holding content of that size: the fixed size,
        // or the content and the padding rounded up.
        public Vector2 CalcScreenSize(Vector2 contentSize)
        {
            return new Vector2(m_FixedWidth != 0.0f ? m_FixedWidth : Mathf.Ceil(contentSize.x + m_Padding.left + m_Padding.right),
                               m_FixedHeight != 0.0f ? m_FixedHeight : Mathf.Ceil(contentSize.y + m_Padding.top + m_Padding.bottom));
        }

        public float CalcHeight(GUIContent content, float width)
        {
            return Internal_CalcHeight(m_Ptr, content.text, content.image, width);
        }

        public void CalcMinMaxWidth(GUIContent content, out float minWidth, out float maxWidth)
        {
            Internal_CalcMinMaxWidth(m_Ptr, content.text, content.image, out minWidth, out maxWidth);
        }

        public bool isHeightDependantOnWidth
        {
            get { return m_FixedHeight == 0.0f && m_WordWrap && m_ImagePosition != (int)ImagePosition.ImageOnly; }
        }

        // ------------------------------------------------ statics

        public static GUIStyle none
        {
            get { return s_None; }
        }

        public static implicit operator GUIStyle(string str)
        {
            return FromName(str);
        }

        // The current skin's style of the name; without a current skin an
        // error and the skins' error style.
        internal static GUIStyle FromName(string name)
        {
            if (currentSkin == null)
            {
                Debug.LogError("There is no GUI skin to find the style \"" + name + "\" in: GUIStyle names are only known inside OnGUI.");
                return skinErrorStyle != null ? skinErrorStyle : s_None;
            }
            return currentSkin.GetStyle(name);
        }

        public override string ToString()
        {
            return string.Format("GUIStyle '{0}'", m_Name);
        }
    }
}
