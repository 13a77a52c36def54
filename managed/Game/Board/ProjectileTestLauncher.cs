using ZorvaEngine;

// A tool for trying arc shots: while the key is held it launches one every
// frame from the launch point at the target.
public class ProjectileTestLauncher : MonoBehaviour
{
    public GameObject launchPoint;
    public GameObject target;
    public GameObject projectilePrefab;

    public static readonly KeyCode launchKey = (KeyCode)102;

    void Update()
    {
        if (!Input.GetKey(launchKey))
            return;
        GameObject shot = (GameObject)Instantiate(projectilePrefab, launchPoint.transform.position, Quaternion.FromEulerDegrees(0, 0, 0));
        shot.GetComponent<ArcProjectile>().Launch(target.transform.position);
    }
}
