using ZorvaEngine;

// The managed side of the terrain culling benchmark: four terrains of 129
// samples in a 2 x 2 grid, each the others' neighbour, culled by the
// engine's terrain component.
public class TerrainCullBench : MonoBehaviour
{
    const float kSide = 128.0f;
    static Terrain[] s_Terrains;

    public int MakeTerrains(int resolution)
    {
        s_Terrains = new Terrain[4];
        for (int i = 0; i < 4; ++i)
        {
            TerrainData data = new TerrainData();
            data.heightmapResolution = resolution;
            data.size = new Vector3(kSide, 20, kSide);
            float[,] heights = new float[resolution, resolution];
            for (int y = 0; y < resolution; ++y)
                for (int x = 0; x < resolution; ++x)
                    heights[y, x] = 0.5f + 0.3f * Mathf.Sin(0.11f * (x + (i % 2) * (resolution - 1))) *
                                               Mathf.Cos(0.07f * (y + (i / 2) * (resolution - 1)));
            data.SetHeights(0, 0, heights);
            GameObject go = new GameObject("Terrain " + i);
            go.transform.position = new Vector3((i % 2) * kSide, 0, (i / 2) * kSide);
            Terrain terrain = (Terrain)go.AddComponent(typeof(Terrain));
            terrain.terrainData = data;
            terrain.pixelError = 5;
            s_Terrains[i] = terrain;
        }
        // left, top, right, bottom
        s_Terrains[0].SetNeighbors(null, s_Terrains[2], s_Terrains[1], null);
        s_Terrains[1].SetNeighbors(s_Terrains[0], s_Terrains[3], null, null);
        s_Terrains[2].SetNeighbors(null, null, s_Terrains[3], s_Terrains[0]);
        s_Terrains[3].SetNeighbors(s_Terrains[2], null, null, s_Terrains[1]);
        return s_Terrains.Length;
    }

    // The native data of the terrain, as an instance ID.
    public int DataID(int terrain)
    {
        return s_Terrains[terrain].terrainData.GetInstanceID();
    }
}
