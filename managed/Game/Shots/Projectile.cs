using ZorvaEngine;

// A shot of a placed unit: it flies straight, homes in, or lifts off and
// then dashes, ages, and is retired to its pool after its kind's lifetime
// or on a hit. Retired shots are parked and switched off, not destroyed.
public class Projectile : MonoBehaviour
{
    public ProjectilePool pool;
    public GameObject target;
    public float speed = 1.0f;
    public int damage = 1;
    public Vector3 direction;
    public bool moving;
    public float age;
    public new bool active;
    public int kind;
    public Vector3 parkPosition = new Vector3(99, 99, 99);
    public float chargeTime;
    public Vector3 aimDirection;

    // Written by the speed toggle.
    public static float speedFactorA = 1.0f;
    public static float speedFactorB = 1.0f;

    // Objects under these names keep their renderer as it is on activation:
    // the pool's copies of the prefabs that draw through a child.
    public static readonly string[] keepRendererNames;

    // Kinds 3 to 6 and 11 to 28, in that order.
    public static readonly int[] kinds;
    // Seconds in flight before retirement; 0: none.
    static readonly float[] lifetimes;
    static readonly float[] speeds;
    // The kind whose shot value is the damage.
    static readonly int[] damageKinds;

    // Kinds 19 and 20 climb this long (divided by their speed factor)
    // before they dash.
    public static readonly float liftOffTime = 0.6f;
    public static readonly Vector3 liftOffDirection = new Vector3(0, 0, -1.1f);
    public static readonly float dashGrowth = 1.1f;

    static Projectile()
    {
        keepRendererNames = new string[] { "FlareShot(Clone)", "FrostShot(Clone)", "OrbShot(Clone)", "BeamShot(Clone)" };
        kinds = new int[] { 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28 };
        lifetimes = new float[] { 0, 0, 0, 0, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.24f, 0.24f, 0.24f, 3.0f, 3.0f, 4.0f, 4.0f, 4.0f,
                                  4.0f, 4.0f, 0.5f, 0.5f, 0.5f };
        // Kinds 19 and 20 take theirs from the unit balance (-1).
        speeds = new float[] { 50, 50, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, -1, -1, 8, 8, 8, 15, 15, 25, 25, 25 };
        damageKinds = new int[] { 11, 12, 16, 17, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28 };
    }

    // The row of the kind in the tables, or -1.
    public static int KindIndex(int projectileKind)
    {
        return System.Array.IndexOf(kinds, projectileKind);
    }

    public static float LifetimeOf(int projectileKind)
    {
        int i = KindIndex(projectileKind);
        return i < 0 ? 0.0f : lifetimes[i];
    }

    public static float SpeedOf(int projectileKind)
    {
        if (projectileKind == PlacedUnit.kind19)
            return UnitBalance.speedValueA;
        if (projectileKind == PlacedUnit.kind20)
            return UnitBalance.speedValueB;
        int i = KindIndex(projectileKind);
        return i < 0 ? 1.0f : speeds[i];
    }

    public static int DamageOf(int projectileKind)
    {
        int i = KindIndex(projectileKind);
        return i < 0 ? 1 : UnitBalance.shotValues[damageKinds[i] - PlacedUnit.kind11];
    }

    public static void SetFastMode(bool fast)
    {
        speedFactorA = fast ? 2.0f : 1.0f;
        speedFactorB = fast ? 2.0f : 1.0f;
    }

    public void SetPosition(Vector3 position) { transform.position = position; }
    public void SetKind(int projectileKind) { kind = projectileKind; }
    public void SetSpeed(float value) { speed = value; }
    public void SetDamage(int value) { damage = value; }
    public void SetPool(ProjectilePool value) { pool = value; }
    public void SetTarget(GameObject value) { target = value; }

    public void Launch(Vector3 value)
    {
        direction = value;
        moving = true;
    }

    public void Activate()
    {
        age = 0;
        active = true;
        if (System.Array.IndexOf(keepRendererNames, gameObject.name) < 0)
        {
            Renderer own = renderer;
            if (own != null)
                own.enabled = true;
        }
        Collider shape = collider;
        if (shape != null)
            shape.enabled = true;
        AudioSource sound = GetComponent(typeof(AudioSource)) as AudioSource;
        if (sound != null)
            sound.Play();
        if (kind == PlacedUnit.kind19 || kind == PlacedUnit.kind20)
        {
            chargeTime = 0;
            speed = SpeedOf(kind);
        }
    }

    public void Retire(bool onlyIfAbsent)
    {
        active = false;
        Renderer own = renderer;
        if (own != null)
            own.enabled = false;
        Collider shape = collider;
        if (shape != null)
            shape.enabled = false;
        Renderer second = SecondRenderer();
        if (second != null)
            second.enabled = false;
        transform.position = parkPosition;
        pool.Return(kind, gameObject, onlyIfAbsent);
        moving = false;
    }

    // The first renderer below the object that is not its own.
    Renderer SecondRenderer()
    {
        Renderer own = renderer;
        foreach (Renderer r in GetComponentsInSubtree<Renderer>(true))
            if (r != own)
                return r;
        return null;
    }

    public float SpeedFactor()
    {
        if (kind == 21 || kind == 22 || kind == 23 || kind == 19 || kind == 20)
            return speedFactorA;
        if (kind == 24 || kind == 25)
            return speedFactorB;
        return 1.0f;
    }

    void Update()
    {
        if (PauseToggle.paused || !active)
            return;
        float dt = Time.deltaTime;
        age = (float)((double)age + dt);
        float lifetime = LifetimeOf(kind);
        if (lifetime > 0 && age > lifetime)
            Retire(false);
        if (!moving)
            return;
        if (kind >= 21 && kind <= 25)
        {
            // A destroyed target leaves the last direction.
            if (target != null)
                direction = (target.transform.position - transform.position).normalized;
        }
        else if (kind == 19 || kind == 20)
        {
            chargeTime = (float)((double)chargeTime + dt);
            if (chargeTime < (float)((double)liftOffTime / SpeedFactor()))
            {
                direction = liftOffDirection;
                if (target != null)
                    aimDirection = (target.transform.position - transform.position).normalized;
            }
            else
            {
                speed = (float)((double)speed * dashGrowth);
                direction = aimDirection;
            }
        }
        transform.worldAxisX = direction;
        float distance = (float)((double)(float)((double)SpeedFactor() * speed) * dt);
        transform.Translate(direction * distance, RelativeSpace.WorldAxes);
    }
}
