using System;
using ZorvaEngine;

// The unit panel over its three modes, every kind's record in its lines,
// the cannot-afford markers following the money, the upgrade and the sale;
// the steps whose objects go at the end of the frame are checked in a
// second call after a frame.
public static class UnitPanelTests
{
    static Checks pending;
    static GameObject oldUnit;
    static GameObject replacement;

    // Mode, unit kind, first and second offer kinds (0: none); the eight
    // lines in part order; right buy button shown, left marker shown,
    // right marker shown; banked money.
    static readonly object[][] modes = {
        new object[] { UnitPanel.OneOfferMode, 12, 13, 0,
                       new[] { "Pin Storm", "", "$2000", "", "Power: 25", "", "Reload 0.1 sec", "" }, false, false, true, 2000 },
        new object[] { UnitPanel.OneOfferMode, 12, 13, 0,
                       new[] { "Pin Storm", "", "$2000", "", "Power: 25", "", "Reload 0.1 sec", "" }, false, true, true, 1999 },
        new object[] { UnitPanel.TwoOfferMode, 21, 22, 24,
                       new[] { "Twin Frost Sentry Tower", "Skyward Hunter", "$10000", "$5000", "Power: 110", "Power: 60",
                               "Reload 4 sec", "Reload 1.5 sec" }, true, true, false, 6000 },
        new object[] { UnitPanel.SellMode, 13, 0, 0,
                       new[] { "Sell", "", "$1500", "", "", "", "", "" }, false, true, true, 0 },
    };

    static UnitPanel ShownPanel(Checks c, string mode, int unitKind, int firstKind, int secondKind, out GameObject unit)
    {
        UnitPanel panel = BoardTouchSupport.Panel(c);
        unit = BoardTouchSupport.Unit(c, "Unit", unitKind, true);
        GameObject first = firstKind == 0 ? null : BoardTouchSupport.Unit(c, "Offer1", firstKind, false);
        GameObject second = secondKind == 0 ? null : BoardTouchSupport.Unit(c, "Offer2", secondKind, false);
        panel.FindParts();
        // What an earlier panel left: every line written, every part shown.
        foreach (string name in UnitPanel.PartNames)
        {
            GameObject part = GameObject.Find(name);
            if (part.GetComponent<GUIText>() != null)
                part.GetComponent<GUIText>().text = "stale";
            else
                part.renderer.enabled = true;
        }
        panel.Show(mode, unit, first, second);
        return panel;
    }

    public static string ThreeModesFillEmptyAndHideTheirParts()
    {
        Checks c = new Checks();
        for (int r = 0; r < modes.Length; ++r)
        {
            object[] row = modes[r];
            c.Row((string)row[0] + " money " + row[8]);
            BoardTouchSupport.SetFunds((int)row[8], 0);
            GameObject unit;
            UnitPanel panel = ShownPanel(c, (string)row[0], (int)row[1], (int)row[2], (int)row[3], out unit);
            c.True(panel.shown, "shown");
            c.Equal((int)row[1], panel.unitInfo.kind, "the unit's record");
            panel.RefreshTexts();
            string[] lines = (string[])row[4];
            GameObject[] parts = {
                panel.leftNameLine, panel.rightNameLine, panel.leftCostLine, panel.rightCostLine, panel.leftIntStatLine,
                panel.rightIntStatLine, panel.leftFloatStatLine, panel.rightFloatStatLine,
            };
            for (int i = 0; i < lines.Length; ++i)
                c.Equal(lines[i], BoardTouchSupport.Text(parts[i]), UnitPanel.PartNames[i]);
            c.Equal((bool)row[5], panel.rightBuyButton.renderer.enabled, "right buy button shown");
            c.True(panel.leftBuyButton.renderer.enabled, "the left buy button is left shown");
            // The sale touches no marker: both keep what they had.
            c.Equal((bool)row[6], panel.leftMarker.renderer.enabled, "left marker shown");
            c.Equal((bool)row[7], panel.rightMarker.renderer.enabled, "right marker shown");
            c.DestroyMade();
        }
        return c.Report();
    }

    // Kind; name, cost, int stat, float stat, as the panel writes them.
    static readonly object[][] records = {
        new object[] { 11, "Pin", "$100", "Power: 1", "Reload 0.2 sec" },
        new object[] { 12, "Double Pin", "$500", "Power: 6", "Reload 0.2 sec" },
        new object[] { 13, "Pin Storm", "$2000", "Power: 25", "Reload 0.1 sec" },
        new object[] { 14, "Iron Pin Post", "$15000", "Power: 150", "Reload 0.1 sec" },
        new object[] { 15, "Iron Pin Stronghold", "$30000", "Power: 450", "Reload 0.1 sec" },
        new object[] { 16, "Flare", "$400", "Power: 4", "Reload 2.5 sec" },
        new object[] { 17, "Flare Cannon", "$4000", "Power: 45", "Reload 2.5 sec" },
        new object[] { 18, "Flare Storm", "$20000", "Power: 250", "Reload 2.5 sec" },
        new object[] { 19, "Rocket", "$40000", "Power: 400", "Reload 6 sec" },
        new object[] { 20, "Rocket Array", "$60000", "Power: 1000", "Reload 6 sec" },
        new object[] { 21, "Frost Sentry Mk1", "$1000", "Power: 10", "Reload 4 sec" },
        new object[] { 22, "Twin Frost Sentry Tower", "$10000", "Power: 110", "Reload 4 sec" },
        new object[] { 23, "Triple Frost Sentinels", "$50000", "Power: 660", "Reload 4 sec" },
        new object[] { 24, "Skyward Hunter", "$5000", "Power: 60", "Reload 1.5 sec" },
        new object[] { 25, "Skyward Hunter Prime", "$25000", "Power: 360", "Reload 1 sec" },
        new object[] { 26, "Orb", "$400", "Power: 1", "Reload 1.5 sec" },
        new object[] { 27, "Bright Orb", "$400", "Power: 2", "Reload 1.5 sec" },
        new object[] { 28, "Great Orb", "$400", "Power: 3", "Reload 1.5 sec" },
    };

    public static string EveryKindsRecordReadsInBothColumns()
    {
        Checks c = new Checks();
        BoardTouchSupport.SetFunds(0, 0);
        foreach (object[] row in records)
        {
            int kind = (int)row[0];
            c.Row("kind " + kind);
            GameObject unit;
            UnitPanel panel = ShownPanel(c, UnitPanel.TwoOfferMode, 11, kind, kind, out unit);
            panel.RefreshTexts();
            GameObject[] left = { panel.leftNameLine, panel.leftCostLine, panel.leftIntStatLine, panel.leftFloatStatLine };
            GameObject[] right = { panel.rightNameLine, panel.rightCostLine, panel.rightIntStatLine, panel.rightFloatStatLine };
            for (int i = 0; i < 4; ++i)
            {
                c.Equal((string)row[1 + i], BoardTouchSupport.Text(left[i]), "left line " + i);
                c.Equal((string)row[1 + i], BoardTouchSupport.Text(right[i]), "right line " + i);
            }
            c.DestroyMade();
        }
        return c.Report();
    }

    // Banked money and this wave's, frame after frame, against the offer's
    // price of 2000: the markers and flags follow each frame's sum.
    static readonly int[,] funds = { { 1999, 0 }, { 1000, 1000 }, { 2500, -501 }, { 0, 2000 }, { 3000, -1001 } };

    public static string MarkersFollowTheMoneyFromFrameToFrame()
    {
        Checks c = new Checks();
        GameObject unit;
        UnitPanel panel = ShownPanel(c, UnitPanel.TwoOfferMode, 11, 13, 13, out unit);
        for (int i = 0; i < funds.GetLength(0); ++i)
        {
            int sum = funds[i, 0] + funds[i, 1];
            c.Row("funds " + funds[i, 0] + " + " + funds[i, 1]);
            BoardTouchSupport.SetFunds(funds[i, 0], funds[i, 1]);
            panel.RefreshTexts();
            c.Equal(sum >= 2000, panel.firstAffordable, "first offer affordable");
            c.Equal(sum >= 2000, panel.secondAffordable, "second offer affordable");
            c.Equal(sum < 2000, panel.leftMarker.renderer.enabled, "left marker");
            c.Equal(sum < 2000, panel.rightMarker.renderer.enabled, "right marker");
        }
        BoardTouchSupport.SetFunds(0, 0);
        return c.Report();
    }

    // From kind 11 with its second offer: kind 14 at the old place, paid
    // for, its range and buttons hidden, announced with both kinds and
    // then turned half round; the old unit goes at the frame's end.
    public static string UpgradeBuildsTheOfferInPlace()
    {
        Checks c = new Checks();
        pending = c;
        MapGrid grid;
        EventNote note;
        BoardTouchSupport.Controller(c, out grid, out note);
        BoardTouchSupport.SetFunds(15000, 100);
        GameObject unit;
        UnitPanel panel = ShownPanel(c, UnitPanel.TwoOfferMode, 11, 12, 14, out unit);
        unit.transform.position = new Vector3(-4.7f, 0.9f, 2.6f);
        GameObject offer = panel.secondOffer;
        foreach (Transform child in new[] { offer.transform.Find(UnitTouch.RangeName), offer.transform.Find(UnitTouch.FirstButtonName),
                                            offer.transform.Find(UnitTouch.FirstOfferButtonName) })
            child.gameObject.renderer.enabled = true;
        panel.RefreshTexts();
        panel.Upgrade(panel.secondInfo);
        c.Equal("2 11 14", note.Joined(), "one replacement, old and new kinds");
        c.Equal(100 - 15000, GameState.moneyThisWave, "the price taken from this wave's money");
        c.Equal(15000, GameState.money, "the banked money untouched");
        GameEvent e = note.events.Count > 0 ? note.events[0] : new GameEvent();
        c.True((e.position - new Vector3(-4.7f, 0.9f, 2.6f)).squaredLength < 1e-10f, "announced at the old place: " + e.position);
        PlacedUnit[] all = (PlacedUnit[])ZorvaEngine.Object.FindObjectsOfType(typeof(PlacedUnit));
        replacement = null;
        foreach (PlacedUnit p in all)
            if (p.gameObject.name == offer.name + "(Clone)")
                replacement = p.gameObject;
        c.True(replacement != null, "a clone of the offer");
        if (replacement != null)
        {
            c.Equal(14, replacement.GetComponent<PlacedUnit>().GetType(), "its kind");
            c.True((replacement.transform.position - new Vector3(-4.7f, 0.9f, 2.6f)).squaredLength < 1e-10f, "at the old place");
            c.True(Math.Abs(Quaternion.DotProduct(replacement.transform.rotation, Quaternion.FromEulerDegrees(0, 0, 180))) > 0.99999f,
                   "turned half round about z");
            foreach (string name in new[] { UnitTouch.RangeName, UnitTouch.FirstButtonName, UnitTouch.FirstOfferButtonName })
                c.Equal(false, replacement.transform.Find(name).gameObject.renderer.enabled, name + " hidden");
        }
        oldUnit = unit;
        // The frame that removes the old unit runs without input.
        panel.enabled = false;
        return "";
    }

    public static string UpgradeLeftTheOldUnitGone()
    {
        Checks c = pending;
        c.True(oldUnit == null, "the old unit destroyed");
        c.True(replacement != null, "the replacement stays");
        if (replacement != null)
            ZorvaEngine.Object.DestroyImmediate(replacement);
        return Finish(c);
    }

    // An offer laid out with its range and buttons on a plate below it has
    // them hidden too; one without them fails as a missing part does.
    public static string UpgradeHidesThePartsOfAPlateBelowTheOffer()
    {
        Checks c = new Checks();
        MapGrid grid;
        EventNote note;
        BoardTouchSupport.Controller(c, out grid, out note);
        BoardTouchSupport.SetFunds(1000, 0);
        GameObject unit;
        UnitPanel panel = ShownPanel(c, UnitPanel.OneOfferMode, 11, 12, 0, out unit);
        GameObject offer = c.Make("PlatedOffer");
        offer.AddComponent<PlacedUnit>().SetType(12);
        GameObject plate = BoardTouchSupport.Unit(c, "Plate", 0, false);
        plate.transform.parent = offer.transform;
        foreach (Transform part in plate.transform)
            part.gameObject.renderer.enabled = true;
        UnitInfo record = UnitInfo.OfObject(offer);
        panel.Upgrade(record);
        GameObject clone = GameObject.Find("PlatedOffer(Clone)");
        c.True(clone != null, "built");
        if (clone != null)
        {
            Transform clonePlate = clone.transform.Find("Plate");
            foreach (string name in new[] { UnitTouch.RangeName, UnitTouch.FirstButtonName, UnitTouch.FirstOfferButtonName })
                c.Equal(false, clonePlate.Find(name).gameObject.renderer.enabled, name + " hidden");
            ZorvaEngine.Object.DestroyImmediate(clone);
        }
        GameObject bare = c.Make("BareOffer");
        bare.AddComponent<PlacedUnit>().SetType(12);
        c.RaisesType(typeof(NullReferenceException), () => panel.Upgrade(UnitInfo.OfObject(bare)), "an offer without its parts");
        GameObject bareClone = GameObject.Find("BareOffer(Clone)");
        if (bareClone != null)
            ZorvaEngine.Object.DestroyImmediate(bareClone);
        return Finish(c);
    }

    // One below the price nothing is built, paid or announced.
    public static string UpgradeRefusesAnOfferBeyondTheMoney()
    {
        Checks c = new Checks();
        MapGrid grid;
        EventNote note;
        BoardTouchSupport.Controller(c, out grid, out note);
        BoardTouchSupport.SetFunds(14000, 999);
        GameObject unit;
        UnitPanel panel = ShownPanel(c, UnitPanel.TwoOfferMode, 11, 12, 14, out unit);
        int units = ZorvaEngine.Object.FindObjectsOfType(typeof(PlacedUnit)).Length;
        panel.Upgrade(panel.secondInfo);
        c.Equal("", note.Joined(), "no event");
        c.Equal(999, GameState.moneyThisWave, "nothing paid");
        c.Equal(units, ZorvaEngine.Object.FindObjectsOfType(typeof(PlacedUnit)).Length, "nothing built");
        return Finish(c);
    }

    // The sale of a unit that stood on the route's row: the refund, the
    // removal announced while the old route is stored, the route through
    // the freed cell stored before the board change is announced.
    public static string SaleRefundsAndAnnouncesAroundTheNewRoute()
    {
        Checks c = new Checks();
        pending = c;
        MapGrid grid;
        EventNote note;
        BoardTouchSupport.Controller(c, out grid, out note);
        Vector2 at = BoardSupport.Centre(6, 7);
        grid.BlockCellAt(at);
        grid.FindSpawnPath(false);
        Vector2[] before = grid.CurrentPath;
        BoardTouchSupport.SetFunds(50, 10);
        GameObject unit;
        UnitPanel panel = ShownPanel(c, UnitPanel.SellMode, 13, 0, 0, out unit);
        unit.transform.position = new Vector3(at.x, at.y, 2.6f);
        panel.Sell(unit);
        c.Equal("3 13 0|4 0 0", note.Joined(), "removal, then the board change");
        c.Equal(10 + 1500, GameState.moneyThisWave, "kind 13 refunds 1500 into this wave's money");
        c.Equal(50, GameState.money, "banked money untouched");
        if (note.events.Count == 2)
        {
            c.True((note.events[0].position - new Vector3(at.x, at.y, 2.6f)).squaredLength < 1e-10f, "the removal's place");
            c.Same(before, note.routes[0], "the removal announced before the route is found again");
            c.True(note.routes[1] != before && Through(note.routes[1], at), "the new route, through the freed cell, stored before the board change");
            c.Equal(new Vector3(0, 0, 0), note.events[1].position, "the board change has no payload");
        }
        c.Equal(false, grid.IsCellBlockedAt(at), "the cell freed");
        oldUnit = unit;
        // The frame that removes the old unit runs without input.
        panel.enabled = false;
        return "";
    }

    public static string SaleLeftTheUnitGone()
    {
        Checks c = pending;
        c.True(oldUnit == null, "the sold unit destroyed");
        return Finish(c);
    }

    static bool Through(Vector2[] route, Vector2 at)
    {
        if (route == null)
            return false;
        foreach (Vector2 p in route)
            if (BoardSupport.SameBits(p, at))
                return true;
        return false;
    }

    static string Finish(Checks c)
    {
        BoardTouchSupport.SetFunds(0, 0);
        GameStatics.SetRunningController(null);
        pending = null;
        return c.Report();
    }
}
