using ZorvaEngine;

// The menus' fixture scenes' probe: when its scene starts it logs the
// scene's name, the frame and the settings keeper's choices (when there is
// a keeper), and in every frame of the first level's tiles and the pages
// it logs what the native test checks beside the frames.
public class MenuTapsProbe : MonoBehaviour
{
    void Start()
    {
        string line = "MenuTaps: scene " + Application.loadedLevelName + " frame " + Time.frameCount;
        GameObject keeperObject = GameObject.Find(SavedProgress.KeeperObjectName);
        if (keeperObject != null)
        {
            PersistentSettings k = keeperObject.GetComponent<PersistentSettings>();
            line += " level " + k.chosenLevel + " mode " + k.difficulty + " marker " + k.sceneMode + " origin " + k.returnScene +
                    " unlocked " + k.unlockedLevels;
        }
        Debug.Log(line);
    }
}

// The scrolling list fixture's probe: the list's scroll position after
// every frame's update, with the frame.
public class ScrollScreenProbe : MonoBehaviour
{
    void LateUpdate()
    {
        ScrollListScreen list = GetComponent<ScrollListScreen>();
        Debug.Log("ScrollScreen: frame " + Time.frameCount + " y " + list.scrollPosition.y.ToString("R") + " speed " +
                  list.scrollVelocity.ToString("R"));
    }
}
