// How a finished level is scored: the score bonus, the lives bonus, the
// level's total (added to the game's running score) and the medals. The
// lives bonus and the medal thresholds are formed in double precision from
// single-precision factors, so exactly 80 % of the starting lives is not
// enough for three medals.
public static class ScoreRules
{
    public const int scoreDivisor = 20;
    public const float livesFactor = 0.1f;
    public const float threeMedalShare = 0.8f;
    public const float twoMedalShare = 0.5f;

    static bool Won(string marker)
    {
        return string.Equals(marker, GameConstants.wonMode);
    }

    static bool Lost(string marker)
    {
        return string.Equals(marker, GameConstants.lostMode);
    }

    public static int ScoreBonus(string marker)
    {
        if (Won(marker) || Lost(marker))
            return GameState.score / scoreDivisor;
        return 0;
    }

    public static int LivesBonus(int livesLeft, string marker, int scoreBonus)
    {
        if (!Won(marker))
            return 0;
        return livesLeft * (int)((double)scoreBonus * (double)livesFactor);
    }

    public static int LevelTotal(int scoreBonus, int livesBonus, string marker)
    {
        int total;
        if (Won(marker))
            total = scoreBonus + livesBonus;
        else if (Lost(marker))
            total = scoreBonus;
        else
            return 0;
        GameState.RecordLevelScore(total);
        return total;
    }

    public static int MedalCount(int livesLeft, int startingLives, string marker)
    {
        if (!Won(marker))
            return 0;
        if (livesLeft >= (double)threeMedalShare * startingLives)
            return 3;
        if (livesLeft >= (double)twoMedalShare * startingLives)
            return 2;
        if (livesLeft >= 1)
            return 1;
        return 0;
    }
}
