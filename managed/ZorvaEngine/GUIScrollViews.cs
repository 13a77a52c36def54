using System;
using System.Collections.Generic;

namespace ZorvaEngine
{
    // Scroll views: a larger content area seen through a rectangle on the
    // screen, with scrollbars only where the content does not fit and the
    // mouse wheel over it. Controls drawn between the open and the close are
    // placed in content coordinates.
    public partial class GUI
    {
        // The open scroll views, innermost on top.
        internal static Stack<ScrollViewState> scrollViewStates;

        // How far one wheel step moves a scroll view.
        const float kWheelStep = 20;

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, skin.horizontalScrollbar,
                                   skin.verticalScrollbar, skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                              bool alwaysShowVertical)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                   skin.horizontalScrollbar, skin.verticalScrollbar, skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, GUIStyle horizontalScrollbar,
                                              GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, horizontalScrollbar, verticalScrollbar,
                                   skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                              bool alwaysShowVertical, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                   horizontalScrollbar, verticalScrollbar, skin.scrollView);
        }

        // The game's scripts open their scroll areas by this name.
        public static Vector2 OpenScrollArea(Rect position, Vector2 scrollPosition, Rect viewRect)
        {
            return BeginScrollView(position, scrollPosition, viewRect);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                              bool alwaysShowVertical, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                              GUIStyle background)
        {
            GUIUtility.CheckInsideGUI();
            int id = GUIUtility.AllocateControlID(scrollViewHint, FocusType.Passive);
            ScrollViewState state = (ScrollViewState)GUIUtility.GetStateObjectFor(typeof(ScrollViewState), id);
            // A wheel turn or a scroll-to request overrides what the script passes.
            if (state.apply)
            {
                scrollPosition = state.scrollPosition;
                state.apply = false;
            }
            state.position = position;
            state.scrollPosition = scrollPosition;
            state.visibleRect = new Rect(viewRect.x, viewRect.y,
                                         position.width - verticalScrollbar.fixedWidth + verticalScrollbar.margin.left,
                                         position.height - horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top);
            scrollViewStates.Push(state);

            Rect clip = position;
            Event evt = Event.current;
            switch (evt.type)
            {
            case EventType.Layout:
                // The two scrollbars' IDs, so that the layout event takes as
                // many as the others whatever bars they show.
                TakePassiveIDs(sliderHint, repeatButtonHint, repeatButtonHint);
                TakePassiveIDs(sliderHint, repeatButtonHint, repeatButtonHint);
                break;
            case EventType.Used:
                break;
            default:
                bool needHorizontal = alwaysShowHorizontal, needVertical = alwaysShowVertical;
                if (needHorizontal || viewRect.width > clip.width)
                {
                    clip.height -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                    needHorizontal = true;
                }
                if (needVertical || viewRect.height > clip.height)
                {
                    clip.width -= verticalScrollbar.fixedWidth + verticalScrollbar.margin.left;
                    needVertical = true;
                    // The vertical bar narrowed the clip: the content may not fit in width now.
                    if (!needHorizontal && viewRect.width > clip.width)
                    {
                        clip.height -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                        needHorizontal = true;
                    }
                }
                if (evt.type == EventType.Repaint && !object.ReferenceEquals(background, GUIStyle.none))
                    background.Draw(position, position.Contains(evt.mousePosition), false, needHorizontal && needVertical, false);

                if (needHorizontal && !object.ReferenceEquals(horizontalScrollbar, GUIStyle.none))
                {
                    scrollPosition.x = HorizontalScrollbar(
                        new Rect(position.x, position.maxY - horizontalScrollbar.fixedHeight, clip.width, horizontalScrollbar.fixedHeight),
                        scrollPosition.x, clip.width, 0, viewRect.width, horizontalScrollbar);
                }
                else
                {
                    TakePassiveIDs(sliderHint, repeatButtonHint, repeatButtonHint);
                    scrollPosition.x = 0;
                }
                if (needVertical && !object.ReferenceEquals(verticalScrollbar, GUIStyle.none))
                {
                    scrollPosition.y = VerticalScrollbar(
                        new Rect(clip.maxX + verticalScrollbar.margin.left, clip.y, verticalScrollbar.fixedWidth, clip.height),
                        scrollPosition.y, clip.height, 0, viewRect.height, verticalScrollbar);
                }
                else
                {
                    scrollPosition.y = 0;
                    TakePassiveIDs(sliderHint, repeatButtonHint, repeatButtonHint);
                }
                break;
            }
            // Whole-pixel offsets, so that content never sits on half pixels.
            GUIClip.Push(clip, new Vector2(Mathf.Round(-scrollPosition.x - viewRect.x), Mathf.Round(-scrollPosition.y - viewRect.y)));
            return scrollPosition;
        }

        // The IDs a scrollbar takes (its own and its two arrows') where none is drawn.
        static void TakePassiveIDs(int first, int second, int third)
        {
            GUIUtility.AllocateControlID(first, FocusType.Passive);
            GUIUtility.AllocateControlID(second, FocusType.Passive);
            GUIUtility.AllocateControlID(third, FocusType.Passive);
        }

        public static void EndScrollView()
        {
            CloseScrollArea();
        }

        // Closes the innermost scroll view; a wheel turn over it moves it at its next open.
        public static void CloseScrollArea()
        {
            if (scrollViewStates.Count == 0)
                throw new InvalidOperationException("GUI.CloseScrollArea: no scroll view is open");
            ScrollViewState state = scrollViewStates.Peek();
            GUIUtility.CheckInsideGUI();
            Event evt = Event.current;
            GUIClip.Pop(evt, evt.type);
            scrollViewStates.Pop();
            if (evt.type == EventType.ScrollWheel && state.position.Contains(evt.mousePosition))
            {
                state.scrollPosition += evt.delta * kWheelStep;
                state.apply = true;
                evt.Use();
            }
        }

        // The rectangle, given in the current clip's coordinates, brought into
        // the innermost scroll view at its next open.
        public static void ScrollTo(Rect position)
        {
            ScrollViewState top = GetTopScrollView();
            if (top == null)
                throw new InvalidOperationException("GUI.ScrollTo: no scroll view is open");
            top.ScrollTo(GUIClip.Unclip(position));
        }

        internal static ScrollViewState GetTopScrollView()
        {
            return scrollViewStates.Count != 0 ? scrollViewStates.Peek() : null;
        }
    }
}
