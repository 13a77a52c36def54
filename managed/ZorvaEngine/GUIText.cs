namespace ZorvaEngine
{
    // A screen-space text. Game objects hand out their first one as guiText.
    public partial class GUIText : GUIElement
    {
        public Vector2 pixelOffset
        {
            get
            {
                Vector2 value = new Vector2();
                Internal_GetPixelOffset(out value);
                return value;
            }
            set { INTERNAL_CALL_Internal_SetPixelOffset(this, ref value); }
        }
    }
}
