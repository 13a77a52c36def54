namespace ZorvaEngine
{
    // How GUI.DrawTexture fits a texture into a rectangle of another aspect.
    public enum ScaleMode
    {
        StretchToFill = 0,
        ScaleAndCrop = 1,
        ScaleToFit = 2
    }
}
