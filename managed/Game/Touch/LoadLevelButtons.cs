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

    void Update()
    {
        Ray ray = new Ray();
        if (TouchCheck.ToggleTouched(this, ref pressed, ref released, ref ray, out hits))
            LoadFirstScene();
    }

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

    // Every hit on an object of the name asks for the load.
    void Update()
    {
        Ray ray = new Ray();
        if (!TouchCheck.Release(this, ref pressed, ref ray, out hits))
            return;
        released = true;
        for (int i = 0; i < hits.Length; ++i)
        {
            GameObject hit = TouchCheck.ObjectOf(hits[i]);
            if (hit != null && string.Equals(hit.name, targetName, System.StringComparison.Ordinal))
                LoadFirstScene();
        }
    }

    public void LoadFirstScene()
    {
        Application.LoadLevel(TouchLoadLevel.FirstGameScene);
    }
}
