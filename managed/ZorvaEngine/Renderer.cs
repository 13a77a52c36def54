namespace ZorvaEngine
{
    // Base of the components that draw. Game objects hand out their first one
    // as renderer. The material slots live in the engine; material and
    // materials read the renderer's own instances, the shared forms read the
    // slots as they are.
    public partial class Renderer : Component
    {
        public Renderer()
        {
        }

        public Vector4 lightmapTilingOffset
        {
            get
            {
                Vector4 value = new Vector4();
                INTERNAL_get_lightmapTilingOffset(out value);
                return value;
            }
            set { INTERNAL_set_lightmapTilingOffset(ref value); }
        }

        public Matrix4x4 worldToLocalMatrix
        {
            get
            {
                Matrix4x4 value = new Matrix4x4();
                INTERNAL_get_worldToLocalMatrix(out value);
                return value;
            }
        }

        public Matrix4x4 localToWorldMatrix
        {
            get
            {
                Matrix4x4 value = new Matrix4x4();
                INTERNAL_get_localToWorldMatrix(out value);
                return value;
            }
        }
    }
}
