using ZorvaEngine;

// The prefabs of the eighteen kinds of board objects, from which a continued
// game rebuilds its saved board: field k is the prefab of kind 11 + k. The
// scene data sets them; the static instance makes them reachable without a
// scene search.
public class BoardPrefabs : MonoBehaviour
{
    public Object prefab11;
    public Object prefab12;
    public Object prefab13;
    public Object prefab14;
    public Object prefab15;
    public Object prefab16;
    public Object prefab17;
    public Object prefab18;
    public Object prefab19;
    public Object prefab20;
    public Object prefab21;
    public Object prefab22;
    public Object prefab23;
    public Object prefab24;
    public Object prefab25;
    public Object prefab26;
    public Object prefab27;
    public Object prefab28;

    private static bool registered;
    private static BoardPrefabs instance;

    // Until a scene object registers, a placeholder with no prefabs.
    static BoardPrefabs()
    {
        registered = false;
        instance = new BoardPrefabs();
    }

    public static BoardPrefabs Instance
    {
        get { return instance; }
    }

    // On waking, so that it has run before any start-up restores a board.
    void Awake()
    {
        RegisterInstance();
    }

    // The first object to register stays the instance while it exists; once
    // its scene has been unloaded, the next one to register takes over.
    public void RegisterInstance()
    {
        if (registered && instance)
            return;
        registered = true;
        instance = this;
    }
}
