namespace ZorvaEngine
{
    // Base of the screen-space GUI elements. Game objects hand out their first one as guiElement.
    public partial class GUIElement : Behaviour
    {
        // Whether the element's screen rectangle for the camera holds the
        // position's x and y; without a camera, the whole screen's.
        public bool HitTest(Vector3 screenPosition, Camera camera)
        {
            return INTERNAL_CALL_HitTest(this, ref screenPosition, camera);
        }

        public bool HitTest(Vector3 screenPosition)
        {
            return HitTest(screenPosition, null);
        }

        public Rect GetScreenRect()
        {
            return GetScreenRect(null);
        }
    }
}
