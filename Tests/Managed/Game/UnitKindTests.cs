using System;
using System.Collections.Generic;
using ZorvaEngine;

// The placed units' kinds: the catalogue, attack classes, kind names, the
// upgrade offers and last stages, and the shot values, against the kind
// tables' figures.
public static class UnitKindTests
{
    // Kind, description length, name length, int stat, float stat, cost,
    // invested value.
    static readonly object[][] catalogue = {
        new object[] { 11, 27, 3, 1, 0.2f, 100, 100 }, new object[] { 12, 28, 10, 6, 0.2f, 500, 500 },
        new object[] { 13, 27, 9, 25, 0.1f, 2000, 2500 }, new object[] { 14, 28, 13, 150, 0.1f, 15000, 15000 },
        new object[] { 15, 27, 19, 450, 0.1f, 30000, 45000 }, new object[] { 16, 29, 5, 4, 2.5f, 400, 400 },
        new object[] { 17, 30, 12, 45, 2.5f, 4000, 4000 }, new object[] { 18, 29, 11, 250, 2.5f, 20000, 24000 },
        new object[] { 19, 31, 6, 400, 6.0f, 40000, 40000 }, new object[] { 20, 30, 12, 1000, 6.0f, 60000, 100000 },
        new object[] { 21, 27, 16, 10, 4.0f, 1000, 1000 }, new object[] { 22, 28, 23, 110, 4.0f, 10000, 10000 },
        new object[] { 23, 27, 22, 660, 4.0f, 50000, 60000 }, new object[] { 24, 29, 14, 60, 1.5f, 5000, 5000 },
        new object[] { 25, 28, 20, 360, 1.0f, 25000, 30000 }, new object[] { 26, 28, 3, 1, 1.5f, 400, 400 },
        new object[] { 27, 29, 10, 2, 1.5f, 400, 800 }, new object[] { 28, 28, 9, 3, 1.5f, 400, 1200 },
    };

    public static string TheCatalogueHoldsEveryKindsRecordAndNothingForOtherCodes()
    {
        Checks c = new Checks();
        for (int kind = -1; kind <= 30; ++kind)
        {
            c.Row("kind " + kind);
            UnitInfo info = UnitInfo.ForType(kind);
            object[] row = null;
            foreach (object[] r in catalogue)
                if ((int)r[0] == kind)
                    row = r;
            if (row == null)
            {
                c.True(info.description == null && info.name == null && info.owner == null, "no texts, no owner");
                c.True(info.kind == 0 && info.cost == 0 && info.intStat == 0 && info.floatStat == 0f && info.sellValue == 0, "zeros");
                continue;
            }
            c.Equal(kind, info.kind, "kind");
            c.Equal((int)row[1], info.description == null ? -1 : info.description.Length, "description length");
            c.Equal((int)row[2], info.name == null ? -1 : info.name.Length, "name length");
            c.Equal((int)row[3], info.intStat, "int stat");
            c.Equal((float)row[4], info.floatStat, "float stat");
            c.Equal((int)row[5], info.cost, "cost");
            c.Equal((int)((double)(int)row[6] * (double)0.6f), info.sellValue, "sell value");
            c.True(info.owner == null, "no owner until a unit asks");
            c.True(!ReferenceEquals(info, UnitInfo.ForType(kind)), "a new record each time");
        }
        c.Row("the kind table's examples");
        c.True(UnitInfo.ForType(11).intStat == 1 && UnitInfo.ForType(11).floatStat == 0.2f, "11: 1 and 0.2");
        c.True(UnitInfo.ForType(25).intStat == 360 && UnitInfo.ForType(25).floatStat == 1.0f, "25: 360 and 1.0");
        return c.Report();
    }

    public static string AttackClassesAndKindNames()
    {
        Checks c = new Checks();
        for (int kind = -1; kind <= 30; ++kind)
        {
            int expected = kind >= 21 && kind <= 23 ? 2 : kind == 24 || kind == 25 ? 1 : 0;
            c.Equal(expected, PlacedUnit.AttackClassOf(kind), "attack class of " + kind);
            string name = PlacedUnit.KindName(kind);
            if (kind >= 11 && kind <= 28)
                c.Equal(GameConstants.unitKindNames[kind - 11], name, "name of " + kind);
            else
                c.Equal("", name, "name of " + kind);
        }
        c.Equal(GameConstants.routeCodeC, PlacedUnit.AttackClassOf(23), "23 hits both");
        c.Equal(GameConstants.routeCodeB, PlacedUnit.AttackClassOf(24), "24 hits air");
        c.Equal(GameConstants.routeCodeA, PlacedUnit.AttackClassOf(26), "26 hits ground");
        c.Equal(GameConstants.routeCodeA, PlacedUnit.AttackClassOf(3), "3 hits ground");
        return c.Report();
    }

    public static string OffersAndLastStagesOfEveryKind()
    {
        Checks c = new Checks();
        // Kind, first offer, second offer (-1: none), last stage.
        int[,] tree = {
            { 1, 2, -1, 0 }, { 2, -1, -1, 1 }, { 3, 4, -1, 0 }, { 4, -1, -1, 1 }, { 5, 6, -1, 0 }, { 6, -1, -1, 1 },
            { 11, 12, 14, 0 }, { 12, 13, -1, 0 }, { 13, -1, -1, 1 }, { 14, 15, -1, 0 }, { 15, -1, -1, 1 },
            { 16, 17, 19, 0 }, { 17, 18, -1, 0 }, { 18, -1, -1, 1 }, { 19, 20, -1, 0 }, { 20, -1, -1, 1 },
            { 21, 22, 24, 0 }, { 22, 23, -1, 0 }, { 23, -1, -1, 1 }, { 24, 25, -1, 0 }, { 25, -1, -1, 1 },
            { 26, 27, -1, 0 }, { 27, 28, -1, 0 }, { 28, -1, -1, 1 },
            { 0, -1, -1, 0 }, { 7, -1, -1, 0 }, { 10, -1, -1, 0 }, { 29, -1, -1, 0 }, { -3, -1, -1, 0 },
        };
        for (int i = 0; i < tree.GetLength(0); ++i)
        {
            int kind = tree[i, 0];
            c.Row("kind " + kind);
            c.Equal(tree[i, 1], PlacedUnit.FirstOfferOf(kind), "first offer");
            c.Equal(tree[i, 2], PlacedUnit.SecondOfferOf(kind), "second offer");
            c.Equal(tree[i, 3] == 1, PlacedUnit.IsLastStage(kind), "last stage");
        }
        return c.Report();
    }

    public static string AUnitKeepsTheRecordOfItsFirstKind()
    {
        Checks c = new Checks();
        GameObject unit = c.Make("Unit");
        PlacedUnit placed = unit.AddComponent<PlacedUnit>();
        placed.SetType(24);
        c.Equal(24, placed.GetType(), "GetType");
        c.Equal(GameConstants.routeCodeB, placed.GetAttackClass(), "its attack class");
        c.Equal(GameConstants.routeCodeB, placed.attackClass, "kept with the kind");
        UnitInfo info = placed.GetInfo();
        c.Equal(24, info.kind, "the record of its kind");
        c.True(info.owner == unit, "owned by the unit's object");
        placed.SetType(13);
        c.Equal(13, placed.GetType(), "the new kind");
        c.Same(info, placed.GetInfo(), "the record is kept");
        c.Equal(24, placed.GetInfo().kind, "still the old kind's record");
        c.Same(info, UnitInfo.OfObject(unit), "OfObject hands out the unit's record");
        c.Equal(GameConstants.routeCodeA, placed.GetAttackClass(), "the class follows the new kind");
        return c.Report();
    }

    public static string TheShotValuesOfEveryKind()
    {
        Checks c = new Checks();
        float[] times = { 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 2.5f, 2.5f, 2.5f, 6.0f, 6.0f, 4.0f, 4.0f, 4.0f, 1.5f, 1.0f, 1.5f, 1.5f, 1.5f };
        int[] values = { 2, 12, 52, 225, 675, 25, 275, 1650, 3000, 7500, 67, 733, 4400, 150, 600, 1, 2, 3 };
        for (int k = 0; k < 18; ++k)
        {
            c.Equal(times[k], UnitBalance.shotTimes[k], "shot time of " + (11 + k));
            c.Equal(values[k], UnitBalance.shotValues[k], "shot value of " + (11 + k));
        }
        c.Equal(18, UnitBalance.shotTimes.Length, "18 shot times");
        c.Equal(18, UnitBalance.shotValues.Length, "18 shot values");
        c.Equal(8, UnitBalance.speedValueA, "the first speed value");
        c.Equal(8, UnitBalance.speedValueB, "the second speed value");
        c.Equal(1.0f, PlacedUnit.shotTimeFactor, "the shot-time factor");
        return c.Report();
    }
}
