namespace ZorvaEngine
{
    // The engine's clock, read from its time manager: every member is an
    // internal call.
    public sealed partial class Time
    {
        public Time()
        {
        }
    }
}
