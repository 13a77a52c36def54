// One group of a wave: how many units of one kind, and the seconds from one
// of them to the next. The wave tables fill it in when they are built.
public class WaveEntry
{
    public int kind;
    public int count;
    public float interval;

    public WaveEntry()
    {
    }
}
