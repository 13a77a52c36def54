using ZorvaEngine;

// The game scripts' shared constants: names of scene objects, scenes and
// stored keys, the scene modes that tell a scene why it was entered, the
// difficulty and route codes, and the two spawn positions. Everything is
// static and set once when the class is first used; only spawnPosition is
// rewritten, by every level's set-up.
public class GameConstants : MonoBehaviour
{
    // The build palette's object, and the name of the preview it drags.
    public static readonly string paletteObjectName;
    public static readonly string previewObjectName;
    // Where ground units enter; set per level to the grid's spawn point.
    public static Vector3 spawnPosition;
    // Where air units enter: one cell height up, at the units' depth.
    public static readonly Vector3 secondSpawnPosition;
    public static readonly string SceneName1;
    public static readonly string SceneName2;
    public static readonly string SceneName3;
    public static readonly string SceneName4;
    public static readonly string SceneName5;
    public static readonly string SceneName6;
    public static readonly string SceneName7;
    public static readonly string SceneName8;
    public static readonly string SceneName9;
    // The level look object whose renderer is always switched off.
    public static readonly string hiddenLookObjectName;
    // The scene a finished level leaves for.
    public static readonly string resultSceneName;
    public static readonly string wonMode;
    public static readonly string lostMode;
    public static readonly string StartFresh;
    public static readonly string resumeMode;
    public static readonly string LevelHeading1;
    public static readonly string LevelHeading2;
    public static readonly string LevelHeading3;
    public static readonly string LevelHeading4;
    public static readonly string LevelHeading5;
    public static readonly string LevelHeading6;
    public static readonly string LevelHeading7;
    public static readonly string LevelHeading8;
    public static readonly string LevelHeading9;
    public static readonly string LevelListHeading;
    public static readonly string LevelDescription1;
    public static readonly string LevelDescription2;
    public static readonly string LevelDescription3;
    public static readonly string LevelDescription4;
    public static readonly string LevelDescription5;
    public static readonly string LevelDescription6;
    public static readonly string LevelDescription7;
    public static readonly string LevelDescription8;
    public static readonly string LevelDescription9;
    public static readonly string ResultTitleWon;
    public static readonly string ResultTitleLost;
    public static readonly string[] buildItemNames;
    // Kinds 11 to 28, in kind order; also the keys of the stored board.
    public static readonly string[] unitKindNames;
    public static readonly int difficultyEasy;
    public static readonly int difficultyNormal;
    public static readonly int difficultyHard;
    // A: ground units and the placed units that hit only them; B: air;
    // C: placed units that hit both.
    public static readonly int routeCodeA;
    public static readonly int routeCodeB;
    public static readonly int routeCodeC;
    public static readonly float unitSpeedBoost;

    // The item codes of the build items, in the order of buildItemNames.
    private static readonly int[] buildItemCodes;

    static GameConstants()
    {
        paletteObjectName = "BuildPalette";
        previewObjectName = "PlacementPreview";
        spawnPosition = new Vector3(-13.2f, 0f, 0f);
        secondSpawnPosition = new Vector3(-13.2f, 1.727f, 2.8f);
        SceneName1 = "TitleScreen";
        SceneName2 = "Briefing";
        SceneName3 = "Credits";
        SceneName4 = "MainMenu";
        SceneName5 = "LevelResult";
        SceneName6 = "Records";
        SceneName7 = "HelpPages";
        SceneName8 = "Battlefield";
        SceneName9 = "Options";
        hiddenLookObjectName = "LookBackdrop";
        resultSceneName = SceneName5;
        wonMode = "levelWon";
        lostMode = "levelLost";
        StartFresh = "freshStart";
        resumeMode = "resumeSaved";
        LevelHeading1 = "Field One: Meadow Pass";
        LevelHeading2 = "Field Two: River Bend";
        LevelHeading3 = "Field Three: Stone Steps";
        LevelHeading4 = "Field Four: Twin Gates";
        LevelHeading5 = "Field Five: Long Ridge";
        LevelHeading6 = "Field Six: Sunken Yard";
        LevelHeading7 = "Field Seven: Maze Hill";
        LevelHeading8 = "Field Eight: Far Coast";
        LevelHeading9 = "Field Nine: Open Plain";
        LevelListHeading = "Choose a field";
        LevelDescription1 = "A gentle start on an open meadow: one road winds\nfrom the west gate to the east. Build along its bends.";
        LevelDescription2 = "The road follows the river south and back north;\nthe bank is narrow, so every keeper counts.";
        LevelDescription3 = "Stone steps climb the hillside in tight corners.\nWalkers slow on the turns: meet them there.";
        LevelDescription4 = "Two long walls cross the field; walkers go round\ntheir ends or through the lane between them.";
        LevelDescription5 = "A long ridge splits the field in two halves.\nFliers cross it straight; walkers must go round.";
        LevelDescription6 = "A yard sunk between high walls, entered from the\nwest and left to the east. Little room to build.";
        LevelDescription7 = "Walls everywhere and the way between them hard\nto see. Every keeper you place reshapes the maze.";
        LevelDescription8 = "The longest road of all runs along the coast,\nfrom the far north to the southern harbour.";
        LevelDescription9 = "No walls at all on the open plain: the road is\nwhatever your keepers leave free. Build your own maze.";
        ResultTitleWon = "Field held!";
        ResultTitleLost = "Field lost";
        buildItemNames = new string[] { "ItemPin", "ItemFlare", "ItemBolt", "ItemRocket", "ItemFrost", "ItemOrb" };
        unitKindNames = new string[] {
            "Pebble", "Twin", "Needle", "Hammer", "Frost", "Spark", "Beacon", "Thorn", "Lance",
            "Drum", "Prism", "Anvil", "Comet", "Ember", "Gale", "Hive", "Quill", "Vault",
        };
        difficultyEasy = 1;
        difficultyNormal = 2;
        difficultyHard = 3;
        routeCodeA = 0;
        routeCodeB = 1;
        routeCodeC = 2;
        unitSpeedBoost = 1.25f;
        buildItemCodes = new int[] { 3, 5, 11, 16, 21, 26 };
    }

    // Exact, case-sensitive names tried in table order; -1 for any other.
    public static int ItemCodeForName(string name)
    {
        for (int i = 0; i < buildItemNames.Length; ++i)
        {
            if (string.Equals(buildItemNames[i], name, System.StringComparison.Ordinal))
                return buildItemCodes[i];
        }
        return -1;
    }

    // The empty text for a code that is no build item's.
    public static string NameForItemCode(int code)
    {
        for (int i = 0; i < buildItemCodes.Length; ++i)
        {
            if (buildItemCodes[i] == code)
                return buildItemNames[i];
        }
        return "";
    }

    public static Color PlaceableTint()
    {
        return new Color(0f, 1f, 0f, 0.3f);
    }

    public static Color BlockedTint()
    {
        return new Color(1f, 0f, 0f, 0.3f);
    }

    // Direct children only, in order; none when no child has the name (or
    // no object has the parent's).
    public static GameObject FindChildNamed(string parentName, string childName)
    {
        GameObject parent = GameObject.Find(parentName);
        if (parent == null)
            return null;
        Transform parentTransform = parent.transform;
        int count = parentTransform.childCount;
        for (int i = 0; i < count; ++i)
        {
            Transform child = parentTransform.GetChild(i);
            if (string.Equals(child.gameObject.name, childName, System.StringComparison.Ordinal))
                return child.gameObject;
        }
        return null;
    }

    // The same search, logging the parent and every child it looks at.
    public static GameObject FindChildNamedLogged(GameObject parent, string childName)
    {
        Debug.Log("Child search under: " + parent.name);
        Transform parentTransform = parent.transform;
        int count = parentTransform.childCount;
        for (int i = 0; i < count; ++i)
        {
            GameObject child = parentTransform.GetChild(i).gameObject;
            Debug.Log("Child visited: " + child.name);
            if (string.Equals(child.name, childName, System.StringComparison.Ordinal))
                return child;
        }
        return null;
    }

    void Start()
    {
    }

    void Update()
    {
    }
}
