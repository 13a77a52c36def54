using ZorvaEngine;

// How the menu scripts reach the game's shared objects: the settings
// keeper that survives scene loads, and the level's controller, each found
// by its object name. A missing object raises the null-reference error in
// the caller, as every other script that needs them does.
public static class MenuLinks
{
    public static PersistentSettings Keeper()
    {
        return GameObject.Find(SavedProgress.KeeperObjectName).GetComponent<PersistentSettings>();
    }

    public static GameController Controller()
    {
        return GameObject.Find(SavedProgress.ControllerObjectName).GetComponent<GameController>();
    }

    // Removes the pause overlay when there is one (a destroyed one counts as
    // none) and clears the reference in every case.
    public static void RemovePauseOverlay()
    {
        if (PauseButton.overlay != null)
            Object.Destroy(PauseButton.overlay);
        PauseButton.overlay = null;
    }
}
