// What the chosen difficulty decides: the starting lives and money.
public static class DifficultyRules
{
    public static int startingLivesForLevel;
    public static int startingMoney;
    public static int currentDifficulty;

    static DifficultyRules()
    {
        startingLivesForLevel = 1;
        startingMoney = 800;
        currentDifficulty = -1;
    }

    // At every level set-up; the challenge factor starts again too.
    public static void ApplyDifficulty(int level, int difficulty)
    {
        currentDifficulty = difficulty;
        startingLivesForLevel = StartingLivesFor();
        GameState.startingLives = startingLivesForLevel;
        WaveUnitStats.ResetForLevel(level, difficulty);
    }

    // -1 for a code that is no difficulty; the result is kept.
    public static int StartingLivesFor()
    {
        int lives;
        if (currentDifficulty == GameConstants.difficultyEasy)
            lives = 15;
        else if (currentDifficulty == GameConstants.difficultyNormal)
            lives = 20;
        else if (currentDifficulty == GameConstants.difficultyHard)
            lives = 25;
        else
            lives = -1;
        startingLivesForLevel = lives;
        return lives;
    }
}
