namespace ZorvaEngine
{
    // How a state's time continues past its clip's range.
    public enum WrapMode
    {
        Default = 0,
        Once = 1,
        Clamp = 1,
        Loop = 2,
        PingPong = 4,
        ClampForever = 8,
    }

    // Which other states a play stops: those of its layer or all of them.
    public enum PlayMode
    {
        StopSameLayer = 0,
        StopAll = 4,
    }

    // The play modes of the older overloads; their numbers pass unchanged.
    public enum LegacyPlayMode
    {
        StopSameLayer = 0,
        StopAll = 4,
    }

    // Whether a queued copy waits for the others or starts at once.
    public enum QueueMode
    {
        CompleteOthers = 0,
        PlayNow = 2,
    }

    public enum AnimationBlendMode
    {
        Blend = 0,
        Additive = 1,
    }

    public enum AnimationCullingType
    {
        AlwaysAnimate = 0,
        BasedOnRenderers = 1,
        BasedOnClipBounds = 2,
        BasedOnUserBounds = 3,
    }
}
