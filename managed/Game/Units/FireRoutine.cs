using System;
using System.Collections;
using System.Collections.Generic;
using ZorvaEngine;

// One shot of a placed unit, run as a coroutine of its range's targeting:
// aim, flash, launch from the muzzle, set the next shot interval, and for
// kinds 16 to 18 a short recoil of the turret; then a last wait.
public class FireRoutine : IEnumerator<object>
{
    Transform muzzle;
    GameObject target;
    object current;
    // The arguments as given, kept beside the working copies.
#pragma warning disable 414
    readonly GameObject targetAtStart;
    readonly PlacedUnit owner;
    Vector3 targetPosition;
    Vector3 offset;
    Vector3 direction;
    Vector3 flatDirection;
    Vector3 recoilPosition;
    float t;
    Vector3 stepPoint;
    int state;
    readonly Vector3 targetPositionAtStart;
#pragma warning restore 414

    public static readonly string muzzleName = "Muzzle";
    // Below this many degrees off its target the turret is not turned.
    public static readonly float turnThreshold = 5.0f;
    public static readonly float recoilDistance = 5.0f;

    public FireRoutine(PlacedUnit unit, GameObject targetObject, Vector3 position)
    {
        owner = unit;
        target = targetObject;
        targetAtStart = targetObject;
        targetPosition = position;
        targetPositionAtStart = position;
        state = 0;
    }

    public object Current { get { return current; } }
    object IEnumerator.Current { get { return current; } }

    public void Dispose()
    {
        state = -1;
    }

    public void Reset()
    {
        throw new NotSupportedException();
    }

    static bool Recoils(int kind)
    {
        return kind == 16 || kind == 17 || kind == 18;
    }

    static bool PlainShot(int kind)
    {
        return (kind >= 11 && kind <= 15) || (kind >= 19 && kind <= 28);
    }

    float ShotTime(int kind)
    {
        return (float)((double)UnitBalance.shotTimes[kind - PlacedUnit.kind11] * PlacedUnit.shotTimeFactor);
    }

    ProjectilePool Pool()
    {
        return (ProjectilePool)GameController.Instance.ownComponentA;
    }

    public bool MoveNext()
    {
        int kind = owner.kind;
        Transform turret = owner.turret;
        switch (state)
        {
            case 0:
            {
                if (kind != 19 && kind != 20)
                {
                    offset = targetPosition - turret.position;
                    direction = offset.normalized;
                    float angle = Vector3.AngleDegrees(turret.worldAxisX, direction);
                    if (!(angle < turnThreshold))
                    {
                        flatDirection = new Vector3(direction.x, direction.y, 0);
                        if (direction.x > -1.05f && direction.x < -0.95f)
                            turret.localEulerAngles = new Vector3(0, 0, 0);
                        else
                            turret.worldAxisX = flatDirection;
                    }
                    PlacedUnit.FixUpsideDown(turret);
                }
                muzzle = owner.transform.Find(muzzleName);
                if (owner.muzzleFlashPrefab != null)
                    ShowFlash();
                if (PlainShot(kind))
                {
                    GameObject aimed = kind >= 19 && kind <= 25 ? target : null;
                    Pool().Fire(kind, muzzle.position, turret.worldAxisX, aimed);
                    owner.shotInterval = ShotTime(kind);
                    bool shortWait = (kind >= 11 && kind <= 15) || kind >= 26;
                    current = new WaitForSeconds(shortWait ? owner.shortWait : owner.longWait);
                    state = 9;
                    return true;
                }
                if (Recoils(kind))
                {
                    Pool().Fire(kind, muzzle.position, turret.worldAxisX, null);
                    if (owner.resetPosition == PlacedUnit.unsetPosition)
                        owner.resetPosition = turret.position;
                    recoilPosition = turret.position - turret.worldAxisX.normalized / recoilDistance;
                    current = new WaitForSeconds(0.01f);
                    state = 1;
                    return true;
                }
                state = -1;
                return false;
            }
            case 1:
                turret.position = recoilPosition;
                t = 0;
                return RecoilStep(turret);
            case 2:
                stepPoint = Vector3.Lerp(recoilPosition, owner.resetPosition, t);
                turret.position = stepPoint;
                t = t + 0.3f;
                return RecoilStep(turret);
            case 9:
            default:
                state = -1;
                return false;
        }
    }

    bool RecoilStep(Transform turret)
    {
        if (t < 1.0f)
        {
            current = new WaitForSeconds(0.02f);
            state = 2;
            return true;
        }
        turret.position = owner.resetPosition;
        owner.shotInterval = ShotTime(owner.kind);
        current = new WaitForSeconds(owner.longWait);
        state = 9;
        return true;
    }

    // The flash is not kept: it ends itself.
    void ShowFlash()
    {
        ZorvaEngine.Object.Instantiate(owner.muzzleFlashPrefab, muzzle.position, Quaternion.FromEulerDegrees(0, 0, 180));
    }
}
