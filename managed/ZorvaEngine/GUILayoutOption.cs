using System;

namespace ZorvaEngine
{
    // A size or stretch request attached to a laid-out control. The value is
    // a float for the size kinds and an int for the others; the entry that
    // applies it unboxes it as its kind asks, so a value of the wrong kind is
    // an invalid cast there.
    public sealed class GUILayoutOption
    {
        internal enum Type
        {
            fixedWidth = 0,
            fixedHeight = 1,
            minWidth = 2,
            maxWidth = 3,
            minHeight = 4,
            maxHeight = 5,
            stretchWidth = 6,
            stretchHeight = 7,
            // 8 to 12 are kept free; they do nothing.
            alignStart = 8,
            alignMiddle = 9,
            alignEnd = 10,
            alignJustify = 11,
            equalSize = 12,
            spacing = 13,
        }

        internal Type type;
        internal object value;

        internal GUILayoutOption(Type type, object value)
        {
            this.type = type;
            this.value = value;
        }
    }
}
