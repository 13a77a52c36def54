using System.Collections;
using ZorvaEngine;

// A placed unit's turret and shots: the turret turns towards its target,
// and each shot is one run of the fire routine, which its range's targeting
// starts.
public partial class PlacedUnit : MonoBehaviour
{
    // Offered by the unit panel.
    public GameObject firstUpgradePrefab;
    public GameObject secondUpgradePrefab;
    [System.NonSerialized] public Transform turret;
    // Set by each shot from its kind's shot time; paces the next shot.
    public float shotInterval = 2.0f;
    public Vector3 currentPosition;
    // The turret's place at rest, taken on the first shot with recoil.
    public Vector3 resetPosition = new Vector3(-99, -99, -99);
    // The fire routine's final waits.
    public float shortWait = 100.0f;
    public float longWait = 1.0f;
    public GameObject muzzleFlashPrefab;

    public static readonly string turretName = "Rotating";
    public static readonly Vector3 unsetPosition = new Vector3(-99, -99, -99);

    void Start()
    {
        Init();
    }

    public void Init()
    {
        if (turret == null)
        {
            turret = transform.Find(turretName);
            currentPosition = resetPosition;
        }
    }

    public void Aim(Vector3 target)
    {
        Vector3 d = (target - turret.position).normalized;
        // Almost straight along -x: the turret's own rest rotation.
        if (d.x > -1.05f && d.x < -0.95f)
            turret.localEulerAngles = new Vector3(0, 0, 0);
        else
            turret.worldAxisX = new Vector3(d.x, d.y, 0);
        FixUpsideDown(turret);
    }

    // A turn through y = 180 shows the turret mirrored; the same pose is
    // a half turn about z.
    public static void FixUpsideDown(Transform part)
    {
        if (part.eulerDegrees.y == 180.0f)
            part.eulerDegrees = new Vector3(0, 0, 180);
    }

    public IEnumerator FireRoutine(GameObject target, Vector3 targetPosition)
    {
        return new FireRoutine(this, target, targetPosition);
    }

    public void SetShotInterval(float seconds)
    {
        shotInterval = seconds;
    }
}
