using ZorvaEngine;

// The catalogue record of a placed-unit kind, as the unit panel shows it.
public class UnitInfo
{
    public string description;
    public string name;
    // The unit or prefab the record was asked for.
    public GameObject owner;
    public int kind;
    public int cost;
    public int intStat;
    public float floatStat;
    public int sellValue;

    // Kinds 11 to 28.
    private static readonly string[] descriptions;
    private static readonly string[] names;
    private static readonly int[] intStats;
    private static readonly float[] floatStats;

    static UnitInfo()
    {
        descriptions = new string[] {
            "Fires light pins very fast.", "Two barrels of fast pins now", "A hail of pins, close range",
            "Heavy pins that pierce armor", "The strongest pin post yet.", "Lobs flares that burst on hit",
            "Bigger flares and wider bursts", "Flares that rain on the road.", "Slow rockets that hit hard now.",
            "Rockets in salvos of four each", "Chills ground and air alike", "Twin heads chill everything.",
            "Freezes groups all at once.", "Hunts flying units from afar.", "Hunts fliers with twin racks",
            "Glows and slows what it hits", "A brighter glow slows further", "Brightest glow slows hardest",
        };
        names = new string[] {
            "Pin", "Double Pin", "Pin Storm", "Iron Pin Post", "Iron Pin Stronghold", "Flare", "Flare Cannon",
            "Flare Storm", "Rocket", "Rocket Array", "Frost Sentry Mk1", "Twin Frost Sentry Tower",
            "Triple Frost Sentinels", "Skyward Hunter", "Skyward Hunter Prime", "Orb", "Bright Orb", "Great Orb",
        };
        intStats = new int[] { 1, 6, 25, 150, 450, 4, 45, 250, 400, 1000, 10, 110, 660, 60, 360, 1, 2, 3 };
        floatStats = new float[] { 0.2f, 0.2f, 0.1f, 0.1f, 0.1f, 2.5f, 2.5f, 2.5f, 6.0f, 6.0f, 4.0f, 4.0f, 4.0f, 1.5f, 1.0f,
                                   1.5f, 1.5f, 1.5f };
    }

    // A filled record for kinds 11 to 28; for any other code one with only
    // default values.
    public static UnitInfo ForType(int unitKind)
    {
        UnitInfo info = new UnitInfo();
        if (unitKind < PlacedUnit.kind11 || unitKind > PlacedUnit.kind28)
            return info;
        int k = unitKind - PlacedUnit.kind11;
        info.kind = unitKind;
        info.description = descriptions[k];
        info.name = names[k];
        info.cost = PriceTable.CostOf(unitKind);
        info.intStat = intStats[k];
        info.floatStat = floatStats[k];
        info.sellValue = PriceTable.SellValueOf(unitKind);
        return info;
    }

    public static UnitInfo OfObject(GameObject unit)
    {
        return unit.GetComponent<PlacedUnit>().GetInfo();
    }
}
