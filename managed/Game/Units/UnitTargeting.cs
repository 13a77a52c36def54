using System.Collections.Generic;
using ZorvaEngine;

// The range of a placed unit: enemies its attack class can hit are queued
// as they enter, the oldest becomes the target, and a shot starts whenever
// the unit's shot interval has passed since the last one. Kinds 14 and 15
// show a beam while enemies wait in the queue.
public class UnitTargeting : MonoBehaviour
{
    [System.NonSerialized] public PlacedUnit unit;
    public GameObject unitObject;
    [System.NonSerialized] public GameObject currentTarget;
    [System.NonSerialized] public List<GameObject> queue = new List<GameObject>();
    [System.NonSerialized] public Renderer firstBeam;
    [System.NonSerialized] public Renderer secondBeam;
    // 0 until the first shot.
    [System.NonSerialized] public float lastShotTime;

    public static readonly string enemyTag = "Enemy";
    public static readonly float rangeAlpha = 0.25f;
    // The beam's two renderers, below the unit object.
    public static readonly string firstBeamPath = "Rotating/Beams/FirstBeamHolder/FirstBeamGlowRenderer";
    public static readonly string secondBeamPath = "Rotating/Beams/SecondBeamHolder/SecondBeamGlowRender";

    void Start()
    {
        Init();
    }

    public void Init()
    {
        Material material = renderer.material;
        Color c = material.primaryColor;
        material.primaryColor = new Color(c.r, c.g, c.b, rangeAlpha);
        unit = unitObject.GetComponent<PlacedUnit>();
    }

    void Update()
    {
        if (PauseToggle.paused)
            HideBeam();
    }

    public static bool CanHit(PlacedUnit shooter, WaveUnit enemy)
    {
        int c = shooter.attackClass;
        int e = enemy.routeCode;
        if ((c == GameConstants.routeCodeA || c == GameConstants.routeCodeC) && e == GameConstants.routeCodeA)
            return true;
        if ((c == GameConstants.routeCodeB || c == GameConstants.routeCodeC) && e == GameConstants.routeCodeB)
            return true;
        return false;
    }

    void OnTriggerEnter(Collider other)
    {
        OnEnter(other);
    }

    void OnTriggerStay(Collider other)
    {
        Tick(other);
    }

    void OnTriggerExit(Collider other)
    {
        OnExit(other);
    }

    public void OnEnter(Collider other)
    {
        GameObject enemy = other.gameObject;
        if (enemy.CompareTag(enemyTag))
        {
            WaveUnit walker = enemy.GetComponent<WaveUnit>();
            if (CanHit(unit, walker))
                queue.Add(enemy);
        }
        if (currentTarget == null && queue.Count > 0)
        {
            BeamCheck();
            currentTarget = queue[0];
            queue.RemoveAt(0);
            if (lastShotTime != 0)
            {
                TryFire(currentTarget);
            }
            else
            {
                Fire(currentTarget, currentTarget.transform.position);
                lastShotTime = Time.time;
            }
        }
    }

    public void Tick(Collider other)
    {
        if (PauseToggle.paused)
        {
            // The interval starts again after the pause.
            lastShotTime = Time.time;
            HideBeam();
            return;
        }
        if (currentTarget == null && queue.Count > 0)
        {
            BeamCheck();
            currentTarget = queue[0];
            queue.RemoveAt(0);
        }
        if (currentTarget == null)
            return;
        if (unit.kind != PlacedUnit.kind19 && unit.kind != PlacedUnit.kind20)
            unit.Aim(currentTarget.transform.position);
        TryFire(currentTarget);
    }

    public void OnExit(Collider other)
    {
        GameObject leaving = other.gameObject;
        if (currentTarget == leaving)
            currentTarget = null;
        if (queue.Count > 0)
            queue.Remove(leaving);
        HideBeam();
    }

    public void TryFire(GameObject target)
    {
        float elapsed = (float)((double)Time.time - lastShotTime);
        if (target != null && elapsed >= unit.shotInterval)
        {
            Fire(target, target.transform.position);
            lastShotTime = Time.time;
        }
    }

    public void Fire(GameObject target, Vector3 position)
    {
        StartCoroutine(unit.FireRoutine(target, position));
    }

    static bool HasBeam(int kind)
    {
        return kind == PlacedUnit.kind14 || kind == PlacedUnit.kind15;
    }

    void BeamCheck()
    {
        if (!HasBeam(unit.kind))
            return;
        ShowBeam(queue.Count >= 1);
    }

    void HideBeam()
    {
        if (HasBeam(unit.kind))
            ShowBeam(false);
    }

    public void ShowBeam(bool show)
    {
        if (firstBeam == null)
            firstBeam = unitObject.transform.Find(firstBeamPath).renderer;
        if (secondBeam == null)
            secondBeam = unitObject.transform.Find(secondBeamPath).renderer;
        firstBeam.enabled = show;
        secondBeam.enabled = show;
    }
}
