using System;
using ZorvaEngine;

// A placed unit's touch and buttons with their actions called directly:
// the range and buttons through show, hide and a touch elsewhere, which
// buttons each kind shows, the offer buttons' looks at every step's
// price, the shared selection, and the panel opened in each mode.
public static class UnitTouchTests
{
    static UnitTouch Touchable(Checks c, int kind, bool secondOffer)
    {
        GameObject unit = BoardTouchSupport.Unit(c, "Unit" + kind, kind, secondOffer);
        unit.transform.Find(UnitTouch.RangeName).gameObject.renderer.sharedMaterial = BoardToggleTests.Look("range");
        UnitTouch touch = unit.AddComponent<UnitTouch>();
        touch.affordableMaterial = BoardToggleTests.Look("affordable");
        touch.unaffordableMaterial = BoardToggleTests.Look("unaffordable");
        return touch;
    }

    static string Shown(UnitTouch touch)
    {
        string s = "";
        foreach (string name in new[] { UnitTouch.RangeName, UnitTouch.FirstButtonName, UnitTouch.FirstOfferButtonName, UnitTouch.SecondOfferButtonName })
        {
            Transform t = touch.transform.Find(name);
            s += t == null ? "-" : (t.gameObject.renderer.enabled ? "1" : "0");
        }
        return s;
    }

    // Touches (u: on the unit, e: elsewhere) and what is shown after each:
    // range, first button, first offer, second offer.
    static readonly string[,] sequences = {
        { "u", "1111" }, { "u", "0000" }, { "u", "1111" }, { "e", "0000" }, { "u", "1111" }, { "e", "0000" }, { "e", "0000" },
        { "u", "1111" },
    };

    public static string ShowHideAndATouchElsewhere()
    {
        Checks c = new Checks();
        UnitTouch touch = Touchable(c, 11, true);
        for (int i = 0; i < sequences.GetLength(0); ++i)
        {
            c.Row("touch " + i + " " + sequences[i, 0]);
            touch.ApplyTouch(sequences[i, 0] == "u");
            c.Equal(sequences[i, 1], Shown(touch), "range and buttons");
            if (sequences[i, 1][0] == '1')
                c.Equal(GameConstants.PlaceableTint().ToString(),
                        touch.range.renderer.sharedMaterial.primaryColor.ToString(), "the range tinted");
        }
        return BoardToggleTests.Done(c);
    }

    // Kind, whether the unit has a second offer button; what one touch
    // shows.
    static readonly object[][] kinds = {
        new object[] { 11, true, "1111" }, new object[] { 12, false, "111-" }, new object[] { 13, false, "110-" },
        new object[] { 13, true, "1100" }, new object[] { 16, true, "1111" }, new object[] { 18, false, "110-" },
        new object[] { 20, true, "1100" }, new object[] { 22, false, "111-" }, new object[] { 23, false, "110-" },
        new object[] { 25, false, "110-" }, new object[] { 27, false, "111-" }, new object[] { 28, true, "1100" },
    };

    public static string WhichButtonsEachKindShows()
    {
        Checks c = new Checks();
        foreach (object[] row in kinds)
        {
            c.Row("kind " + row[0] + ((bool)row[1] ? " with a second offer button" : ""));
            UnitTouch touch = Touchable(c, (int)row[0], (bool)row[1]);
            touch.ApplyTouch(true);
            c.Equal((string)row[2], Shown(touch), "shown");
            touch.ApplyTouch(true);
            c.Equal(((string)row[2]).Replace('1', '0'), Shown(touch), "hidden again");
            c.DestroyMade();
        }
        return BoardToggleTests.Done(c);
    }

    // The touch plate below a unit, carrying the range and the buttons, as
    // a scene lays a unit out whose buttons find it two levels up: the
    // plate's script reads the unit's kind from the unit above it.
    public static string APlateBelowTheUnitShowsTheUnitsButtons()
    {
        Checks c = new Checks();
        foreach (int kind in new[] { 11, 13 })
        {
            c.Row("kind " + kind);
            GameObject unit = c.Make("Unit");
            unit.AddComponent<PlacedUnit>().SetType(kind);
            GameObject plate = BoardTouchSupport.Unit(c, "Plate", 0, false);
            ZorvaEngine.Object.DestroyImmediate(plate.GetComponent<PlacedUnit>());
            plate.transform.parent = unit.transform;
            plate.transform.Find(UnitTouch.RangeName).gameObject.renderer.sharedMaterial = BoardToggleTests.Look("range");
            UnitTouch touch = plate.AddComponent<UnitTouch>();
            touch.ApplyTouch(true);
            c.Equal(kind == 13 ? "110-" : "111-", Shown(touch), "shown");
            c.DestroyMade();
        }
        return BoardToggleTests.Done(c);
    }

    static string LookOf(UnitTouch touch, string button)
    {
        Material m = touch.transform.Find(button).gameObject.renderer.sharedMaterial;
        return m == null ? "none" : m.name;
    }

    public static string OfferLooksAtEveryStepsPrice()
    {
        Checks c = new Checks();
        for (int step = 0; step < UnitTouch.StepCount; ++step)
        {
            int from = UnitTouch.StepFrom(step), to = UnitTouch.StepTo(step);
            string button = to == from + 3 ? UnitTouch.SecondOfferButtonName : UnitTouch.FirstOfferButtonName;
            int price = PriceTable.CostOf(to);
            foreach (int funds in new[] { price, price - 1 })
            {
                c.Row(from + " to " + to + " with " + funds);
                UnitTouch touch = Touchable(c, from, true);
                BoardTouchSupport.SetFunds(funds, 0);
                touch.RefreshButtonLooks();
                c.Equal(funds >= price ? "affordable" : "unaffordable", LookOf(touch, button), button);
                c.DestroyMade();
            }
        }
        c.Row("a kind without steps");
        UnitTouch last = Touchable(c, 13, true);
        BoardTouchSupport.SetFunds(1000000, 0);
        last.RefreshButtonLooks();
        c.Equal("none", LookOf(last, UnitTouch.FirstOfferButtonName), "first offer untouched");
        c.Equal("none", LookOf(last, UnitTouch.SecondOfferButtonName), "second offer untouched");
        BoardTouchSupport.SetFunds(0, 0);
        return BoardToggleTests.Done(c);
    }

    static SelectionMarker Marker(Checks c, string name)
    {
        GameObject parent = c.Make(name);
        BoardTouchSupport.Shown(c, UnitTouch.FirstButtonName, parent.transform);
        BoardTouchSupport.Shown(c, SelectionMarker.SecondButtonName, parent.transform);
        GameObject marker = BoardTouchSupport.Shown(c, "Marker", parent.transform);
        return marker.AddComponent<SelectionMarker>();
    }

    static string Pair(SelectionMarker m)
    {
        Transform p = m.transform.parent;
        return (p.Find(UnitTouch.FirstButtonName).gameObject.renderer.enabled ? "1" : "0")
               + (p.Find(SelectionMarker.SecondButtonName).gameObject.renderer.enabled ? "1" : "0");
    }

    public static string OneMarkerAndOnePairShownAtATime()
    {
        Checks c = new Checks();
        SelectionMarker.selectedMarker = null;
        SelectionMarker.shownFirstButton = null;
        SelectionMarker.shownSecondButton = null;
        SelectionMarker a = Marker(c, "A"), b = Marker(c, "B");
        a.SendMessage("Select", true);
        c.Equal(true, a.renderer.enabled, "a selected");
        b.SendMessage("Select", true);
        c.Equal(false, a.renderer.enabled, "a let go");
        c.Equal(true, b.renderer.enabled, "b selected");
        b.SendMessage("Select", false);
        c.Equal(false, b.renderer.enabled, "b hidden by its own call");
        c.Same(b.gameObject, SelectionMarker.selectedMarker, "and still remembered");
        a.SendMessage("SelectButtons", true);
        c.Equal("11", Pair(a), "a's pair shown");
        b.SendMessage("SelectButtons", true);
        c.Equal("00", Pair(a), "a's pair hidden");
        c.Equal("11", Pair(b), "b's pair shown");
        b.SendMessage("SelectButtons", false);
        c.Equal("00", Pair(b), "b's pair hidden");
        ZorvaEngine.Object.DestroyImmediate(b.transform.parent.gameObject);
        c.True(Checks.Raised(() => a.Select(true)) == null, "a destroyed marker counts as none");
        c.True(Checks.Raised(() => a.SelectButtons(true)) == null, "a destroyed pair counts as none");
        c.Equal(true, a.renderer.enabled, "a selected again");
        c.Equal("11", Pair(a), "a's pair shown again");
        return c.Report();
    }

    // Mode; the panel's mode, the offers' kinds (0: none).
    static readonly object[][] panelModes = {
        new object[] { 1, UnitPanel.OneOfferMode, 12, 0 },
        new object[] { 2, UnitPanel.TwoOfferMode, 12, 14 },
        new object[] { 3, UnitPanel.SellMode, 0, 0 },
        new object[] { 0, null, 0, 0 },
        new object[] { -1, null, 0, 0 },
        new object[] { 4, null, 0, 0 },
    };

    public static string ThePanelOpensInEachModeAndStaysEmptyInOthers()
    {
        Checks c = new Checks();
        foreach (object[] row in panelModes)
        {
            c.Row("mode " + row[0]);
            PanelOpenButton.openPanel = null;
            BoardTouchSupport.Panel(c);
            GameObject prefab = c.Make("PanelPrefab");
            prefab.AddComponent<UnitPanel>();
            GameObject unit = BoardTouchSupport.Unit(c, "Unit", 11, true);
            PlacedUnit placed = unit.GetComponent<PlacedUnit>();
            placed.firstUpgradePrefab = BoardTouchSupport.Unit(c, "Up1", 0, false);
            placed.secondUpgradePrefab = BoardTouchSupport.Unit(c, "Up2", 0, false);
            GameObject holder = c.Make("Buttons");
            holder.transform.parent = unit.transform;
            GameObject button = BoardTouchSupport.Shown(c, "Open", holder.transform);
            PanelOpenButton open = button.AddComponent<PanelOpenButton>();
            open.panelPrefab = prefab;
            open.panelMode = (int)row[0];
            c.Equal(false, PanelOpenButton.IsPanelOpen(), "none open");
            open.OpenPanel();
            GameObject clone = PanelOpenButton.openPanel;
            c.True(clone != null && clone != prefab, "the clone is the open panel");
            if (clone == null)
                continue;
            c.True((clone.transform.position - PanelOpenButton.PanelPosition).squaredLength < 1e-10f, "in front of the camera");
            c.True(Math.Abs(Quaternion.DotProduct(clone.transform.rotation, Quaternion.FromEulerDegrees(50, 0, 180))) > 0.99999f, "tilted");
            UnitPanel panel = clone.GetComponent<UnitPanel>();
            c.Equal(row[1] != null, panel.shown, "shown");
            c.Equal((string)row[1], panel.mode, "its mode");
            if (row[1] != null)
                c.Same(unit, panel.unitObject, "the unit two levels up");
            c.Equal((int)row[2], (int)row[2] == 0 ? 0 : panel.firstInfo.kind, "first offer");
            c.Equal((int)row[3], (int)row[3] == 0 ? 0 : panel.secondInfo.kind, "second offer");
            if ((int)row[2] != 0)
                c.Same(placed.firstUpgradePrefab, panel.firstOffer, "the first prefab offered");
            ZorvaEngine.Object.DestroyImmediate(clone);
            c.Equal(false, PanelOpenButton.IsPanelOpen(), "a destroyed panel is none");
            c.DestroyMade();
        }
        PanelOpenButton.openPanel = null;
        return c.Report();
    }
}
