namespace ZorvaEngine
{
    // An animation clip asset, sampled onto a game object by SampleAnimation.
    public partial class AnimationClip : Object
    {
    }
}
