namespace ZorvaEngine
{
    // What a scroll view keeps from event to event under its control ID: where
    // it was last drawn, the part of its content it shows, and the scroll
    // position a wheel turn or a scroll-to request left for its next open.
    internal sealed class ScrollViewState
    {
        public Rect position;
        public Rect visibleRect;
        public Vector2 scrollPosition;
        // The next open takes scrollPosition instead of the caller's value.
        public bool apply;

        public ScrollViewState()
        {
        }

        // Moves the shown part the least that brings the rectangle (in the
        // view's content coordinates) into it. A rectangle larger than the
        // view shows its left and top edges: each axis tests the near edge
        // against the part as the far edge's test left it. A comparison with
        // a value that is not a number moves nothing. Takes effect at the
        // view's next open.
        public void ScrollTo(Rect position)
        {
            if (position.maxX > visibleRect.x + scrollPosition.x + visibleRect.width)
                scrollPosition.x += position.maxX - (visibleRect.x + scrollPosition.x + visibleRect.width);
            if (position.x < visibleRect.x + scrollPosition.x)
                scrollPosition.x -= visibleRect.x + scrollPosition.x - position.x;
            if (position.maxY > visibleRect.y + scrollPosition.y + visibleRect.height)
                scrollPosition.y += position.maxY - (visibleRect.y + scrollPosition.y + visibleRect.height);
            if (position.y < visibleRect.y + scrollPosition.y)
                scrollPosition.y -= visibleRect.y + scrollPosition.y - position.y;
            apply = true;
        }
    }
}
