using System;
using System.Collections.Generic;

namespace ZorvaEngine
{
    // Entries stacked left to right or top to bottom, itself an entry. Widths
    // are measured bottom-up and placed top-down before any height is
    // measured, so an entry whose height follows its width sees its final
    // width. Adjacent margins collapse to the larger one; the outer margins
    // are absorbed by a styled group's padding or handed to the parent.
    internal class GUILayoutGroup : GUILayoutEntry
    {
        public List<GUILayoutEntry> entries = new List<GUILayoutEntry>();
        RectOffset m_Margin = new RectOffset();
        public bool isVertical = true;
        public bool resetCoords = false;
        public float spacing = 0;
        public bool isWindow = false;
        public int windowID = -1;
        public int cursor = 0;
        public int stretchableCountX = 100;
        public int stretchableCountY = 100;
        public bool heightOptionGiven = false;
        public bool widthOptionGiven = false;
        public float childMinWidth = 100;
        public float childMaxWidth = 100;
        public float childMinHeight = 100;
        public float childMaxHeight = 100;

        public GUILayoutGroup()
            : base(0, 0, 0, 0, GUIStyle.none)
        {
        }

        public GUILayoutGroup(GUIStyle style, GUILayoutOption[] options)
            : base(0, 0, 0, 0, style)
        {
            if (options != null)
                ApplyOptions(options);
            CopyMargin(this.style.margin);
        }

        public override RectOffset margin
        {
            get { return m_Margin; }
        }

        // The entry effects first, then what only a group takes from options.
        public override void ApplyOptions(GUILayoutOption[] options)
        {
            if (options == null)
                return;
            base.ApplyOptions(options);
            foreach (GUILayoutOption option in options)
            {
                switch (option.type)
                {
                    case GUILayoutOption.Type.FixedWidth:
                    case GUILayoutOption.Type.MinWidth:
                    case GUILayoutOption.Type.MaxWidth:
                        widthOptionGiven = true;
                        break;
                    case GUILayoutOption.Type.FixedHeight:
                    case GUILayoutOption.Type.MinHeight:
                    case GUILayoutOption.Type.MaxHeight:
                        heightOptionGiven = true;
                        break;
                    case GUILayoutOption.Type.Spacing:
                        spacing = (int)option.value;
                        break;
                }
            }
        }

        protected override void ApplyStyleSettings(GUIStyle style)
        {
            base.ApplyStyleSettings(style);
            CopyMargin(style.margin);
        }

        void CopyMargin(RectOffset from)
        {
            m_Margin.left = from.left;
            m_Margin.right = from.right;
            m_Margin.top = from.top;
            m_Margin.bottom = from.bottom;
        }

        public void Add(GUILayoutEntry entry)
        {
            entries.Add(entry);
        }

        public void ResetCursor()
        {
            cursor = 0;
        }

        // During the event after layout, the controls take their rectangles
        // in the order the layout event measured them.
        public GUILayoutEntry GetNext()
        {
            if (cursor < entries.Count)
                return entries[cursor++];
            throw new ArgumentException(TooManyControls());
        }

        public Rect PeekNext()
        {
            if (cursor < entries.Count)
                return entries[cursor].rect;
            throw new ArgumentException(TooManyControls());
        }

        public Rect GetLast()
        {
            if (cursor == 0)
            {
                Debug.LogError("No control has been laid out in this group yet, so it has no last rectangle");
                return dummyRect;
            }
            if (cursor <= entries.Count)
                return entries[cursor - 1].rect;
            Debug.LogError(TooManyControls());
            return dummyRect;
        }

        string TooManyControls()
        {
            Event current = Event.current;
            string when = current != null ? "during a " + current.type + " event" : "outside any GUI event";
            return "The layout asked for control " + cursor + " of a group that holds only " + entries.Count +
                   " controls, " + when + ": the script placed more controls than during the layout event";
        }

        // Widths and heights are measured and placed by the same steps; the
        // axis decides which fields they read and write. A group stacks along
        // one axis (horizontal groups along the widths) and lays its children
        // side by side across the other.
        public override void CalcWidth()
        {
            Measure(true);
        }

        public override void CalcHeight()
        {
            Measure(false);
        }

        public override void SetHorizontal(float x, float width)
        {
            base.SetHorizontal(x, width);
            Place(true, x, width);
        }

        // A group without children keeps only the place it is given.
        public override void SetVertical(float y, float height)
        {
            base.SetVertical(y, height);
            if (entries.Count == 0)
                return;
            Place(false, y, height);
        }

        static float MinSize(GUILayoutEntry e, bool horizontal)
        {
            return horizontal ? e.minWidth : e.minHeight;
        }

        static float MaxSize(GUILayoutEntry e, bool horizontal)
        {
            return horizontal ? e.maxWidth : e.maxHeight;
        }

        static int Stretch(GUILayoutEntry e, bool horizontal)
        {
            return horizontal ? e.stretchWidth : e.stretchHeight;
        }

        // The offset on the side where the axis starts (left, top) and where it ends.
        static int Leading(RectOffset o, bool horizontal)
        {
            return horizontal ? o.left : o.top;
        }

        static int Trailing(RectOffset o, bool horizontal)
        {
            return horizontal ? o.right : o.bottom;
        }

        static void Measure(GUILayoutEntry child, bool horizontal)
        {
            if (horizontal)
                child.CalcWidth();
            else
                child.CalcHeight();
        }

        static void Place(GUILayoutEntry child, bool horizontal, float position, float size)
        {
            if (horizontal)
                child.SetHorizontal(position, size);
            else
                child.SetVertical(position, size);
        }

        void Measure(bool horizontal)
        {
            RectOffset padding = style.padding;
            if (entries.Count == 0)
            {
                float empty = Leading(padding, horizontal) + Trailing(padding, horizontal);
                if (horizontal)
                    maxWidth = minWidth = empty;
                else
                    maxHeight = minHeight = empty;
                return;
            }

            float childMin = 0, childMax = 0;
            int stretchable = 0;
            int leadMargin = 0, trailMargin = 0;
            bool first = true;
            if (isVertical == horizontal)
            {
                // Side by side: the widest child, the narrowest outer margins.
                // Widths count the children's margins (taken off again at the
                // end); heights do not.
                foreach (GUILayoutEntry child in entries)
                {
                    Measure(child, horizontal);
                    RectOffset m = child.margin;
                    if (!child.isSpace)
                    {
                        if (first)
                        {
                            leadMargin = Leading(m, horizontal);
                            trailMargin = Trailing(m, horizontal);
                            first = false;
                        }
                        else
                        {
                            leadMargin = Mathf.Min(Leading(m, horizontal), leadMargin);
                            trailMargin = Mathf.Min(Trailing(m, horizontal), trailMargin);
                        }
                        float across = horizontal ? m.horizontal : 0;
                        childMin = Mathf.Max(MinSize(child, horizontal) + across, childMin);
                        childMax = Mathf.Max(MaxSize(child, horizontal) + across, childMax);
                    }
                    stretchable += Stretch(child, horizontal);
                }
                if (horizontal)
                {
                    childMin -= leadMargin + trailMargin;
                    childMax -= leadMargin + trailMargin;
                }
            }
            else
            {
                // Stacked: the sizes with the spacing and the larger of each
                // two neighbouring margins between them.
                int lastMargin = 0;
                foreach (GUILayoutEntry child in entries)
                {
                    Measure(child, horizontal);
                    RectOffset m = child.margin;
                    if (!child.isSpace)
                    {
                        int gap;
                        if (first)
                        {
                            gap = 0;
                            first = false;
                        }
                        else
                        {
                            gap = Mathf.Max(lastMargin, Leading(m, horizontal));
                        }
                        childMin += MinSize(child, horizontal) + spacing + gap;
                        childMax += MaxSize(child, horizontal) + spacing + gap;
                        lastMargin = Trailing(m, horizontal);
                    }
                    else
                    {
                        childMin += MinSize(child, horizontal);
                        childMax += MaxSize(child, horizontal);
                    }
                    stretchable += Stretch(child, horizontal);
                }
                childMin -= spacing;
                childMax -= spacing;
                leadMargin = Leading(entries[0].margin, horizontal);
                trailMargin = lastMargin;
            }

            // A styled group, or one given an option of the other axis, keeps
            // the children's outer margins inside its padding; a bare one
            // hands them on as its own.
            float leadPadding, trailPadding;
            bool otherAxisOptionGiven = horizontal ? heightOptionGiven : widthOptionGiven;
            if (style != GUIStyle.none || otherAxisOptionGiven)
            {
                leadPadding = Mathf.Max(Leading(padding, horizontal), leadMargin);
                trailPadding = Mathf.Max(Trailing(padding, horizontal), trailMargin);
            }
            else
            {
                if (horizontal)
                {
                    m_Margin.left = leadMargin;
                    m_Margin.right = trailMargin;
                }
                else
                {
                    m_Margin.top = leadMargin;
                    m_Margin.bottom = trailMargin;
                }
                leadPadding = trailPadding = 0;
            }

            // A size set by an option is a lower bound; only a group without
            // a maximum stretches, by its children's weights and its style's.
            float min = Mathf.Max(MinSize(this, horizontal), childMin + leadPadding + trailPadding);
            float max = MaxSize(this, horizontal);
            int stretch = Stretch(this, horizontal);
            if (max == 0)
            {
                stretch += stretchable + ((horizontal ? style.stretchWidth : style.stretchHeight) ? 1 : 0);
                max = childMax + leadPadding + trailPadding;
            }
            else
            {
                stretch = 0;
            }
            max = Mathf.Max(max, min);
            float styleFixed = horizontal ? style.fixedWidth : style.fixedHeight;
            if (styleFixed != 0)
            {
                max = min = styleFixed;
                stretch = 0;
            }

            if (horizontal)
            {
                childMinWidth = childMin;
                childMaxWidth = childMax;
                stretchableCountX = stretchable;
                minWidth = min;
                maxWidth = max;
                stretchWidth = stretch;
            }
            else
            {
                childMinHeight = childMin;
                childMaxHeight = childMax;
                stretchableCountY = stretchable;
                minHeight = min;
                maxHeight = max;
                stretchHeight = stretch;
            }
        }

        void Place(bool horizontal, float position, float size)
        {
            if (resetCoords)
                position = 0;
            RectOffset padding = style.padding;
            if (isVertical == horizontal)
            {
                // Across the stacking direction each child gets the whole
                // size less its margins, unrounded.
                if (style != GUIStyle.none)
                {
                    foreach (GUILayoutEntry child in entries)
                    {
                        RectOffset m = child.margin;
                        float offset = Mathf.Max(Leading(m, horizontal), Leading(padding, horizontal));
                        float childSize = size - Mathf.Max(Trailing(m, horizontal), Trailing(padding, horizontal)) - offset;
                        PlaceAcross(child, horizontal, position + offset, childSize);
                    }
                }
                else
                {
                    float basePosition = position - Leading(m_Margin, horizontal);
                    float baseSize = size + Leading(m_Margin, horizontal) + Trailing(m_Margin, horizontal);
                    foreach (GUILayoutEntry child in entries)
                    {
                        RectOffset m = child.margin;
                        PlaceAcross(child, horizontal, basePosition + Leading(m, horizontal),
                                    baseSize - Leading(m, horizontal) - Trailing(m, horizontal));
                    }
                }
                return;
            }

            if (style != GUIStyle.none)
            {
                float leadPad = Leading(padding, horizontal), trailPad = Trailing(padding, horizontal);
                if (entries.Count != 0)
                {
                    leadPad = Mathf.Max(leadPad, Leading(entries[0].margin, horizontal));
                    trailPad = Mathf.Max(trailPad, Trailing(entries[entries.Count - 1].margin, horizontal));
                }
                position += leadPad;
                size -= trailPad + leadPad;
            }

            // Every child first takes the same fraction of its own range;
            // what is left beyond all maxima goes to the stretching children
            // by weight.
            float childMin = horizontal ? childMinWidth : childMinHeight;
            float childMax = horizontal ? childMaxWidth : childMaxHeight;
            int stretchable = horizontal ? stretchableCountX : stretchableCountY;
            float available = size - spacing * (entries.Count - 1);
            float t = 0;
            if (childMin != childMax)
                t = Mathf.Clamp((available - childMin) / (childMax - childMin), 0, 1);
            float extraPerWeight = 0;
            if (available > childMax && stretchable > 0)
                extraPerWeight = (available - childMax) / stretchable;

            int lastMargin = 0;
            bool first = true;
            foreach (GUILayoutEntry child in entries)
            {
                float childSize = Mathf.Lerp(MinSize(child, horizontal), MaxSize(child, horizontal), t) +
                                  extraPerWeight * Stretch(child, horizontal);
                if (!child.isSpace)
                {
                    RectOffset m = child.margin;
                    int gap = Leading(m, horizontal);
                    if (first)
                    {
                        gap = 0;
                        first = false;
                    }
                    position += Mathf.Max(lastMargin, gap);
                    lastMargin = Trailing(m, horizontal);
                }
                Place(child, horizontal, Mathf.Round(position), Mathf.Round(childSize));
                position += childSize + spacing;
            }
        }

        // A child that does not stretch keeps to its own range.
        static void PlaceAcross(GUILayoutEntry child, bool horizontal, float position, float size)
        {
            if (Stretch(child, horizontal) != 0)
                Place(child, horizontal, position, size);
            else
                Place(child, horizontal, position, Mathf.Clamp(size, MinSize(child, horizontal), MaxSize(child, horizontal)));
        }

        public override string ToString()
        {
            string text = base.ToString() + " children's height from " + childMinHeight + "\n";
            indent += 4;
            foreach (GUILayoutEntry child in entries)
                text += child.ToString() + "\n";
            indent -= 4;
            return text;
        }
    }
}
