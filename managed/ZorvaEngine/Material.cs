namespace ZorvaEngine
{
    // A shader and its property values. The shortcuts name the properties
    // the engine's own shaders keep the main colour and texture in.
    public partial class Material : Object
    {
        public Material(string contents)
        {
            Internal_CreateWithString(this, contents);
        }

        public Material(Shader shader)
        {
            Internal_CreateWithShader(this, shader);
        }

        public Material(Material source)
        {
            Internal_CreateWithMaterial(this, source);
        }

        public static Material Create(string contents)
        {
            return new Material(contents);
        }

        public Color primaryColor
        {
            get { return GetColor("_Color"); }
            set { SetColor("_Color", value); }
        }

        public Texture primaryTexture
        {
            get { return GetTexture("_MainTex"); }
            set { SetTexture("_MainTex", value); }
        }

        public Vector2 primaryTextureOffset
        {
            get { return GetTextureOffset("_MainTex"); }
            set { SetTextureOffset("_MainTex", value); }
        }

        public Vector2 primaryTextureScale
        {
            get { return GetTextureScale("_MainTex"); }
            set { SetTextureScale("_MainTex", value); }
        }

        public void SetColor(string propertyName, Color color)
        {
            INTERNAL_CALL_SetColor(this, propertyName, ref color);
        }

        // A vector and a colour of one name are one value: x, y, z, w are
        // red, green, blue, alpha.
        public void SetVector(string propertyName, Vector4 vector)
        {
            SetColor(propertyName, new Color(vector.x, vector.y, vector.z, vector.w));
        }

        public Vector4 GetVector(string propertyName)
        {
            Color c = GetColor(propertyName);
            return new Vector4(c.r, c.g, c.b, c.a);
        }

        public void SetTextureOffset(string propertyName, Vector2 offset)
        {
            INTERNAL_CALL_SetTextureOffset(this, propertyName, ref offset);
        }

        public Vector2 GetTextureOffset(string propertyName)
        {
            Vector2 result;
            Internal_GetTextureOffset(this, propertyName, out result);
            return result;
        }

        public void SetTextureScale(string propertyName, Vector2 scale)
        {
            INTERNAL_CALL_SetTextureScale(this, propertyName, ref scale);
        }

        public Vector2 GetTextureScale(string propertyName)
        {
            Vector2 result;
            Internal_GetTextureScale(this, propertyName, out result);
            return result;
        }

        public void SetMatrix(string propertyName, Matrix4x4 matrix)
        {
            INTERNAL_CALL_SetMatrix(this, propertyName, ref matrix);
        }

        public string GetTag(string tag, bool searchFallbacks)
        {
            return GetTag(tag, searchFallbacks, string.Empty);
        }
    }
}
