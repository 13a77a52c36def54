using System;

namespace ZorvaEngine
{
    // One slider (or scrollbar thumb) in one GUI event: draws the track and
    // the thumb, starts and follows thumb drags, jumps to a clicked value and
    // pages through the range while the track beside the thumb is held. The
    // value arithmetic runs in double precision; each result is stored as a
    // float.
    internal struct SliderHandler
    {
        // The hit area of a thumb is never smaller than this on either side,
        // so that a thin thumb can still be grabbed with a finger.
        private const float kMinimumThumbHitSize = 12.0f;
        // One page step moves by this much of the visible size.
        private const float kPageFraction = 0.9f;
        private const int kFirstPageDelayMilliseconds = 250;
        private const int kRepeatPageDelayMilliseconds = 30;

        private readonly Rect position;
        private readonly float currentValue;
        private readonly float size;
        private readonly float start;
        private readonly float end;
        private readonly GUIStyle slider;
        private readonly GUIStyle thumb;
        private readonly bool horiz;
        private readonly int id;
        private Rect m_ThumbRect;
        private bool m_HaveThumbRect;

        public SliderHandler(Rect position, float currentValue, float size, float start, float end, GUIStyle slider,
                             GUIStyle thumb, bool horiz, int id)
        {
            this.position = position;
            this.currentValue = currentValue;
            this.size = size;
            this.start = start;
            this.end = end;
            this.slider = slider;
            this.thumb = thumb;
            this.horiz = horiz;
            this.id = id;
            m_ThumbRect = new Rect();
            m_HaveThumbRect = false;
        }

        public float Run()
        {
            if (slider == null || thumb == null)
                return currentValue;
            switch (CurrentEventType())
            {
            case EventType.MouseDown:
                return OnMouseDown();
            case EventType.MouseDrag:
                return OnMouseDrag();
            case EventType.MouseUp:
                return OnMouseUp();
            case EventType.Repaint:
                return OnRepaint();
            default:
                return currentValue;
            }
        }

        private float OnMouseDown()
        {
            if (!position.Contains(CurrentEvent().mousePosition) || IsEmptySlider())
                return currentValue;
            GUI.scrollTroughSide = 0;
            GUIUtility.hotControl = id;
            CurrentEvent().Use();
            if (ThumbSelectionRect().Contains(CurrentEvent().mousePosition))
            {
                StartDraggingWithValue(ClampedCurrentValue());
                return currentValue;
            }
            GUI.changed = true;
            if (SupportsPageMovements())
            {
                SliderState().isDragging = false;
                GUI.nextScrollStepTime = LocalClock.GetLocalNow().AddMilliseconds(kFirstPageDelayMilliseconds);
                GUI.scrollTroughSide = CurrentScrollTroughSide();
                return PageMovementValue();
            }
            float newValue = ValueForCurrentMousePosition();
            StartDraggingWithValue(newValue);
            return Clamp(newValue);
        }

        private float OnMouseDrag()
        {
            if (GUIUtility.hotControl != id)
                return currentValue;
            SliderState state = SliderState();
            if (!state.isDragging)
                return currentValue;
            GUI.changed = true;
            CurrentEvent().Use();
            double deltaPos = (double)MousePosition() - state.dragStartPos;
            float newValue = (float)(state.dragStartValue + deltaPos / PixelsPerValue());
            return Clamp(newValue);
        }

        private float OnMouseUp()
        {
            if (GUIUtility.hotControl == id)
            {
                CurrentEvent().Use();
                GUIUtility.hotControl = 0;
            }
            return currentValue;
        }

        private float OnRepaint()
        {
            slider.Draw(position, GUIContent.none, id);
            thumb.Draw(ThumbRect(), GUIContent.none, id);
            if (GUIUtility.hotControl != id || !position.Contains(CurrentEvent().mousePosition) || IsEmptySlider())
                return currentValue;
            if (ThumbRect().Contains(CurrentEvent().mousePosition))
            {
                // A paging thumb that has come under the mouse stops there.
                if (GUI.scrollTroughSide != 0)
                    GUIUtility.hotControl = 0;
                return currentValue;
            }
            GUI.RequestRepaint();
            DateTime now = LocalClock.GetLocalNow();
            if (now < GUI.nextScrollStepTime)
                return currentValue;
            if (CurrentScrollTroughSide() != GUI.scrollTroughSide)
                return currentValue;
            GUI.nextScrollStepTime = now.AddMilliseconds(kRepeatPageDelayMilliseconds);
            if (SupportsPageMovements())
            {
                SliderState().isDragging = false;
                GUI.changed = true;
                return PageMovementValue();
            }
            return ClampedCurrentValue();
        }

        // ------------------------------------------------ geometry and values

        private EventType CurrentEventType()
        {
            return CurrentEvent().GetTypeForControl(id);
        }

        private static Event CurrentEvent()
        {
            return Event.current;
        }

        private int CurrentScrollTroughSide()
        {
            float mouse = horiz ? CurrentEvent().mousePosition.x : CurrentEvent().mousePosition.y;
            float thumbOrigin = horiz ? ThumbRect().x : ThumbRect().y;
            return mouse > thumbOrigin ? 1 : -1;
        }

        private bool IsEmptySlider()
        {
            return start == end;
        }

        private bool SupportsPageMovements()
        {
            return size != 0 && GUI.usePageScrollbars;
        }

        private float PageMovementValue()
        {
            double sign = start > end ? -1.0 : 1.0;
            double step = (double)size * sign * kPageFraction;
            float newValue = MousePosition() > PageUpMovementBound()
                ? (float)(currentValue + step)
                : (float)(currentValue - step);
            return Clamp(newValue);
        }

        private float PageUpMovementBound()
        {
            Rect thumbRect = ThumbRect();
            if (horiz)
                return (float)((double)thumbRect.maxX - position.x);
            return (float)((double)thumbRect.maxY - position.y);
        }

        private float ValueForCurrentMousePosition()
        {
            double halfThumb = (double)(horiz ? ThumbRect().width : ThumbRect().height) * 0.5;
            return (float)(((double)MousePosition() - halfThumb) / PixelsPerValue() + start - (double)size * 0.5);
        }

        private float Clamp(float value)
        {
            return Mathf.Clamp(value, MinValue(), MaxValue());
        }

        private float ClampedCurrentValue()
        {
            return Clamp(currentValue);
        }

        internal Rect ThumbSelectionRect()
        {
            Rect rect = ThumbRect();
            if (rect.width < kMinimumThumbHitSize)
            {
                rect.x = (float)((double)rect.x - (kMinimumThumbHitSize - (double)rect.width) / 2.0);
                rect.width = kMinimumThumbHitSize;
            }
            if (rect.height < kMinimumThumbHitSize)
            {
                rect.y = (float)((double)rect.y - (kMinimumThumbHitSize - (double)rect.height) / 2.0);
                rect.height = kMinimumThumbHitSize;
            }
            return rect;
        }

        private void StartDraggingWithValue(float dragStartValue)
        {
            SliderState state = SliderState();
            state.dragStartPos = MousePosition();
            state.dragStartValue = dragStartValue;
            state.isDragging = true;
        }

        private SliderState SliderState()
        {
            return (SliderState)GUIUtility.GetStateObjectFor(typeof(SliderState), id);
        }

        internal Rect ThumbRect()
        {
            if (!m_HaveThumbRect)
            {
                m_ThumbRect = horiz ? HorizontalThumbRect() : VerticalThumbRect();
                m_HaveThumbRect = true;
            }
            return m_ThumbRect;
        }

        private Rect VerticalThumbRect()
        {
            double pixelsPerValue = PixelsPerValue();
            RectOffset pad = slider.padding;
            double cv = ClampedCurrentValue();
            float x = (float)((double)position.x + pad.left);
            float width = (float)((double)position.width - (pad.left + pad.right));
            if (start < end)
                return new Rect(x, (float)((cv - start) * pixelsPerValue + position.y + pad.top), width,
                                (float)(size * pixelsPerValue + ThumbSize()));
            return new Rect(x, (float)((cv + size - start) * pixelsPerValue + position.y + pad.top), width,
                            (float)(size * -pixelsPerValue + ThumbSize()));
        }

        private Rect HorizontalThumbRect()
        {
            double pixelsPerValue = PixelsPerValue();
            RectOffset pad = slider.padding;
            double cv = ClampedCurrentValue();
            float y = (float)((double)position.y + pad.top);
            float height = (float)((double)position.height - (pad.top + pad.bottom));
            if (start < end)
                return new Rect((float)((cv - start) * pixelsPerValue + position.x + pad.left), y,
                                (float)(size * pixelsPerValue + ThumbSize()), height);
            return new Rect((float)((cv + size - start) * pixelsPerValue + position.x + pad.left), y,
                            (float)(size * -pixelsPerValue + ThumbSize()), height);
        }

        private float MinValue()
        {
            return Mathf.Min(start, end);
        }

        private float MaxValue()
        {
            return (float)((double)Mathf.Max(start, end) - size);
        }

        private float MousePosition()
        {
            if (horiz)
                return (float)((double)CurrentEvent().mousePosition.x - position.x);
            return (float)((double)CurrentEvent().mousePosition.y - position.y);
        }

        // Pixels along the axis for one unit of value; negative when the
        // range runs backwards.
        private float PixelsPerValue()
        {
            if (horiz)
                return (float)(((double)position.width - slider.padding.horizontal - ThumbSize()) / ((double)end - start));
            return (float)(((double)position.height - slider.padding.vertical - ThumbSize()) / ((double)end - start));
        }

        private float ThumbSize()
        {
            if (horiz)
                return thumb.fixedWidth != 0 ? thumb.fixedWidth : thumb.padding.horizontal;
            return thumb.fixedHeight != 0 ? thumb.fixedHeight : thumb.padding.vertical;
        }
    }
}
