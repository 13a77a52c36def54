using System;
using System.Runtime.CompilerServices;

// The layout engine stays inside the engine; the engine's own test scripts
// measure and place it directly.
[assembly: InternalsVisibleTo("TestScripts")]

namespace ZorvaEngine
{
    // One measured rectangle of the automatic layout: the range of widths and
    // heights it accepts, how strongly it takes spare room, and the
    // rectangle the last layout gave it.
    internal class GUILayoutEntry
    {
        public float minWidth;
        public float maxWidth;
        public float minHeight;
        public float maxHeight;
        public Rect rect = new Rect(0, 0, 0, 0);
        public int stretchWidth;
        public int stretchHeight;

        GUIStyle m_Style = GUIStyle.none;

        // What a look-up answers when no real rectangle exists.
        internal static Rect dummyRect = new Rect(0, 0, 1, 1);
        // Depth of the debugging descriptions.
        protected static int indent = 0;

        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            this.style = style ?? GUIStyle.none;
        }

        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                              GUILayoutOption[] options)
            : this(minWidth, maxWidth, minHeight, maxHeight, style)
        {
            ApplyOptions(options);
        }

        public GUIStyle style
        {
            get { return m_Style; }
            set
            {
                m_Style = value;
                ApplyStyleSettings(value);
            }
        }

        // Later options override earlier ones; a maximum below the minimum
        // is raised to it at the end.
        public virtual void ApplyOptions(GUILayoutOption[] options)
        {
            if (options == null)
                return;
            foreach (GUILayoutOption option in options)
            {
                switch (option.type)
                {
                    case GUILayoutOption.Type.FixedWidth:
                        minWidth = maxWidth = (float)option.value;
                        stretchWidth = 0;
                        break;
                    case GUILayoutOption.Type.FixedHeight:
                        minHeight = maxHeight = (float)option.value;
                        stretchHeight = 0;
                        break;
                    case GUILayoutOption.Type.MinWidth:
                        ApplyMinimum(ref minWidth, ref maxWidth, (float)option.value);
                        break;
                    case GUILayoutOption.Type.MaxWidth:
                        ApplyMaximum(ref minWidth, ref maxWidth, ref stretchWidth, (float)option.value);
                        break;
                    case GUILayoutOption.Type.MinHeight:
                        ApplyMinimum(ref minHeight, ref maxHeight, (float)option.value);
                        break;
                    case GUILayoutOption.Type.MaxHeight:
                        ApplyMaximum(ref minHeight, ref maxHeight, ref stretchHeight, (float)option.value);
                        break;
                    case GUILayoutOption.Type.StretchWidth:
                        stretchWidth = (int)option.value;
                        break;
                    case GUILayoutOption.Type.StretchHeight:
                        stretchHeight = (int)option.value;
                        break;
                }
            }
            if (maxWidth != 0 && maxWidth < minWidth)
                maxWidth = minWidth;
            if (maxHeight != 0 && maxHeight < minHeight)
                maxHeight = minHeight;
        }

        static void ApplyMinimum(ref float min, ref float max, float value)
        {
            min = value;
            if (max < min)
                max = min;
        }

        // A maximum stops stretching.
        static void ApplyMaximum(ref float min, ref float max, ref int stretch, float value)
        {
            max = value;
            if (max < min)
                min = max;
            stretch = 0;
        }

        // A fixed size never stretches.
        protected virtual void ApplyStyleSettings(GUIStyle style)
        {
            stretchWidth = style.fixedWidth == 0 && style.stretchWidth ? 1 : 0;
            stretchHeight = style.fixedHeight == 0 && style.stretchHeight ? 1 : 0;
            m_Style = style;
        }

        public virtual void SetVertical(float y, float height)
        {
            rect.y = y;
            rect.height = height;
        }

        public virtual void SetHorizontal(float x, float width)
        {
            rect.x = x;
            rect.width = width;
        }

        // A plain entry's sizes were settled when it was made.
        public virtual void CalcHeight()
        {
        }

        public virtual void CalcWidth()
        {
        }

        public virtual RectOffset margin
        {
            get { return style.margin; }
        }

        // Spaces are entries of the layout utility's space style.
        internal bool isSpace
        {
            get { return m_Style == GUILayoutUtility.spaceStyle; }
        }

        public override string ToString()
        {
            string styleName = m_Style != null && !string.IsNullOrEmpty(m_Style.name) ? m_Style.name : "(unnamed style)";
            return new string(' ', indent) + styleName + " " + GetType().Name +
                   " x " + rect.x + ".." + (rect.x + rect.width) +
                   " y " + rect.y + ".." + (rect.y + rect.height) +
                   " width " + minWidth + ".." + maxWidth + (stretchWidth != 0 ? " stretching" : "") +
                   " height " + minHeight + ".." + maxHeight + (stretchHeight != 0 ? " stretching" : "");
        }
    }
}
