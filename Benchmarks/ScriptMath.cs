using ZorvaEngine;

// The managed side of the script math benchmark: the loop of
// Benchmarks/ScriptMath.cpp, written with the managed value types.
public class MathBench : MonoBehaviour
{
    // Per iteration one Vector3 addition, one scaling, one normalisation, one
    // Mathf.Lerp and one Mathf.Clamp; the result depends on every step.
    public int VectorLoop(int n)
    {
        Vector3 position = new Vector3(1.0f, 2.0f, 3.0f);
        Vector3 step = new Vector3(0.001f, -0.002f, 0.003f);
        float f = 0.0f;
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            position = position + step;
            position = position * 0.9999f;
            Vector3 direction = position.normalized;
            f = Mathf.Lerp(f, direction.x, 0.25f);
            f = Mathf.Clamp(f, -0.5f, 0.5f);
            sum += direction.y;
        }
        return (int)(sum + f * 1000.0f);
    }

    // Per iteration one quaternion product, one vector rotation, one matrix
    // product and one MultiplyPoint; the result depends on every step.
    public int RotationLoop(int n)
    {
        Quaternion q = new Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
        Quaternion step = new Quaternion(0.01f, 0.02f, 0.005f, 0.9997f);
        Vector3 v = new Vector3(1.0f, 0.0f, 0.0f);
        Matrix4x4 m = Matrix4x4.identity;
        Matrix4x4 turn = Matrix4x4.TRS(new Vector3(0.001f, 0.0f, 0.0f), step, new Vector3(1.0f, 1.0f, 1.0f));
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            q = q * step;
            v = q * v;
            m = m * turn;
            sum += m.MultiplyPoint(v).x;
        }
        return (int)(sum + q.w + v.y + m.m00);
    }
}
