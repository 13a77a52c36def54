// The numbers of the level being played: lives, money, wave index, score,
// and the amounts of the running wave that are banked when it ends. Every
// change of a banked value is published on the running controller's hub,
// where the saved progress records it.
public static class GameState
{
    public static int startingLives;
    public static int unitsKilled;
    public static int livesLost;
    public static int money;
    public static int waveIndex;
    public static int livesLostThisWave;
    public static int moneyThisWave;
    public static int lastLevelScore;
    public static int totalScore;
    public static int pointsThisWave;
    public static int score;

    static GameState()
    {
        startingLives = 10;
        unitsKilled = 0;
        livesLost = 0;
        money = 2000;
        waveIndex = 0;
        livesLostThisWave = 0;
        moneyThisWave = 0;
        lastLevelScore = 0;
        totalScore = 0;
        pointsThisWave = 0;
        score = 0;
    }

    public static int GetLivesLeft()
    {
        return startingLives - livesLost;
    }

    public static int GetMoney()
    {
        return money;
    }

    public static int GetScore()
    {
        return score;
    }

    public static int GetWaveIndex()
    {
        return waveIndex;
    }

    public static void LoseLife()
    {
        livesLost += 1;
        Publish(GameEvent.LivesChanged);
    }

    public static void AddMoneyThisWave(int amount)
    {
        moneyThisWave += amount;
    }

    public static void AddPointsThisWave(int amount)
    {
        pointsThisWave += amount;
    }

    public static void AddMoney(int amount)
    {
        money += amount;
        Publish(GameEvent.FundsChanged);
    }

    public static void SetWave(int index)
    {
        waveIndex = index;
        Publish(GameEvent.WavesChanged);
    }

    public static void SetLives(int livesLeft)
    {
        livesLost = startingLives - livesLeft;
        Publish(GameEvent.LivesChanged);
    }

    public static void SetMoney(int value)
    {
        money = value;
        Publish(GameEvent.FundsChanged);
    }

    public static void SetScore(int value)
    {
        score = value;
        Publish(GameEvent.ScoreChanged);
    }

    public static void NextWave()
    {
        waveIndex += 1;
        Publish(GameEvent.WavesChanged);
    }

    // One event per call, with the one field its type uses. Without a live
    // controller (none yet, or one whose scene is gone) nothing is
    // published, so a menu's new game never reaches a dead level.
    public static void Publish(int code)
    {
        GameEvent e = new GameEvent();
        e.type = code;
        if (code == GameEvent.LivesChanged)
            e.livesLeft = startingLives - livesLost;
        else if (code == GameEvent.FundsChanged)
            e.amount = money;
        else if (code == GameEvent.ScoreChanged)
            e.amount = score;
        else if (code == GameEvent.WavesChanged)
            e.waves = waveIndex;
        GameController controller = GameController.Instance;
        if (controller == null)
            return;
        controller.hub.Broadcast(e);
    }

    // A new level record: each setter announces its value, in the order
    // money, score, wave, lives. The wave's points are cleared with the
    // other per-wave amounts, so that a level left mid-wave brings none of
    // them into the next.
    public static void NewGame()
    {
        unitsKilled = 0;
        livesLost = 0;
        startingLives = DifficultyRules.StartingLivesFor();
        SetMoney(DifficultyRules.startingMoney);
        SetScore(0);
        SetWave(0);
        SetLives(DifficultyRules.StartingLivesFor());
        livesLostThisWave = 0;
        moneyThisWave = 0;
        pointsThisWave = 0;
        SpeedToggle.ResetSpeed();
        PauseToggle.Resume();
    }

    public static void ResetWave()
    {
        livesLostThisWave = 0;
        moneyThisWave = 0;
        pointsThisWave = 0;
    }

    public static void RecordLevelScore(int finalScore)
    {
        lastLevelScore = finalScore;
        totalScore += finalScore;
    }
}
