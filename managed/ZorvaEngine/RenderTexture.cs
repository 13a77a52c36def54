namespace ZorvaEngine
{
    // A texture cameras and blits draw into. Its size, formats and flags
    // can change only until its surfaces are made.
    public sealed partial class RenderTexture : Texture
    {
        public RenderTexture(int width, int height, int depth, RenderTextureFormat format)
        {
            Internal_CreateRenderTexture();
            this.width = width;
            this.height = height;
            this.depth = depth;
            this.format = format;
        }

        public RenderTexture(int width, int height, int depth)
            : this(width, height, depth, RenderTextureFormat.Default)
        {
        }

        public static RenderTexture GetTemporary(int width, int height, int depthBuffer)
        {
            return GetTemporary(width, height, depthBuffer, RenderTextureFormat.Default);
        }

        public static RenderTexture GetTemporary(int width, int height)
        {
            return GetTemporary(width, height, 0, RenderTextureFormat.Default);
        }

        public override int width
        {
            get { return Internal_GetWidth(this); }
            set { Internal_SetWidth(this, value); }
        }

        public override int height
        {
            get { return Internal_GetHeight(this); }
            set { Internal_SetHeight(this, value); }
        }

        public bool Create()
        {
            return INTERNAL_CALL_Create(this);
        }

        public void Release()
        {
            INTERNAL_CALL_Release(this);
        }

        public bool IsCreated()
        {
            return INTERNAL_CALL_IsCreated(this);
        }

        public void DiscardContents()
        {
            INTERNAL_CALL_DiscardContents(this);
        }

        public Vector2 GetTexelOffset()
        {
            Vector2 result;
            Internal_GetTexelOffset(this, out result);
            return result;
        }

        public void SetInertColor(Color color)
        {
        }
    }
}
