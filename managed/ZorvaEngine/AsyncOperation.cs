using System;

namespace ZorvaEngine
{
    // The handle of a background engine operation. Coroutines can yield it
    // and resume when it is done. The engine creates these and stores the
    // operation's address in the first field.
    public partial class AsyncOperation
    {
#pragma warning disable 649
        internal IntPtr nativePtr;
#pragma warning restore 649

        public AsyncOperation()
        {
        }

        ~AsyncOperation()
        {
            InternalDestroy();
        }
    }
}
