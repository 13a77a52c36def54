using System.Globalization;
using ZorvaEngine;

// The board-shot scene's stand-in for the level around one placed unit and
// one walking unit: it readies the controller (its own components fetched,
// the running controller), gives the unit kind 16, starts one shot of the
// unit's fire routine at the walker as the unit's range tracker does, and
// later ends the walker as a death does, with a large effect where it
// stood. It logs "BoardShot: " lines: each frame's turret position and x
// axis, and the effect's animation.
public class BoardShotProbe : MonoBehaviour
{
    public PlacedUnit unit;
    public GameObject walker;
    public int shotFrame = 10;
    public int deathFrame = 30;
    GameController controller;

    void Start()
    {
        controller = GameObject.Find(SavedProgress.ControllerObjectName).GetComponent<GameController>();
        controller.FetchOwnComponents();
        GameStatics.SetRunningController(controller);
        unit.SetType(16);
    }

    void Update()
    {
        int frame = Time.frameCount;
        if (frame == shotFrame)
        {
            StartCoroutine(unit.FireRoutine(walker, walker.transform.position));
            Debug.Log("BoardShot: shot at frame " + Show(frame));
        }
        if (frame == deathFrame)
        {
            Vector3 at = walker.transform.position;
            Destroy(walker);
            EffectPool pool = controller.GetCachedComponent();
            pool.PlayLargeEffect(at);
            BatchQuad quad = pool.largeEffects[pool.nextLargeEffect];
            Debug.Log("BoardShot: effect " + quad.currentAnimation.name + " frame " + Show(quad.currentAnimation.currentFrame) +
                      " at frame " + Show(frame));
        }
    }

    void LateUpdate()
    {
        Vector3 p = unit.turret.position;
        Vector3 x = unit.turret.worldAxisX;
        Debug.Log("BoardShot: frame " + Show(Time.frameCount) + " turret " + p.ToString("R") + " axis " + x.ToString("R"));
    }

    static string Show(int n)
    {
        return n.ToString(CultureInfo.InvariantCulture);
    }
}

// A muzzle flash of the board-shot scene: it ends itself.
public class FlashTimer : MonoBehaviour
{
    public float seconds = 0.1f;

    void Start()
    {
        Destroy(gameObject, seconds);
    }
}
