using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using ZorvaEngine;

// The layout utility and its sizers against hand-worked tables: the layout
// event builds a script's tree, the event after it hands the rectangles out.
// Each table traces one line per value that differs from the expected one,
// then "<name>: <n> rows". The screen is 320 x 480 (the native fixture).
public static class GUILayoutUtilityTables
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern Font TestFont();

    // Rows of numbers and rectangles, traced as one table.
    internal sealed class Rows
    {
        readonly string m_Name;
        readonly List<GUILayoutTables.Row> m_Rows = new List<GUILayoutTables.Row>();

        public Rows(string name)
        {
            m_Name = name;
        }

        public void Add(string what, float actual, float expected)
        {
            m_Rows.Add(new GUILayoutTables.Row(what, actual, expected));
        }

        public void Add(string what, bool actual, bool expected)
        {
            Add(what, actual ? 1 : 0, expected ? 1 : 0);
        }

        public void Add(string what, Rect actual, Rect expected)
        {
            Add(what + ": x", actual.x, expected.x);
            Add(what + ": y", actual.y, expected.y);
            Add(what + ": width", actual.width, expected.width);
            Add(what + ": height", actual.height, expected.height);
        }

        public void Done()
        {
            GUILayoutTables.Table(m_Name, m_Rows.ToArray());
        }
    }

    static readonly Rect kDummy = new Rect(0, 0, 1, 1);

    // One pass of a script's GUI code through the pass framing, which
    // begins the script's layout and lays it out at the end of the layout
    // event (or lays out with the given layout instead).
    static void Pass(EventType type, int instanceID, Action gui)
    {
        Pass(type, instanceID, gui, null);
    }

    static void Pass(EventType type, int instanceID, Action gui, Action layout)
    {
        GUILayoutPasses.Pass(GUILayoutPasses.NewEvent(type, Vector2.zero), instanceID, gui, layout);
    }

    static string Raised(EventType type, int instanceID, Action gui)
    {
        return Trace.Raised(delegate { Pass(type, instanceID, gui); });
    }

    static GUIStyle Plain()
    {
        return GUILayoutTables.Plain();
    }

    static GUILayoutGroup Open(GUIStyle style, params GUILayoutOption[] options)
    {
        return GUILayoutUtility.BeginLayoutGroup(style, options, typeof(GUILayoutGroup));
    }

    static GUILayoutOption Width(float v) { return GUILayoutTables.FixedWidth(v); }
    static GUILayoutOption Height(float v) { return GUILayoutTables.FixedHeight(v); }
    static GUILayoutOption MinWidth(float v) { return GUILayoutTables.MinWidth(v); }
    static GUILayoutOption MaxWidth(float v) { return GUILayoutTables.MaxWidth(v); }
    static GUILayoutOption MinHeight(float v) { return GUILayoutTables.MinHeight(v); }

    // A style of the pixel font (line spacing 12; 'a' 6 wide, a space 3).
    static GUIStyle TextStyle(bool wordWrap)
    {
        GUIStyle style = Plain();
        style.font = TestFont();
        style.wordWrap = wordWrap;
        return style;
    }

    // ------------------------------------------------ caches

    // Each script instance keeps its own tree, windows theirs; a script
    // that asks for nothing gets an empty root at (0, 0).
    public static double[] CachesPerInstance(double[] unused)
    {
        Rect[] got = new Rect[4];
        Pass(EventType.Layout, 1, delegate {
            GUILayoutUtility.GetRect(100, 20);
            GUILayoutUtility.GetRect(60, 30);
        });
        Pass(EventType.Layout, 2, delegate { GUILayoutUtility.GetRect(40, 10); });
        Pass(EventType.Layout, 3, delegate { });
        Pass(EventType.Repaint, 1, delegate {
            got[0] = GUILayoutUtility.GetRect(5, 5);
            got[1] = GUILayoutUtility.GetRect(1, 2, 3, 4);
        });
        Pass(EventType.Repaint, 2, delegate { got[2] = GUILayoutUtility.GetRect(999, 999); });
        Pass(EventType.Repaint, 3, delegate { got[3] = GUILayoutUtility.topLevel.rect; });

        int scriptEntries = GUILayoutUtility.SelectIDList(1, false).topLevel.entries.Count;
        int windowEntries = GUILayoutUtility.SelectIDList(1, true).topLevel.entries.Count;
        GUILayoutUtility.LayoutCache first = GUILayoutUtility.SelectIDList(2, false);
        GUILayoutUtility.LayoutCache again = GUILayoutUtility.SelectIDList(2, false);

        Rows rows = new Rows("CachesPerInstance");
        // Both stretch in width (the empty style does) across the root,
        // which is as wide as the widest.
        rows.Add("script 1, first", got[0], new Rect(0, 0, 100, 20));
        rows.Add("script 1, second", got[1], new Rect(0, 20, 100, 30));
        rows.Add("script 2", got[2], new Rect(0, 0, 40, 10));
        rows.Add("script 3's empty root", got[3], new Rect(0, 0, 0, 0));
        rows.Add("script 1's entries", scriptEntries, 2);
        rows.Add("window 1's entries", windowEntries, 0);
        rows.Add("the same cache selected twice", object.ReferenceEquals(first, again), true);
        rows.Done();
        return new double[0];
    }

    // ------------------------------------------------ rectangle requests

    // Every form of request, its sizes scaled by k, so that the event after
    // the layout can ask for other sizes than the layout event did.
    static void EveryForm(List<Rect> got, float k)
    {
        GUIStyle plain = Plain();
        got.Add(GUILayoutUtility.GetRect(30 * k, 10 * k));
        got.Add(GUILayoutUtility.GetRect(40 * k, 12 * k, plain));
        got.Add(GUILayoutUtility.GetRect(50 * k, 14 * k, Width(20 * k)));
        got.Add(GUILayoutUtility.GetRect(60 * k, 16 * k, plain, MinHeight(18 * k)));
        got.Add(GUILayoutUtility.GetRect(10 * k, 70 * k, 5 * k, 5 * k));
        got.Add(GUILayoutUtility.GetRect(10 * k, 80 * k, 6 * k, 6 * k, plain));
        got.Add(GUILayoutUtility.GetRect(10 * k, 90 * k, 7 * k, 7 * k, MaxWidth(25 * k)));
        got.Add(GUILayoutUtility.GetRect(10 * k, 100 * k, 8 * k, 8 * k, plain, Height(9 * k)));
        got.Add(GUILayoutUtility.GetAspectRect(2 * k));
        got.Add(GUILayoutUtility.GetAspectRect(4 * k, plain));
        got.Add(GUILayoutUtility.GetAspectRect(1 * k, Width(30 * k)));
        got.Add(GUILayoutUtility.GetAspectRect(0.5f * k, plain, Width(10 * k)));
        got.Add(GUILayoutUtility.GetLastRect());
    }

    // Every form of request returns the placeholder in the layout event and,
    // in the next event, the n-th entry's rectangle whatever it passes then.
    public static double[] RectanglesOfTheLayoutPass(double[] unused)
    {
        List<Rect> during = new List<Rect>();
        Pass(EventType.Layout, 10, delegate { EveryForm(during, 1); });
        List<Rect> after = new List<Rect>();
        Pass(EventType.Repaint, 10, delegate { EveryForm(after, 0.1f); });

        // The root is 100 wide (the widest maximum); the empty style
        // stretches in width, a plain style keeps to its range, options
        // override both; the aspect rectangles take their height from
        // their width.
        Rect[] expected = {
            new Rect(0, 0, 100, 10), new Rect(0, 10, 40, 12), new Rect(0, 22, 20, 14), new Rect(0, 36, 60, 18),
            new Rect(0, 54, 100, 5), new Rect(0, 59, 80, 6), new Rect(0, 65, 25, 7), new Rect(0, 72, 100, 9),
            new Rect(0, 81, 100, 50), new Rect(0, 131, 100, 25), new Rect(0, 156, 30, 30), new Rect(0, 186, 10, 20),
            new Rect(0, 186, 10, 20),
        };
        Rows rows = new Rows("RectanglesOfTheLayoutPass");
        for (int i = 0; i < during.Count; ++i)
            rows.Add("request " + i + " during layout", during[i], kDummy);
        for (int i = 0; i < expected.Length; ++i)
            rows.Add("request " + i + " after layout", after[i], expected[i]);
        rows.Done();
        return new double[0];
    }

    // Content is measured with its style: the pixel font sets "ab" 11 wide
    // and one line (12) high, and the padding adds 5 and 9.
    public static double[] RectanglesByContent(double[] unused)
    {
        GUIStyle text = TextStyle(false);
        text.padding = new RectOffset(2, 3, 4, 5);
        Rect[] got = new Rect[3];
        Pass(EventType.Layout, 11, delegate {
            GUILayoutUtility.GetRect(new GUIContent("ab"), text);
            GUILayoutUtility.GetRect(new GUIContent("ab"), text, Width(40));
        });
        Pass(EventType.Repaint, 11, delegate {
            got[0] = GUILayoutUtility.GetRect(new GUIContent("something else"), text);
            got[1] = GUILayoutUtility.GetRect(GUIContent.none, GUIStyle.none, Width(1));
        });
        string outside = Trace.Raised(delegate { GUILayoutUtility.GetRect(new GUIContent("ab"), text); });
        string outsideBySize = Trace.Raised(delegate { GUILayoutUtility.GetRect(10, 10); });

        Rows rows = new Rows("RectanglesByContent");
        rows.Add("measured", got[0], new Rect(0, 0, 16, 21));
        rows.Add("width option over the measure", got[1], new Rect(0, 21, 40, 21));
        rows.Done();
        Trace.Add("outside a pass: " + outside);
        Trace.Add("outside a pass by size: " + outsideBySize);
        return new double[0];
    }

    // A control, then a group holding another: 10 x 10 and 20 x 20.
    static void ControlThenGroup(Rect[] got)
    {
        got[0] = GUILayoutUtility.GetRect(10, 10, Plain());
        Open(GUIStyle.none);
        got[1] = GUILayoutUtility.GetRect(20, 20, Plain());
        GUILayoutUtility.EndLayoutGroup();
    }

    // The used event builds groups that are never read and hands out only
    // the placeholder; the event after it still finds the layout's tree.
    public static double[] UsedEventsBuildThrowAwayGroups(double[] unused)
    {
        Rect[] got = new Rect[2];
        Pass(EventType.Layout, 20, delegate { ControlThenGroup(got); });
        GUILayoutGroup root = GUILayoutUtility.SelectIDList(20, false).topLevel;

        Rect[] used = new Rect[2];
        Rect usedLast = new Rect();
        int openGroups = 0;
        Pass(EventType.Used, 20, delegate {
            ControlThenGroup(used);
            usedLast = GUILayoutUtility.GetLastRect();
            openGroups = GUILayoutUtility.current.layoutGroups.Count;
        });
        GUILayoutGroup throwAway = root.entries[2] as GUILayoutGroup;
        Rect[] repaint = new Rect[2];
        Pass(EventType.Repaint, 20, delegate { ControlThenGroup(repaint); });

        Rows rows = new Rows("UsedEventsBuildThrowAwayGroups");
        rows.Add("used: the control", used[0], kDummy);
        rows.Add("used: in the group", used[1], kDummy);
        rows.Add("used: the last", usedLast, kDummy);
        rows.Add("root's entries: two of the layout and the thrown-away group", root.entries.Count, 3);
        rows.Add("thrown-away group's entries", throwAway.entries.Count, 0);
        rows.Add("open groups after the used event", openGroups, 1);
        rows.Add("repaint: the control", repaint[0], new Rect(0, 0, 10, 10));
        rows.Add("repaint: in the group", repaint[1], new Rect(0, 10, 20, 20));
        rows.Done();
        return new double[0];
    }

    // A real event whose calls differ from the layout event's fails; the
    // next frame starts from a fresh tree and lays out as if nothing had
    // happened.
    public static double[] MismatchesFailAndTheNextFrameIsClean(double[] unused)
    {
        Rect[] got = new Rect[2];
        Action gui = delegate { ControlThenGroup(got); };
        Rows rows = new Rows("MismatchesFailAndTheNextFrameIsClean");
        string[] failures = new string[4];
        Action[] faults = {
            // A group where the layout had a control.
            delegate { Open(GUIStyle.none); },
            // More controls than during the layout.
            delegate { gui(); GUILayoutUtility.GetRect(1, 1); },
            // A group left open by a script that threw inside it.
            delegate { GUILayoutUtility.GetRect(1, 1); Open(GUIStyle.none); throw new InvalidOperationException("thrown by the script"); },
            // One group closed too many.
            delegate { gui(); GUILayoutUtility.EndLayoutGroup(); },
        };
        for (int i = 0; i < faults.Length; ++i)
        {
            Pass(EventType.Layout, 30, gui);
            failures[i] = Raised(EventType.Repaint, 30, faults[i]);
            got[0] = got[1] = kDummy;
            Pass(EventType.Layout, 30, gui);
            Pass(EventType.Repaint, 30, gui);
            rows.Add("after fault " + i + ": first", got[0], new Rect(0, 0, 10, 10));
            rows.Add("after fault " + i + ": in the group", got[1], new Rect(0, 10, 20, 20));
            rows.Add("after fault " + i + ": open groups", GUILayoutUtility.current.layoutGroups.Count, 1);
        }
        rows.Done();
        foreach (string failure in failures)
            Trace.Add(failure);
        return new double[0];
    }

    // ------------------------------------------------ the top level

    // A script's tree is as wide as its widest content and never wider or
    // taller than the screen.
    public static double[] TopLevelLimitedToTheScreen(double[] unused)
    {
        GUIStyle plain = Plain();
        Rect[] wide = new Rect[3];
        Action wideGUI = delegate {
            wide[0] = GUILayoutUtility.GetRect(100, 1000, 10, 10);
            wide[1] = GUILayoutUtility.GetRect(10, 200, 5, 5, plain);
            // 300..700 high: the root gets 480 of the 315..715 it could take.
            wide[2] = GUILayoutUtility.GetRect(10, 10, 300, 700, plain);
        };
        Pass(EventType.Layout, 40, wideGUI);
        Pass(EventType.Repaint, 40, wideGUI);
        Rect wideRoot = GUILayoutUtility.topLevel.rect;

        // A stretching control gains nothing beyond its widest sibling.
        Rect[] narrow = new Rect[2];
        Action narrowGUI = delegate {
            narrow[0] = GUILayoutUtility.GetRect(50, 10, plain);
            narrow[1] = GUILayoutUtility.GetRect(10, 10);
        };
        Pass(EventType.Layout, 41, narrowGUI);
        Pass(EventType.Repaint, 41, narrowGUI);

        Rows rows = new Rows("TopLevelLimitedToTheScreen");
        rows.Add("root", wideRoot, new Rect(0, 0, 320, 480));
        rows.Add("stretching 100..1000", wide[0], new Rect(0, 0, 320, 10));
        rows.Add("plain 10..200", wide[1], new Rect(0, 10, 200, 5));
        rows.Add("plain 300..700 high at t = 165 / 400", wide[2], new Rect(0, 15, 10, 465));
        rows.Add("fixed 50", narrow[0], new Rect(0, 0, 50, 10));
        rows.Add("stretching beside it", narrow[1], new Rect(0, 10, 50, 10));
        rows.Done();
        return new double[0];
    }

    // The two other layouts of the current tree: the whole screen whatever
    // the content asks, and a given width answering the height it needs.
    public static double[] FullScreenAndGivenWidth(double[] unused)
    {
        Rect full = new Rect();
        Pass(EventType.Layout, 42, delegate { GUILayoutUtility.GetRect(10, 20); }, GUILayoutUtility.LayoutFullScreen);
        Pass(EventType.Repaint, 42, delegate { full = GUILayoutUtility.GetRect(10, 20); });
        float height = 0;
        Rect given = new Rect();
        Pass(EventType.Layout, 43, delegate {
            GUILayoutUtility.GetRect(10, 20);
            GUILayoutUtility.GetRect(10, 15);
        }, delegate { height = GUILayoutUtility.LayoutWithWidth(150); });
        Pass(EventType.Repaint, 43, delegate { given = GUILayoutUtility.GetRect(1, 1); });

        Rows rows = new Rows("FullScreenAndGivenWidth");
        rows.Add("full screen: the root", GUILayoutUtility.SelectIDList(42, false).topLevel.rect, new Rect(0, 0, 320, 480));
        rows.Add("full screen: a stretching control", full, new Rect(0, 0, 320, 20));
        rows.Add("given width: height needed", height, 35);
        rows.Add("given width: a stretching control", given, new Rect(0, 0, 150, 20));
        rows.Done();
        return new double[0];
    }

    // ------------------------------------------------ areas and group kinds

    // An area is laid out on its own at the size it set before measuring;
    // its children start at its origin.
    public static double[] AreasAndGroupKinds(double[] unused)
    {
        Rect[] got = new Rect[2];
        GUILayoutGroup area = null;
        Action gui = delegate {
            area = GUILayoutUtility.BeginLayoutArea(GUIStyle.none, typeof(GUILayoutGroup));
            if (Event.current.type == EventType.Layout)
            {
                area.resetCoords = true;
                area.minWidth = area.maxWidth = 200;
                area.minHeight = area.maxHeight = 100;
                area.rect = new Rect(10, 20, 0, 0);
            }
            got[0] = GUILayoutUtility.GetRect(50, 1000, 10, 10);
            got[1] = GUILayoutUtility.GetRect(30, 30, Plain());
            GUILayoutUtility.EndLayoutGroup();
        };
        Pass(EventType.Layout, 50, gui);
        Pass(EventType.Repaint, 50, gui);
        GUILayoutUtility.LayoutCache cache = GUILayoutUtility.SelectIDList(50, false);

        GUILayoutGroup notGroups = new GUILayoutGroup();
        notGroups.Add(new GUILayoutEntry(1, 1, 1, 1, GUIStyle.none));

        Rows rows = new Rows("AreasAndGroupKinds");
        rows.Add("area", area.rect, new Rect(10, 20, 200, 100));
        rows.Add("stretching child", got[0], new Rect(0, 0, 200, 10));
        rows.Add("plain child", got[1], new Rect(0, 10, 30, 30));
        rows.Add("root's entries", cache.topLevel.entries.Count, 0);
        rows.Add("free groups", cache.windows.entries.Count, 1);
        rows.Add("scroll group kind", GUILayoutUtility.CreateGroupOfType(typeof(GUIScrollGroup)) is GUIScrollGroup, true);
        rows.Done();
        Trace.Add("entry kind: " + Trace.Raised(delegate { GUILayoutUtility.CreateGroupOfType(typeof(GUILayoutEntry)); }));
        Trace.Add("free entry: " + Trace.Raised(delegate { GUILayoutUtility.LayoutFreeGroup(notGroups); }));
        return new double[0];
    }

    // A window's tree is laid out at its record's rectangle within what
    // the content accepts; a changed rectangle goes back to the record,
    // marked as moved, an unchanged one leaves the mark alone.
    public static double[] WindowGroups(double[] unused)
    {
        var cases = new[] {
            new { what = "narrower than its content", given = new Rect(10, 20, 50, 30), options = (GUILayoutOption[])null,
                  laid = new Rect(10, 20, 100, 40), moved = true },
            new { what = "as its content", given = new Rect(10, 20, 100, 40), options = (GUILayoutOption[])null,
                  laid = new Rect(10, 20, 100, 40), moved = false },
            new { what = "sized by options", given = new Rect(10, 20, 50, 30),
                  options = new GUILayoutOption[] { Width(200), Height(80) }, laid = new Rect(10, 20, 200, 80), moved = true },
        };
        Rows rows = new Rows("WindowGroups");
        GUI._WindowList.instance = new GUI._WindowList();
        for (int i = 0; i < cases.Length; ++i)
        {
            var c = cases[i];
            GUI._Window record = new GUI._Window(7, 0);
            record.rect = c.given;
            GUI._WindowList.instance.windows[7] = record;
            Pass(EventType.Layout, 100 + i, delegate {
                GUILayoutUtility.BeginWindow(7, GUIStyle.none, c.options);
                // What a layout window's function marks its tree with.
                GUILayoutUtility.topLevel.isWindow = true;
                GUILayoutUtility.GetRect(100, 40, Plain());
            }, GUILayoutUtility.DoLayout);
            rows.Add(c.what + ": record", record.rect, c.laid);
            rows.Add(c.what + ": moved", record.moved, c.moved);
            rows.Add(c.what + ": the script's own tree untouched",
                     GUILayoutUtility.SelectIDList(100 + i, false).topLevel.entries.Count, 0);
        }
        GUI._WindowList.instance.windows.Clear();
        rows.Done();
        return new double[0];
    }

    // The last rectangle handed out; none before the first control.
    public static double[] LastRectangle(double[] unused)
    {
        Rect[] got = new Rect[3];
        Action gui = delegate {
            got[0] = GUILayoutUtility.GetLastRect();
            GUILayoutUtility.GetRect(10, 10);
            GUILayoutUtility.GetRect(20, 20, Plain());
            got[1] = GUILayoutUtility.GetLastRect();
        };
        Pass(EventType.Layout, 60, delegate { gui(); got[2] = got[1]; });
        Rect inLayout = got[2];
        Pass(EventType.Repaint, 60, gui);
        Rows rows = new Rows("LastRectangle");
        rows.Add("during layout", inLayout, kDummy);
        rows.Add("before any control", got[0], kDummy);
        rows.Add("after two", got[1], new Rect(0, 10, 20, 20));
        rows.Done();
        return new double[0];
    }

    // ------------------------------------------------ sizers

    // Wrapped text is measured for height at the width the layout gave it,
    // not at the width it could have had; a height option is kept as given.
    // Five words of 24 (four 'a') with spaces of 3: 132 on one line.
    public static double[] WordWrapAtTheFinalWidth(double[] unused)
    {
        GUIStyle wrapping = TextStyle(true);
        wrapping.stretchWidth = true;
        GUIContent five = new GUIContent("aaaa aaaa aaaa aaaa aaaa");
        Rect[] got = new Rect[4];
        Action gui = delegate {
            Open(Plain(), Width(100));
            got[0] = GUILayoutUtility.GetRect(five, wrapping);
            got[1] = GUILayoutUtility.GetRect(five, wrapping, Height(40));
            GUILayoutUtility.EndLayoutGroup();
            Open(Plain(), Width(50));
            got[2] = GUILayoutUtility.GetRect(new GUIContent("aaaa aaaa"), wrapping);
            GUILayoutUtility.EndLayoutGroup();
            got[3] = GUILayoutUtility.GetRect(five, wrapping);
        };
        Pass(EventType.Layout, 70, gui);
        GUILayoutEntry sizer = GUILayoutUtility.SelectIDList(70, false).topLevel.entries[2];
        Pass(EventType.Repaint, 70, gui);

        Rows rows = new Rows("WordWrapAtTheFinalWidth");
        rows.Add("sizer's narrowest: wrapped text goes down to 32", sizer.minWidth, 32);
        rows.Add("sizer's widest: the one line", sizer.maxWidth, 132);
        rows.Add("three words and two in 100", got[0], new Rect(0, 0, 100, 24));
        rows.Add("height option in 100", got[1], new Rect(0, 24, 100, 40));
        rows.Add("two words in 50", got[2], new Rect(0, 64, 50, 24));
        // The root is as wide as its widest maximum, the sizer's 132.
        rows.Add("one line at the root", got[3], new Rect(0, 88, 132, 12));
        rows.Done();
        return new double[0];
    }

    // The height follows the width at the aspect ratio.
    public static double[] AspectSizes(double[] unused)
    {
        Rect[] got = new Rect[2];
        Action gui = delegate {
            Open(GUIStyle.none, Width(300));
            got[0] = GUILayoutUtility.GetAspectRect(2);
            GUILayoutUtility.EndLayoutGroup();
            Open(GUIStyle.none, Width(100));
            got[1] = GUILayoutUtility.GetAspectRect(0.5f);
            GUILayoutUtility.EndLayoutGroup();
        };
        Pass(EventType.Layout, 80, gui);
        Pass(EventType.Repaint, 80, gui);
        Rows rows = new Rows("AspectSizes");
        rows.Add("aspect 2 in 300", got[0], new Rect(0, 0, 300, 150));
        rows.Add("aspect 0.5 in 100", got[1], new Rect(0, 150, 100, 200));
        rows.Done();
        return new double[0];
    }

    static GUIContent[] Contents(int count, string text)
    {
        GUIContent[] contents = new GUIContent[count];
        for (int i = 0; i < count; ++i)
            contents[i] = new GUIContent(text);
        return contents;
    }

    // A selection grid's buttons share one size: from the style's fixed
    // size, else the options' sizes for the whole grid, else the widest and
    // tallest content; a row count of 0 or less measures nothing.
    public static double[] GridSizes(double[] unused)
    {
        // Ten 'a' are 60 wide; one line of 12 and padding 4 + 4 are 20 high.
        GUIStyle button = TextStyle(false);
        button.padding = new RectOffset(0, 0, 4, 4);
        GUIStyle spaced = TextStyle(false);
        spaced.padding = new RectOffset(0, 0, 4, 4);
        spaced.margin = new RectOffset(4, 4, 4, 4);
        GUIStyle fixedSize = Plain();
        fixedSize.fixedWidth = 33;
        fixedSize.fixedHeight = 11;
        string sixty = "aaaaaaaaaa";

        var cases = new[] {
            new { what = "5 in rows of 2, margins 4", sizer = new GUIGridSizer(Contents(5, sixty), 2, spaced, null),
                  width = 124f, height = 68f },
            new { what = "rows of 0", sizer = new GUIGridSizer(Contents(5, sixty), 0, button, null), width = 0f, height = 0f },
            new { what = "rows of 0 with options",
                  sizer = new GUIGridSizer(Contents(5, sixty), 0, button, new GUILayoutOption[] { Width(50), Height(30) }),
                  width = 50f, height = 30f },
            new { what = "rows of -2", sizer = new GUIGridSizer(Contents(5, sixty), -2, spaced, null), width = 0f, height = 0f },
            new { what = "no contents", sizer = new GUIGridSizer(new GUIContent[0], 3, spaced, null), width = 0f, height = 0f },
            new { what = "minimum height 90 over 3 rows",
                  sizer = new GUIGridSizer(Contents(3, sixty), 1, button, new GUILayoutOption[] { MinHeight(90) }),
                  width = 60f, height = 90f },
            new { what = "fixed 33 x 11 buttons, 4 in rows of 2",
                  sizer = new GUIGridSizer(Contents(4, sixty), 2, fixedSize, null), width = 66f, height = 22f },
            new { what = "maximum width 100 over 2 of 60",
                  sizer = new GUIGridSizer(Contents(2, sixty), 2, button, new GUILayoutOption[] { MaxWidth(100) }),
                  width = 100f, height = 20f },
        };
        Rows rows = new Rows("GridSizes");
        foreach (var c in cases)
        {
            rows.Add(c.what + ": minimum width", c.sizer.minWidth, c.width);
            rows.Add(c.what + ": maximum width", c.sizer.maxWidth, c.width);
            rows.Add(c.what + ": minimum height", c.sizer.minHeight, c.height);
            rows.Add(c.what + ": maximum height", c.sizer.maxHeight, c.height);
        }
        rows.Add("the button style's stretch", cases[0].sizer.stretchWidth, 0);

        // The grid's own request: nothing in the layout event, the
        // placeholder in the used event.
        Rect[] got = new Rect[3];
        Pass(EventType.Layout, 90, delegate { got[0] = GUIGridSizer.GetRect(Contents(5, sixty), 2, spaced, null); });
        Pass(EventType.Used, 90, delegate { got[1] = GUIGridSizer.GetRect(Contents(5, sixty), 2, spaced, null); });
        Pass(EventType.Repaint, 90, delegate { got[2] = GUIGridSizer.GetRect(Contents(1, "a"), 1, button, null); });
        rows.Add("request during layout", got[0], new Rect(0, 0, 0, 0));
        rows.Add("request in a used event", got[1], kDummy);
        rows.Add("request after layout", got[2], new Rect(0, 0, 124, 68));
        rows.Done();
        return new double[0];
    }

    // A scroll group with scrollbars 15 thick and 1 away from the content.
    static GUIScrollGroup Scroll(params GUILayoutEntry[] children)
    {
        GUIScrollGroup group = new GUIScrollGroup();
        group.horizontalScrollbar = Plain();
        group.horizontalScrollbar.fixedHeight = 15;
        group.horizontalScrollbar.margin = new RectOffset(0, 0, 1, 0);
        group.verticalScrollbar = Plain();
        group.verticalScrollbar.fixedWidth = 15;
        group.verticalScrollbar.margin = new RectOffset(1, 0, 0, 0);
        foreach (GUILayoutEntry child in children)
            group.Add(child);
        return group;
    }

    // The content keeps its own size as the client size; the group can
    // shrink to 32 and makes room for the scrollbars it needs.
    public static double[] ScrollGroupSizes(double[] unused)
    {
        Rows rows = new Rows("ScrollGroupSizes");

        GUIScrollGroup wide = Scroll(new GUILayoutEntry(500, 500, 50, 50, Plain()));
        wide.CalcWidth();
        rows.Add("500 wide: minimum width", wide.minWidth, 32);
        rows.Add("500 wide: maximum width", wide.maxWidth, 500);
        wide.SetHorizontal(0, 200);
        wide.CalcHeight();
        rows.Add("500 wide in 200: client width", wide.clientWidth, 500);
        rows.Add("500 wide in 200: horizontal scrollbar", wide.needsHorizontalScrollbar, true);
        rows.Add("500 wide in 200: own width", wide.rect.width, 200);
        rows.Add("500 wide in 200: content width", wide.entries[0].rect.width, 500);
        rows.Add("500 wide in 200: minimum height, 50 + 16 down to 32", wide.minHeight, 32);
        rows.Add("500 wide in 200: maximum height, 50 + 16", wide.maxHeight, 66);

        GUIScrollGroup narrow = Scroll(new GUILayoutEntry(100, 100, 50, 50, GUIStyle.none));
        narrow.CalcWidth();
        narrow.SetHorizontal(0, 300);
        rows.Add("100 wide in 300: client width", narrow.clientWidth, 300);
        rows.Add("100 wide in 300: horizontal scrollbar", narrow.needsHorizontalScrollbar, false);
        rows.Add("100 wide in 300: stretching content", narrow.entries[0].rect.width, 300);
        GUIScrollGroup always = Scroll(new GUILayoutEntry(100, 100, 50, 50, GUIStyle.none));
        always.needsVerticalScrollbar = true;
        always.needsHorizontalScrollbar = true;
        always.CalcWidth();
        always.SetHorizontal(0, 300);
        rows.Add("vertical bar always shown: client width", always.clientWidth, 284);
        rows.Add("vertical bar always shown: the horizontal flag replaced", always.needsHorizontalScrollbar, false);

        // 300 high in 100: the width is placed again beside a vertical bar.
        GUIScrollGroup tall = Scroll(new GUILayoutEntry(100, 100, 300, 300, GUIStyle.none));
        tall.CalcWidth();
        tall.SetHorizontal(0, 200);
        tall.CalcHeight();
        rows.Add("300 high: minimum height", tall.minHeight, 32);
        tall.SetVertical(0, 100);
        rows.Add("300 high in 100: client width beside the bar", tall.clientWidth, 184);
        rows.Add("300 high in 100: content width", tall.entries[0].rect.width, 184);
        rows.Add("300 high in 100: own rectangle", tall.rect, new Rect(0, 0, 200, 100));
        rows.Add("300 high in 100: client height", tall.clientHeight, 300);
        rows.Add("300 high in 100: content height", tall.entries[0].rect.height, 300);

        GUIScrollGroup limited = Scroll(new GUILayoutEntry(500, 500, 50, 50, Plain()));
        limited.ApplyOptions(new GUILayoutOption[] { MinWidth(100) });
        limited.CalcWidth();
        rows.Add("minimum width option over 500: minimum width", limited.minWidth, 100);
        rows.Add("minimum width option over 500: content's own minimum", limited.calcMinWidth, 500);
        rows.Done();
        return new double[0];
    }
}
