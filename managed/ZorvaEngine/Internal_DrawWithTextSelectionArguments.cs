using System;

namespace ZorvaEngine
{
    // A text field's drawing with its selection; the engine reads the fields
    // at the offsets the runtime gives.
    internal struct Internal_DrawWithTextSelectionArguments
    {
        public IntPtr target;
        public string text;
        public Texture image;
        public Rect position;
        public int firstPos;
        public int lastPos;
        public Color cursorColor;
        public Color selectionColor;
    }
}
