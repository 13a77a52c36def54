namespace ZorvaEngine
{
    // A joint turning about one axis. Game objects hand out their first one as hingeJoint.
    public partial class HingeJoint : Joint
    {
    }
}
