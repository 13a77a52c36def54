using BitConverter = System.BitConverter;
using ZorvaEngine;

// Seeds the shared generator in Start and logs one draw of every kind, then
// logs the clock in each FixedUpdate and Update, every float as the hex of
// its bits, and quits in its tenth Update. The player test recomputes all of
// it from the generator and the virtual device clock.
public class PlayerMathProbe : MonoBehaviour
{
    const int kSeed = 424242;
    int m_Updates;

    static string Hex(float value)
    {
        return BitConverter.SingleToInt32Bits(value).ToString("x8");
    }

    static string Hex(Vector3 v)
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
        Quaternion q = Random.rotation;
        Log("rotation " + Hex(q.x) + " " + Hex(q.y) + " " + Hex(q.z) + " " + Hex(q.w));
        Log("seed after " + Random.seed);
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
