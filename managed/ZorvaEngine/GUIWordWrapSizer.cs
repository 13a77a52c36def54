using System;

namespace ZorvaEngine
{
    // The entry of content whose height depends on its width (wrapped text):
    // its widths are measured with the content, its height only once the
    // horizontal placement has settled its width. Heights given by options
    // stay as given.
    internal sealed class GUIWordWrapSizer : GUILayoutEntry
    {
        // A copy: the caller's content is often a shared temporary that the
        // next control overwrites before the layout runs.
        readonly GUIContent content;
        readonly float forcedMinHeight;
        readonly float forcedMaxHeight;

        public GUIWordWrapSizer(GUIStyle style, GUIContent content, GUILayoutOption[] options)
            : base(0, 0, 0, 0, style)
        {
            this.content = new GUIContent(content);
            ApplyOptions(options);
            forcedMinHeight = minHeight;
            forcedMaxHeight = maxHeight;
        }

        // A width an option gave is kept; only the missing ones are measured.
        public override void CalcWidth()
        {
            if (minWidth != 0 && maxWidth != 0)
                return;
            float measuredMin, measuredMax;
            style.CalcMinMaxWidth(content, out measuredMin, out measuredMax);
            if (minWidth == 0)
                minWidth = measuredMin;
            if (maxWidth == 0)
                maxWidth = measuredMax;
        }

        public override void CalcHeight()
        {
            if (forcedMinHeight != 0 && forcedMaxHeight != 0)
                return;
            float height = style.CalcHeight(content, rect.width);
            minHeight = forcedMinHeight != 0 ? forcedMinHeight : height;
            maxHeight = forcedMaxHeight != 0 ? forcedMaxHeight : height;
        }
    }
}
