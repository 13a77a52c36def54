using System.Collections.Generic;
using ZorvaEngine;

// Retired shots per kind, handed out again before any new one is made
// from the kind's prefab.
public class ProjectilePool : MonoBehaviour
{
    // One per kind of Projectile.kinds, in that order.
    public GameObject[] prefabs = new GameObject[22];
    [System.NonSerialized] public List<GameObject>[] freeLists;

    public static readonly Vector3 cloneTurn = new Vector3(0, 0, 90);

    public ProjectilePool()
    {
        freeLists = new List<GameObject>[22];
        for (int i = 0; i < freeLists.Length; ++i)
            freeLists[i] = new List<GameObject>();
    }

    public GameObject PrefabForKind(int kind)
    {
        int i = Projectile.KindIndex(kind);
        return i < 0 || prefabs == null || i >= prefabs.Length ? null : prefabs[i];
    }

    public List<GameObject> ListForKind(int kind)
    {
        int i = Projectile.KindIndex(kind);
        return i < 0 ? null : freeLists[i];
    }

    public GameObject Fire(int kind, Vector3 position, Vector3 direction, GameObject target)
    {
        lock (typeof(ProjectilePool))
        {
            List<GameObject> free = ListForKind(kind);
            GameObject prefab = PrefabForKind(kind);
            // A kind without a prefab or list would fail inside the lock.
            if (free == null || prefab == null)
            {
                Debug.LogError("ProjectilePool: no projectile of kind " + kind, this);
                return null;
            }
            GameObject shot = null;
            if (free.Count > 0)
            {
                shot = free[0];
                free.RemoveAt(0);
            }
            Projectile projectile;
            if (shot == null)
            {
                shot = (GameObject)Instantiate(prefab, position, Quaternion.FromEulerDegrees(cloneTurn));
                projectile = shot.GetComponent<Projectile>();
                projectile.pool = this;
                projectile.kind = kind;
                projectile.speed = Projectile.SpeedOf(kind);
                projectile.damage = Projectile.DamageOf(kind);
            }
            else
            {
                projectile = shot.GetComponent<Projectile>();
            }
            projectile.Launch(direction);
            projectile.SetPosition(position);
            projectile.Activate();
            projectile.target = target;
            return shot;
        }
    }

    public void Return(int kind, GameObject projectile, bool onlyIfAbsent)
    {
        lock (typeof(ProjectilePool))
        {
            List<GameObject> free = ListForKind(kind);
            if (free == null)
                return;
            if (onlyIfAbsent && free.Contains(projectile))
                return;
            free.Add(projectile);
        }
    }
}
