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
