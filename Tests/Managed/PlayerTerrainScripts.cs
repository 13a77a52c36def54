using System;
using ZorvaEngine;

// On the terrain of TerrainScene.bundle.txt: logs the active terrain, the
// sampled, interpolated and ray-found heights at chosen points, switches the
// wind zone off, adds a tree and raises a hill at set frames (logging each),
// and logs where the ball is every tenth frame.
public class PlayerTerrainProbe : MonoBehaviour
{
    public const int WindOffFrame = 40, TreeFrame = 60, HillFrame = 80;
    // World (x, z) points; the last lies on the hill.
    static readonly float[] kPoints = { 12, 8, -20, 40, 25, 80, -45.5f, 100.25f, 0, 60 };

    static string Bits(float v)
    {
        return BitConverter.ToInt32(BitConverter.GetBytes(v), 0).ToString("X8");
    }

    static void Log(string what)
    {
        Debug.Log("PlayerTerrain: " + what);
    }

    Terrain Land { get { return GetComponent<Terrain>(); } }

    void Start()
    {
        Terrain active = Terrain.activeTerrain;
        Log("active " + (active == null ? "none" : active.gameObject.name) + " " + (active == Land ? 1 : 0));
        LogSamples("start");
    }

    // "sample WHEN X Z SAMPLE INTERPOLATED FOUND HITY U V OWN", floats as bits.
    void LogSamples(string when)
    {
        Terrain t = Land;
        TerrainData data = t.terrainData;
        Vector3 origin = t.GetPosition();
        Vector3 size = data.size;
        for (int i = 0; i < kPoints.Length; i += 2)
        {
            Vector3 p = new Vector3(kPoints[i], 100, kPoints[i + 1]);
            float sample = t.SampleHeight(p);
            float interpolated = data.GetInterpolatedHeight((p.x - origin.x) / size.x, (p.z - origin.z) / size.z);
            RaycastHit hit;
            bool found = Physics.Raycast(p, new Vector3(0, -1, 0), out hit, 200);
            bool own = found && hit.collider == t.GetComponent<TerrainCollider>();
            Log("sample " + when + " " + Bits(p.x) + " " + Bits(p.z) + " " + Bits(sample) + " " + Bits(interpolated) + " " +
                (found ? 1 : 0) + " " + Bits(hit.point.y) + " " + Bits(hit.textureCoord.x) + " " +
                Bits(hit.textureCoord.y) + " " + (own ? 1 : 0));
        }
    }

    void Update()
    {
        int frame = Time.frameCount;
        if (frame == WindOffFrame)
        {
            GameObject.Find("Wind").GetComponent<WindZone>().enabled = false;
            Log("wind off " + frame);
        }
        if (frame == TreeFrame)
        {
            TreeInstance tree = new TreeInstance();
            tree.position = new Vector3(0.45f, 0, 0.3f);
            tree.widthScale = 3;
            tree.heightScale = 3;
            tree.color = Color.white;
            tree.lightmapColor = Color.white;
            Land.AddTreeInstance(tree);
            Log("tree " + frame + " " + Land.terrainData.treeInstances.Length);
        }
        if (frame == HillFrame)
        {
            // Samples 28..36 both ways (x -7.5..7.5, z 52.5..67.5) to 0.95 of the height.
            float[,] hill = Land.terrainData.GetHeights(28, 28, 9, 9);
            for (int y = 0; y < 9; y++)
                for (int x = 0; x < 9; x++)
                    hill[y, x] = 0.95f;
            Land.terrainData.SetHeights(28, 28, hill);
            Log("hill " + frame);
            LogSamples("hill");
        }
    }

    void LateUpdate()
    {
        int frame = Time.frameCount;
        if (frame % 10 != 0)
            return;
        GameObject ball = GameObject.Find("Ball");
        Vector3 p = ball.transform.position;
        Vector3 v = ball.GetComponent<Rigidbody>().velocity;
        Log("ball " + frame + " " + Bits(p.x) + " " + Bits(p.y) + " " + Bits(p.z) + " " + Bits(Mathf.Sqrt(v.x * v.x + v.y * v.y + v.z * v.z)) + " " +
            Bits(Land.SampleHeight(p)));
    }
}
