using System;
using ZorvaEngine;

// The placed unit's aiming over a table of directions, and one shot of its
// fire routine stepped by hand: the launch from the muzzle, the interval it
// sets in normal and fast mode, the kinds that never turn and the codes
// that do not shoot.
public static class PlacedUnitTests
{
    internal static PlacedUnit MakeUnit(Checks c, int kind)
    {
        GameObject go = c.Make("Unit");
        GameObject turret = c.Make(PlacedUnit.turretName);
        turret.transform.parent = go.transform;
        GameObject muzzle = c.Make(FireRoutine.muzzleName);
        muzzle.transform.parent = go.transform;
        muzzle.transform.position = new Vector3(1, 0, 0);
        PlacedUnit unit = go.AddComponent<PlacedUnit>();
        unit.SetType(kind);
        unit.Init();
        return unit;
    }

    // Target x, y; whether the turret is put back to its rest rotation.
    static readonly float[,] aims = {
        { -10, 0, 1 }, { -0.97f, 0.2431f, 1 }, { -10, 3.3f, 0 }, { 0, 10, 0 }, { 10, 0, 0 }, { 3, -4, 0 }, { -3, -4, 0 },
        { -6, 8, 0 },
    };

    public static string AimResetsInTheBandTurnsOtherwiseAndNeverLeavesAHalfTurnAboutY()
    {
        Checks c = new Checks();
        PlacedUnit unit = MakeUnit(c, 11);
        c.True(unit.turret != null, "the turret is found by name");
        c.Equal(new Vector3(-99, -99, -99), unit.currentPosition, "the current position takes the reset position");
        for (int i = 0; i < aims.GetLength(0); ++i)
        {
            Vector3 target = new Vector3(aims[i, 0], aims[i, 1], 0);
            c.Row("target " + target);
            unit.turret.rotation = Quaternion.FromEulerDegrees(0, 0, 33);
            unit.Aim(target);
            Vector3 d = target.normalized;
            if (aims[i, 2] == 1)
            {
                c.True(unit.turret.localEulerAngles == new Vector3(0, 0, 0), "rest rotation, got " + unit.turret.localEulerAngles);
            }
            else
            {
                Vector3 x = unit.turret.worldAxisX;
                c.True((x - d).squaredLength < 1e-8f, "the turret's x axis along the target: " + x);
            }
            c.True(unit.turret.eulerDegrees.y != 180.0f, "no half turn about y");
        }
        return c.Report();
    }

    internal static ProjectilePool MakePool(Checks c)
    {
        GameObject controllerObject = c.Make(SavedProgress.ControllerObjectName);
        GameController controller = controllerObject.AddComponent<GameController>();
        GameStatics.SetRunningController(controller);
        ProjectilePool pool = controllerObject.AddComponent<ProjectilePool>();
        controller.ownComponentA = pool;
        for (int i = 0; i < Projectile.kinds.Length; ++i)
        {
            GameObject prefab = c.Make("Shot" + Projectile.kinds[i]);
            prefab.AddComponent<Projectile>();
            pool.prefabs[i] = prefab;
        }
        return pool;
    }

    // Kind, fast mode, whether the routine shoots, the interval it leaves,
    // the wait after the shot.
    static readonly float[,] shots = {
        { 11, 0, 1, 0.4f, 100 }, { 11, 1, 1, 0.2f, 100 }, { 19, 0, 1, 6, 1 }, { 20, 1, 1, 3, 1 }, { 24, 0, 1, 1.5f, 1 },
        { 28, 1, 1, 0.75f, 100 }, { 10, 0, 0, 2, 0 }, { 29, 0, 0, 2, 0 },
    };

    public static string OneShotLaunchesFromTheMuzzleAndSetsTheNextInterval()
    {
        Checks c = new Checks();
        try
        {
            for (int i = 0; i < shots.GetLength(0); ++i)
            {
                int kind = (int)shots[i, 0];
                c.Row("kind " + kind + (shots[i, 1] == 1 ? " fast" : ""));
                ProjectilePool pool = MakePool(c);
                PlacedUnit.shotTimeFactor = shots[i, 1] == 1 ? 0.5f : 1.0f;
                PlacedUnit unit = MakeUnit(c, kind);
                unit.turret.rotation = Quaternion.FromEulerDegrees(0, 0, 20);
                GameObject target = c.Make("Target");
                target.transform.position = new Vector3(0, 5, 0);
                System.Collections.IEnumerator routine = unit.FireRoutine(target, target.transform.position);
                bool yielded = routine.MoveNext();
                c.Equal(shots[i, 2] == 1, yielded, "a shot waits after it");
                c.Equal(shots[i, 3], unit.shotInterval, "the next interval");
                Projectile[] fired = (Projectile[])ZorvaEngine.Object.FindObjectsOfType(typeof(Projectile));
                int active = 0;
                foreach (Projectile p in fired)
                {
                    if (!p.active)
                        continue;
                    ++active;
                    c.Equal(kind, p.kind, "the projectile's kind");
                    c.True((p.transform.position - new Vector3(1, 0, 0)).squaredLength < 1e-10f, "launched at the muzzle");
                    bool aimed = kind >= 19 && kind <= 25;
                    c.True(aimed ? p.target == target : p.target == null, "the target only for kinds 19 to 25");
                }
                c.Equal(shots[i, 2] == 1 ? 1 : 0, active, "projectiles in flight");
                bool turned = unit.turret.worldAxisX.y > 0.99f;
                c.Equal(kind != 19 && kind != 20, turned, "the turret turns to the target unless the kind is 19 or 20");
                if (yielded)
                {
                    c.True(routine.Current is WaitForSeconds, "it waits");
                    c.Equal(false, routine.MoveNext(), "and then ends");
                }
                foreach (Projectile p in fired)
                    if (p != null)
                        ZorvaEngine.Object.DestroyImmediate(p.gameObject);
                c.DestroyMade();
            }
        }
        finally
        {
            PlacedUnit.shotTimeFactor = 1.0f;
            GameStatics.SetRunningController(null);
        }
        return c.Report();
    }
}
