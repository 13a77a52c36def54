using ZorvaEngine;

// A text mesh that names the scene it is in and drifts upwards.
public class SceneTitleLabel : MonoBehaviour
{
    private static readonly string[] sceneNames = { GameConstants.SceneName4, GameConstants.SceneName6, GameConstants.SceneName9 };
    private static readonly string[] titles = { "Main menu", "Hall of records", "Options" };

    void Start()
    {
        TextMesh mesh = GetComponent<TextMesh>();
        string scene = Application.loadedLevelName;
        for (int i = 0; i < sceneNames.Length; ++i)
        {
            if (string.Equals(scene, sceneNames[i], System.StringComparison.Ordinal))
            {
                mesh.text = titles[i];
                return;
            }
        }
    }

    // One unit a second, in its own axes.
    void Update()
    {
        transform.Translate(0f, Time.deltaTime, 0f);
    }
}
