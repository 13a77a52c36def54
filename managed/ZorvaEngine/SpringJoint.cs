namespace ZorvaEngine
{
    // Keeps two bodies within a distance range, on a spring.
    public partial class SpringJoint : Joint
    {
        public SpringJoint()
        {
        }
    }
}
