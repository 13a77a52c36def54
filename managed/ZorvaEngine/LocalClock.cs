using System;

namespace ZorvaEngine
{
    // The GUI's "now" for its repeat delays (trough paging, scrollbar
    // arrows). It is the local time at start-up moved on by the time
    // manager's real time since start-up, so paging and arrow repeats follow
    // the device's clock: a run on the virtual clock takes the same steps
    // however fast the machine is, and tests step that clock instead of
    // sleeping. When the player paces on the wall clock, the time manager's
    // real time is the wall clock's, and so is this. A pause starts the
    // time manager's real time again at 0; this time then stands where it
    // was and goes on from there, so it never runs backwards (a delay taken
    // before the pause does not become one as long as the run so far).
    public class LocalClock
    {
        // The local time at which the time manager's real time was 0, taken
        // at the first question and moved on past each restart.
        private static bool s_HaveOrigin;
        private static DateTime s_Origin;
        private static long s_LastSinceStartup;

        public LocalClock()
        {
        }

        public static DateTime GetLocalNow()
        {
            long sinceStartup = SecondsToTicks(Time.realtimeSinceStartup);
            if (!s_HaveOrigin)
            {
                s_Origin = DateTime.Now.AddTicks(-sinceStartup);
                s_HaveOrigin = true;
            }
            else if (sinceStartup < s_LastSinceStartup)
            {
                s_Origin = s_Origin.AddTicks(s_LastSinceStartup - sinceStartup);
            }
            s_LastSinceStartup = sinceStartup;
            return s_Origin.AddTicks(sinceStartup);
        }

        // Whole ticks, so that equal clock readings give equal times.
        private static long SecondsToTicks(float seconds)
        {
            return (long)Math.Round((double)seconds * TimeSpan.TicksPerSecond);
        }
    }
}
