using ZorvaEngine;

// What the default bundle's tests read of the game's constants.
public static class GameBundleProbe
{
    // The nine scene-name constants in declaration order, "|" between.
    public static string SceneNames()
    {
        return string.Join("|", new string[] {
            GameConstants.SceneName1, GameConstants.SceneName2, GameConstants.SceneName3,
            GameConstants.SceneName4, GameConstants.SceneName5, GameConstants.SceneName6,
            GameConstants.SceneName7, GameConstants.SceneName8, GameConstants.SceneName9 });
    }
}
