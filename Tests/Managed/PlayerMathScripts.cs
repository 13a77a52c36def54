using BitConverter = System.BitConverter;
using ZorvaEngine;

// Seeds the shared generator in Start and logs one draw of every kind and a
// set of rotations, Euler conversions, matrix products, inverses and
// projections, then logs the clock in each FixedUpdate and Update, every
// float as the hex of its bits, and quits in its tenth Update. The player
// test recomputes all of it from the generator, the engine's math and the
// virtual device clock.
public class PlayerMathProbe : MonoBehaviour
{
    const int kSeed = 424242;
    int m_Updates;

    // Shared with the other player probes.
    internal static string Hex(float value)
    {
        return BitConverter.SingleToInt32Bits(value).ToString("x8");
    }

    internal static string Hex(Vector3 v)
    {
        return Hex(v.x) + " " + Hex(v.y) + " " + Hex(v.z);
    }

    static void Log(string what)
    {
        Debug.Log("PlayerMathProbe: " + what);
    }

    void Start()
    {
        Random.seed = kSeed;
        Log("seed " + Random.seed);
        Log("value " + Hex(Random.value));
        Log("range " + Hex(Random.Range(-10.0f, 10.0f)));
        Log("int " + Random.Range(0, 1000));
        Log("int down " + Random.Range(1000, 0));
        Log("int same " + Random.Range(3, 3));
        Log("onUnitSphere " + Hex(Random.onUnitSphere));
        Log("insideUnitSphere " + Hex(Random.insideUnitSphere));
        Vector2 disc = Random.insideUnitDisc;
        Log("insideUnitDisc " + Hex(disc.x) + " " + Hex(disc.y));
        Log("rotation " + Hex(Random.rotation));
        Log("seed after " + Random.seed);

        Quaternion q = Quaternion.FromEulerDegrees(30.0f, 45.0f, 60.0f);
        Log("euler " + Hex(q));
        Log("euler back " + Hex(q.eulerDegrees));
        Log("rotated " + Hex(q * new Vector3(1.0f, 2.0f, 3.0f)));
        Log("product " + Hex(q * Quaternion.AngleAxis(20.0f, new Vector3(0.0f, 1.0f, 0.0f))));
        Matrix4x4 m = Matrix4x4.TRS(new Vector3(1.0f, 2.0f, 3.0f), q, new Vector3(2.0f, 2.0f, 2.0f));
        Log("trs " + Hex(m));
        Log("inverse " + Hex(m.inverse));
        Matrix4x4 view = Matrix4x4.Perspective(60.0f, 1.5f, 0.3f, 1000.0f) * m;
        Log("projected " + Hex(view));
        Log("ortho " + Hex(Matrix4x4.Ortho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f)));
        Log("point " + Hex(view.MultiplyPoint(new Vector3(0.5f, -0.25f, -4.0f))));
    }

    static string Hex(Quaternion q)
    {
        return Hex(q.x) + " " + Hex(q.y) + " " + Hex(q.z) + " " + Hex(q.w);
    }

    static string Hex(Matrix4x4 m)
    {
        string text = Hex(m[0]);
        for (int i = 1; i < 16; i++)
            text += " " + Hex(m[i]);
        return text;
    }

    void FixedUpdate()
    {
        Log("fixed " + Time.frameCount + " " + Hex(Time.time) + " " + Hex(Time.deltaTime) + " " + Hex(Time.fixedTime) + " " +
            Hex(Time.fixedDeltaTime));
    }

    void Update()
    {
        ++m_Updates;
        Log("update " + Time.frameCount + " " + Hex(Time.time) + " " + Hex(Time.deltaTime) + " " + Hex(Time.fixedTime) + " " +
            Hex(Time.smoothDeltaTime) + " " + Hex(Time.timeSinceLevelLoad) + " " + Hex(Time.realtimeSinceStartup) + " " +
            Time.renderedFrameCount + " " + Hex(Time.timeScale) + " " + Hex(Time.maximumDeltaTime));
        if (m_Updates == 10)
            Application.Quit();
    }
}
