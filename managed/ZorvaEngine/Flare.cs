namespace ZorvaEngine
{
    // The asset a lens flare draws.
    public partial class Flare : Object
    {
        public Flare()
        {
        }
    }
}
