using System;

namespace ZorvaEngine
{
    // One ping of an address; its record is shared with the ping thread.
    public sealed partial class Ping
    {
#pragma warning disable 649
        internal IntPtr pingWrapper;
#pragma warning restore 649

        ~Ping()
        {
            DestroyPing();
        }
    }
}
