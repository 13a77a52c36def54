namespace ZorvaEngine
{
    // A texture made or edited by scripts: pixel access, upload, image
    // loading and encoding, atlas packing and reading the render target.
    public sealed partial class Texture2D : Texture
    {
        public Texture2D(int width, int height)
        {
            Internal_Create(this, width, height, TextureFormat.ARGB32, true);
        }

        public Texture2D(int width, int height, TextureFormat format, bool mipmap)
        {
            Internal_Create(this, width, height, format, mipmap);
        }

        public void SetPixel(int x, int y, Color color)
        {
            INTERNAL_CALL_SetPixel(this, x, y, ref color);
        }

        public void SetPixels(Color[] colors)
        {
            SetPixels(colors, 0);
        }

        // A level's side from the level-0 side: the shift count modulo 32, never below 1.
        static int LevelSize(int size, int miplevel)
        {
            int side = size >> miplevel;
            return side < 1 ? 1 : side;
        }

        public void SetPixels(Color[] colors, int miplevel)
        {
            SetPixels(0, 0, LevelSize(width, miplevel), LevelSize(height, miplevel), colors, miplevel);
        }

        public void SetPixels(int x, int y, int blockWidth, int blockHeight, Color[] colors)
        {
            SetPixels(x, y, blockWidth, blockHeight, colors, 0);
        }

        public void SetPixels32(Color32[] colors)
        {
            SetPixels32(colors, 0);
        }

        public Color[] GetPixels()
        {
            return GetPixels(0);
        }

        public Color[] GetPixels(int miplevel)
        {
            return GetPixels(0, 0, LevelSize(width, miplevel), LevelSize(height, miplevel), miplevel);
        }

        public Color[] GetPixels(int x, int y, int blockWidth, int blockHeight)
        {
            return GetPixels(x, y, blockWidth, blockHeight, 0);
        }

        public Color32[] GetPixels32()
        {
            return GetPixels32(0);
        }

        public void Apply()
        {
            Apply(true, false);
        }

        public void Apply(bool updateMipmaps)
        {
            Apply(updateMipmaps, false);
        }

        public bool Resize(int width, int height, TextureFormat format, bool hasMipMap)
        {
            return INTERNAL_CALL_Resize(this, width, height, format, hasMipMap);
        }

        public bool Resize(int width, int height)
        {
            return Internal_ResizeWH(width, height);
        }

        public void Compress(bool highQuality)
        {
            INTERNAL_CALL_Compress(this, highQuality);
        }

        public Rect[] PackTextures(Texture2D[] textures, int padding)
        {
            return PackTextures(textures, padding, 2048, false);
        }

        public Rect[] PackTextures(Texture2D[] textures, int padding, int maximumAtlasSize)
        {
            return PackTextures(textures, padding, maximumAtlasSize, false);
        }

        public void ReadPixels(Rect source, int destX, int destY)
        {
            ReadPixels(source, destX, destY, true);
        }

        public void ReadPixels(Rect source, int destX, int destY, bool recalculateMipMaps)
        {
            INTERNAL_CALL_ReadPixels(this, ref source, destX, destY, recalculateMipMaps);
        }
    }
}
