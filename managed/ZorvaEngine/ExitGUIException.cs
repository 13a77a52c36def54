using System;

namespace ZorvaEngine
{
    // Thrown to leave the current GUI pass at once; the pass ends quietly.
    public class ExitGUIException : Exception
    {
        public ExitGUIException()
        {
        }
    }
}
