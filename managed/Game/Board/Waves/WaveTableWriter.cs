// Appends waves to one table: a row of fifteen unit counts becomes the list
// of the kinds it holds, each with its count and its kind's interval.
public class WaveTableWriter
{
    // The unit kind of each column of a row.
    private static readonly int[] kindOfColumn = { 6, 1, 12, 7, 9, 2, 14, 4, 3, 10, 13, 5, 15, 11, 8 };
    // The columns in the order their kinds enter a wave: the three air
    // kinds last.
    private static readonly int[] entryOrder = { 15, 12, 13, 9, 4, 6, 7, 8, 2, 1, 3, 11, 10, 14, 5 };
    // Seconds from one unit to the next, by kind 1 to 15.
    private static readonly float[] intervals = { 0.8f, 1.2f, 1.8f, 1.0f, 2.4f, 0.7f, 1.0f, 3.6f, 0.8f, 1.0f, 0.7f, 0.6f, 1.6f, 1.2f, 2.4f };

    private readonly WaveEntryList[] table;
    public int nextWave;

    public WaveTableWriter(ref WaveEntryList[] table)
    {
        this.table = table;
        nextWave = 0;
    }

    public static int KindOfColumn(int column)
    {
        return kindOfColumn[column - 1];
    }

    public static float IntervalForKind(int kind)
    {
        if (kind < 1 || kind > intervals.Length)
            return -1.0f;
        return intervals[kind - 1];
    }

    // A count of 0 or below leaves its kind out.
    public void AddWave(int c1, int c2, int c3, int c4, int c5, int c6, int c7, int c8, int c9, int c10, int c11, int c12,
                        int c13, int c14, int c15)
    {
        int[] counts = { c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15 };
        int present = 0;
        foreach (int count in counts)
        {
            if (count > 0)
                ++present;
        }
        WaveEntryList wave = new WaveEntryList(present);
        foreach (int column in entryOrder)
        {
            int count = counts[column - 1];
            if (count <= 0)
                continue;
            int kind = kindOfColumn[column - 1];
            wave.Add(kind, count, IntervalForKind(kind));
        }
        // An array store that checks the element type, as any store into a
        // reference array does.
        table[nextWave] = wave;
        ++nextWave;
    }
}
