using ZorvaEngine;

// The kinds of placed units: their codes, the upgrade offers, the attack
// class of each kind and the catalogue record a unit hands out. The
// aiming and shooting are the rest of the class.
public partial class PlacedUnit : MonoBehaviour
{
    // Kinds with a price but no catalogue record; 3 and 5 are build items.
    public static readonly int kind1 = 1;
    public static readonly int kind2 = 2;
    public static readonly int kind3 = 3;
    public static readonly int kind4 = 4;
    public static readonly int kind5 = 5;
    public static readonly int kind6 = 6;
    // The board units, in upgrade-tree order.
    public static readonly int kind11 = 11;
    public static readonly int kind12 = 12;
    public static readonly int kind13 = 13;
    public static readonly int kind14 = 14;
    public static readonly int kind15 = 15;
    public static readonly int kind16 = 16;
    public static readonly int kind17 = 17;
    public static readonly int kind18 = 18;
    public static readonly int kind19 = 19;
    public static readonly int kind20 = 20;
    public static readonly int kind21 = 21;
    public static readonly int kind22 = 22;
    public static readonly int kind23 = 23;
    public static readonly int kind24 = 24;
    public static readonly int kind25 = 25;
    public static readonly int kind26 = 26;
    public static readonly int kind27 = 27;
    public static readonly int kind28 = 28;

    // The shot-time factor of every placed unit: fast mode halves it.
    public static float shotTimeFactor = 1.0f;

    // Kinds with no further offer.
    private static readonly int[] lastStages = { 2, 4, 6, 13, 15, 18, 20, 23, 25, 28 };
    // Kinds that offer a second upgrade (three kinds on).
    private static readonly int[] twoOffers = { 11, 16, 21 };

    [System.NonSerialized] public int kind;
    [System.NonSerialized] public int attackClass;
    [System.NonSerialized] private UnitInfo info;

    // Hits ground and air: 21 to 23; air only: 24 and 25; every other code
    // ground only.
    public static int AttackClassOf(int unitKind)
    {
        if (unitKind == kind21 || unitKind == kind22 || unitKind == kind23)
            return GameConstants.routeCodeC;
        if (unitKind == kind24 || unitKind == kind25)
            return GameConstants.routeCodeB;
        return GameConstants.routeCodeA;
    }

    public int GetAttackClass()
    {
        return AttackClassOf(kind);
    }

    public void SetType(int unitKind)
    {
        kind = unitKind;
        attackClass = AttackClassOf(unitKind);
    }

    public new int GetType()
    {
        return kind;
    }

    // Built for the kind of the first call and kept: a later change of kind
    // does not renew it.
    public UnitInfo GetInfo()
    {
        if (info == null)
        {
            info = UnitInfo.ForType(kind);
            info.owner = gameObject;
        }
        return info;
    }

    // The name of kinds 11 to 28, the empty text for every other code.
    public static string KindName(int unitKind)
    {
        if (unitKind >= kind11 && unitKind <= kind28)
            return GameConstants.unitKindNames[unitKind - kind11];
        return "";
    }

    public static bool IsLastStage(int unitKind)
    {
        return System.Array.IndexOf(lastStages, unitKind) >= 0;
    }

    // The kind the first upgrade leads to, or -1 at a last stage and for
    // codes outside the tree.
    public static int FirstOfferOf(int unitKind)
    {
        if (!InTree(unitKind) || IsLastStage(unitKind))
            return -1;
        return unitKind + 1;
    }

    // The kind the second upgrade leads to, or -1 where there is none.
    public static int SecondOfferOf(int unitKind)
    {
        if (System.Array.IndexOf(twoOffers, unitKind) < 0)
            return -1;
        return unitKind + 3;
    }

    // The board units and the six extra kinds, whose odd codes lead to the
    // even ones.
    private static bool InTree(int unitKind)
    {
        return (unitKind >= kind1 && unitKind <= kind6) || (unitKind >= kind11 && unitKind <= kind28);
    }
}
