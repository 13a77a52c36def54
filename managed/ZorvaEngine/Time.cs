using System.Runtime.CompilerServices;

namespace ZorvaEngine
{
    // The engine's clock, read from its time manager.
    public sealed class Time
    {
        // Game time in seconds.
        public static extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Seconds of the current frame step.
        public static extern float deltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Frames run since start-up.
        public static extern int frameCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
    }
}
