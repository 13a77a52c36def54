using System;

namespace ZorvaEngine
{
    // Sliders and scrollbars. A slider is a trough with a thumb, worked by
    // the slider handler; a scrollbar is a slider whose thumb has a size,
    // with an arrow button at each end that steps the value and repeats while
    // held: the first step at the press, the next one 250 ms later, then one
    // every 30 ms.
    public partial class GUI
    {
        private const int kFirstArrowDelayMilliseconds = 250;
        private const int kRepeatArrowDelayMilliseconds = 30;

        // What a held slider or arrow asks for between steps; the player has
        // no editor window to repaint.
        internal static void RequestRepaint()
        {
            InternalRepaintEditorWindow();
        }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
        {
            return Slider(position, value, 0, leftValue, rightValue, skin.horizontalSlider, skin.horizontalSliderThumb,
                          true, SliderControlID(position));
        }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue,
                                             GUIStyle slider, GUIStyle thumb)
        {
            return Slider(position, value, 0, leftValue, rightValue, slider, thumb, true, SliderControlID(position));
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue)
        {
            return Slider(position, value, 0, topValue, bottomValue, skin.verticalSlider, skin.verticalSliderThumb,
                          false, SliderControlID(position));
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue,
                                           GUIStyle slider, GUIStyle thumb)
        {
            return Slider(position, value, 0, topValue, bottomValue, slider, thumb, false, SliderControlID(position));
        }

        // A slider's ID; outside a pass there is no list to take it from, so
        // the pass check comes first.
        private static int SliderControlID(Rect position)
        {
            GUIUtility.CheckInsideGUI();
            return GUIUtility.AllocateControlID(sliderHint, FocusType.Native, position);
        }

        public static float Slider(Rect position, float value, float size, float start, float end, GUIStyle slider,
                                   GUIStyle thumb, bool horiz, int id)
        {
            GUIUtility.CheckInsideGUI();
            SliderHandler handler = new SliderHandler(position, value, size, start, end, slider, thumb, horiz, id);
            return handler.Run();
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue)
        {
            GUISkin current = skin;
            return Scroller(position, value, size, leftValue, rightValue, current.horizontalScrollbar,
                            current.horizontalScrollbarThumb, current.horizontalScrollbarLeftButton,
                            current.horizontalScrollbarRightButton, true);
        }

        // The thumb and the arrows are the skin's styles named after the
        // given one.
        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                                                GUIStyle style)
        {
            GUISkin current = skin;
            return Scroller(position, value, size, leftValue, rightValue, style,
                            current.GetStyle(style.name + GUIChoices.ScrollbarThumbSuffix),
                            current.GetStyle(style.name + GUIChoices.HorizontalScrollbarLeftButtonSuffix),
                            current.GetStyle(style.name + GUIChoices.HorizontalScrollbarRightButtonSuffix), true);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
        {
            GUISkin current = skin;
            return Scroller(position, value, size, topValue, bottomValue, current.verticalScrollbar,
                            current.verticalScrollbarThumb, current.verticalScrollbarUpButton,
                            current.verticalScrollbarDownButton, false);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                                              GUIStyle style)
        {
            GUISkin current = skin;
            return Scroller(position, value, size, topValue, bottomValue, style,
                            current.GetStyle(style.name + GUIChoices.ScrollbarThumbSuffix),
                            current.GetStyle(style.name + GUIChoices.VerticalScrollbarUpButtonSuffix),
                            current.GetStyle(style.name + GUIChoices.VerticalScrollbarDownButtonSuffix), false);
        }

        internal static float Scroller(Rect position, float value, float size, float leftValue, float rightValue,
                                       GUIStyle slider, GUIStyle thumb, GUIStyle leftButton, GUIStyle rightButton,
                                       bool horiz)
        {
            GUIUtility.CheckInsideGUI();
            int id = GUIUtility.AllocateControlID(sliderHint, FocusType.Passive, position);
            Rect trough, first, second;
            if (horiz)
            {
                trough = new Rect(position.x + leftButton.fixedWidth, position.y,
                                  position.width - leftButton.fixedWidth - rightButton.fixedWidth, position.height);
                first = new Rect(position.x, position.y, leftButton.fixedWidth, position.height);
                second = new Rect(position.maxX - rightButton.fixedWidth, position.y, rightButton.fixedWidth,
                                  position.height);
            }
            else
            {
                trough = new Rect(position.x, position.y + leftButton.fixedHeight, position.width,
                                  position.height - leftButton.fixedHeight - rightButton.fixedHeight);
                first = new Rect(position.x, position.y, position.width, leftButton.fixedHeight);
                second = new Rect(position.x, position.maxY - rightButton.fixedHeight, position.width,
                                  rightButton.fixedHeight);
            }
            value = Slider(trough, value, size, leftValue, rightValue, slider, thumb, horiz, id);

            bool wasMouseUp = Event.current.type == EventType.MouseUp;
            // Not a number on either side steps as a reversed range.
            float direction = leftValue < rightValue ? 1 : -1;
            if (ScrollerRepeatButton(id, first, leftButton))
                value -= scrollStepSize * direction;
            if (ScrollerRepeatButton(id, second, rightButton))
                value += scrollStepSize * direction;
            // A release over an arrow ends its repeat: the next press steps
            // at once.
            if (wasMouseUp && Event.current.type == EventType.Used)
                scrollControlID = 0;

            if (leftValue < rightValue)
                return Mathf.Clamp(value, leftValue, rightValue - size);
            return Mathf.Clamp(value, rightValue, leftValue - size);
        }

        internal static bool ScrollerRepeatButton(int scrollerID, Rect rect, GUIStyle style)
        {
            bool due = false;
            if (DoRepeatButton(rect, GUIContent.none, style, FocusType.Passive))
            {
                bool first = scrollControlID != scrollerID;
                scrollControlID = scrollerID;
                DateTime now = LocalClock.GetLocalNow();
                if (first)
                {
                    changed = true;
                    due = true;
                    nextScrollStepTime = now.AddMilliseconds(kFirstArrowDelayMilliseconds);
                }
                else if (now >= nextScrollStepTime)
                {
                    changed = true;
                    due = true;
                    nextScrollStepTime = now.AddMilliseconds(kRepeatArrowDelayMilliseconds);
                }
                if (Event.current.type == EventType.Repaint)
                    RequestRepaint();
            }
            return due;
        }
    }
}
