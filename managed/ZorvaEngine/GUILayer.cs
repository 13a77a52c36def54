namespace ZorvaEngine
{
    // The camera's GUI layer: draws the screen-space elements after the camera
    // and finds the one under a screen position.
    public partial class GUILayer : Behaviour
    {
        // The element of greatest z under the position's x and y, or null.
        public GUIElement HitTest(Vector3 screenPosition)
        {
            return INTERNAL_CALL_HitTest(this, ref screenPosition);
        }
    }
}
