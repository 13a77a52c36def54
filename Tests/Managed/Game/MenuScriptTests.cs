using System;
using System.Collections.Generic;
using ZorvaEngine;

// The menu scripts' parts that need no frames: the slideshow's enumerator
// stepped by hand, the list's rows and its release speed.
public static class MenuScriptTests
{
    public static string TheSlidesEnumeratorEndsForGoodAndRefusesAReset()
    {
        Checks c = new Checks();
        GameObject template = c.Make("SlideTemplate");
        template.AddComponent("MeshRenderer");
        IntroSlideshow show = c.Make("Show").AddComponent<IntroSlideshow>();
        show.slidePrefab = template;
        show.slide1Material = TapScene.NamedMaterial("one");
        show.slide2Material = TapScene.NamedMaterial("two");
        show.slide3Material = TapScene.NamedMaterial("three");

        IntroSlides run = show.Slides();
        c.Equal(0, run.state, "a new enumerator waits in state 0");
        c.True(run.slide == null, "and has made nothing yet");
        float[] waits = { 3.7f, 3.85f, 3.75f };
        string[] looks = { "one", "two", "three" };
        for (int step = 0; step < 3; ++step)
        {
            c.Row("step " + step);
            c.True(run.MoveNext(), "the step goes on");
            c.Equal(step + 1, run.state, "its next state");
            WaitForSeconds wait = run.Current as WaitForSeconds;
            c.True(wait != null, "it yields a wait");
            c.Equal(looks[step], run.slide.renderer.sharedMaterial.name, "the slide");
            if (wait != null)
                c.Equal(waits[step], WaitSeconds(wait), "for its time");
        }
        c.Row("the last step");
        GameObject slide = run.slide;
        c.True(!run.MoveNext(), "the fourth step finishes");
        c.Equal(-1, run.state, "finished");
        c.True(!run.MoveNext() && run.state == -1, "a finished enumerator stays finished");
        c.Same(slide, run.slide, "the slide object is left to the scene change");
        ZorvaEngine.Object.DestroyImmediate(slide);

        c.Row("disposed");
        IntroSlides disposed = show.Slides();
        disposed.Dispose();
        c.True(!disposed.MoveNext(), "a disposed enumerator returns false");
        c.True(disposed.slide == null, "and made nothing");
        IntroSlides midway = show.Slides();
        midway.MoveNext();
        midway.Dispose();
        c.True(!midway.MoveNext(), "disposed between steps it returns false");
        c.Equal("one", midway.slide.renderer.sharedMaterial.name, "and changes no slide");
        ZorvaEngine.Object.DestroyImmediate(midway.slide);

        c.Row("reset");
        c.RaisesType(typeof(NotSupportedException), () => show.Slides().Reset(), "a reset");
        return c.Report();
    }

    // The music player: the last woken instance plays its clip on its
    // source and stops it; without an instance (none yet, or destroyed) or
    // without a source both calls do nothing.
    public static string TheMusicPlayerPlaysAndStopsItsInstancesSourceOnly()
    {
        Checks c = new Checks();
        AudioClip clip = TapScene.Clip();
        MusicPlayer.instance = null;
        c.True(Checks.Raised(MusicPlayer.PlayMusic) == null && Checks.Raised(MusicPlayer.StopMusic) == null, "no instance: nothing");
        GameObject silent = c.Make("Silent");
        silent.AddComponent<MusicPlayer>().clip = clip;
        c.True(Checks.Raised(MusicPlayer.PlayMusic) == null && Checks.Raised(MusicPlayer.StopMusic) == null, "no source: nothing");
        GameObject first = c.Make("First", typeof(AudioSource));
        first.audio.playOnAwake = false;
        first.AddComponent<MusicPlayer>().clip = clip;
        GameObject second = c.Make("Second", typeof(AudioSource));
        second.audio.playOnAwake = false;
        second.AddComponent<MusicPlayer>().clip = clip;
        MusicPlayer.PlayMusic();
        c.True(second.audio.isPlaying && second.audio.clip == clip, "the last woken plays its clip");
        c.True(!first.audio.isPlaying && first.audio.clip == null, "the other is left alone");
        MusicPlayer.StopMusic();
        c.True(!second.audio.isPlaying, "stopped");
        ZorvaEngine.Object.DestroyImmediate(second);
        c.True(Checks.Raised(MusicPlayer.PlayMusic) == null, "a destroyed instance: nothing");
        c.True(!first.audio.isPlaying, "and no other player takes over");
        return c.Report();
    }

    // Over the centre ray of the tap scene "H (hidden) at z 0, V at 3, W at
    // 6": the hits as the physics layer gives them and reversed.
    public static string TheWalkFindsTheOwnVisibleHitInEitherOrder()
    {
        Checks c = new Checks();
        Ray ray = Camera.main.ScreenPointToRay(new Vector3(160, 240, TouchButton.TapScreenDepth));
        RaycastHit[] given = Physics.RaycastAll(ray, float.PositiveInfinity);
        c.Equal(3, given.Length, "three boxes on the ray");
        RaycastHit[] reversed = (RaycastHit[])given.Clone();
        Array.Reverse(reversed);
        foreach (RaycastHit[] hits in new RaycastHit[][] { given, reversed })
        {
            c.Row(hits == given ? "as given" : "reversed");
            foreach (string name in new string[] { "H", "V", "W" })
            {
                GameObject own = GameObject.Find(name);
                RaycastHit hit;
                bool found = TouchButton.FindOwnHit(hits, own, true, out hit);
                c.Equal(name != "H", found, name + " counts when visible");
                if (found)
                    c.True(hit.collider.gameObject == own, name + "'s own hit");
                c.True(TouchButton.FindOwnHit(hits, own, false, out hit) && hit.collider.gameObject == own,
                       name + " counts for the reduced test");
            }
            RaycastHit none;
            c.True(!TouchButton.FindOwnHit(hits, GameObject.Find("Main Camera"), false, out none), "an object without a hit");
            c.True(!TouchButton.FindOwnHit(new RaycastHit[0], GameObject.Find("V"), true, out none), "no hits at all");
        }
        return c.Report();
    }

    static float WaitSeconds(WaitForSeconds wait)
    {
        foreach (System.Reflection.FieldInfo f in typeof(WaitForSeconds).GetFields(System.Reflection.BindingFlags.Instance |
                                                                                  System.Reflection.BindingFlags.NonPublic |
                                                                                  System.Reflection.BindingFlags.Public))
            if (f.FieldType == typeof(float))
                return (float)f.GetValue(wait);
        return float.NaN;
    }

    // The release speed: whole pixels per second toward zero; no speed for
    // a step of no (or negative) time; the int range's ends beyond it.
    public static string TheReleaseSpeedIsWholeBoundedAndZeroWithoutTime()
    {
        Checks c = new Checks();
        object[][] cases = {
            new object[] { 10f, 0.02f, 500f },
            new object[] { -10f, 0.02f, -500f },
            new object[] { 10f, 0.03f, 333f },
            new object[] { -10f, 0.03f, -333f },
            new object[] { 10f, 0f, 0f },
            new object[] { 10f, -0f, 0f },
            new object[] { -10f, -0.5f, 0f },
            new object[] { 10f, float.NaN, 0f },
            new object[] { 1e30f, 1e-30f, (float)int.MaxValue },
            new object[] { -1e30f, 1e-30f, (float)int.MinValue },
            new object[] { 10f, float.Epsilon, (float)int.MaxValue },
            new object[] { 10f, float.PositiveInfinity, 0f },
        };
        foreach (object[] row in cases)
        {
            float change = (float)row[0], seconds = (float)row[1];
            c.Row(change + " over " + seconds);
            c.Equal((float)row[2], ScrollListScreen.ReleaseSpeed(change, seconds), "speed");
        }
        return c.Report();
    }

    // 40 rows of different first texts; the categories A, B, C in turn
    // with the three extra Cs and the last A, 13, 12 and 15 of them.
    public static string TheFortyRowsHaveTheirTextsAndCategories()
    {
        Checks c = new Checks();
        string a = ScrollListScreen.CategoryA, b = ScrollListScreen.CategoryB, cc = ScrollListScreen.CategoryC;
        Dictionary<string, int> counts = new Dictionary<string, int> { { a, 0 }, { b, 0 }, { cc, 0 } };
        List<string> firsts = new List<string>();
        string pattern = "";
        for (int row = 1; row <= ScrollListScreen.RowCount; ++row)
        {
            string second = ScrollListScreen.SecondText(row);
            counts[second] += 1;
            pattern += second == a ? "A" : second == b ? "B" : second == cc ? "C" : "?";
            if (!firsts.Contains(ScrollListScreen.FirstText(row)))
                firsts.Add(ScrollListScreen.FirstText(row));
        }
        c.Equal(40, ScrollListScreen.RowCount, "rows");
        c.Equal(40, firsts.Count, "different first texts");
        c.Equal("ABCABCABCABC" + "C" + "ABCABCABC" + "C" + "ABCABC" + "C" + "ABCABCABC" + "A", pattern, "categories by row");
        c.Equal(13, counts[a], "A rows");
        c.Equal(12, counts[b], "B rows");
        c.Equal(15, counts[cc], "C rows");
        c.True(a != b && b != cc && a != cc, "three different category texts");
        return c.Report();
    }
}

// Gives the list on its own object styles that draw a box (a picture
// background) and a picture, and reads and sets its scroll position, for
// the native GUI tests.
public class ScrollListScreenProbe : MonoBehaviour
{
    public double[] Configure(double[] a)
    {
        ScrollListScreen list = GetComponent<ScrollListScreen>();
        Texture2D look = new Texture2D(4, 4);
        list.firstTextStyle = BoxStyle(look, 30);
        list.secondTextStyle = BoxStyle(look, 20);
        list.pictureStyle = BoxStyle(look, 50);
        list.picture = new Texture2D(8, 8);
        list.scrollPosition = new Vector2(0, (float)a[0]);
        return new double[0];
    }

    static GUIStyle BoxStyle(Texture2D background, float height)
    {
        GUIStyle style = new GUIStyle();
        style.normal.background = background;
        style.fixedHeight = height;
        style.fixedWidth = height * 2;
        return style;
    }

    public double[] State(double[] a)
    {
        ScrollListScreen list = GetComponent<ScrollListScreen>();
        return new double[] { list.scrollPosition.x, list.scrollPosition.y };
    }
}
