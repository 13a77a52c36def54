using System;
using System.Collections.Generic;
using System.Globalization;
using System.Runtime.CompilerServices;
using ZorvaEngine;

// The value controls (sliders, scrollbars, toolbars and selection grids)
// against hand-worked tables, on the time manager's clock, which the native
// test steps on request. Each table traces one line for every value that
// differs from the expected one, then "<name>: <n> rows".
public static class GUIValuesTables
{
    // Moves the time manager's clock on by that many milliseconds.
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void StepClock(double milliseconds);

    static string Text(object value)
    {
        if (value is float)
            return ((float)value).ToString("R", CultureInfo.InvariantCulture);
        if (value is Rect)
        {
            Rect r = (Rect)value;
            return "(" + Text(r.x) + ", " + Text(r.y) + ", " + Text(r.width) + ", " + Text(r.height) + ")";
        }
        return value == null ? "null" : value.ToString();
    }

    static string s_Table;
    static int s_Count;

    static void Begin(string name)
    {
        s_Table = name;
        s_Count = 0;
    }

    static void Check(string what, object actual, object expected)
    {
        ++s_Count;
        if (!object.Equals(actual, expected))
            Trace.Add(s_Table + ": " + what + " = " + Text(actual) + ", expected " + Text(expected));
    }

    static void End()
    {
        Trace.Add(s_Table + ": " + s_Count + " rows");
    }

    // ------------------------------------------------ events and styles

    // Makes the current event, as the engine hands it to a pass: the mouse
    // inside the clip.
    static Event Send(EventType type, float x, float y)
    {
        Event e = new Event();
        e.type = type;
        e.mousePosition = new Vector2(x, y);
        Event.current = e;
        GUIClip.enabled = true;
        return e;
    }

    static GUIStyle Style(int padLeft, int padRight, int padTop, int padBottom, float fixedWidth, float fixedHeight)
    {
        GUIStyle style = new GUIStyle();
        style.padding = new RectOffset(padLeft, padRight, padTop, padBottom);
        style.fixedWidth = fixedWidth;
        style.fixedHeight = fixedHeight;
        return style;
    }

    static readonly GUIStyle s_Track = Style(0, 0, 0, 0, 0, 0);
    // A thumb 10 pixels long on either axis.
    static readonly GUIStyle s_Thumb = Style(0, 0, 0, 0, 10, 10);

    static void Reset()
    {
        GUIUtility.hotControl = 0;
        GUI.changed = false;
        GUI.scrollTroughSide = 0;
        GUI.scrollControlID = 0;
        GUI.enabled = true;
        Event.current = null;
    }

    const int kSlider = 7001;

    static SliderHandler Handler(Rect position, float value, float size, float start, float end, bool horiz,
                                 GUIStyle track, GUIStyle thumb)
    {
        return new SliderHandler(position, value, size, start, end, track, thumb, horiz, kSlider);
    }

    static SliderState State()
    {
        return (SliderState)GUIUtility.GetStateObjectFor(typeof(SliderState), kSlider);
    }

    // One event through a slider 0..end on a track 110 long at (0, 0),
    // whose thumb is 10 long: one pixel per value when the range is 100.
    static float Slide(EventType type, float mouse, float value, float size, float start, float end)
    {
        Send(type, mouse, 5);
        return Handler(new Rect(0, 0, 110, 10), value, size, start, end, true, s_Track, s_Thumb).Run();
    }

    // ------------------------------------------------ the clock

    static DateTime s_LastNow;

    // Milliseconds from the last reading of the GUI's local time to this
    // one (0 at the first).
    public static double[] NowStep(double[] unused)
    {
        DateTime now = LocalClock.GetLocalNow();
        double step = s_LastNow == default(DateTime) ? 0 : (now - s_LastNow).TotalMilliseconds;
        s_LastNow = now;
        return new double[] { step };
    }

    // ------------------------------------------------ slider logic

    public static double[] ThumbRectangles(double[] unused)
    {
        Reset();
        Begin("ThumbRectangles");
        Send(EventType.Layout, 0, 0);
        Rect h = new Rect(10, 20, 110, 30);
        Rect v = new Rect(10, 20, 30, 110);
        GUIStyle padded = Style(2, 3, 4, 5, 0, 0);
        // Fixed size 0: the thumb is as long as its padding.
        GUIStyle paddingThumb = Style(3, 4, 1, 2, 0, 0);
        Check("horizontal, forward", Handler(h, 50, 0, 0, 100, true, s_Track, s_Thumb).ThumbRect(), new Rect(60, 20, 10, 30));
        Check("horizontal, backward", Handler(h, 50, 0, 100, 0, true, s_Track, s_Thumb).ThumbRect(), new Rect(60, 20, 10, 30));
        Check("horizontal, forward, sized", Handler(h, 20, 10, 0, 100, true, s_Track, s_Thumb).ThumbRect(),
              new Rect(30, 20, 20, 30));
        Check("horizontal, backward, sized", Handler(h, 20, 10, 100, 0, true, s_Track, s_Thumb).ThumbRect(),
              new Rect(80, 20, 20, 30));
        Check("horizontal, padded track", Handler(new Rect(10, 20, 115, 30), 40, 0, 0, 100, true, padded, s_Thumb).ThumbRect(),
              new Rect(52, 24, 10, 21));
        Check("horizontal, value past the end", Handler(h, 150, 0, 0, 100, true, s_Track, s_Thumb).ThumbRect(),
              new Rect(110, 20, 10, 30));
        Check("horizontal, thumb of padding", Handler(new Rect(0, 0, 107, 30), 50, 0, 0, 100, true, s_Track, paddingThumb).ThumbRect(),
              new Rect(50, 0, 7, 30));
        Check("vertical, forward", Handler(v, 50, 0, 0, 100, false, s_Track, s_Thumb).ThumbRect(), new Rect(10, 70, 30, 10));
        Check("vertical, backward, sized", Handler(v, 20, 10, 100, 0, false, s_Track, s_Thumb).ThumbRect(),
              new Rect(10, 90, 30, 20));
        Check("vertical, padded track", Handler(new Rect(10, 20, 30, 119), 40, 0, 0, 100, false, padded, s_Thumb).ThumbRect(),
              new Rect(12, 64, 25, 10));
        Check("vertical, thumb of padding", Handler(new Rect(0, 0, 30, 103), 50, 0, 0, 100, false, s_Track, paddingThumb).ThumbRect(),
              new Rect(0, 50, 30, 3));
        End();
        Reset();
        return new double[0];
    }

    public static double[] PressesAndDrags(double[] unused)
    {
        Reset();
        Begin("PressesAndDrags");

        // A press beside the thumb jumps there and drags from the new value.
        Check("jump", Slide(EventType.MouseDown, 60, 0, 0, 0, 100), 55f);
        Check("jump: hot", GUIUtility.hotControl, kSlider);
        Check("jump: used", Event.current.type, EventType.Used);
        Check("jump: changed", GUI.changed, true);
        Check("jump: dragging", State().isDragging, true);
        Check("jump: drag start", State().dragStartPos, 60f);
        Check("jump: drag start value", State().dragStartValue, 55f);
        Check("drag on from the jump", Slide(EventType.MouseDrag, 70, 55, 0, 0, 100), 65f);
        Check("drag past the end", Slide(EventType.MouseDrag, 400, 65, 0, 0, 100), 100f);
        Check("drag before the start", Slide(EventType.MouseDrag, -400, 65, 0, 0, 100), 0f);
        Check("release", Slide(EventType.MouseUp, 70, 65, 0, 0, 100), 65f);
        Check("release: not hot", GUIUtility.hotControl, 0);
        Check("release: used", Event.current.type, EventType.Used);
        Check("drag after the release", Slide(EventType.MouseDrag, 90, 65, 0, 0, 100), 65f);
        Check("drag after the release: not used", Event.current.type, EventType.MouseDrag);
        Reset();

        // A press on the thumb keeps the value (clamped for the drag) and
        // does not count as a change.
        Check("press on the thumb", Slide(EventType.MouseDown, 45, 40, 0, 0, 100), 40f);
        Check("press on the thumb: hot", GUIUtility.hotControl, kSlider);
        Check("press on the thumb: changed", GUI.changed, false);
        Check("drag by 15", Slide(EventType.MouseDrag, 60, 40, 0, 0, 100), 55f);
        Check("drag by 15: changed", GUI.changed, true);
        Reset();
        Check("press on a thumb past the end", Slide(EventType.MouseDown, 105, 150, 0, 0, 100), 150f);
        Check("press on a thumb past the end: drag start value", State().dragStartValue, 100f);
        Reset();

        // A thumb 4 pixels long is grabbed within 4 pixels of either side.
        GUIStyle thin = Style(0, 0, 0, 0, 4, 4);
        Rect track = new Rect(0, 0, 104, 10);
        Func<float, float> pressThin = x =>
        {
            Reset();
            Send(EventType.MouseDown, x, 5);
            return Handler(track, 50, 0, 0, 100, true, s_Track, thin).Run();
        };
        Check("thin thumb: hit area", Handler(track, 50, 0, 0, 100, true, s_Track, thin).ThumbSelectionRect(),
              new Rect(46, -1, 12, 12));
        Check("thin thumb: 4 before", pressThin(46), 50f);
        Check("thin thumb: 4 before: changed", GUI.changed, false);
        Check("thin thumb: 4 after", pressThin(57.5f), 50f);
        Check("thin thumb: 4 after: changed", GUI.changed, false);
        Check("thin thumb: 5 before jumps", pressThin(45), 43f);
        Check("thin thumb: 5 before: changed", GUI.changed, true);
        Check("thin thumb: 5 after jumps", pressThin(58), 56f);

        // Presses that do nothing.
        Reset();
        Check("empty range", Slide(EventType.MouseDown, 60, 5, 0, 5, 5), 5f);
        Check("empty range: not hot", GUIUtility.hotControl, 0);
        Check("empty range: not used", Event.current.type, EventType.MouseDown);
        Check("outside the track", Slide(EventType.MouseDown, 110, 5, 0, 0, 100), 5f);
        Check("outside the track: not hot", GUIUtility.hotControl, 0);
        Check("no thumb style", Handler(new Rect(0, 0, 110, 10), 5, 0, 0, 100, true, s_Track, null).Run(), 5f);
        // While another control is hot, a press outside the clip is not
        // this slider's.
        GUIUtility.hotControl = 99;
        Send(EventType.MouseDown, 60, 5);
        GUIClip.enabled = false;
        Check("another control hot", Handler(new Rect(0, 0, 110, 10), 5, 0, 0, 100, true, s_Track, s_Thumb).Run(), 5f);
        Check("another control hot: still its", GUIUtility.hotControl, 99);
        Reset();
        GUI.enabled = false;
        Check("GUI disabled", Slide(EventType.MouseDown, 60, 5, 0, 0, 100), 5f);
        Check("GUI disabled: not hot", GUIUtility.hotControl, 0);
        Reset();

        // Reversed ranges clamp to [end, start - size] and jump backwards.
        Check("reversed: jump", Slide(EventType.MouseDown, 60, 0, 0, 100, 0), 45f);
        Check("reversed: drag left raises", Slide(EventType.MouseDrag, 50, 45, 0, 100, 0), 55f);
        Check("reversed: drag past the start", Slide(EventType.MouseDrag, -500, 45, 0, 100, 0), 100f);
        Check("reversed: drag past the end", Slide(EventType.MouseDrag, 500, 45, 0, 100, 0), 0f);
        Reset();

        // Vertically: the same along y.
        Rect column = new Rect(0, 0, 10, 110);
        Send(EventType.MouseDown, 5, 60);
        Check("vertical: jump", Handler(column, 0, 0, 0, 100, false, s_Track, s_Thumb).Run(), 55f);
        Send(EventType.MouseDrag, 5, 70);
        Check("vertical: drag", Handler(column, 55, 0, 0, 100, false, s_Track, s_Thumb).Run(), 65f);
        Send(EventType.MouseDrag, 500, 70);
        Check("vertical: x does not count", Handler(column, 55, 0, 0, 100, false, s_Track, s_Thumb).Run(), 65f);
        Reset();

        // The arithmetic runs in double precision, each result stored as a
        // float: 0.3 + 3 / 11.111111 gives 0.56999999 (0.57000005 in floats).
        Rect nine = new Rect(0, 0, 110, 10);
        Send(EventType.MouseDown, 8, 5);
        Check("press at 0.3", Handler(nine, 0.3f, 0, 0, 9, true, s_Track, s_Thumb).Run(), 0.3f);
        Send(EventType.MouseDrag, 11, 5);
        Check("rounded once from double", Handler(nine, 0.3f, 0, 0, 9, true, s_Track, s_Thumb).Run(), 0.569999993f);
        End();
        Reset();
        return new double[0];
    }

    // A scrollbar-like slider 0..100 showing 10: its thumb is 20 pixels
    // long, one pixel per value.
    public static double[] TroughPaging(double[] unused)
    {
        Reset();
        Begin("TroughPaging");
        float value = Slide(EventType.MouseDown, 80, 0, 10, 0, 100);
        Check("press beside the thumb pages at once", value, 9f);
        Check("press: changed", GUI.changed, true);
        Check("press: side", GUI.scrollTroughSide, 1);
        Check("press: not dragging", State().isDragging, false);
        Check("press: hot", GUIUtility.hotControl, kSlider);
        Check("drag does not move a paging thumb", Slide(EventType.MouseDrag, 85, value, 10, 0, 100), value);
        GUI.changed = false;
        Check("repaint at once", Slide(EventType.Repaint, 80, value, 10, 0, 100), 9f);
        StepClock(249);
        Check("repaint at 249 ms", Slide(EventType.Repaint, 80, value, 10, 0, 100), 9f);
        Check("no step: not changed", GUI.changed, false);
        StepClock(1);
        value = Slide(EventType.Repaint, 80, value, 10, 0, 100);
        Check("repaint at 250 ms", value, 18f);
        Check("second step: changed", GUI.changed, true);
        Check("no second step in the same instant", Slide(EventType.Repaint, 80, value, 10, 0, 100), 18f);
        StepClock(29);
        Check("repaint 29 ms later", Slide(EventType.Repaint, 80, value, 10, 0, 100), 18f);
        StepClock(1);
        value = Slide(EventType.Repaint, 80, value, 10, 0, 100);
        Check("repaint 30 ms later", value, 27f);
        // The mouse on the other side of the thumb: no step, and the delay
        // runs on.
        StepClock(30);
        Check("mouse before the thumb", Slide(EventType.Repaint, 10, value, 10, 0, 100), 27f);
        Check("mouse before the thumb: still hot", GUIUtility.hotControl, kSlider);
        value = Slide(EventType.Repaint, 80, value, 10, 0, 100);
        Check("back beside it", value, 36f);
        for (int i = 0; i < 10; ++i)
        {
            StepClock(30);
            value = Slide(EventType.Repaint, 80, value, 10, 0, 100);
        }
        Check("pages until the thumb reaches the mouse", value, 63f);
        Check("the thumb under the mouse stops the paging", GUIUtility.hotControl, 0);
        Reset();

        // To the end: never past 100 - 10.
        value = Slide(EventType.MouseDown, 109, 70, 10, 0, 100);
        StepClock(250);
        value = Slide(EventType.Repaint, 109, value, 10, 0, 100);
        Check("second step towards the end", value, 88f);
        StepClock(30);
        value = Slide(EventType.Repaint, 109, value, 10, 0, 100);
        Check("never past the end less the size", value, 90f);
        StepClock(30);
        Check("thumb at the end", Slide(EventType.Repaint, 109, value, 10, 0, 100), 90f);
        Check("thumb at the end: released", GUIUtility.hotControl, 0);
        Reset();

        // Reversed: the sign turns, the clamp is [0, 90].
        value = Slide(EventType.MouseDown, 20, 0, 10, 100, 0);
        Check("reversed: press before the thumb raises", value, 9f);
        Check("reversed: side", GUI.scrollTroughSide, -1);
        StepClock(250);
        value = Slide(EventType.Repaint, 20, value, 10, 100, 0);
        Check("reversed: second step", value, 18f);
        Reset();
        Check("reversed: press after the thumb lowers", Slide(EventType.MouseDown, 100, 50, 10, 100, 0), 41f);
        Reset();
        Check("reversed: clamp at 0", Slide(EventType.MouseDown, 107, 5, 10, 100, 0), 0f);
        Reset();

        // The page is 0.9 of the size in single precision: 3 x 0.9f is
        // 2.69999981 (2.70000005 with 0.9 in double).
        Check("single-precision factor", Slide(EventType.MouseDown, 80, 0, 3, 0, 100), 2.69999981f);
        Reset();

        // Vertically: the same along y.
        Send(EventType.MouseDown, 5, 80);
        value = Handler(new Rect(0, 0, 10, 110), 0, 10, 0, 100, false, s_Track, s_Thumb).Run();
        Check("vertical: press below the thumb pages", value, 9f);
        StepClock(250);
        Send(EventType.Repaint, 5, 80);
        Check("vertical: second step", Handler(new Rect(0, 0, 10, 110), value, 10, 0, 100, false, s_Track, s_Thumb).Run(), 18f);
        Reset();

        // A release ends it all.
        Slide(EventType.MouseDown, 80, 0, 10, 0, 100);
        Slide(EventType.MouseUp, 80, 9, 10, 0, 100);
        StepClock(250);
        Check("after a release no page", Slide(EventType.Repaint, 80, 9, 10, 0, 100), 9f);
        End();
        Reset();
        return new double[0];
    }

    // ------------------------------------------------ passes

    static IDList s_List;

    // One GUI pass of the event over the in-game windows' list, with the
    // game skin, as the engine frames a behaviour's OnGUI.
    static Event Pass(EventType type, float x, float y, Action body)
    {
        if (s_List == null)
            s_List = GUIUtility.GetInGameWindowsIDList();
        Event e = new Event();
        e.type = type;
        e.mousePosition = new Vector2(x, y);
        GUIUtility.BeginGUI(e, 0, 0, 0, s_List);
        try
        {
            body();
        }
        finally
        {
            GUIUtility.EndGUI(0, 0, s_List);
        }
        return e;
    }

    static int s_Hint = 9100;

    // A fresh ID from the process-wide counter: a hint no control used.
    static int FreshID()
    {
        return GUIUtility.AllocateControlID(++s_Hint, FocusType.Passive, new Rect(0, 0, 1, 1));
    }

    static GUIStyle Margins(int left, int right, int top, int bottom)
    {
        GUIStyle style = new GUIStyle();
        style.margin = new RectOffset(left, right, top, bottom);
        return style;
    }

    // ------------------------------------------------ grids

    public static double[] GridGeometry(double[] unused)
    {
        Reset();
        Begin("GridGeometry");
        GUIStyle first = Margins(0, 3, 0, 0), mid = Margins(5, 2, 0, 0), last = Margins(7, 0, 0, 0);
        GUIStyle plain = Margins(0, 0, 0, 0);
        Check("spacing of 1", GUI.CalcTotalHorizSpacing(1, plain, first, mid, last), 0);
        Check("spacing of 2", GUI.CalcTotalHorizSpacing(2, plain, first, mid, last), 7);
        Check("spacing of 3", GUI.CalcTotalHorizSpacing(3, plain, first, mid, last), 12);
        Check("spacing of 5", GUI.CalcTotalHorizSpacing(5, plain, first, mid, last), 22);

        // All margins 4: two gaps of 4, cells of 92 / 3, their edges rounded.
        GUIStyle m4 = Margins(4, 4, 4, 4);
        Rect[] cells = GUI.CalcMouseRects(new Rect(0, 0, 100, 20), 3, 3, 92f / 3f, 20, m4, m4, m4, m4, false);
        Check("equal margins, cell 0", cells[0], new Rect(0, 0, 31, 20));
        Check("equal margins, cell 1", cells[1], new Rect(35, 0, 30, 20));
        Check("equal margins, cell 2", cells[2], new Rect(69, 0, 31, 20));
        // Halves go to the even neighbour.
        cells = GUI.CalcMouseRects(new Rect(0.5f, 0, 101, 10), 2, 2, 50.5f, 10, plain, plain, plain, plain, false);
        Check("from 0.5, cell 0", cells[0], new Rect(0, 0, 51, 10));
        Check("from 0.5, cell 1", cells[1], new Rect(51, 0, 51, 10));
        cells = GUI.CalcMouseRects(new Rect(1.5f, 0, 101, 10), 2, 2, 50.5f, 10, plain, plain, plain, plain, false);
        Check("from 1.5, cell 0", cells[0], new Rect(2, 0, 50, 10));
        Check("from 1.5, cell 1", cells[1], new Rect(52, 0, 50, 10));
        // Rows: the base style's larger vertical margin between them, y
        // and height kept as they are.
        GUIStyle rows = Margins(0, 0, 3, 6);
        cells = GUI.CalcMouseRects(new Rect(0, 0, 80, 50), 5, 2, 40, 10.25f, rows, rows, rows, rows, false);
        Check("rows, cell 1", cells[1], new Rect(40, 0, 40, 10.25f));
        Check("rows, cell 2", cells[2], new Rect(0, 16.25f, 40, 10.25f));
        Check("rows, cell 4", cells[4], new Rect(0, 32.5f, 40, 10.25f));
        // Between two cells, the larger of the facing margins.
        GUIStyle f = Margins(0, 2, 0, 0), m = Margins(6, 1, 0, 0), l = Margins(9, 0, 0, 0);
        cells = GUI.CalcMouseRects(new Rect(0, 0, 100, 10), 3, 3, 10, 10, plain, f, m, l, false);
        Check("first to middle", cells[1].x, 16f);
        Check("middle to last", cells[2].x, 35f);

        // The cell under the mouse, else the nearest within sqrt(10000000).
        Rect[] two = new Rect[] { new Rect(0, 0, 10, 10), new Rect(20, 0, 10, 10) };
        Check("inside the first", GUI.GetButtonGridMouseSelection(two, new Vector2(5, 5), false), 0);
        Check("inside the second", GUI.GetButtonGridMouseSelection(two, new Vector2(25, 5), false), 1);
        Check("between, none allowed", GUI.GetButtonGridMouseSelection(two, new Vector2(12, 5), false), -1);
        Check("between, nearer the first", GUI.GetButtonGridMouseSelection(two, new Vector2(12, 5), true), 0);
        Check("midway keeps the first", GUI.GetButtonGridMouseSelection(two, new Vector2(15, 5), true), 0);
        Check("nearer the second", GUI.GetButtonGridMouseSelection(two, new Vector2(16, 5), true), 1);
        Check("within the limit", GUI.GetButtonGridMouseSelection(two, new Vector2(5, 3170), true), 0);
        Check("beyond the limit", GUI.GetButtonGridMouseSelection(two, new Vector2(5, 3200), true), -1);
        End();
        Reset();
        return new double[0];
    }

    static readonly string[] s_Three = new string[] { "ash", "birch", "cedar" };

    // A grid of three cells 30 wide with gaps of 10 at (0, 0, 110, 20):
    // cells at 0, 40 and 80 (margins 10 apart).
    static int Grid(EventType type, float x, float y, int selected)
    {
        int result = selected;
        Pass(type, x, y, () => result = GUI.SelectionGrid(new Rect(0, 0, 110, 20), selected, s_Three, 3, s_Gapped));
        return result;
    }

    static readonly GUIStyle s_Gapped = Margins(10, 10, 0, 0);

    public static double[] GridEvents(double[] unused)
    {
        Reset();
        Begin("GridEvents");
        Check("press between cells", Grid(EventType.MouseDown, 35, 10, 1), 1);
        Check("press between cells: hot", GUIUtility.hotControl != 0, true);
        int hot = GUIUtility.hotControl;
        Check("drag: kept", Grid(EventType.MouseDrag, 200, 10, 1), 1);
        Check("release outside: the nearest", Grid(EventType.MouseUp, 200, 10, 1), 2);
        Check("release: changed", GUI.changed, true);
        Check("release: not hot", GUIUtility.hotControl, 0);

        Grid(EventType.MouseDown, 45, 10, 1);
        Check("press on the selected cell: same control", GUIUtility.hotControl, hot);
        Check("release on the selected cell", Grid(EventType.MouseUp, 45, 10, 1), 1);
        Check("release on the selected cell: changed", GUI.changed, true);

        Grid(EventType.MouseDown, 5, 5, 1);
        Check("release far away", Grid(EventType.MouseUp, 5000, 10, 1), -1);

        Check("press outside", Grid(EventType.MouseDown, 5, 25, 1), 1);
        Check("press outside: not hot", GUIUtility.hotControl, 0);
        Check("release when not hot", Grid(EventType.MouseUp, 5, 5, 1), 1);
        Check("release when not hot: not changed", GUI.changed, false);

        // No contents: no control ID is taken.
        int before = 0, after = 0, result = 0;
        Pass(EventType.MouseDown, 5, 5, () =>
        {
            before = FreshID();
            result = GUI.Toolbar(new Rect(0, 0, 110, 20), 2, new string[0]);
            after = FreshID();
        });
        Check("no contents", result, 2);
        Check("no contents: no ID", after - before, 1);
        End();
        Reset();
        return new double[0];
    }

    // A count of cells per row of 0 or less: the control takes its ID,
    // draws nothing, keeps the selection and says why.
    public static double[] GridWithoutColumns(double[] unused)
    {
        Reset();
        Begin("GridWithoutColumns");
        foreach (int columns in new int[] { 0, -3 })
            foreach (EventType type in new EventType[] { EventType.MouseDown, EventType.MouseUp, EventType.Repaint })
            {
                int before = 0, after = 0, result = 0;
                Pass(type, 5, 5, () =>
                {
                    before = FreshID();
                    result = GUI.SelectionGrid(new Rect(0, 0, 110, 20), 1, s_Three, columns, null);
                    after = FreshID();
                });
                string what = columns + " per row, " + type;
                Check(what, result, 1);
                Check(what + ": its ID", after - before, 2);
                Check(what + ": not hot", GUIUtility.hotControl, 0);
            }
        End();
        Reset();
        return new double[0];
    }

    static GUIStyle Cell(Texture2D texture, bool normal, bool on)
    {
        GUIStyle style = new GUIStyle();
        if (normal)
            style.normal.background = texture;
        if (on)
            style.onNormal.background = texture;
        return style;
    }

    static Texture2D s_CellTexture;

    // One repaint of a grid of a[0] cells in a row at (10, 20, 90, 10):
    // a[1] and a[2] are masks of the styles (1 base, 2 first, 4 middle,
    // 8 last) that have a background when off and when on; a[3] the
    // selected index; a[4], a[5] the mouse; a[6], when given, the cells per
    // row (else all in one).
    public static double[] DrawGrid(double[] a)
    {
        Reset();
        int count = (int)a[0], off = (int)a[1], on = (int)a[2];
        GUIStyle[] styles = new GUIStyle[4];
        for (int i = 0; i < 4; ++i)
            styles[i] = Cell(CellTexture(), (off & (1 << i)) != 0, (on & (1 << i)) != 0);
        GUIContent[] contents = new GUIContent[count];
        for (int i = 0; i < count; ++i)
            contents[i] = new GUIContent();
        int columns = a.Length > 6 ? (int)a[6] : count;
        Pass(EventType.Repaint, (float)a[4], (float)a[5],
             () => GUI.DoButtonGrid(new Rect(10, 20, 90, 10), (int)a[3], contents, columns, styles[0], styles[1],
                                    styles[2], styles[3]));
        return new double[0];
    }

    // The toolbar's cell styles in the game skin: the base style's name and
    // "left", "mid", "right", the middle one (else the base) standing in.
    public static double[] ToolbarStyles(double[] unused)
    {
        Reset();
        Begin("ToolbarStyles");
        Pass(EventType.Layout, 0, 0, () =>
        {
            GUISkin game = GUI.skin;
            Check("the pass's skin", game.name, "GameSkin");
            GUIStyle style = null, first, mid, last;
            GUI.FindStyles(ref style, out first, out mid, out last, "left", "mid", "right");
            Check("null base: the button", object.ReferenceEquals(style, game.button), true);
            Check("button: first", first.name, "buttonleft");
            Check("button: middle", mid.name, "buttonmid");
            Check("button: last", last.name, "buttonright");
            style = game.box;
            GUI.FindStyles(ref style, out first, out mid, out last, "left", "mid", "right");
            Check("box: first is the base", object.ReferenceEquals(first, game.box), true);
            Check("box: middle is the base", object.ReferenceEquals(mid, game.box), true);
            Check("box: last is the base", object.ReferenceEquals(last, game.box), true);
            // Only a first cell named: the others fall back to the base.
            style = game.button;
            GUI.FindStyles(ref style, out first, out mid, out last, "left", "nomid", "noright");
            Check("left only: first", first.name, "buttonleft");
            Check("left only: middle", object.ReferenceEquals(mid, game.button), true);
            Check("left only: last", object.ReferenceEquals(last, game.button), true);
            // Only a middle named: it stands in for both ends.
            GUI.FindStyles(ref style, out first, out mid, out last, "nofirst", "mid", "nolast");
            Check("middle only: first", first.name, "buttonmid");
            Check("middle only: last", last.name, "buttonmid");
        });
        End();
        Reset();
        return new double[0];
    }

    // A layout pass of a scrollbar given a style named a[0] == 0 ? the
    // skin's own : "zorvabar", horizontal when a[1] is not 0: its parts are
    // the skin's styles named after it.
    public static double[] ScrollbarNamedParts(double[] a)
    {
        Reset();
        Pass(EventType.Layout, 0, 0, () =>
        {
            bool horiz = a[1] != 0;
            GUIStyle style = new GUIStyle(horiz ? GUI.skin.horizontalScrollbar : GUI.skin.verticalScrollbar);
            if (a[0] != 0)
                style.name = "zorvabar";
            Rect r = new Rect(0, 0, 100, 100);
            if (horiz)
                GUI.HorizontalScrollbar(r, 1, 1, 0, 10, style);
            else
                GUI.VerticalScrollbar(r, 1, 1, 0, 10, style);
        });
        return new double[0];
    }

    // Every value control outside a GUI pass raises and changes nothing.
    public static double[] OutsideAPass(double[] unused)
    {
        Reset();
        Rect r = new Rect(0, 0, 100, 20);
        string[] texts = new string[] { "ash" };
        Trace.Add("horizontal slider: " + Trace.Raised(() => GUI.HorizontalSlider(r, 1, 0, 2)));
        Trace.Add("horizontal slider with styles: " + Trace.Raised(() => GUI.HorizontalSlider(r, 1, 0, 2, s_Track, s_Thumb)));
        Trace.Add("vertical slider: " + Trace.Raised(() => GUI.VerticalSlider(r, 1, 0, 2)));
        Trace.Add("vertical slider with styles: " + Trace.Raised(() => GUI.VerticalSlider(r, 1, 0, 2, s_Track, s_Thumb)));
        Trace.Add("horizontal scrollbar: " + Trace.Raised(() => GUI.HorizontalScrollbar(r, 1, 1, 0, 2)));
        Trace.Add("vertical scrollbar: " + Trace.Raised(() => GUI.VerticalScrollbar(r, 1, 1, 0, 2)));
        Trace.Add("scroller: " + Trace.Raised(() => GUI.Scroller(r, 1, 1, 0, 2, s_Track, s_Thumb, s_Arrow, s_Arrow, true)));
        Trace.Add("toolbar: " + Trace.Raised(() => GUI.Toolbar(r, 0, texts)));
        Trace.Add("selection grid with a style: " + Trace.Raised(() => GUI.SelectionGrid(r, 0, texts, 1, s_Track)));
        Trace.Add("hot: " + GUIUtility.hotControl);
        return new double[0];
    }

    // ------------------------------------------------ scrollbars

    static GUIStyle Arrow(float length)
    {
        return Style(0, 0, 0, 0, length, length);
    }

    static readonly GUIStyle s_Arrow = Arrow(20);

    // A scrollbar 0..100 showing 10 at (0, 0, 140, 20): arrows of 20 at both
    // ends, the trough between them.
    static float Bar(EventType type, float x, float value)
    {
        return Bar(type, x, value, 0, 100, s_Arrow);
    }

    static float Bar(EventType type, float x, float value, float left, float right, GUIStyle arrow)
    {
        float result = value;
        Pass(type, x, 10, () => result = GUI.Scroller(new Rect(0, 0, 140, 20), value, 10, left, right, s_Track, s_Thumb,
                                                    arrow, arrow, true));
        return result;
    }

    public static double[] ScrollbarArrows(double[] unused)
    {
        Reset();
        Begin("ScrollbarArrows");
        float v = Bar(EventType.MouseDown, 130, 0);
        Check("press on the second arrow: no step yet", v, 0f);
        Check("press: an arrow is hot", GUIUtility.hotControl != 0, true);
        v = Bar(EventType.Repaint, 130, v);
        Check("first repaint steps", v, 10f);
        Check("first step: changed", GUI.changed, true);
        Check("first step: the repeating scrollbar", GUI.scrollControlID != 0, true);
        Check("same instant: no step", Bar(EventType.Repaint, 130, v), 10f);
        Check("no step: not changed", GUI.changed, false);
        StepClock(249);
        Check("249 ms: no step", Bar(EventType.Repaint, 130, v), 10f);
        StepClock(1);
        v = Bar(EventType.Repaint, 130, v);
        Check("250 ms: second step", v, 20f);
        Check("second step: changed", GUI.changed, true);
        StepClock(29);
        Check("29 ms later: no step", Bar(EventType.Repaint, 130, v), 20f);
        StepClock(1);
        v = Bar(EventType.Repaint, 130, v);
        Check("30 ms later: third step", v, 30f);
        Check("third step: changed", GUI.changed, true);
        Check("at most once per repaint", Bar(EventType.Repaint, 130, v), 30f);
        StepClock(100);
        v = Bar(EventType.Repaint, 130, v);
        Check("a long repaint gap is one step", v, 40f);
        // Held outside the arrow: no step.
        StepClock(30);
        Check("held outside the arrow", Bar(EventType.Repaint, 70, v), 40f);
        // A release over the arrow once the interval has passed is a step,
        // and ends the repeat: the next press steps at once.
        v = Bar(EventType.MouseUp, 130, v);
        Check("release over the arrow steps", v, 50f);
        Check("release: changed", GUI.changed, true);
        Check("release: no repeat", GUI.scrollControlID, 0);
        Check("release: nothing hot", GUIUtility.hotControl, 0);
        Bar(EventType.MouseDown, 130, v);
        v = Bar(EventType.Repaint, 130, v);
        Check("a new press steps at once", v, 60f);
        Check("a release before the interval does not step", Bar(EventType.MouseUp, 130, v), 60f);
        Check("that release ends the repeat too", GUI.scrollControlID, 0);
        // The first arrow steps down; the value stays within [left, right - size].
        Bar(EventType.MouseDown, 10, 5);
        Check("down from 5: clamped at the left", Bar(EventType.Repaint, 10, 5), 0f);
        Bar(EventType.MouseUp, 10, 0);
        Bar(EventType.MouseDown, 130, 85);
        Check("up from 85: clamped at the right less the size", Bar(EventType.Repaint, 130, 85), 90f);
        Bar(EventType.MouseUp, 130, 90);
        Check("a value outside is clamped in any event", Bar(EventType.Layout, 0, 150), 90f);
        // Reversed: the first arrow steps up, the clamp is [right, left - size].
        Bar(EventType.MouseDown, 10, 50, 100, 0, s_Arrow);
        Check("reversed: first arrow raises", Bar(EventType.Repaint, 10, 50, 100, 0, s_Arrow), 60f);
        Bar(EventType.MouseUp, 10, 60, 100, 0, s_Arrow);
        Bar(EventType.MouseDown, 130, 5, 100, 0, s_Arrow);
        Check("reversed: second arrow lowers to the right", Bar(EventType.Repaint, 130, 5, 100, 0, s_Arrow), 0f);
        Bar(EventType.MouseUp, 130, 0, 100, 0, s_Arrow);
        Check("reversed: a value outside is clamped", Bar(EventType.Layout, 0, 95, 100, 0, s_Arrow), 90f);
        // Arrows of length 0 can never be pressed: the press lands in the
        // trough.
        GUIStyle none = Arrow(0);
        Bar(EventType.MouseDown, 0, 50, 0, 100, none);
        Check("zero-length arrows: no repeat", GUI.scrollControlID, 0);
        Check("zero-length arrows: no step", Bar(EventType.Repaint, 0, 50, 0, 100, none), 50f);
        Bar(EventType.MouseUp, 0, 50, 0, 100, none);
        End();
        Reset();
        return new double[0];
    }

    // Two scrollbars, one above the other: pressing the second one's arrow
    // while the first repeats is a first press.
    public static double[] TwoScrollbars(double[] unused)
    {
        Reset();
        Begin("TwoScrollbars");
        float a = 0, b = 0;
        Action both = () =>
        {
            a = GUI.Scroller(new Rect(0, 0, 140, 20), a, 10, 0, 100, s_Track, s_Thumb, s_Arrow, s_Arrow, true);
            b = GUI.Scroller(new Rect(0, 30, 140, 20), b, 10, 0, 100, s_Track, s_Thumb, s_Arrow, s_Arrow, true);
        };
        Func<EventType, float, float, Event> send = (type, x, y) => Pass(type, x, y, both);
        send(EventType.MouseDown, 130, 10);
        send(EventType.Repaint, 130, 10);
        Check("the first steps", a, 10f);
        int first = GUI.scrollControlID;
        // The press moves to the other bar without a release.
        GUIUtility.hotControl = 0;
        send(EventType.MouseDown, 130, 40);
        send(EventType.Repaint, 130, 40);
        Check("the second steps at once", b, 10f);
        Check("the second repeats now", GUI.scrollControlID != first && GUI.scrollControlID != 0, true);
        Check("the first is left", a, 10f);
        send(EventType.MouseUp, 130, 40);
        End();
        Reset();
        return new double[0];
    }

    static Texture2D CellTexture()
    {
        if (s_CellTexture == null)
            s_CellTexture = new Texture2D(4, 4);
        return s_CellTexture;
    }

    // One repaint of a scrollbar 0..100 showing 10 at (10, 20), 140 long
    // and 20 across (a[0] 1: horizontal), its four parts drawn: the
    // trough, the thumb, the first arrow, the second.
    public static double[] DrawScrollbar(double[] a)
    {
        Reset();
        GUIStyle[] styles = new GUIStyle[] { Style(0, 0, 0, 0, 0, 0), Style(0, 0, 0, 0, 0, 0), Arrow(20), Arrow(20) };
        foreach (GUIStyle style in styles)
            style.normal.background = CellTexture();
        bool horiz = a[0] != 0;
        Rect position = horiz ? new Rect(10, 20, 140, 20) : new Rect(10, 20, 20, 140);
        Pass(EventType.Repaint, -50, -50,
             () => GUI.Scroller(position, 0, 10, 0, 100, styles[0], styles[1], styles[2], styles[3], horiz));
        return new double[0];
    }
}

// Every value control at once, for sequences of random input: sliders both
// ways, scrollbars both ways with arrows 16 long, a toolbar and a grid.
// Each pass checks that every value stayed within its range.
public class GUIValuesShowcase : MonoBehaviour
{
    float m_Slider = 50, m_VerticalSlider = 50, m_Scrollbar = 0, m_VerticalScrollbar = 0, m_Reversed = 50;
    int m_Toolbar, m_Grid = -1;
    static GUIStyle s_Arrow;
    static int s_Repaints, s_Changes;

    static void Within(string what, float value, float min, float max)
    {
        if (!(value >= min && value <= max))
            Trace.Add(what + " out of range: " + value);
    }

    void OnGUI()
    {
        if (s_Arrow == null)
        {
            s_Arrow = new GUIStyle(GUI.skin.button);
            s_Arrow.fixedWidth = 16;
            s_Arrow.fixedHeight = 16;
        }
        GUISkin skin = GUI.skin;
        m_Slider = GUI.HorizontalSlider(new Rect(20, 20, 200, 12), m_Slider, 0, 100);
        m_VerticalSlider = GUI.VerticalSlider(new Rect(260, 20, 12, 200), m_VerticalSlider, 100, 0);
        m_Scrollbar = GUI.Scroller(new Rect(20, 50, 200, 16), m_Scrollbar, 10, 0, 100, skin.horizontalScrollbar,
                                   skin.horizontalScrollbarThumb, s_Arrow, s_Arrow, true);
        m_Reversed = GUI.Scroller(new Rect(20, 80, 200, 16), m_Reversed, 20, 100, 0, skin.horizontalScrollbar,
                                  skin.horizontalScrollbarThumb, s_Arrow, s_Arrow, true);
        m_VerticalScrollbar = GUI.Scroller(new Rect(290, 20, 16, 200), m_VerticalScrollbar, 5, 0, 50,
                                           skin.verticalScrollbar, skin.verticalScrollbarThumb, s_Arrow, s_Arrow, false);
        m_Toolbar = GUI.Toolbar(new Rect(20, 240, 240, 30), m_Toolbar, new string[] { "Oak", "Elm", "Yew" });
        m_Grid = GUI.SelectionGrid(new Rect(20, 290, 240, 80), m_Grid, new string[] { "Ash", "Birch", "Cedar", "Fir", "Larch" }, 2);
        Within("slider", m_Slider, 0, 100);
        Within("vertical slider", m_VerticalSlider, 0, 100);
        Within("scrollbar", m_Scrollbar, 0, 90);
        Within("reversed scrollbar", m_Reversed, 0, 80);
        Within("vertical scrollbar", m_VerticalScrollbar, 0, 45);
        Within("toolbar", m_Toolbar, -1, 2);
        Within("grid", m_Grid, -1, 4);
        if (GUI.changed)
            ++s_Changes;
        if (Event.current.type == EventType.Repaint)
            ++s_Repaints;
    }

    // The control that owns the mouse (0 for none), the repaints run and the
    // passes in which a control reported a change.
    public static double[] Summary(double[] unused)
    {
        return new double[] { GUIUtility.hotControl, s_Repaints, s_Changes };
    }
}
