using System.Globalization;
using System.Text;
using ZorvaEngine;

// The saved progress's rewrite of every stored value on an event, and a
// plain loop of the same work: the 648 numbers of 216 positions in the same
// format joined in one builder, and the same 66 store calls.
public class SavedProgressBench : MonoBehaviour
{
    const int PerKind = 12;

    SavedProgress progress;
    string[] intKeys;
    string[] kindNames;
    float[] values;

    // A loaded progress with 12 committed positions of each kind.
    public int Prepare(int unused)
    {
        PlayerPrefs.DeleteAll();
        progress = new SavedProgress();
        progress.Load();
        values = new float[3 * PerKind * SavedProgress.KindCount];
        for (int k = 0; k < SavedProgress.KindCount; ++k)
        {
            for (int i = 0; i < PerKind; ++i)
            {
                Vector3 p = new Vector3(-13.36f + 1.335f * (i + 0.5f), -12.95f + 1.727f * (k % 15 + 0.5f), 2.6f);
                progress.JournalPlaced(PlacedUnit.KindName(11 + k), p);
                int at = 3 * (PerKind * k + i);
                values[at] = p.x;
                values[at + 1] = p.y;
                values[at + 2] = p.z;
            }
        }
        progress.CommitJournal();
        intKeys = new string[47];
        for (int i = 0; i < intKeys.Length; ++i)
            intKeys[i] = "bench.int" + i;
        kindNames = GameConstants.unitKindNames;
        return 0;
    }

    public int FundsEvents(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            GameEvent e = new GameEvent();
            e.type = GameEvent.FundsChanged;
            e.amount = i;
            progress.OnGameEvent(e);
        }
        return progress.funds;
    }

    public int PlainLoop(int n)
    {
        CultureInfo invariant = CultureInfo.InvariantCulture;
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < n; ++i)
        {
            for (int k = 0; k < intKeys.Length; ++k)
                PlayerPrefs.SetInt(intKeys[k], i);
            PlayerPrefs.SetString("bench.text", "");
            for (int k = 0; k < SavedProgress.KindCount; ++k)
            {
                text.Length = 0;
                for (int v = 3 * PerKind * k; v < 3 * PerKind * (k + 1); ++v)
                {
                    if (v > 3 * PerKind * k)
                        text.Append('|');
                    text.Append(values[v].ToString("G7", invariant));
                }
                PlayerPrefs.SetString(kindNames[k], text.ToString());
            }
        }
        return n;
    }

    public int StoredPositions(int unused)
    {
        return PlayerPrefs.GetString(kindNames[17]).Split('|').Length;
    }
}
