using ZorvaEngine;

// The first scene of a test bundle that opens one scene of the build by
// name, as the game's own loaders do.
public class PlaySceneOpener : MonoBehaviour
{
    public string sceneName = "";
    void Start()
    {
        Application.LoadLevel(sceneName);
    }

    void Update()
    {
    }
}
