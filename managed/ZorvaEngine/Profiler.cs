namespace ZorvaEngine
{
    // The player has no profiler; its members answer as if it were switched off.
    public sealed partial class Profiler
    {
        public Profiler()
        {
        }
    }
}

namespace ZorvaEngineInternal
{
    // Reproduction screenshots exist only in internal development builds.
    public sealed partial class Reproduction
    {
        public Reproduction()
        {
        }
    }
}
