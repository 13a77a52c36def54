// One wave: its groups of units in a fixed-size array, filled one entry at a
// time.
public class WaveEntryList
{
    public WaveEntry[] entries;
    public int filled;

    public WaveEntryList(int size)
    {
        entries = new WaveEntry[size];
    }

    // Past the array's end this raises the index-out-of-range error.
    public void Add(int kind, int count, float interval)
    {
        WaveEntry entry = new WaveEntry();
        entry.kind = kind;
        entry.count = count;
        entry.interval = interval;
        entries[filled] = entry;
        ++filled;
    }
}
