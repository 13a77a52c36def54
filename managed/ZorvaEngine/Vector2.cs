namespace ZorvaEngine
{
    // Two floats, laid out as the engine's own 2-D vector.
    public struct Vector2
    {
        public float x;
        public float y;

        public Vector2(float x, float y)
        {
            this.x = x;
            this.y = y;
        }
    }
}
