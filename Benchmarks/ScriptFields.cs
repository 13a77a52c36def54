using ZorvaEngine;

// The script classes of the script-field benchmark.

// Twenty value fields.
public class BenchTwentyFields : MonoBehaviour
{
    public int i0 = 1, i1 = 2, i2 = 3, i3 = 4, i4 = 5;
    public float f0 = 1.0f, f1 = 2.0f, f2 = 3.0f, f3 = 4.0f, f4 = 5.0f;
    public bool b0 = true, b1 = false;
    public byte small = 7;
    public double precise = 2.5;
    public Vector3 position = new Vector3(1.0f, 2.0f, 3.0f);
    public Vector2 offset = new Vector2(4.0f, 5.0f);
    public Quaternion rotation = new Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    public Color color = new Color(0.5f, 0.5f, 0.5f, 1.0f);
    public Rect area = new Rect(0.0f, 0.0f, 10.0f, 10.0f);
    public LayerMask layers = 5;
}

public class BenchFloatArray : MonoBehaviour
{
    public float[] values;

    public void Fill(int count)
    {
        values = new float[count];
        for (int i = 0; i < count; i++)
            values[i] = i * 0.5f;
    }
}
