namespace ZorvaEngine
{
    // Where a style puts the image of a content against its text.
    public enum ImagePosition
    {
        ImageLeft = 0,
        ImageAbove = 1,
        ImageOnly = 2,
        TextOnly = 3
    }

    // What a style does with text that does not fit its rectangle.
    public enum TextClipping
    {
        Overflow = 0,
        Clip = 1
    }
}
