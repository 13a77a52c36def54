using ZorvaEngine;

// Fast mode's flag and its reset to normal speed, which a new game asks
// for; the toggle's touch handling is the rest of the class.
public partial class SpeedToggle : MonoBehaviour
{
    public static bool fastMode = false;

    // The wave units' speed, the placed units' shot time, the spawner's
    // intervals and the projectiles' flight back at their normal factors:
    // a new game started in fast mode must not keep fast projectiles under
    // a toggle that shows normal speed.
    public static void ResetSpeed()
    {
        fastMode = false;
        WaveUnit.speedFactor = 1.0f;
        PlacedUnit.shotTimeFactor = 1.0f;
        WaveSpawner.DelayFactor = 1.0f;
        Projectile.SetFastMode(false);
    }
}
