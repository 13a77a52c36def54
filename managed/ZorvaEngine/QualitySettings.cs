namespace ZorvaEngine
{
    // The engine's six quality levels, lowest first.
    public enum QualityLevel
    {
        Fastest = 0,
        Fast = 1,
        Simple = 2,
        Good = 3,
        Beautiful = 4,
        Fantastic = 5,
    }

    public enum ShadowProjection
    {
        CloseFit = 0,
        StableFit = 1,
    }

    // The current quality level and its settings; every member is an
    // internal call.
    public sealed partial class QualitySettings
    {
        public QualitySettings()
        {
        }
    }
}
