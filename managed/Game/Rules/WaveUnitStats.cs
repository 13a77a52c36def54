// The fifteen kinds of wave units: a base health each, the health the
// spawner gives new units (the base scaled by the challenge factor), and a
// speed. The challenge factor is the game's running difficulty: it starts
// at 0.3 in every level and moves after each wave (GameController).
public static class WaveUnitStats
{
    public static readonly int[] baseHealth;
    public static readonly int[] health;
    public static readonly float[] speed;
    public static readonly float maxFactor;
    public static readonly float minFactor;
    public static float challengeFactor;

    // The wave units' type codes 1 to 15 in the order of the wave tables'
    // columns: the row of a type is its column there, less one.
    private static readonly int[] typeOfSlot;

    static WaveUnitStats()
    {
        baseHealth = new int[] { 18, 40, 80, 352, 200, 1056, 3168, 32, 232, 600, 168, 34, 56, 184, 248 };
        health = new int[] { 18, 40, 80, 352, 200, 1056, 3168, 32, 232, 600, 168, 34, 56, 184, 248 };
        speed = new float[] { 1.8f, 1.7f, 2.2f, 1.5f, 4.0f, 1.5f, 1.5f, 1.5f, 1.2f, 4.0f, 2.2f, 1.1f, 1.1f, 1.1f, 6.0f };
        maxFactor = 0.9f;
        minFactor = 0.1f;
        challengeFactor = 0f;
        typeOfSlot = new int[] { 6, 1, 12, 7, 9, 2, 14, 4, 3, 10, 13, 5, 15, 11, 8 };
    }

    // The level and difficulty do not change the start; every level begins
    // at the same factor.
    public static void ResetForLevel(int level, int difficulty)
    {
        challengeFactor = 0.3f;
        Recompute();
    }

    // The two weakest kinds keep their base health whatever the factor.
    // The product is formed in double from the float factor and truncated.
    public static void Recompute()
    {
        health[0] = baseHealth[0];
        health[1] = baseHealth[1];
        for (int k = 2; k < health.Length; ++k)
            health[k] = (int)((double)baseHealth[k] * (double)challengeFactor);
    }

    // The row of wave-unit type code unitType; -1 for any other code.
    public static int SlotOfType(int unitType)
    {
        for (int slot = 0; slot < typeOfSlot.Length; ++slot)
        {
            if (typeOfSlot[slot] == unitType)
                return slot;
        }
        return -1;
    }
}
