using ZorvaEngine;

// Two ways into the first game scene: a touch on the script's own object
// loads it and starts a new game; a touch on any object of the set name
// asks for the load once per such hit.
public class TouchLoadLevel : MonoBehaviour
{
    public static readonly int FirstGameScene = 1;

    [System.NonSerialized] public RaycastHit[] hits;
    [System.NonSerialized] public bool pressed;
    [System.NonSerialized] public bool released;

    public void LoadFirstScene()
    {
        Application.LoadLevel(FirstGameScene);
        GameState.NewGame();
    }
}

public class NamedLoadLevel : MonoBehaviour
{
    public string targetName = "StartBoard";
    [System.NonSerialized] public RaycastHit[] hits;
    [System.NonSerialized] public bool pressed;
    [System.NonSerialized] public bool released;

    public void LoadFirstScene()
    {
        Application.LoadLevel(TouchLoadLevel.FirstGameScene);
    }
}
