using System;
using System.Collections;
using System.Collections.Generic;
using ZorvaEngineInternal;

namespace ZorvaEngine
{
    // The styles of every built-in control, any number of named custom
    // styles, a font and the text-editing settings. The skin that is current
    // gives the native styles their default font and answers look-ups of
    // styles by name.
    public sealed class GUISkin : ScriptableObject, IEnumerable, IGUIStyleSkin
    {
        [SerializeField]
        Font m_Font;

        [SerializeField]
        GUIStyle m_box;
        [SerializeField]
        GUIStyle m_button;
        [SerializeField]
        GUIStyle m_toggle;
        [SerializeField]
        GUIStyle m_label;
        [SerializeField]
        GUIStyle m_textField;
        [SerializeField]
        GUIStyle m_textArea;
        [SerializeField]
        GUIStyle m_window;
        [SerializeField]
        GUIStyle m_horizontalSlider;
        [SerializeField]
        GUIStyle m_horizontalSliderThumb;
        [SerializeField]
        GUIStyle m_verticalSlider;
        [SerializeField]
        GUIStyle m_verticalSliderThumb;
        [SerializeField]
        GUIStyle m_horizontalScrollbar;
        [SerializeField]
        GUIStyle m_horizontalScrollbarThumb;
        [SerializeField]
        GUIStyle m_horizontalScrollbarLeftButton;
        [SerializeField]
        GUIStyle m_horizontalScrollbarRightButton;
        [SerializeField]
        GUIStyle m_verticalScrollbar;
        [SerializeField]
        GUIStyle m_verticalScrollbarThumb;
        [SerializeField]
        GUIStyle m_verticalScrollbarUpButton;
        [SerializeField]
        GUIStyle m_verticalScrollbarDownButton;
        [SerializeField]
        GUIStyle m_ScrollView;

        [SerializeField]
        GUIStyle[] m_CustomStyles;

        [SerializeField]
        GUISettings m_Settings = new GUISettings();

        // Built on demand from the styles above; never saved.
        Dictionary<string, GUIStyle> m_Styles;

        static GUISkin s_Current;
        static GUIStyle ms_Error;

        internal delegate void SkinChangedDelegate();
        internal static SkinChangedDelegate m_SkinChanged;

        static GUISkin()
        {
            ms_Error = new GUIStyle();
            GUIStyle.skinErrorStyle = ms_Error;
        }

        // The styles resolve names and read the text-editing settings through it.
        internal static GUISkin current
        {
            get { return s_Current; }
            set
            {
                s_Current = value;
                GUIStyle.currentSkin = value;
            }
        }

        public GUISkin()
        {
            m_CustomStyles = new GUIStyle[1];
        }

        internal void OnEnable()
        {
            m_Styles = null;
            BuildStyleCache();
        }

        public Font font
        {
            get { return m_Font; }
            set
            {
                m_Font = value;
                if (current == this)
                    GUIStyle.SetDefaultFont(m_Font);
                BuildStyleCache();
            }
        }

        public GUIStyle box { get { return m_box; } set { m_box = value; BuildStyleCache(); } }
        public GUIStyle label { get { return m_label; } set { m_label = value; BuildStyleCache(); } }
        public GUIStyle textField { get { return m_textField; } set { m_textField = value; BuildStyleCache(); } }
        public GUIStyle textArea { get { return m_textArea; } set { m_textArea = value; BuildStyleCache(); } }
        public GUIStyle button { get { return m_button; } set { m_button = value; BuildStyleCache(); } }
        public GUIStyle toggle { get { return m_toggle; } set { m_toggle = value; BuildStyleCache(); } }
        public GUIStyle window { get { return m_window; } set { m_window = value; BuildStyleCache(); } }

        public GUIStyle horizontalSlider
        {
            get { return m_horizontalSlider; }
            set { m_horizontalSlider = value; BuildStyleCache(); }
        }

        public GUIStyle horizontalSliderThumb
        {
            get { return m_horizontalSliderThumb; }
            set { m_horizontalSliderThumb = value; BuildStyleCache(); }
        }

        public GUIStyle verticalSlider
        {
            get { return m_verticalSlider; }
            set { m_verticalSlider = value; BuildStyleCache(); }
        }

        public GUIStyle verticalSliderThumb
        {
            get { return m_verticalSliderThumb; }
            set { m_verticalSliderThumb = value; BuildStyleCache(); }
        }

        public GUIStyle horizontalScrollbar
        {
            get { return m_horizontalScrollbar; }
            set { m_horizontalScrollbar = value; BuildStyleCache(); }
        }

        public GUIStyle horizontalScrollbarThumb
        {
            get { return m_horizontalScrollbarThumb; }
            set { m_horizontalScrollbarThumb = value; BuildStyleCache(); }
        }

        public GUIStyle horizontalScrollbarLeftButton
        {
            get { return m_horizontalScrollbarLeftButton; }
            set { m_horizontalScrollbarLeftButton = value; BuildStyleCache(); }
        }

        public GUIStyle horizontalScrollbarRightButton
        {
            get { return m_horizontalScrollbarRightButton; }
            set { m_horizontalScrollbarRightButton = value; BuildStyleCache(); }
        }

        public GUIStyle verticalScrollbar
        {
            get { return m_verticalScrollbar; }
            set { m_verticalScrollbar = value; BuildStyleCache(); }
        }

        public GUIStyle verticalScrollbarThumb
        {
            get { return m_verticalScrollbarThumb; }
            set { m_verticalScrollbarThumb = value; BuildStyleCache(); }
        }

        public GUIStyle verticalScrollbarUpButton
        {
            get { return m_verticalScrollbarUpButton; }
            set { m_verticalScrollbarUpButton = value; BuildStyleCache(); }
        }

        public GUIStyle verticalScrollbarDownButton
        {
            get { return m_verticalScrollbarDownButton; }
            set { m_verticalScrollbarDownButton = value; BuildStyleCache(); }
        }

        public GUIStyle scrollView
        {
            get { return m_ScrollView; }
            set { m_ScrollView = value; BuildStyleCache(); }
        }

        public GUIStyle[] customStyles
        {
            get { return m_CustomStyles; }
            set { m_CustomStyles = value; BuildStyleCache(); }
        }

        public GUISettings settings
        {
            get { return m_Settings; }
        }

        // What a look-up of a missing style answers: red text, so the control
        // still shows.
        internal static GUIStyle error
        {
            get { return ms_Error; }
        }

        static GUIStyle Made(ref GUIStyle style)
        {
            if (style == null)
                style = new GUIStyle();
            return style;
        }

        // The twenty built-in styles in field order, each made when missing.
        GUIStyle[] BuiltinStyles()
        {
            return new GUIStyle[] {
                Made(ref m_box), Made(ref m_button), Made(ref m_toggle), Made(ref m_label), Made(ref m_textField),
                Made(ref m_textArea), Made(ref m_window), Made(ref m_horizontalSlider),
                Made(ref m_horizontalSliderThumb), Made(ref m_verticalSlider), Made(ref m_verticalSliderThumb),
                Made(ref m_horizontalScrollbar), Made(ref m_horizontalScrollbarThumb),
                Made(ref m_horizontalScrollbarLeftButton), Made(ref m_horizontalScrollbarRightButton),
                Made(ref m_verticalScrollbar), Made(ref m_verticalScrollbarThumb),
                Made(ref m_verticalScrollbarUpButton), Made(ref m_verticalScrollbarDownButton), Made(ref m_ScrollView),
            };
        }

        // Built-in styles under their fixed names, then the custom styles
        // under theirs: a custom style may take over a built-in name.
        internal void BuildStyleCache()
        {
            GUIStyle[] builtin = BuiltinStyles();
            m_Styles = new Dictionary<string, GUIStyle>(StringComparer.OrdinalIgnoreCase);
            for (int i = 0; i < builtin.Length; ++i)
            {
                string name = GUIChoices.BuiltinStyleNames[i];
                m_Styles[name] = builtin[i];
                builtin[i].name = name;
            }
            if (m_CustomStyles != null)
                foreach (GUIStyle style in m_CustomStyles)
                    if (style != null && style.name != null)
                        m_Styles[style.name] = style;

            ms_Error.stretchHeight = true;
            ms_Error.normal.textColor = Color.red;
        }

        public GUIStyle GetStyle(string styleName)
        {
            GUIStyle found = FindStyle(styleName);
            if (found != null)
                return found;
            Event evt = Event.current;
            // A destroyed skin has no name left to ask for.
            string skinName = this != null ? name : "(destroyed)";
            Debug.LogWarn("The skin '" + skinName + "' has no style '" + styleName + "' " +
                          (evt != null ? "during a " + evt.type + " event" : "outside any GUI event") +
                          "; the error style draws in its place");
            return ms_Error;
        }

        public GUIStyle FindStyle(string styleName)
        {
            if (this == null)
            {
                Debug.LogError("A style was looked up in a skin that has been destroyed");
                return null;
            }
            if (m_Styles == null)
                BuildStyleCache();
            GUIStyle found;
            if (styleName != null && m_Styles.TryGetValue(styleName, out found))
                return found;
            return null;
        }

        internal void MakeCurrent()
        {
            current = this;
            GUIStyle.SetDefaultFont(m_Font);
            if (m_SkinChanged != null)
                m_SkinChanged();
        }

        float IGUIStyleSkin.cursorFlashSpeed
        {
            get { return m_Settings.cursorFlashSpeed; }
        }

        Color IGUIStyleSkin.cursorColor
        {
            get { return m_Settings.cursorColor; }
        }

        Color IGUIStyleSkin.selectionColor
        {
            get { return m_Settings.selectionColor; }
        }

        public IEnumerator GetEnumerator()
        {
            if (m_Styles == null)
                BuildStyleCache();
            return m_Styles.Values.GetEnumerator();
        }
    }
}
