namespace ZorvaEngine
{
    // Draws a camera-facing band through a list of points, its width and
    // colour going from the values given for the first point to those given
    // for the last. Every member forwards to the engine.
    public partial class LineRenderer : Renderer
    {
        public LineRenderer()
        {
        }

        public void SetWidth(float start, float end)
        {
            INTERNAL_CALL_SetWidth(this, start, end);
        }

        public void SetColors(Color start, Color end)
        {
            INTERNAL_CALL_SetColors(this, ref start, ref end);
        }

        public void SetVertexCount(int count)
        {
            INTERNAL_CALL_SetVertexCount(this, count);
        }

        public void SetPosition(int index, Vector3 position)
        {
            INTERNAL_CALL_SetPosition(this, index, ref position);
        }
    }
}
