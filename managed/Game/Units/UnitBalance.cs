using ZorvaEngine;

// The shot values of the placed units, read by their shot routine and
// their projectiles: per kind 11 to 28 a shot time and a shot value.
public class UnitBalance : MonoBehaviour
{
    public static readonly float[] shotTimes;
    public static readonly int[] shotValues;
    // The speeds of the projectiles of kinds 19 and 20.
    public static readonly int speedValueA;
    public static readonly int speedValueB;

    static UnitBalance()
    {
        shotTimes = new float[] { 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 2.5f, 2.5f, 2.5f, 6.0f, 6.0f, 4.0f, 4.0f, 4.0f, 1.5f, 1.0f,
                                  1.5f, 1.5f, 1.5f };
        shotValues = new int[] { 2, 12, 52, 225, 675, 25, 275, 1650, 3000, 7500, 67, 733, 4400, 150, 600, 1, 2, 3 };
        speedValueA = 8;
        speedValueB = 8;
    }
}
