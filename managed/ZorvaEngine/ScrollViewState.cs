namespace ZorvaEngine
{
    // What a scroll view keeps from frame to frame under its control ID.
    public class ScrollViewState
    {
        public Rect position;
        public Rect visibleRect;
        public Vector2 scrollPosition;
        // The next open takes scrollPosition instead of the caller's value.
        public bool apply;

        public ScrollViewState()
        {
        }

        // Scrolls so that the rectangle (in the view's content coordinates)
        // is in view; a rectangle larger than the view shows its left and
        // top edges.
        public void ScrollTo(Rect position)
        {
            Rect visible = new Rect(visibleRect.x + scrollPosition.x, visibleRect.y + scrollPosition.y,
                                    visibleRect.width, visibleRect.height);
            if (position.maxX > visible.maxX)
                scrollPosition.x += position.maxX - visible.maxX;
            if (position.x < visible.x)
                scrollPosition.x -= visible.x - position.x;
            if (position.maxY > visible.maxY)
                scrollPosition.y += position.maxY - visible.maxY;
            if (position.y < visible.y)
                scrollPosition.y -= visible.y - position.y;
            apply = true;
        }
    }
}
