using System.Globalization;
using ZorvaEngine;

// The defended level's start object and witness: begins the level (resumed
// when the device home holds one in progress), gives
// the scene's two placed units their kind as the build palette would, and
// logs, with the frame number, each change of the money the HUD shows, of
// the kills and of the wave index, where each turret points every fifteenth frame, and where
// the projectiles in flight are.
public class LevelDefendProbe : MonoBehaviour
{
    static readonly string[] defenders = { "DefenderA", "DefenderB" };
    int frames;
    string money = "";
    int kills = -1;
    int wave = -1;
    GameController controller;

    static string R(float f)
    {
        return f.ToString("R", CultureInfo.InvariantCulture);
    }

    void Start()
    {
        // As the menu's continue button: a level left in progress resumes.
        if (SavedProgress.Instance.gameInProgress)
            GameObject.Find(SavedProgress.KeeperObjectName).GetComponent<PersistentSettings>().sceneMode = GameConstants.resumeMode;
        foreach (string name in defenders)
            GameObject.Find(name).GetComponent<PlacedUnit>().SetType(PlacedUnit.kind13);
        controller = GameObject.Find(SavedProgress.ControllerObjectName).GetComponent<GameController>();
        controller.BeginLevel();
    }

    void LateUpdate()
    {
        ++frames;
        string now = controller.moneyText.guiText.text;
        if (now != money)
            Debug.Log("LevelDefend: money " + now + " at frame " + frames);
        money = now;
        if (GameState.unitsKilled != kills)
            Debug.Log("LevelDefend: kills " + GameState.unitsKilled + " at frame " + frames);
        kills = GameState.unitsKilled;
        if (GameState.waveIndex != wave)
            Debug.Log("LevelDefend: wave " + GameState.waveIndex + " at frame " + frames);
        wave = GameState.waveIndex;
        if (frames % 15 == 0)
            foreach (string name in defenders)
            {
                Vector3 axis = GameObject.Find(name).transform.Find(PlacedUnit.turretName).worldAxisX;
                Debug.Log("LevelDefend: frame " + frames + " turret " + name + " " + R(axis.x) + " " + R(axis.y));
            }
        foreach (Projectile p in (Projectile[])FindObjectsOfType(typeof(Projectile)))
            if (p.active)
                Debug.Log("LevelDefend: frame " + frames + " shot " + R(p.transform.position.x) + " " + R(p.transform.position.y));
    }
}
