// The game's economy: what each unit kind costs, what a placed unit
// returns when sold, and the bounty a destroyed wave unit brings. Money
// moves only in the wave's amounts of GameState; the banked money changes
// when the wave is banked.
public static class PriceTable
{
    // Bounties by wave-unit type 1 to 15.
    private static readonly int[] bountyTypes;
    private static readonly int[] bounties;
    // Costs: the six extra kinds 1 to 6 first, then 11 to 28.
    private static readonly int[] costKinds;
    private static readonly int[] costs;
    // Invested values of kinds 11 to 28.
    private static readonly int[] investedKinds;
    private static readonly int[] invested;
    public static readonly float sellRatio;

    static PriceTable()
    {
        bountyTypes = new int[] {
            WaveUnit.type1, WaveUnit.type2, WaveUnit.type3, WaveUnit.type4, WaveUnit.type5,
            WaveUnit.type6, WaveUnit.type7, WaveUnit.type8, WaveUnit.type9, WaveUnit.type10,
            WaveUnit.type11, WaveUnit.type12, WaveUnit.type13, WaveUnit.type14, WaveUnit.type15,
        };
        bounties = new int[] { 60, 400, 2800, 2000, 4400, 20, 250, 10000, 500, 1000, 1500, 150, 3400, 1000, 5500 };
        investedKinds = new int[] {
            PlacedUnit.kind11, PlacedUnit.kind12, PlacedUnit.kind13, PlacedUnit.kind14, PlacedUnit.kind15,
            PlacedUnit.kind16, PlacedUnit.kind17, PlacedUnit.kind18, PlacedUnit.kind19, PlacedUnit.kind20,
            PlacedUnit.kind21, PlacedUnit.kind22, PlacedUnit.kind23, PlacedUnit.kind24, PlacedUnit.kind25,
            PlacedUnit.kind26, PlacedUnit.kind27, PlacedUnit.kind28,
        };
        costKinds = new int[] {
            PlacedUnit.kind1, PlacedUnit.kind2, PlacedUnit.kind3, PlacedUnit.kind4, PlacedUnit.kind5, PlacedUnit.kind6,
            PlacedUnit.kind11, PlacedUnit.kind12, PlacedUnit.kind13, PlacedUnit.kind14, PlacedUnit.kind15,
            PlacedUnit.kind16, PlacedUnit.kind17, PlacedUnit.kind18, PlacedUnit.kind19, PlacedUnit.kind20,
            PlacedUnit.kind21, PlacedUnit.kind22, PlacedUnit.kind23, PlacedUnit.kind24, PlacedUnit.kind25,
            PlacedUnit.kind26, PlacedUnit.kind27, PlacedUnit.kind28,
        };
        costs = new int[] {
            100, 300, 100, 150, 400, 600,
            100, 500, 2000, 15000, 30000, 400, 4000, 20000, 40000, 60000, 1000, 10000, 50000, 5000, 25000, 400, 400, 400,
        };
        invested = new int[] {
            100, 500, 2500, 15000, 45000, 400, 4000, 24000, 40000, 100000, 1000, 10000, 60000, 5000, 30000, 400, 800, 1200,
        };
        sellRatio = 0.6f;
    }

    // -1 for a code without a cost.
    public static int CostOf(int kind)
    {
        return Lookup(costKinds, costs, kind, -1);
    }

    // The invested value times the single-precision ratio, truncated; the
    // float 0.6 lies a hair above 0.6, so whole results stay whole. A code
    // without an invested value counts as -1 and gives 0.
    public static int SellValueOf(int kind)
    {
        int value = Lookup(investedKinds, invested, kind, -1);
        return (int)((double)value * (double)sellRatio);
    }

    public static bool CanAfford(int kind)
    {
        int cost = CostOf(kind);
        return cost != -1 && GameState.money + GameState.moneyThisWave >= cost;
    }

    // Callers test CanAfford first.
    public static void Pay(int kind)
    {
        GameState.moneyThisWave -= CostOf(kind);
    }

    public static void Refund(int kind)
    {
        GameState.moneyThisWave += SellValueOf(kind);
    }

    // The bounty of a wave-unit type, 0 for a type without one.
    public static int BountyOf(int unitType)
    {
        int bounty = Lookup(bountyTypes, bounties, unitType, 0);
        return bounty < 0 ? 0 : bounty;
    }

    // Every kill counts; only a type with a bounty pays.
    public static void AwardKill(int unitType)
    {
        GameState.unitsKilled += 1;
        int bounty = Lookup(bountyTypes, bounties, unitType, -1);
        if (bounty == -1)
            return;
        GameState.moneyThisWave += bounty;
        GameState.pointsThisWave += bounty;
    }

    public static void LoseLife()
    {
        GameState.LoseLife();
    }

    // The first code that matches decides.
    private static int Lookup(int[] codes, int[] values, int code, int none)
    {
        for (int i = 0; i < codes.Length; ++i)
        {
            if (codes[i] == code)
                return values[i];
        }
        return none;
    }
}
