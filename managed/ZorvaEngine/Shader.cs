namespace ZorvaEngine
{
    // A shader asset. Scripts find shaders by name and set the global
    // properties that every material falls back to.
    public sealed partial class Shader : Object
    {
        public static void SetGlobalColor(string propertyName, Color color)
        {
            INTERNAL_CALL_SetGlobalColor(propertyName, ref color);
        }

        // A vector property is stored as the colour (x, y, z, w).
        public static void SetGlobalColor(string propertyName, Vector4 vector)
        {
            SetGlobalColor(propertyName, Color.FromVector4(vector));
        }

        public static void SetGlobalMatrix(string propertyName, Matrix4x4 mat)
        {
            INTERNAL_CALL_SetGlobalMatrix(propertyName, ref mat);
        }
    }
}
