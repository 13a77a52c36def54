namespace ZorvaEngine
{
    // A text or binary asset.
    public partial class TextAsset : Object
    {
        public TextAsset()
        {
        }

        public override string ToString()
        {
            return text;
        }
    }
}
