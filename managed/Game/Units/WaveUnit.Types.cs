using ZorvaEngine;

// The wave units' type codes and their speed factor (doubled in fast
// mode), which the game's rules read; the units' behaviour is the rest of
// the class.
public partial class WaveUnit : MonoBehaviour
{
    public static int type1 = 1;
    public static int type2 = 2;
    public static int type3 = 3;
    public static int type4 = 4;
    public static int type5 = 5;
    public static int type6 = 6;
    public static int type7 = 7;
    public static int type8 = 8;
    public static int type9 = 9;
    public static int type10 = 10;
    public static int type11 = 11;
    public static int type12 = 12;
    public static int type13 = 13;
    public static int type14 = 14;
    public static int type15 = 15;

    public static float speedFactor = 1.0f;
}
