using ZorvaEngine;

// What a game script announces on an event hub: the type, then the payload
// fields that the type uses; the others stay zero. A sender makes a fresh
// one per event, and no listener keeps it after the broadcast.
public class GameEvent
{
    // Event types. Static fields set when the class is first used, not
    // literals: senders and listeners read them from here.
    public static readonly int Placed;
    public static readonly int Replaced;
    public static readonly int Removed;
    public static readonly int BoardChanged;
    public static readonly int LevelStarted;
    public static readonly int LevelUnlocked;
    public static readonly int WavesChanged;
    public static readonly int LivesChanged;
    public static readonly int FundsChanged;
    public static readonly int ControllerReady;
    public static readonly int ScoreChanged;
    public static readonly int ModeChosen;
    public static readonly int LevelRecordChanged;
    public static readonly int LevelMedalsChanged;

    static GameEvent()
    {
        Placed = 1;
        Replaced = 2;
        Removed = 3;
        BoardChanged = 4;
        LevelStarted = 5;
        LevelUnlocked = 6;
        WavesChanged = 7;
        LivesChanged = 8;
        FundsChanged = 9;
        ControllerReady = 10;
        ScoreChanged = 11;
        ModeChosen = 12;
        LevelRecordChanged = 13;
        LevelMedalsChanged = 14;
    }

    // One of the types above.
    public int type { get; set; }
    // Kind code (11 to 28) of the board object concerned.
    public int kind { get; set; }
    // Kind code of the board object that replaces it.
    public int newKind { get; set; }
    // World position of the board object concerned.
    public Vector3 position { get; set; }
    // A level number (1 to 9), or the new count of unlocked levels.
    public int level { get; set; }
    public int mode { get; set; }
    // Completed waves.
    public int waves { get; set; }
    public int livesLeft { get; set; }
    // Funds or score.
    public int amount { get; set; }
    // A level's record value or medal count.
    public int value { get; set; }
}
