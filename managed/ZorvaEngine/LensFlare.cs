namespace ZorvaEngine
{
    // Draws a flare asset with a brightness and a tint.
    public partial class LensFlare : Behaviour
    {
        public LensFlare()
        {
        }

        public Color color
        {
            get
            {
                Color value = new Color();
                INTERNAL_get_color(out value);
                return value;
            }
            set { INTERNAL_set_color(ref value); }
        }
    }
}
