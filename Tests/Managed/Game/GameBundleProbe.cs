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

    // How far a board kind's shot flies before it is retired (its speed
    // times its lifetime), in world units.
    public static string ShotReach(string kind)
    {
        int k = int.Parse(kind, System.Globalization.CultureInfo.InvariantCulture);
        float reach = Projectile.SpeedOf(k) * Projectile.LifetimeOf(k);
        return reach.ToString("R", System.Globalization.CultureInfo.InvariantCulture);
    }
}
