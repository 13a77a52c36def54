using ZorvaEngine;

// The very first scene's script: it opens the scene of SceneName1 as soon
// as it starts and stops the menu music.
public class StartSceneLoader : MonoBehaviour
{
    void Start()
    {
        Application.LoadLevel(GameConstants.SceneName1);
        MusicPlayer.StopMusic();
    }

    void Update()
    {
    }
}
