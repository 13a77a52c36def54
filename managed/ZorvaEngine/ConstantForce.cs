namespace ZorvaEngine
{
    // A force applied every physics step. Game objects hand out their first one as constantForce.
    public partial class ConstantForce : Behaviour
    {
    }
}
