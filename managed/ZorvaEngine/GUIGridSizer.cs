using System;

namespace ZorvaEngine
{
    // The entry of a selection grid: equally sized buttons, xCount to a row.
    // The button size comes from the button style's fixed size, else from
    // the sizes the options gave the whole grid, else from the widest and
    // tallest content; everything is settled when the entry is made.
    internal sealed class GUIGridSizer : GUILayoutEntry
    {
        readonly int count;
        readonly int xCount;
        // -1 while not known.
        float minButtonWidth = -1;
        float maxButtonWidth = -1;
        float minButtonHeight = -1;
        float maxButtonHeight = -1;

        public GUIGridSizer(GUIContent[] contents, int xCount, GUIStyle buttonStyle, GUILayoutOption[] options)
            : base(0, 0, 0, 0, GUIStyle.none)
        {
            count = contents.Length;
            // A negative count of buttons to a row would measure negative
            // sizes: it is no row at all, like 0.
            this.xCount = Math.Max(xCount, 0);
            ApplyStyleSettings(buttonStyle);
            ApplyOptions(options);
            if (this.xCount == 0 || count == 0)
                return;

            int rows = count / this.xCount + (count % this.xCount != 0 ? 1 : 0);
            RectOffset margin = buttonStyle.margin;
            float hSpacing = Math.Max(margin.left, margin.right) * (this.xCount - 1);
            float vSpacing = Math.Max(margin.top, margin.bottom) * (rows - 1);

            if (buttonStyle.fixedWidth != 0)
                minButtonWidth = maxButtonWidth = buttonStyle.fixedWidth;
            if (buttonStyle.fixedHeight != 0)
                minButtonHeight = maxButtonHeight = buttonStyle.fixedHeight;

            // Sizes the options gave the whole grid, shared out per button.
            if (minButtonWidth == -1)
            {
                if (minWidth != 0)
                    minButtonWidth = (minWidth - hSpacing) / this.xCount;
                if (maxWidth != 0)
                    maxButtonWidth = (maxWidth - hSpacing) / this.xCount;
            }
            if (minButtonHeight == -1)
            {
                if (minHeight != 0)
                    minButtonHeight = (minHeight - vSpacing) / rows;
                if (maxHeight != 0)
                    maxButtonHeight = (maxHeight - vSpacing) / rows;
            }

            if (minButtonWidth == -1 || maxButtonWidth == -1 || minButtonHeight == -1 || maxButtonHeight == -1)
            {
                float widest = 0, tallest = 0;
                foreach (GUIContent content in contents)
                {
                    Vector2 size = buttonStyle.CalcSize(content);
                    widest = Mathf.Max(widest, size.x);
                    tallest = Mathf.Max(tallest, size.y);
                }
                if (minButtonWidth == -1)
                    minButtonWidth = maxButtonWidth != -1 ? Mathf.Min(widest, maxButtonWidth) : widest;
                if (maxButtonWidth == -1)
                    maxButtonWidth = minButtonWidth != -1 ? Mathf.Max(widest, minButtonWidth) : widest;
                if (minButtonHeight == -1)
                    minButtonHeight = maxButtonHeight != -1 ? Mathf.Min(tallest, maxButtonHeight) : tallest;
                if (maxButtonHeight == -1)
                    maxButtonHeight = minButtonHeight != -1 ? Mathf.Max(tallest, minButtonHeight) : tallest;
            }

            minWidth = minButtonWidth * this.xCount + hSpacing;
            maxWidth = maxButtonWidth * this.xCount + hSpacing;
            minHeight = minButtonHeight * rows + vSpacing;
            maxHeight = maxButtonHeight * rows + vSpacing;
        }

        // The grid's rectangle request: the layout event announces the grid,
        // the used event gets the placeholder, any other event the laid-out
        // rectangle.
        public static Rect GetRect(GUIContent[] contents, int xCount, GUIStyle style, GUILayoutOption[] options)
        {
            switch (Event.current.type)
            {
            case EventType.Layout:
                GUILayoutUtility.current.topLevel.Add(new GUIGridSizer(contents, xCount, style, options));
                return new Rect(0, 0, 0, 0);
            case EventType.Used:
                return dummyRect;
            default:
                return GUILayoutUtility.current.topLevel.GetNext().rect;
            }
        }
    }
}
