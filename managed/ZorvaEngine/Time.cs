namespace ZorvaEngine
{
    // The engine's clock, read from its time manager.
    public sealed partial class Time
    {
    }
}
