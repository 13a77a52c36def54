namespace ZorvaEngine
{
    // How each line of a text sits against its widest line.
    public enum TextAlignment
    {
        Left = 0,
        Center = 1,
        Right = 2
    }
}
