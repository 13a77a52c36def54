using System;
using System.Collections.Generic;
using System.Globalization;
using ZorvaEngine;

// The layout engine's measuring and placing against hand-worked tables. Each
// table traces "<name>: <n> rows", and before that one line for every value
// that differs from the expected one.
public static class GUILayoutTables
{
    static string Text(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }

    // A row: what is checked, the value found and the value worked out by hand.
    internal struct Row
    {
        public string what;
        public float actual, expected;
        public Row(string what, float actual, float expected)
        {
            this.what = what;
            this.actual = actual;
            this.expected = expected;
        }
    }

    internal static void Table(string name, params Row[] rows)
    {
        foreach (Row row in rows)
            if (row.actual != row.expected)
                Trace.Add(name + ": " + row.what + " = " + Text(row.actual) + ", expected " + Text(row.expected));
        Trace.Add(name + ": " + rows.Length + " rows");
    }

    // A style that never stretches, with the given margins and padding.
    internal static GUIStyle Style(int marginLeft, int marginRight, int marginTop, int marginBottom, int padding)
    {
        GUIStyle style = new GUIStyle();
        style.stretchWidth = false;
        style.stretchHeight = false;
        style.margin = new RectOffset(marginLeft, marginRight, marginTop, marginBottom);
        style.padding = new RectOffset(padding, padding, padding, padding);
        return style;
    }

    internal static GUIStyle Plain()
    {
        return Style(0, 0, 0, 0, 0);
    }

    internal static GUILayoutOption Option(GUILayoutOption.Type type, object value)
    {
        return new GUILayoutOption(type, value);
    }

    internal static GUILayoutOption FixedWidth(float v) { return Option(GUILayoutOption.Type.FixedWidth, v); }
    internal static GUILayoutOption FixedHeight(float v) { return Option(GUILayoutOption.Type.FixedHeight, v); }
    internal static GUILayoutOption MinWidth(float v) { return Option(GUILayoutOption.Type.MinWidth, v); }
    internal static GUILayoutOption MaxWidth(float v) { return Option(GUILayoutOption.Type.MaxWidth, v); }
    static GUILayoutOption StretchWidth(int v) { return Option(GUILayoutOption.Type.StretchWidth, v); }
    static GUILayoutOption StretchHeight(int v) { return Option(GUILayoutOption.Type.StretchHeight, v); }

    internal static GUILayoutEntry Entry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                                params GUILayoutOption[] options)
    {
        return new GUILayoutEntry(minWidth, maxWidth, minHeight, maxHeight, style, options);
    }

    static GUILayoutGroup Group(bool vertical, GUIStyle style, GUILayoutOption[] options, params GUILayoutEntry[] children)
    {
        GUILayoutGroup group = style == null ? new GUILayoutGroup() : new GUILayoutGroup(style, options);
        group.isVertical = vertical;
        foreach (GUILayoutEntry child in children)
            group.Add(child);
        return group;
    }

    static GUILayoutGroup Row_(GUIStyle style, params GUILayoutEntry[] children)
    {
        return Group(false, style, null, children);
    }

    static GUILayoutGroup Column(GUIStyle style, params GUILayoutEntry[] children)
    {
        return Group(true, style, null, children);
    }

    // Three 50-pixel buttons with left and right margins of 4.
    static GUILayoutEntry[] ThreeButtons()
    {
        GUIStyle button = Style(4, 4, 0, 0, 0);
        return new GUILayoutEntry[] {
            Entry(50, 50, 20, 20, button), Entry(50, 50, 20, 20, button), Entry(50, 50, 20, 20, button),
        };
    }

    public static double[] MarginsCollapse(double[] unused)
    {
        GUILayoutGroup bare = Row_(null, ThreeButtons());
        bare.CalcWidth();
        bare.SetHorizontal(0, 158);
        GUILayoutGroup padded = Row_(Style(0, 0, 0, 0, 2), ThreeButtons());
        padded.CalcWidth();
        padded.SetHorizontal(0, padded.minWidth);

        // Two 20-pixel rows, the first with margins 3 over 5, the second 6 over 2.
        GUILayoutGroup column = Column(null, Entry(10, 10, 20, 20, Style(0, 0, 3, 5, 0)),
                                       Entry(10, 10, 20, 20, Style(0, 0, 6, 2, 0)));
        column.CalcHeight();
        column.SetVertical(0, column.minHeight);
        Table("MarginsCollapse",
              new Row("bare row: children's minimum", bare.childMinWidth, 158),
              new Row("bare row: own left margin", bare.margin.left, 4),
              new Row("bare row: own right margin", bare.margin.right, 4),
              new Row("bare row: minimum", bare.minWidth, 158),
              new Row("bare row: second x", bare.entries[1].rect.x, 54),
              new Row("bare row: third x", bare.entries[2].rect.x, 108),
              new Row("padded row: minimum", padded.minWidth, 166),
              new Row("padded row: own left margin", padded.margin.left, 0),
              new Row("padded row: first x", padded.entries[0].rect.x, 4),
              new Row("padded row: third x", padded.entries[2].rect.x, 112),
              new Row("column: minimum height", column.minHeight, 46),
              new Row("column: own top margin", column.margin.top, 3),
              new Row("column: own bottom margin", column.margin.bottom, 2),
              new Row("column: second y", column.entries[1].rect.y, 26));
        return new double[0];
    }

    // A bare group absorbs its children's outer margins only when the other
    // axis was given an option.
    public static double[] PaddingFollowsTheOtherAxisOption(double[] unused)
    {
        GUILayoutGroup heightGiven = Group(false, GUIStyle.none, new GUILayoutOption[] { FixedHeight(30) }, ThreeButtons());
        heightGiven.CalcWidth();
        GUILayoutGroup widthGiven = Group(false, GUIStyle.none, new GUILayoutOption[] { MinWidth(10) }, ThreeButtons());
        widthGiven.CalcWidth();

        GUIStyle tall = Style(0, 0, 4, 4, 0);
        GUILayoutGroup columnWidthGiven = Group(true, GUIStyle.none, new GUILayoutOption[] { MinWidth(10) },
                                                Entry(10, 10, 20, 20, tall));
        columnWidthGiven.CalcHeight();
        GUILayoutGroup columnHeightGiven = Group(true, GUIStyle.none, new GUILayoutOption[] { MinHeight(5) },
                                                 Entry(10, 10, 20, 20, tall));
        columnHeightGiven.CalcHeight();
        Table("PaddingFollowsTheOtherAxisOption",
              new Row("height option: minimum width", heightGiven.minWidth, 166),
              new Row("height option: own left margin", heightGiven.margin.left, 0),
              new Row("width option: minimum width", widthGiven.minWidth, 158),
              new Row("width option: own left margin", widthGiven.margin.left, 4),
              new Row("width option: own right margin", widthGiven.margin.right, 4),
              new Row("column with a width option: minimum height", columnWidthGiven.minHeight, 28),
              new Row("column with a width option: own top margin", columnWidthGiven.margin.top, 0),
              new Row("column with only a height option: minimum height", columnHeightGiven.minHeight, 20),
              new Row("column with only a height option: own top margin", columnHeightGiven.margin.top, 4));
        return new double[0];
    }

    // Every child first takes the same fraction of its own range; spare width
    // beyond all maxima goes to stretching children by weight.
    public static double[] WidthsFromRangesAndWeights(double[] unused)
    {
        List<Row> rows = new List<Row>();
        float[] givens = { 100, 150, 300 };
        float[] expected = { 50, 75, 100 };
        for (int i = 0; i < givens.Length; ++i)
        {
            GUILayoutGroup row = Row_(null, Entry(50, 100, 10, 10, Plain()), Entry(50, 100, 10, 10, Plain()));
            row.CalcWidth();
            row.SetHorizontal(0, givens[i]);
            rows.Add(new Row("two 50..100 in " + givens[i] + ": first width", row.entries[0].rect.width, expected[i]));
            rows.Add(new Row("two 50..100 in " + givens[i] + ": second x", row.entries[1].rect.x, expected[i]));
            rows.Add(new Row("two 50..100 in " + givens[i] + ": second width", row.entries[1].rect.width, expected[i]));
        }

        GUILayoutGroup weighted = Row_(null, Entry(50, 100, 10, 10, Plain()),
                                       Entry(50, 100, 10, 10, Plain(), StretchWidth(1)));
        weighted.CalcWidth();
        weighted.SetHorizontal(0, 400);
        rows.Add(new Row("weight 0 and 1 in 400: first width", weighted.entries[0].rect.width, 100));
        rows.Add(new Row("weight 0 and 1 in 400: second width", weighted.entries[1].rect.width, 300));

        // Unequal ranges: 20..60 and a fixed 40 in 80 pixels, t = 0.5.
        GUILayoutGroup unequal = Row_(null, Entry(20, 60, 10, 10, Plain()), Entry(40, 40, 10, 10, Plain()));
        unequal.CalcWidth();
        unequal.SetHorizontal(0, 80);
        rows.Add(new Row("20..60 and 40 in 80: first width", unequal.entries[0].rect.width, 40));
        rows.Add(new Row("20..60 and 40 in 80: second x", unequal.entries[1].rect.x, 40));

        // A flexible space of weight 10000 beside a 20-pixel button of weight
        // 1, with 10001 pixels to spare: 10000 of them go to the space.
        GUILayoutGroup flexible = Row_(null,
                                       Entry(0, 0, 0, 0, GUILayoutUtility.spaceStyle, StretchWidth(10000)),
                                       Entry(20, 20, 10, 10, Plain(), StretchWidth(1)));
        flexible.CalcWidth();
        flexible.SetHorizontal(0, 10021);
        rows.Add(new Row("flexible space: its width", flexible.entries[0].rect.width, 10000));
        rows.Add(new Row("flexible space: the button's x", flexible.entries[1].rect.x, 10000));
        rows.Add(new Row("flexible space: the button's width", flexible.entries[1].rect.width, 21));

        // Weights 1 and 3 share 100 spare pixels as 25 and 75.
        GUILayoutGroup shares = Row_(null, Entry(10, 10, 10, 10, Plain(), StretchWidth(1)),
                                     Entry(10, 10, 10, 10, Plain(), StretchWidth(3)));
        shares.CalcWidth();
        shares.SetHorizontal(0, 120);
        rows.Add(new Row("weights 1 and 3: first width", shares.entries[0].rect.width, 35));
        rows.Add(new Row("weights 1 and 3: second x", shares.entries[1].rect.x, 35));
        rows.Add(new Row("weights 1 and 3: second width", shares.entries[1].rect.width, 85));

        // A bare column of two stretching buttons: 1 from its style, 2 from
        // the children and 1 more from its style's flag.
        GUIStyle stretching = Plain();
        stretching.stretchWidth = true;
        GUILayoutGroup column = Column(null, Entry(10, 10, 10, 10, stretching), Entry(10, 10, 10, 10, stretching));
        column.CalcWidth();
        rows.Add(new Row("column of two stretching buttons: its weight", column.stretchWidth, 4));
        Table("WidthsFromRangesAndWeights", rows.ToArray());
        return new double[0];
    }

    // Along the stacking axis positions and sizes go to whole pixels, halves
    // to the even neighbour; across it they stay as computed.
    public static double[] RoundingOnTheStackingAxisOnly(double[] unused)
    {
        // Two 9..18 children in 27 pixels: each 13.5 wide.
        GUILayoutGroup row = Row_(null, Entry(9, 18, 10, 10, Plain()), Entry(9, 18, 10, 10, Plain()));
        row.CalcWidth();
        row.SetHorizontal(0, 27);
        // Two 10..15 children in 25 pixels: each 12.5 wide.
        GUILayoutGroup low = Row_(null, Entry(10, 15, 10, 10, Plain()), Entry(10, 15, 10, 10, Plain()));
        low.CalcWidth();
        low.SetHorizontal(0, 25);
        // Across a row, a child stretching in height takes the whole height.
        GUILayoutGroup across = Row_(null, Entry(10, 10, 5, 5, Plain(), StretchHeight(1)));
        across.CalcWidth();
        across.SetHorizontal(0, 10);
        across.CalcHeight();
        across.SetVertical(0.5f, 12.5f);
        // Down a column: heights rounded, widths not.
        GUILayoutGroup column = Column(null, Entry(5, 5, 9, 18, Plain(), StretchWidth(1)),
                                       Entry(5, 5, 9, 18, Plain()));
        column.CalcWidth();
        column.SetHorizontal(2.5f, 30.5f);
        column.CalcHeight();
        column.SetVertical(0, 27);
        Table("RoundingOnTheStackingAxisOnly",
              new Row("13.5 wide: first width", row.entries[0].rect.width, 14),
              new Row("13.5 wide: second x", row.entries[1].rect.x, 14),
              new Row("12.5 wide: first width", low.entries[0].rect.width, 12),
              new Row("12.5 wide: second x", low.entries[1].rect.x, 12),
              new Row("across a row: y", across.entries[0].rect.y, 0.5f),
              new Row("across a row: height", across.entries[0].rect.height, 12.5f),
              new Row("down a column: stretching child's x", column.entries[0].rect.x, 2.5f),
              new Row("down a column: stretching child's width", column.entries[0].rect.width, 30.5f),
              new Row("down a column: other child's width clamped", column.entries[1].rect.width, 5),
              new Row("down a column: first height", column.entries[0].rect.height, 14),
              new Row("down a column: second y", column.entries[1].rect.y, 14));
        return new double[0];
    }

    // Options apply in order, later ones overriding; a maximum below the
    // minimum is raised at the end; a group takes spacing and its two flags.
    public static double[] OptionsInOrder(double[] unused)
    {
        GUILayoutEntry maxLast = Entry(0, 0, 0, 0, Plain(), MinWidth(50), MaxWidth(20));
        GUILayoutEntry minLast = Entry(0, 0, 0, 0, Plain(), MaxWidth(20), MinWidth(50));
        GUILayoutEntry stretchAfterFixed = Entry(0, 0, 0, 0, Plain(), FixedWidth(10), StretchWidth(2));
        GUILayoutEntry fixedAfterStretch = Entry(0, 0, 0, 0, Plain(), StretchWidth(2), FixedWidth(10));
        GUILayoutEntry raised = Entry(30, 10, 40, 20, Plain(), new GUILayoutOption[0]);
        GUILayoutEntry noList = Entry(30, 10, 40, 20, Plain(), null);
        GUILayoutEntry unknown = Entry(1, 2, 3, 4, Plain(), Option((GUILayoutOption.Type)14, 99.0f),
                                       Option(GUILayoutOption.Type.Spacing, 7));
        GUILayoutGroup group = Group(false, Plain(), new GUILayoutOption[] { Option(GUILayoutOption.Type.Spacing, 6), MaxWidth(90) });
        GUILayoutGroup reserved = Group(false, Plain(), new GUILayoutOption[] { Option((GUILayoutOption.Type)9, 1) });
        Table("OptionsInOrder",
              new Row("maximum after minimum: minimum", maxLast.minWidth, 20),
              new Row("maximum after minimum: maximum", maxLast.maxWidth, 20),
              new Row("minimum after maximum: minimum", minLast.minWidth, 50),
              new Row("minimum after maximum: maximum", minLast.maxWidth, 50),
              new Row("stretch after fixed", stretchAfterFixed.stretchWidth, 2),
              new Row("fixed after stretch", fixedAfterStretch.stretchWidth, 0),
              new Row("empty list: maximum width raised", raised.maxWidth, 30),
              new Row("empty list: maximum height raised", raised.maxHeight, 40),
              new Row("no list: maximum width kept", noList.maxWidth, 10),
              new Row("unknown and group-only options: maximum width", unknown.maxWidth, 2),
              new Row("group: spacing", group.spacing, 6),
              new Row("group: width option given", group.widthOptionGiven ? 1 : 0, 1),
              new Row("group: height option given", group.heightOptionGiven ? 1 : 0, 0),
              new Row("group: maximum width", group.maxWidth, 90),
              new Row("reserved option: spacing", reserved.spacing, 0));
        return new double[0];
    }

    // Which option kinds refuse a value of the other kind.
    public static double[] OptionValuesOfTheWrongKind(double[] unused)
    {
        GUILayoutOption[][] lists = {
            new GUILayoutOption[] { Option(GUILayoutOption.Type.FixedWidth, 5) },
            new GUILayoutOption[] { Option(GUILayoutOption.Type.StretchHeight, 1.0f) },
        };
        foreach (GUILayoutOption[] options in lists)
        {
            try
            {
                Entry(0, 0, 0, 0, Plain(), options);
                Trace.Add(options[0].type + ": taken");
            }
            catch (InvalidCastException)
            {
                Trace.Add(options[0].type + ": invalid cast");
            }
        }
        try
        {
            Group(false, Plain(), new GUILayoutOption[] { Option(GUILayoutOption.Type.Spacing, 2.5f) });
            Trace.Add("group spacing: taken");
        }
        catch (InvalidCastException)
        {
            Trace.Add("group spacing: invalid cast");
        }
        return new double[0];
    }

    // An empty group measures exactly its padding whatever its options say,
    // and an empty column keeps the place it is given and nothing else.
    public static double[] EmptyGroups(double[] unused)
    {
        GUIStyle padded = Plain();
        padded.padding = new RectOffset(3, 5, 2, 7);
        GUILayoutGroup row = Group(false, padded, new GUILayoutOption[] { MinWidth(80), MinHeight(60) });
        row.CalcWidth();
        row.CalcHeight();
        GUILayoutGroup column = Column(null);
        column.CalcWidth();
        column.SetHorizontal(4, 6);
        column.SetVertical(7, 9);
        Table("EmptyGroups",
              new Row("row: minimum width", row.minWidth, 8),
              new Row("row: maximum width", row.maxWidth, 8),
              new Row("row: minimum height", row.minHeight, 9),
              new Row("row: maximum height", row.maxHeight, 9),
              new Row("column: y", column.rect.y, 7),
              new Row("column: height", column.rect.height, 9),
              new Row("column: x", column.rect.x, 4),
              new Row("column: width", column.rect.width, 6),
              new Row("column: children's minimum height untouched", column.childMinHeight, 100),
              new Row("column: vertical weights untouched", column.stretchableCountY, 100));
        return new double[0];
    }

    internal static GUILayoutOption MinHeight(float v) { return Option(GUILayoutOption.Type.MinHeight, v); }

    static string R(Rect r)
    {
        return r.ToString("0");
    }

    // The cursor hands out the children in order; asking past them throws
    // or logs with the position, the count and the event.
    public static double[] CursorFailures(double[] unused)
    {
        GUILayoutGroup group = Row_(null, Entry(10, 10, 10, 10, Plain()), Entry(20, 20, 10, 10, Plain()));
        group.entries[0].rect = new Rect(1, 2, 3, 4);
        group.entries[1].rect = new Rect(5, 6, 7, 8);
        Trace.Add("last before any: " + R(group.GetLast()));
        Trace.Add("peek: " + R(group.PeekNext()));
        Trace.Add("next: " + R(group.GetNext().rect));
        Trace.Add("last: " + R(group.GetLast()));
        group.GetNext();
        foreach (string call in new string[] { "GetNext", "PeekNext" })
        {
            try
            {
                if (call == "GetNext")
                    group.GetNext();
                else
                    group.PeekNext();
                Trace.Add(call + " past the end: no failure");
            }
            catch (ArgumentException e)
            {
                Trace.Add(call + " past the end: " + e.Message);
            }
        }
        group.cursor = 3;
        Trace.Add("last past the end: " + R(group.GetLast()));
        group.ResetCursor();
        Trace.Add("after reset: " + R(group.GetNext().rect));
        return new double[0];
    }
}
