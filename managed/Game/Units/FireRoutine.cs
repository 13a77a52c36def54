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
    // Each recoil kind has its own set.
    Vector3 recoilPosition16;
    float t16;
    Vector3 stepPoint16;
    Vector3 recoilPosition17;
    float t17;
    Vector3 stepPoint17;
    Vector3 recoilPosition18;
    float t18;
    Vector3 stepPoint18;
    int state;
    readonly Vector3 targetPositionAtStart;
#pragma warning restore 414

    public static readonly string muzzleName = "Muzzle";
    // Below this many degrees off its target the turret is not turned.
    public static readonly float turnThreshold = 5.0f;
    // The recoil goes back a fifth of the turret's unit x axis.
    public static readonly float recoilDivisor = 5.0f;
    public static readonly float recoilFirstWait = 0.01f;
    public static readonly float recoilStepWait = 0.02f;
    public static readonly float recoilStep = 0.3f;
    public static readonly Vector3 flashEuler = new Vector3(0, 0, 180);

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

    public static bool Recoils(int kind)
    {
        return kind == 16 || kind == 17 || kind == 18;
    }

    public static bool PlainShot(int kind)
    {
        return (kind >= 11 && kind <= 15) || (kind >= 19 && kind <= 28);
    }

    // Kinds 19 to 25 hand their target to the projectile.
    public static bool AimsProjectile(int kind)
    {
        return kind >= 19 && kind <= 25;
    }

    // Kinds 11 to 15 and 26 to 28 end on the short wait, the others on the long one.
    public static bool EndsOnShortWait(int kind)
    {
        return (kind >= 11 && kind <= 15) || (kind >= 26 && kind <= 28);
    }

    public static float ShotTime(int kind)
    {
        return (float)((double)UnitBalance.shotTimes[kind - PlacedUnit.kind11] * PlacedUnit.shotTimeFactor);
    }

    static ProjectilePool Pool()
    {
        return (ProjectilePool)GameController.Instance.ownComponentA;
    }

    // The resume points: 1 and 2 for kind 16's recoil, 3 and 4 for 17's, 5
    // and 6 for 18's, so that a recoil keeps the set its shot began with; 9
    // the final wait.
    public bool MoveNext()
    {
        Transform turret = owner.turret;
        if (state == 0)
            return FirstStep(owner.kind, turret);
        if (state >= 1 && state <= 6)
        {
            int kind = 16 + (state - 1) / 2;
            if ((state - 1) % 2 == 0)
            {
                turret.position = GetRecoilPosition(kind);
                SetT(kind, 0);
                return RecoilStep(kind, turret);
            }
            Vector3 point = Vector3.Lerp(GetRecoilPosition(kind), owner.currentPosition, GetT(kind));
            SetStepPoint(kind, point);
            turret.position = point;
            SetT(kind, GetT(kind) + recoilStep);
            return RecoilStep(kind, turret);
        }
        state = -1;
        return false;
    }

    bool FirstStep(int kind, Transform turret)
    {
        if (kind != 19 && kind != 20)
            Aim(turret);
        muzzle = owner.transform.Find(muzzleName);
        if (owner.muzzleFlashPrefab != null)
            ShowFlash();
        if (PlainShot(kind))
        {
            Pool().Fire(kind, muzzle.position, turret.worldAxisX, AimsProjectile(kind) ? target : null);
            owner.shotInterval = ShotTime(kind);
            current = new WaitForSeconds(EndsOnShortWait(kind) ? owner.shortWait : owner.longWait);
            state = 9;
            return true;
        }
        if (Recoils(kind))
        {
            Pool().Fire(kind, muzzle.position, turret.worldAxisX, null);
            // The rest position is taken on the first recoil shot only.
            if (Vector3.ApproximatelyEqual(owner.currentPosition, owner.resetPosition))
                owner.currentPosition = turret.position;
            SetRecoilPosition(kind, turret.position - turret.worldAxisX.normalized / recoilDivisor);
            current = new WaitForSeconds(recoilFirstWait);
            state = 1 + 2 * (kind - 16);
            return true;
        }
        state = -1;
        return false;
    }

    void Aim(Transform turret)
    {
        offset = targetPosition - turret.position;
        direction = offset.normalized;
        float angle = Vector3.AngleDegrees(turret.worldAxisX, direction);
        if (!(angle < turnThreshold))
        {
            // Almost straight along -x: the turret's own rest rotation.
            if (direction.x > -1.05f && direction.x < -0.95f)
            {
                turret.localEulerAngles = new Vector3(0, 0, 0);
            }
            else
            {
                flatDirection = new Vector3(direction.x, direction.y, 0);
                turret.worldAxisX = flatDirection;
            }
        }
        PlacedUnit.FixUpsideDown(turret);
    }

    bool RecoilStep(int kind, Transform turret)
    {
        if (GetT(kind) < 1.0f)
        {
            current = new WaitForSeconds(recoilStepWait);
            state = 2 + 2 * (kind - 16);
            return true;
        }
        turret.position = owner.currentPosition;
        owner.shotInterval = ShotTime(kind);
        current = new WaitForSeconds(owner.longWait);
        state = 9;
        return true;
    }

    // The flash is not kept: it ends itself.
    void ShowFlash()
    {
        ZorvaEngine.Object.Instantiate(owner.muzzleFlashPrefab, muzzle.position,
            Quaternion.FromEulerDegrees(flashEuler.x, flashEuler.y, flashEuler.z));
    }

    Vector3 GetRecoilPosition(int kind)
    {
        return kind == 16 ? recoilPosition16 : kind == 17 ? recoilPosition17 : recoilPosition18;
    }

    void SetRecoilPosition(int kind, Vector3 value)
    {
        if (kind == 16)
            recoilPosition16 = value;
        else if (kind == 17)
            recoilPosition17 = value;
        else
            recoilPosition18 = value;
    }

    float GetT(int kind)
    {
        return kind == 16 ? t16 : kind == 17 ? t17 : t18;
    }

    void SetT(int kind, float value)
    {
        if (kind == 16)
            t16 = value;
        else if (kind == 17)
            t17 = value;
        else
            t18 = value;
    }

    void SetStepPoint(int kind, Vector3 value)
    {
        if (kind == 16)
            stepPoint16 = value;
        else if (kind == 17)
            stepPoint17 = value;
        else
            stepPoint18 = value;
    }
}
