using ZorvaEngine;

// The scene's quad batches, each on an object of a fixed name, found by a
// scene search once per scene and then read from a static slot. The slots
// outlive scene loads; one whose object went with its scene compares equal
// to none and is looked up again.
public class SpriteQuadManagerCache : MonoBehaviour
{
    // The wave units' four batches (three groups of ground types sharing a
    // sheet, then the air types), the board scripts' batch, then the effect
    // sheet's.
    public const string Name1 = "UnitQuadsA";
    public const string Name2 = "UnitQuadsB";
    public const string Name3 = "UnitQuadsC";
    public const string Name4 = "UnitQuadsAir";
    public const string Name5 = "BoardQuads";
    public const string Name6 = "EffectQuads";

    static QuadBatch slot1;
    static QuadBatch slot2;
    static QuadBatch slot3;
    static QuadBatch slot4;
    static QuadBatch slot5;
    static QuadBatch slot6;

    void Start()
    {
    }

    void Update()
    {
    }

    // None for a name that is none of the six; none, and nothing kept, while
    // the scene has no object of a known name.
    public static QuadBatch GetByName(string name)
    {
        if (string.Equals(name, Name1))
            return Lookup(ref slot1, Name1);
        if (string.Equals(name, Name2))
            return Lookup(ref slot2, Name2);
        if (string.Equals(name, Name3))
            return Lookup(ref slot3, Name3);
        if (string.Equals(name, Name4))
            return Lookup(ref slot4, Name4);
        if (string.Equals(name, Name5))
            return Lookup(ref slot5, Name5);
        if (string.Equals(name, Name6))
            return Lookup(ref slot6, Name6);
        return null;
    }

    static QuadBatch Lookup(ref QuadBatch slot, string name)
    {
        if (slot == null)
        {
            GameObject owner = GameObject.Find(name);
            slot = owner == null ? null : owner.GetComponent<QuadBatch>();
        }
        return slot;
    }
}
