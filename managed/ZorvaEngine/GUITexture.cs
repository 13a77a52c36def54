namespace ZorvaEngine
{
    // A screen-space image. Game objects hand out their first one as guiTexture.
    public partial class GUITexture : GUIElement
    {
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

        public Rect pixelInset
        {
            get
            {
                Rect value = new Rect();
                INTERNAL_get_pixelInset(out value);
                return value;
            }
            set { INTERNAL_set_pixelInset(ref value); }
        }
    }
}
