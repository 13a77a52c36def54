using ZorvaEngine;

// Pans its object with two input axes and zooms the main camera with a
// third, keeping the orthographic size within its range.
public class CameraPanZoom : MonoBehaviour
{
    public const string PanAxisX = "Horizontal";
    public const string PanAxisY = "Vertical";
    public const string ZoomAxis = "Zoom";
    public const float SmallestSize = 2f;
    public const float LargestSize = 10f;

    public float panSpeed = 0.2f;
    public float zoomSpeed = 2.0f;

    void Update()
    {
        float h = Input.GetAxis(PanAxisX);
        float v = Input.GetAxis(PanAxisY);
        float z = Input.GetAxis(ZoomAxis);
        transform.Translate((float)((double)h * panSpeed), (float)((double)v * panSpeed), 0f);
        Camera main = Camera.main;
        float size = main.orthographicSize;
        if (!InRange(size))
            return;
        // A step that would leave the range is not taken at all.
        float next = (float)((double)size - (double)z * zoomSpeed);
        if (InRange(next))
            main.orthographicSize = next;
    }

    private static bool InRange(float size)
    {
        return size >= SmallestSize && size <= LargestSize;
    }
}
