using ZorvaEngine;

// A level tile of the level list: open (its unlocked look, tappable) while
// its level is at most the keeper's unlocked count, else locked (its locked
// look, and its collider off so that no tap's ray hits it).
public class LevelTileState : MonoBehaviour
{
    public const string UnsetLevelError = "A level tile's level number was not set.";
    public const int UnsetLevel = -1;

    public Material unlockedMaterial;
    public Material lockedMaterial;
    public PersistentSettings keeper;
    public int levelNumber = UnsetLevel;
    public bool unlocked;

    void Awake()
    {
        Prepare();
    }

    void Start()
    {
        Show();
    }

    // A tile left without its number says so once and goes on as level -1,
    // which counts as open.
    public void Prepare()
    {
        if (levelNumber == UnsetLevel)
            Debug.LogError(UnsetLevelError);
        keeper = MenuLinks.Keeper();
    }

    public void Show()
    {
        Refresh();
    }

    // The open branch leaves the collider as it is.
    public void Refresh()
    {
        if (levelNumber <= keeper.unlockedLevels)
        {
            unlocked = true;
            renderer.material = unlockedMaterial;
            return;
        }
        unlocked = false;
        renderer.material = lockedMaterial;
        gameObject.collider.enabled = false;
    }
}
