namespace ZorvaEngine
{
    // Draws a fading band along the path its object moved over the last
    // `time` seconds. Every member is answered by the engine.
    public partial class TrailRenderer : Renderer
    {
        public TrailRenderer()
        {
        }
    }
}
