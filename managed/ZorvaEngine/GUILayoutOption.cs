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
            FixedWidth = 0,
            FixedHeight = 1,
            MinWidth = 2,
            MaxWidth = 3,
            MinHeight = 4,
            MaxHeight = 5,
            StretchWidth = 6,
            StretchHeight = 7,
            // 8 to 12 are kept free: an option of those kinds does nothing.
            Spacing = 13,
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
