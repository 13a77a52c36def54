namespace ZorvaEngine
{
    // A camera component. Game objects hand out their first one as camera.
    // The engine keeps every setting; this side carries the value types
    // across by reference and adds the old property names and the cube-map
    // overloads.
    public partial class Camera : Behaviour
    {
        // All six cube-map faces.
        private const int kAllFaces = 63;

        public Camera()
        {
        }

        public float viewAngle
        {
            get { return fieldOfView; }
            set { fieldOfView = value; }
        }

        public float nearPlane
        {
            get { return nearClipPlane; }
            set { nearClipPlane = value; }
        }

        public float farPlane
        {
            get { return farClipPlane; }
            set { farClipPlane = value; }
        }

        public bool orthographicView
        {
            get { return orthographic; }
            set { orthographic = value; }
        }

        public static Camera mainInstance
        {
            get { return main; }
        }

        public Color backgroundColor
        {
            get { Color value = new Color(); INTERNAL_get_backgroundColor(out value); return value; }
            set { INTERNAL_set_backgroundColor(ref value); }
        }

        public Rect rect
        {
            get { Rect value = new Rect(); INTERNAL_get_rect(out value); return value; }
            set { INTERNAL_set_rect(ref value); }
        }

        public Rect pixelRect
        {
            get { Rect value = new Rect(); INTERNAL_get_pixelRect(out value); return value; }
            set { INTERNAL_set_pixelRect(ref value); }
        }

        public Matrix4x4 cameraToWorldMatrix
        {
            get { Matrix4x4 value = new Matrix4x4(); INTERNAL_get_cameraToWorldMatrix(out value); return value; }
        }

        public Matrix4x4 worldToCameraMatrix
        {
            get { Matrix4x4 value = new Matrix4x4(); INTERNAL_get_worldToCameraMatrix(out value); return value; }
            set { INTERNAL_set_worldToCameraMatrix(ref value); }
        }

        public Matrix4x4 projectionMatrix
        {
            get { Matrix4x4 value = new Matrix4x4(); INTERNAL_get_projectionMatrix(out value); return value; }
            set { INTERNAL_set_projectionMatrix(ref value); }
        }

        public Vector3 velocity
        {
            get { Vector3 value = new Vector3(); INTERNAL_get_velocity(out value); return value; }
        }

        public void ResetWorldToCameraMatrix()
        {
            INTERNAL_CALL_ResetWorldToCameraMatrix(this);
        }

        public void ResetProjectionMatrix()
        {
            INTERNAL_CALL_ResetProjectionMatrix(this);
        }

        public void ResetAspect()
        {
            INTERNAL_CALL_ResetAspect(this);
        }

        public void ResetReplacementShader()
        {
            INTERNAL_CALL_ResetReplacementShader(this);
        }

        public Vector3 WorldToScreenPoint(Vector3 position)
        {
            return INTERNAL_CALL_WorldToScreenPoint(this, ref position);
        }

        public Vector3 WorldToViewportPoint(Vector3 position)
        {
            return INTERNAL_CALL_WorldToViewportPoint(this, ref position);
        }

        public Vector3 ViewportToWorldPoint(Vector3 position)
        {
            return INTERNAL_CALL_ViewportToWorldPoint(this, ref position);
        }

        public Vector3 ScreenToWorldPoint(Vector3 position)
        {
            return INTERNAL_CALL_ScreenToWorldPoint(this, ref position);
        }

        public Vector3 ScreenToViewportPoint(Vector3 position)
        {
            return INTERNAL_CALL_ScreenToViewportPoint(this, ref position);
        }

        public Vector3 ViewportToScreenPoint(Vector3 position)
        {
            return INTERNAL_CALL_ViewportToScreenPoint(this, ref position);
        }

        public Ray ViewportPointToRay(Vector3 position)
        {
            return INTERNAL_CALL_ViewportPointToRay(this, ref position);
        }

        public Ray ScreenPointToRay(Vector3 position)
        {
            return INTERNAL_CALL_ScreenPointToRay(this, ref position);
        }

        public bool RenderToCubemap(Cubemap cubemap)
        {
            return RenderToCubemap(cubemap, kAllFaces);
        }

        public bool RenderToCubemap(Cubemap cubemap, int faceMask)
        {
            return Internal_RenderToCubemapTexture(cubemap, faceMask);
        }

        public bool RenderToCubemap(RenderTexture cubemap)
        {
            return RenderToCubemap(cubemap, kAllFaces);
        }

        public bool RenderToCubemap(RenderTexture cubemap, int faceMask)
        {
            return Internal_RenderToCubemapRT(cubemap, faceMask);
        }
    }
}
