using System;
using System.Collections.Generic;
using ZorvaEngine;

// The two wave tables against the telling rows of their fixture and the
// figures of their contents, worked out here from the loaded lists.
public static class WaveTableTests
{
    // The unit kind of each column, and the order kinds enter a wave.
    static readonly int[] kindOfColumn = { 6, 1, 12, 7, 9, 2, 14, 4, 3, 10, 13, 5, 15, 11, 8 };
    static readonly int[] entryKindOrder = { 8, 5, 15, 3, 7, 2, 14, 4, 1, 6, 12, 13, 10, 11, 9 };
    static readonly float[] intervalOfKind = { 0.8f, 1.2f, 1.8f, 1.0f, 2.4f, 0.7f, 1.0f, 3.6f, 0.8f, 1.0f, 0.7f, 0.6f, 1.6f, 1.2f, 2.4f };

    static bool IsAir(int kind)
    {
        return kind == 9 || kind == 10 || kind == 11;
    }

    // The row of counts, column by column, that a wave's entries stand for.
    static int[] Row(WaveEntryList wave)
    {
        int[] counts = new int[15];
        foreach (WaveEntry entry in wave.entries)
            counts[Array.IndexOf(kindOfColumn, entry.kind)] += entry.count;
        return counts;
    }

    static WaveEntryList[] Load(int table)
    {
        return new WaveTables().Load(7, table);
    }

    public static string TheTellingRowsAreTheFixturesRows(string fixture)
    {
        Checks c = new Checks();
        WaveEntryList[][] tables = { Load(1), Load(2) };
        int rows = 0;
        foreach (string raw in fixture.Split('\n'))
        {
            string line = raw.Trim();
            if (line.Length == 0 || line[0] == '#')
                continue;
            string[] words = line.Split(' ');
            int table = words[0] == "A" ? 0 : 1, wave = int.Parse(words[1]);
            int[] row = Row(tables[table][wave]);
            int units = 0;
            for (int column = 0; column < 15; ++column)
            {
                c.Equal(int.Parse(words[2 + column]), row[column], "table " + words[0] + " wave " + wave + " column " + (column + 1));
                units += row[column];
            }
            c.Equal(int.Parse(words[17]), units, "table " + words[0] + " wave " + wave + " units");
            ++rows;
        }
        c.Equal(28, rows, "telling rows in the fixture");
        // Wave 79 of table A, entry by entry.
        List<string> last = new List<string>();
        foreach (WaveEntry entry in tables[0][79].entries)
            last.Add(entry.kind + "x" + entry.count);
        c.Equal("8x2 5x1 15x1 3x1 7x1 2x1 14x1 4x1 1x1 6x1 12x1 13x1 10x1 11x2 9x2", string.Join(" ", last.ToArray()), "table A wave 79");
        return c.Report();
    }

    // Every wave of both tables: its kinds in entry order, each once with a
    // positive count and its kind's interval, the entry array exactly full.
    public static string EveryWaveListsItsKindsInEntryOrderWithTheirIntervals()
    {
        Checks c = new Checks();
        for (int table = 1; table <= 2; ++table)
        {
            WaveEntryList[] waves = Load(table);
            c.Equal(80, waves.Length, "waves of table " + table);
            for (int w = 0; w < waves.Length; ++w)
            {
                c.Row("table " + table + " wave " + w);
                WaveEntryList wave = waves[w];
                if (wave == null)
                {
                    c.Fail("empty");
                    continue;
                }
                c.Equal(wave.entries.Length, wave.filled, "filled");
                int last = -1;
                foreach (WaveEntry entry in wave.entries)
                {
                    int place = Array.IndexOf(entryKindOrder, entry.kind);
                    c.True(place > last, "kind " + entry.kind + " out of order");
                    last = place;
                    c.True(entry.count > 0 && entry.count <= 8, "count " + entry.count + " of kind " + entry.kind);
                    c.Equal(intervalOfKind[entry.kind - 1], entry.interval, "interval of kind " + entry.kind);
                }
                c.True(wave.entries.Length > 0, "a wave without units");
            }
        }
        return c.Report();
    }

    // Each figure of the tables' contents, computed from the loaded lists.
    public static string TheTablesFiguresHold()
    {
        Checks c = new Checks();
        // Per table: units in all, in the first 30 and 50 waves, the
        // smallest and largest wave, waves with air units; per column the
        // largest count, the first wave and the waves that hold it.
        int[][] totals = { new int[] { 1056, 280, 582, 1, 26, 38 }, new int[] { 1127, 289, 587, 1, 25, 36 } };
        int[][] largest = { new int[] { 5, 5, 5, 6, 8, 5, 5, 5, 6, 6, 5, 4, 2, 3, 2 }, new int[] { 5, 5, 5, 5, 6, 5, 5, 5, 5, 8, 5, 4, 3, 4, 2 } };
        int[][] first = { new int[] { 0, 1, 5, 9, 15, 14, 19, 29, 41, 34, 39, 54, 59, 52, 77 },
                          new int[] { 1, 0, 5, 9, 16, 14, 19, 29, 39, 32, 44, 54, 59, 52, 75 } };
        int[][] holding = { new int[] { 26, 30, 31, 34, 31, 44, 42, 41, 36, 21, 32, 21, 7, 12, 3 },
                            new int[] { 24, 27, 30, 33, 27, 43, 42, 41, 37, 21, 32, 23, 9, 11, 4 } };
        for (int t = 0; t < 2; ++t)
        {
            string name = t == 0 ? "table A" : "table B";
            c.Row(name);
            WaveEntryList[] waves = Load(t + 1);
            int all = 0, first30 = 0, first50 = 0, smallest = int.MaxValue, biggest = 0, air = 0;
            int[] most = new int[15], firstWave = new int[15], waveCount = new int[15];
            for (int k = 0; k < 15; ++k)
                firstWave[k] = -1;
            for (int w = 0; w < 80; ++w)
            {
                int[] row = Row(waves[w]);
                int units = 0;
                bool hasAir = false;
                for (int k = 0; k < 15; ++k)
                {
                    units += row[k];
                    if (row[k] <= 0)
                        continue;
                    most[k] = Math.Max(most[k], row[k]);
                    if (firstWave[k] < 0)
                        firstWave[k] = w;
                    ++waveCount[k];
                    hasAir |= IsAir(kindOfColumn[k]);
                }
                all += units;
                if (w < 30)
                    first30 += units;
                if (w < 50)
                    first50 += units;
                smallest = Math.Min(smallest, units);
                biggest = Math.Max(biggest, units);
                if (hasAir)
                    ++air;
                // No air kinds before wave 15; air in waves 20, 41 and 51.
                if (w < 15 && hasAir)
                    c.Fail("air units in wave " + w);
                if ((w == 20 || w == 41 || w == 51) && !hasAir)
                    c.Fail("no air units in wave " + w);
            }
            int[] figures = { all, first30, first50, smallest, biggest, air };
            string[] names = { "units", "units of the first 30 waves", "units of the first 50", "smallest wave", "largest wave", "air waves" };
            for (int i = 0; i < figures.Length; ++i)
                c.Equal(totals[t][i], figures[i], names[i]);
            for (int k = 0; k < 15; ++k)
            {
                c.Equal(largest[t][k], most[k], "largest count of column " + (k + 1));
                c.Equal(first[t][k], firstWave[k], "first wave of column " + (k + 1));
                c.Equal(holding[t][k], waveCount[k], "waves holding column " + (k + 1));
            }
        }
        return c.Report();
    }

    // Loads build fresh arrays of fresh lists, equal entry for entry; an
    // unknown table number gives an empty array.
    public static string LoadsAreFreshAndEqualAndUnknownTablesEmpty()
    {
        Checks c = new Checks();
        c.Equal(3, WaveTables.WaveCount, "waves before any level");
        c.Equal(80, WaveTables.TableLength, "table length");
        WaveTables tables = new WaveTables();
        WaveEntryList[] a = tables.Load(1, 1);
        c.Same(a, tables.lastTable, "the last table");
        WaveEntryList[] again = tables.Load(9, 1);
        c.True(a != again, "two loads, two arrays");
        for (int w = 0; w < 80; ++w)
        {
            c.True(a[w] != again[w], "wave " + w + " shared");
            c.Equal(a[w].entries.Length, again[w].entries.Length, "entries of wave " + w);
            for (int i = 0; i < a[w].entries.Length && i < again[w].entries.Length; ++i)
            {
                WaveEntry x = a[w].entries[i], y = again[w].entries[i];
                c.True(x != y && x.kind == y.kind && x.count == y.count && x.interval == y.interval, "wave " + w + " entry " + i);
            }
        }
        WaveEntryList[] b = tables.Load(1, 2);
        c.True(Row(b[0])[1] == 1 && Row(a[0])[0] == 2, "table B differs from table A at wave 0");
        foreach (int number in new int[] { 0, 3, -1, 100 })
        {
            WaveEntryList[] none = tables.Load(1, number);
            c.Equal(80, none.Length, "length for table " + number);
            c.True(Array.TrueForAll(none, delegate (WaveEntryList l) { return l == null; }), "every wave empty for table " + number);
            c.Same(none, tables.lastTable, "the last table for table " + number);
        }
        return c.Report();
    }

    // Rows become entries: kinds of positive counts only, in entry order;
    // the fill writes exactly 80 rows.
    public static string TheWriterTurnsRowsIntoEntriesAndTheFillsWriteEightyRows()
    {
        Checks c = new Checks();
        WaveEntryList[] table = new WaveEntryList[3];
        WaveTableWriter writer = new WaveTableWriter(ref table);
        c.Equal(0, writer.nextWave, "next wave of a new writer");
        writer.AddWave(4, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        writer.AddWave(1, -2, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 2, 0, 5);
        c.Equal(2, writer.nextWave, "after two rows");
        c.Equal("6x4@0.7 9x3@0.8", Entries(table[0]), "columns 1 and 5");
        c.Equal("8x5@3.6 15x2@2.4 6x1@0.7", Entries(table[1]), "negative counts left out");
        writer.AddWave(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
        c.Equal("8 5 15 3 7 2 14 4 1 6 12 13 10 11 9", Kinds(table[2]), "every column");
        c.RaisesType(typeof(IndexOutOfRangeException), delegate { writer.AddWave(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
                     "a row past the array");
        int[] kinds = { -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 99 };
        float[] intervals = { -1f, -1f, 0.8f, 1.2f, 1.8f, 1.0f, 2.4f, 0.7f, 1.0f, 3.6f, 0.8f, 1.0f, 0.7f, 0.6f, 1.6f, 1.2f, 2.4f, -1f, -1f };
        for (int i = 0; i < kinds.Length; ++i)
            c.Equal(intervals[i], WaveTableWriter.IntervalForKind(kinds[i]), "interval of kind " + kinds[i]);

        WaveEntryList[] roomy = new WaveEntryList[81];
        WaveTableData.FillTableB(ref roomy);
        c.True(roomy[79] != null && roomy[80] == null, "a fill writes 80 rows");
        WaveEntryList[] tight = new WaveEntryList[79];
        c.RaisesType(typeof(IndexOutOfRangeException), delegate { WaveTableData.FillTableA(ref tight); }, "a fill into 79 places");

        WaveEntryList list = new WaveEntryList(2);
        list.Add(3, 4, 1.5f);
        list.Add(5, 6, 2.5f);
        c.Equal("3x4@1.5 5x6@2.5", Entries(list), "a list of two");
        c.RaisesType(typeof(IndexOutOfRangeException), delegate { list.Add(1, 1, 1f); }, "a third entry");
        return c.Report();
    }

    static string Entries(WaveEntryList wave)
    {
        List<string> parts = new List<string>();
        foreach (WaveEntry e in wave.entries)
            parts.Add(e.kind + "x" + e.count + "@" + e.interval.ToString("R", System.Globalization.CultureInfo.InvariantCulture));
        return string.Join(" ", parts.ToArray());
    }

    static string Kinds(WaveEntryList wave)
    {
        List<string> parts = new List<string>();
        foreach (WaveEntry e in wave.entries)
            parts.Add(e.kind.ToString());
        return string.Join(" ", parts.ToArray());
    }
}
