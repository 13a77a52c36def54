using System;
using System.Runtime.CompilerServices;

namespace ZorvaEngine
{
    // The handle of a background engine operation. Coroutines can yield it
    // and resume when it is done. The engine creates these and stores the
    // operation's address in the first field.
    public class AsyncOperation
    {
#pragma warning disable 649
        internal IntPtr nativePtr;
#pragma warning restore 649

        public AsyncOperation()
        {
        }

        // Drops this handle's reference to the native operation.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InternalDestroy();

        ~AsyncOperation()
        {
            InternalDestroy();
        }

        public extern bool isDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern float progress
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern int priority
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
