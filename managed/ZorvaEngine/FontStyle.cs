namespace ZorvaEngine
{
    // The style handed to the font with each glyph look-up.
    public enum FontStyle
    {
        Normal = 0,
        Bold = 1,
        Italic = 2,
        BoldAndItalic = 3
    }
}
