using System;

namespace ZorvaEngine
{
    // The content and place of one style drawing; the engine reads the
    // fields at the offsets the runtime gives.
    internal struct Internal_DrawArguments
    {
        public string text;
        public Texture image;
        public IntPtr target;
        public Rect position;
    }
}
