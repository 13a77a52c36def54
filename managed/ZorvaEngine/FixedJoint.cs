namespace ZorvaEngine
{
    // Holds two bodies (or a body and the world) as one.
    public sealed class FixedJoint : Joint
    {
        public FixedJoint()
        {
        }
    }
}
