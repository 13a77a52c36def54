using System.Globalization;
using ZorvaEngine;

// The board-shot scene's stand-in for the level around one placed unit and
// one walking unit: it readies the controller (its own components fetched,
// the running controller), gives the unit kind 16, has the unit's range
// fire once at the walker (the range's own fire, which starts the unit's
// fire routine on itself), and later ends the walker as a death by a
// large-effect projectile does, with a large effect where it
// stood, a second large effect a frame later (its sound restarted) and a
// small one five frames after that. It logs "BoardShot: " lines: each
// frame's turret position and x axis, and each effect's animation.
public class BoardShotProbe : MonoBehaviour
{
    public PlacedUnit unit;
    public UnitTargeting range;
    public GameObject walker;
    public int shotFrame = 10;
    public int deathFrame = 30;
    public Vector3 secondLarge = new Vector3(2.5f, 3, 0);
    public Vector3 small = new Vector3(2.5f, -2, 0);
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
            range.Fire(walker, walker.transform.position);
            Debug.Log("BoardShot: shot at frame " + Show(frame));
        }
        EffectPool pool = controller.GetCachedComponent();
        if (frame == deathFrame)
        {
            Vector3 at = walker.transform.position;
            Destroy(walker);
            pool.PlayLargeEffect(at);
            Played(pool.largeEffects[pool.nextLargeEffect], frame);
        }
        if (frame == deathFrame + 1)
        {
            pool.PlayLargeEffect(secondLarge);
            Played(pool.largeEffects[pool.nextLargeEffect], frame);
        }
        if (frame == deathFrame + 6)
        {
            pool.PlaySmallEffect(small);
            Played(pool.smallEffects[pool.nextSmallEffect], frame);
        }
    }

    static void Played(BatchQuad quad, int frame)
    {
        Debug.Log("BoardShot: effect " + quad.currentAnimation.name + " frame " + Show(quad.currentAnimation.currentFrame) +
                  " at frame " + Show(frame));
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
