using ZorvaEngine;

// The factor of the spawner's intervals (halved in fast mode), which the
// speed toggle writes; the spawner itself is the rest of the class.
public partial class WaveSpawner : MonoBehaviour
{
    public static float DelayFactor = 1.0f;
}
