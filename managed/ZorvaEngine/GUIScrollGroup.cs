using System;

namespace ZorvaEngine
{
    // The group behind a layout scroll view. Its content may be larger than
    // the room it gets: the content's own range is kept as the client size
    // the scroll view scrolls over, the group itself can shrink to 32
    // pixels, and a scrollbar that is needed takes its room from the side or
    // the bottom.
    internal class GUIScrollGroup : GUILayoutGroup
    {
        // The content's own ranges from the last measurement.
        public float calcMinWidth;
        public float calcMaxWidth;
        public float calcMinHeight;
        public float calcMaxHeight;
        // The size of the scrolled area given to the content.
        public float clientWidth;
        public float clientHeight;
        public bool needsHorizontalScrollbar;
        public bool needsVerticalScrollbar;
        // Their fixed size and margin give the room a scrollbar takes.
        public GUIStyle horizontalScrollbar = GUIStyle.none;
        public GUIStyle verticalScrollbar = GUIStyle.none;

        const float kShrinkableSize = 32;

        public override void CalcWidth()
        {
            float origMin = minWidth;
            float origMax = maxWidth;
            minWidth = maxWidth = 0;
            base.CalcWidth();
            calcMinWidth = minWidth;
            calcMaxWidth = maxWidth;
            Shrink(ref minWidth, ref maxWidth, ref stretchWidth, origMin, origMax);
        }

        public override void CalcHeight()
        {
            float origMin = minHeight;
            float origMax = maxHeight;
            minHeight = maxHeight = 0;
            base.CalcHeight();
            calcMinHeight = minHeight;
            calcMaxHeight = maxHeight;
            if (needsHorizontalScrollbar)
            {
                float scrollbar = horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                minHeight += scrollbar;
                maxHeight += scrollbar;
            }
            Shrink(ref minHeight, ref maxHeight, ref stretchHeight, origMin, origMax);
        }

        // The group can shrink below its content, which scrolls; sizes the
        // options asked for win over the content's.
        static void Shrink(ref float min, ref float max, ref int stretch, float origMin, float origMax)
        {
            if (min > kShrinkableSize)
                min = kShrinkableSize;
            if (origMin != 0)
                min = origMin;
            if (origMax != 0)
            {
                max = origMax;
                stretch = 0;
            }
        }

        // Content narrower than the room gets all of it; wider content keeps
        // its minimum and a horizontal scrollbar. The group's own rectangle
        // is the width it was given either way.
        public override void SetHorizontal(float x, float width)
        {
            float available = width;
            if (needsVerticalScrollbar)
                available -= verticalScrollbar.fixedWidth + verticalScrollbar.margin.left;
            float client;
            if (available < calcMinWidth)
            {
                needsHorizontalScrollbar = true;
                client = calcMinWidth;
            }
            else
            {
                needsHorizontalScrollbar = false;
                client = available;
            }
            minWidth = calcMinWidth;
            maxWidth = calcMaxWidth;
            base.SetHorizontal(x, client);
            rect.width = width;
            clientWidth = client;
        }

        public override void SetVertical(float y, float height)
        {
            float available = height;
            if (needsHorizontalScrollbar)
                available -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
            if (available < calcMinHeight)
            {
                // Too tall: a vertical scrollbar will be shown, so when none
                // was counted yet the width is placed again beside it, and
                // the heights measured again at that width.
                if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
                {
                    clientWidth = rect.width - verticalScrollbar.fixedWidth - verticalScrollbar.margin.left;
                    if (clientWidth < calcMinWidth)
                        clientWidth = calcMinWidth;
                    float outerWidth = rect.width;
                    SetHorizontal(rect.x, clientWidth);
                    CalcHeight();
                    rect.width = outerWidth;
                }
                float origMinHeight = minHeight;
                float origMaxHeight = maxHeight;
                minHeight = calcMinHeight;
                maxHeight = calcMaxHeight;
                base.SetVertical(y, calcMinHeight);
                minHeight = origMinHeight;
                maxHeight = origMaxHeight;
                rect.height = height;
                clientHeight = calcMinHeight;
            }
            else
            {
                minHeight = calcMinHeight;
                maxHeight = calcMaxHeight;
                base.SetVertical(y, available);
                rect.height = height;
                clientHeight = available;
            }
        }
    }
}
