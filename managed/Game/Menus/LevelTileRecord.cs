using System.Globalization;
using ZorvaEngine;

// A level tile's line under its number: the level's record and medals as
// the keeper holds them (the same numbers the briefing's record display
// shows for the chosen level), "New" for an open level not yet scored and
// "Locked" for one not yet open. Written once, at start, into the screen
// text of its own object.
public class LevelTileRecord : MonoBehaviour
{
    public const string NewLine = "New";
    public const string LockedLine = "Locked";
    public const string RecordPrefix = "Best ";
    public const string OneMedal = " medal";
    public const string Medals = " medals";

    public int levelNumber = LevelTileState.UnsetLevel;

    void Start()
    {
        PersistentSettings keeper = MenuLinks.Keeper();
        guiText.text = LineFor(levelNumber <= keeper.unlockedLevels, keeper.stats.GetForLevel(levelNumber),
                               keeper.medals.GetForLevel(levelNumber));
    }

    public static string LineFor(bool open, int record, int medals)
    {
        if (!open)
            return LockedLine;
        if (record <= 0 && medals <= 0)
            return NewLine;
        return RecordPrefix + record.ToString(CultureInfo.InvariantCulture) + "\n" +
               medals.ToString(CultureInfo.InvariantCulture) + (medals == 1 ? OneMedal : Medals);
    }
}
