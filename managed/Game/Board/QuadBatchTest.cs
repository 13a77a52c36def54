using ZorvaEngine;

// Tries a quad batch from the scene: one quad on its own object, and a line
// of the ratio of its two settings.
public class QuadBatchTest : MonoBehaviour
{
    public double first = 10.0;
    public double second = 15.0;

    public static readonly string batchName = "Quads";
    public static readonly string addedLine = "test quad was added";
    public static readonly string ratioLabel = "r ";
    public static readonly string restLabel = " of ";

    void Start()
    {
        QuadBatch batch = GameObject.Find(batchName).GetComponent<QuadBatch>();
        batch.AddQuad(gameObject, 2, 2, new Vector2(0, 0), new Vector2(0.25f, 0.25f), false);
        Debug.Log(addedLine);
    }

    void Update()
    {
        float r = (float)first / (float)second;
        Debug.Log(ratioLabel + r + restLabel + (100 - r));
    }
}
