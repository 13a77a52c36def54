using ZorvaEngine;

// The managed side of the terrain script benchmark: a 513 x 513 terrain
// data's heights read whole and written whole with delayed LOD, as an
// editing script does every frame.
public class TerrainScriptBench : MonoBehaviour
{
    const int kSide = 513;
    TerrainData m_Data;
    float[,] m_Heights;

    // The benchmarks' wave heights (Benchmarks/WaveHeights.h), [row, column].
    void Make()
    {
        if (m_Data != null)
            return;
        m_Data = new TerrainData();
        m_Data.heightmapResolution = kSide;
        m_Data.size = new Vector3(500, 50, 500);
        m_Heights = new float[kSide, kSide];
        const float twoPi = 6.28318530717958647692f;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                m_Heights[y, x] = 0.5f + 0.3f * Mathf.Sin(twoPi * 3.0f * x / (kSide - 1)) * Mathf.Cos(twoPi * 2.5f * y / (kSide - 1)) +
                                  0.1f * Mathf.Sin(twoPi * 40.0f * (x + y) / (kSide - 1));
        m_Data.SetHeights(0, 0, m_Heights);
    }

    public int GetHeights(int n)
    {
        Make();
        float sum = 0;
        for (int i = 0; i < n; ++i)
        {
            float[,] heights = m_Data.GetHeights(0, 0, kSide, kSide);
            sum += heights[kSide / 2, kSide / 3];
        }
        return sum > 0 ? 1 : 0;
    }

    public int SetHeightsDelayLOD(int n)
    {
        Make();
        for (int i = 0; i < n; ++i)
            m_Data.SetHeightsDelayLOD(0, 0, m_Heights);
        return m_Data.heightmapWidth;
    }
}
