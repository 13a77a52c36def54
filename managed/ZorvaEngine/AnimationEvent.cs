using System;

namespace ZorvaEngine
{
    // A named function called at a time of a clip, with one parameter. The
    // engine reads the two fields: the native record's address and whether
    // this object owns it (1) or the engine lent it during a call (0).
    public sealed partial class AnimationEvent
    {
#pragma warning disable 414
        internal IntPtr m_Ptr;
        internal int m_Source;
#pragma warning restore 414

        ~AnimationEvent()
        {
            if (m_Source != 0)
                Destroy();
        }
    }
}
