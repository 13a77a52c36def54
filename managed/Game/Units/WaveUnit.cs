using System.Collections;
using System.Collections.Generic;
using ZorvaEngine;

// A unit a wave sends across the board. Ground units walk the grid's route
// from cell centre to cell centre and take a new route when the board
// changes; air units fly straight to the right. Each is a quad of its
// group's shared batch with a sheet frame per walking direction.
// Projectiles hurt or slow it; a kill pays its bounty, an escape costs a
// life, and either way its spawner is told once.
public partial class WaveUnit : MonoBehaviour
{
    public GameObject deathEffect;
    [System.NonSerialized] public GameObject healthBar;
    [System.NonSerialized] public Vector2[] path;
    [System.NonSerialized] public QuadBatch batch;
    [System.NonSerialized] public BatchQuad quad;
    [System.NonSerialized] public GameObject sprite;
    public GameObject rewardTextPrefab;
    [System.NonSerialized] public int spare = 1;
    [System.NonSerialized] public bool done;
    [System.NonSerialized] public int routeCode = -1;
    [System.NonSerialized] public float depth = 2.8f;
    [System.NonSerialized] public Vector2 frameSize = new Vector2(0.25f, 0.25f);
    [System.NonSerialized] public Vector2 largeFrameSize = new Vector2(0.5f, 0.5f);
    [System.NonSerialized] public int pathIndex;
    [System.NonSerialized] public int pathCount = -1;
    [System.NonSerialized] public Vector2 step;
    [System.NonSerialized] public bool slowed;
    [System.NonSerialized] public float slowDuration;
    [System.NonSerialized] public float slowTimer;
    [System.NonSerialized] public bool repathPending;
    [System.NonSerialized] public Vector2 from;
    [System.NonSerialized] public Vector2 to = new Vector2(GameConstants.spawnPosition.x, GameConstants.spawnPosition.y);
    [System.NonSerialized] public float segmentT;
    [System.NonSerialized] public Vector2 laneOffset;
    [System.NonSerialized] public Vector2 frameRight = new Vector2(-99, -99);
    [System.NonSerialized] public Vector2 frameDown = new Vector2(-99, -99);
    [System.NonSerialized] public Vector2 frameLeft = new Vector2(-99, -99);
    [System.NonSerialized] public Vector2 frameUp = new Vector2(-99, -99);
    [System.NonSerialized] public Vector2 frameNow = new Vector2(-99, -99);
    [System.NonSerialized] public Vector2 frameShown = new Vector2(-99, -99);

    public static readonly List<WaveUnit> allUnits = new List<WaveUnit>();
    public static readonly Vector2 noFrame = new Vector2(-99, -99);
    public static int spareA = 0;
    public static int spareB = 0;

    public static readonly float quadWidth = 1.5f;
    public static readonly float quadHeight = 2.115f;
    // Where the board ends on the right: past it a unit has escaped.
    public static readonly float exitX = 13.36f;
    // Past the last waypoint a unit walks on this far.
    public static readonly float walkOut = 2.0f;

    public static readonly string spriteName = "Sprite";
    public static readonly string healthBarName = "HealthBar";
    public static readonly string projectileTag = "Shot";
    public static readonly string slowingProjectileName = "FrostShot(Clone)";
    // Kills by these show the large effect.
    public static readonly string[] largeEffectProjectiles = { "Shot19(Clone)", "Shot20(Clone)", "Shot23(Clone)", "Shot25(Clone)",
                                                               "Shot15(Clone)" };
    public static readonly string moneyPrefix = "$";
    // One batch per group of types that share a sheet, one type per row.
    public static readonly string[] batchNames = { SpriteQuadManagerCache.Name1, SpriteQuadManagerCache.Name2,
                                                   SpriteQuadManagerCache.Name3, SpriteQuadManagerCache.Name4 };
    static readonly int[][] batchGroups = { new int[] { 6, 1, 12, 7 }, new int[] { 2, 14, 4, 13 }, new int[] { 3, 5, 15, 8 },
                                            new int[] { 9, 10, 11 } };

    public static bool IsAirType(int type)
    {
        return type == 9 || type == 10 || type == 11;
    }

    // The sheet row (v offset) of the type.
    public static float SheetRow(int type)
    {
        if (type == 6 || type == 2 || type == 3)
            return 0.0f;
        if (type == 1 || type == 14 || type == 5)
            return 0.25f;
        if (type == 12 || type == 4 || type == 15)
            return 0.5f;
        if (type == 7 || type == 13 || type == 8)
            return 0.75f;
        return 0.0f;
    }

    // The fixed frame of the air types.
    public static Vector2 FixedFrame(int type)
    {
        if (type == 10 || type == 11)
            return new Vector2(0.5f, 0.5f);
        return new Vector2(0, 0);
    }

    public static string BatchNameOf(int type)
    {
        for (int g = 0; g < batchGroups.Length; ++g)
            if (System.Array.IndexOf(batchGroups[g], type) >= 0)
                return batchNames[g];
        return batchNames[0];
    }

    public void SetHealth(int value) { health = value; }
    public void SetSpawner(WaveSpawner value) { spawner = value; }
    public void SetUnitType(int value) { unitType = value; }
    public void SetLaneOffset(Vector2 value) { laneOffset = value; }
    public void SetSpeed(float value) { speed = value; }

    void Start()
    {
        if (!IsAirType(unitType))
            allUnits.Add(this);
        Transform child = transform.Find(spriteName);
        sprite = child == null ? null : child.gameObject;
        batch = SpriteQuadManagerCache.GetByName(BatchNameOf(unitType));
        Vector2 frame = IsAirType(unitType) ? FixedFrame(unitType) : new Vector2(0, SheetRow(unitType));
        if (batch != null)
            quad = batch.AddQuad(sprite != null ? sprite : gameObject, quadWidth, quadHeight, frame, frameSize, false);
        path = grid == null ? null : grid.CurrentPath;
        pathCount = path == null ? 0 : path.Length;
        if (routeCode == -1)
            routeCode = IsAirType(unitType) ? GameConstants.routeCodeB : GameConstants.routeCodeA;
        // A ground unit with no route could never finish its wave.
        if (routeCode == GameConstants.routeCodeA && path == null)
        {
            Debug.LogError("WaveUnit: no route for a unit of type " + unitType, this);
            done = true;
            Remove();
        }
    }

    // A unit the level's scene takes down with it (a level lost or left with
    // units on the board) is no longer live: were it kept in the list, it
    // would hold its level (grid, spawner, controller) for the rest of the
    // run and count in the next level's route checks.
    void OnDestroy()
    {
        allUnits.Remove(this);
    }

    void Update()
    {
        if (PauseToggle.paused || done)
            return;
        float dt = Time.deltaTime;
        if (slowed)
        {
            slowTimer = (float)((double)slowTimer + dt);
            if (slowTimer >= (float)((double)slowDuration * GameConstants.unitSpeedBoost))
            {
                slowTimer = 0;
                speed = (float)((double)speed * 2);
                slowed = false;
            }
        }
        if (routeCode == GameConstants.routeCodeA)
        {
            PathStep(dt);
            CheckExit();
            if (repathRequested && !done)
            {
                Repath();
                repathRequested = false;
            }
        }
        else if (routeCode == GameConstants.routeCodeB)
        {
            FlyStep(dt);
            CheckExit();
        }
    }

    public void PathStep(float dt)
    {
        if (pathIndex < pathCount - 1)
        {
            if (!repathPending)
            {
                Vector2 lane = new Vector2(laneOffset.x, (float)((double)laneOffset.y * 2));
                from = path[pathIndex] + lane;
                to = path[pathIndex + 1] + lane;
            }
            if (frameRight == noFrame)
            {
                float row = SheetRow(unitType);
                frameRight = new Vector2(0, row);
                frameDown = new Vector2(0.25f, row);
                frameLeft = new Vector2(0.5f, row);
                frameUp = new Vector2(0.75f, row);
            }
            // The last true test wins.
            if (step.x > 0)
                frameNow = frameRight;
            if (step.x < 0)
                frameNow = frameLeft;
            if (step.y > 0)
                frameNow = frameUp;
            if (step.y < 0)
                frameNow = frameDown;
            ShowFrame(frameNow);
            Advance(dt);
        }
        else if (pathIndex == pathCount - 1)
        {
            from = to;
            to = to + new Vector2(walkOut, 0);
            Advance(dt);
        }
        Vector3 angles = transform.eulerDegrees;
        if (angles.y == 180.0f)
            transform.eulerDegrees = new Vector3(0, 0, (float)(180.0 - angles.z));
    }

    void ShowFrame(Vector2 frame)
    {
        if (frame == noFrame || frame == frameShown)
            return;
        frameShown = frame;
        if (quad != null)
        {
            quad.lowerLeftUV = frame;
            batch.WriteQuadUVs(quad);
        }
    }

    public void Advance(float dt)
    {
        step = to - from;
        if (segmentT < 1)
        {
            segmentT = (float)((double)segmentT + (double)(float)((double)(float)((double)dt * speed) * speedFactor));
            Vector2 at = Vector2.Lerp(from, to, segmentT);
            transform.position = new Vector3(at.x, at.y, depth);
        }
        else
        {
            // The rest of the segment carries into the next.
            segmentT = (float)((double)segmentT - 1);
            pathIndex += 1;
            if (repathPending)
            {
                pathIndex = 0;
                repathPending = false;
            }
        }
    }

    // A new route from the end of the current segment, taken when the
    // segment ends; a unit near its end keeps its route.
    public void Repath()
    {
        if (!(pathIndex < pathCount - 2))
            return;
        Vector2[] found = grid.FindPathFrom(to, true);
        // No route from here: the old one stays.
        if (found == null)
            return;
        repathPending = true;
        path = found;
        pathIndex = 1;
        pathCount = found.Length;
    }

    public void FlyStep(float dt)
    {
        if (frameNow == noFrame)
        {
            frameNow = FixedFrame(unitType);
            if (sprite != null && sprite.renderer != null)
                sprite.renderer.material.primaryTextureOffset = frameNow;
        }
        float distance = (float)((double)(float)((double)dt * speed) * speedFactor);
        transform.Translate(transform.worldAxisX * distance, RelativeSpace.WorldAxes);
    }

    public void CheckExit()
    {
        if (transform.position.x >= exitX)
            Escape();
    }

    public void Escape()
    {
        if (done)
            return;
        StartExitRoutine();
        done = true;
        GameState.livesLostThisWave += 1;
        Remove();
    }

    // The alarm runs on the level's controller, which outlives the unit:
    // the unit goes in this very step, and a routine of its own would never
    // come back to stop the alarm two seconds later.
    void StartExitRoutine()
    {
        GameController controller = GameController.Instance;
        if (controller != null)
            controller.StartCoroutine(new GoalAlarmRoutine());
        else
            StartCoroutine(new GoalAlarmRoutine());
    }

    void OnTriggerEnter(Collider other)
    {
        OnHit(other);
    }

    public void OnHit(Collider other)
    {
        GameObject hitter = other.gameObject;
        if (!hitter.CompareTag(projectileTag))
            return;
        Projectile projectile = hitter.GetComponent<Projectile>();
        if (hitter.name != slowingProjectileName)
        {
            int old = health;
            health -= projectile.damage;
            if (old > 0)
                ShrinkHealthBar(old);
            if (health <= 0)
                Die(hitter);
            else
            {
                EffectPool effects = Effects();
                if (effects != null)
                    effects.PlaySmallEffect(hitter.transform.position);
            }
        }
        else if (!IsAirType(unitType))
        {
            Slow(projectile.damage);
        }
        projectile.Retire(true);
    }

    void ShrinkHealthBar(int old)
    {
        if (healthBar == null)
        {
            Transform bar = transform.Find(healthBarName);
            if (bar == null)
                return;
            healthBar = bar.gameObject;
        }
        Vector3 scale = healthBar.transform.localScale;
        scale.x = (float)((double)scale.x * health / old);
        healthBar.transform.localScale = scale;
    }

    // The controller's effect pool; none on a board without one or whose
    // pool is switched off (it fills its pools only when it starts).
    static EffectPool Effects()
    {
        GameController controller = GameController.Instance;
        EffectPool pool = controller == null ? null : controller.GetCachedComponent();
        return pool != null && pool.enabled ? pool : null;
    }

    public void Slow(float seconds)
    {
        if (slowed)
            return;
        slowDuration = seconds;
        speed = (float)((double)speed * 0.5);
        slowed = true;
    }

    public void Die(GameObject killer)
    {
        if (done)
            return;
        done = true;
        PriceTable.AwardKill(unitType);
        if (rewardTextPrefab != null)
        {
            GameObject reward = (GameObject)Instantiate(rewardTextPrefab, transform.position, Quaternion.identity);
            TextMesh text = reward.GetComponent<TextMesh>();
            if (text != null)
                text.text = moneyPrefix + PriceTable.BountyOf(unitType);
        }
        Vector3 spriteAt = sprite != null ? sprite.transform.position : transform.position;
        Remove();
        if (killer != null && System.Array.IndexOf(largeEffectProjectiles, killer.name) >= 0)
        {
            EffectPool effects = Effects();
            if (effects != null)
                effects.PlayLargeEffect(spriteAt);
        }
    }

    public void Remove()
    {
        allUnits.Remove(this);
        GameController controller = GameController.Instance;
        if (controller != null)
            controller.hub.RemoveListener(this);
        if (quad != null && batch != null)
            batch.RemoveQuad(quad);
        quad = null;
        Destroy(gameObject);
        if (spawner != null)
            spawner.CountUnitDone();
    }

    // Whether blocking the cell at p leaves every walking unit a route, on
    // the running level's grid.
    public static bool CanPlaceWithoutTrapping(Vector3 p)
    {
        MapGrid mapGrid = GameController.Instance.grid as MapGrid;
        Vector2 cell = new Vector2(p.x, p.y);
        mapGrid.BlockNodeAt(cell);
        bool free = true;
        foreach (WaveUnit unit in allUnits)
        {
            if (unit.pathIndex < unit.pathCount - 2 && mapGrid.FindPathFrom(unit.to, true) == null)
            {
                free = false;
                break;
            }
        }
        mapGrid.UnblockNodeAt(cell);
        return free;
    }
}
