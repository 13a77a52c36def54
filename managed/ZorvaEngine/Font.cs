namespace ZorvaEngine
{
    // A font asset: the glyphs texts are laid out with and its default material.
    public partial class Font : Object
    {
    }
}
