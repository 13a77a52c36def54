namespace ZorvaEngine
{
    // The scripts' view of the engine's download cache, where downloads
    // opened with WWW.OpenCached are kept. Every member asks the engine.
    public sealed partial class Caching
    {
        public Caching()
        {
        }
    }
}
