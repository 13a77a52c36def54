// Loads the two wave tables that every level shares. The level's game mode
// decides how many of their waves are played.
public class WaveTables
{
    // Set by the level controller from the game mode before the first wave.
    public static int WaveCount;
    public static int TableLength;

    public const int TableA = 1;
    public const int TableB = 2;

    // The table made by the last load.
    public WaveEntryList[] lastTable;

    static WaveTables()
    {
        WaveCount = 3;
        TableLength = 80;
    }

    public WaveTables()
    {
    }

    // A fresh array of fresh lists each time; a table number other than 1
    // or 2 leaves every element empty. The first argument is not used.
    public WaveEntryList[] Load(int unused, int table)
    {
        lastTable = new WaveEntryList[TableLength];
        if (table == TableA)
            WaveTableData.FillTableA(ref lastTable);
        else if (table == TableB)
            WaveTableData.FillTableB(ref lastTable);
        return lastTable;
    }
}
