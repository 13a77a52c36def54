using System;
using System.Collections.Generic;
using ZorvaEngine;

// Sprite-sheet animation: the grid of cells, the frame sequences of plain
// and ping-pong animations, and a quad's timer, plays, pauses and ends.
public static class QuadAnimationTests
{
    static string Show(Vector2[] v)
    {
        return string.Join(" ", Array.ConvertAll(v, p => "(" + p.x.ToString("R") + "," + p.y.ToString("R") + ")"));
    }

    public static string GridsRunLeftToRightThenDownAndStopAtTheCellCount()
    {
        Checks c = new Checks();
        // start, cell, columns, rows, cells, expected
        c.Row("the two-row example");
        FrameAnimation a = new FrameAnimation();
        Vector2[] got = a.BuildGrid(new Vector2(0, 0.75f), new Vector2(0.25f, 0.25f), 4, 2, 6, 12);
        c.Equal("(0,0.75) (0.25,0.75) (0.5,0.75) (0.75,0.75) (0,0.5) (0.25,0.5)", Show(got), "cells");
        c.Same(got, a.frames, "the array is kept");
        c.Equal(12f, a.frameRate, "frame rate");

        c.Row("a full sheet");
        got = new FrameAnimation().BuildGrid(new Vector2(0, 0.75f), new Vector2(0.25f, 0.25f), 4, 4, 16, 16);
        c.Equal(16, got.Length, "cells");
        c.Equal("(0.75,0.75) (0,0.5)", Show(new Vector2[] { got[3], got[4] }), "a row's end and the next row's start");
        c.Equal("(0.75,0)", Show(new Vector2[] { got[15] }), "the last cell");

        c.Row("more cells than the grid holds");
        got = new FrameAnimation().BuildGrid(new Vector2(0.5f, 0.5f), new Vector2(0.5f, 0.5f), 1, 2, 4, 1);
        c.Equal("(0.5,0.5) (0.5,0) (0,0) (0,0)", Show(got), "the entries past the grid stay zero");

        c.Row("append and set");
        a = new FrameAnimation();
        a.SetFrames(new Vector2[] { new Vector2(1, 1) });
        a.AppendFrames(new Vector2[] { new Vector2(2, 2), new Vector2(3, 3) });
        c.Equal("(1,1) (2,2) (3,3)", Show(a.frames), "appended after the current frames");
        return c.Report();
    }

    // The frames shown, by index, from a rewind until the end ("end") or
    // for at most `steps` steps.
    static string Sequence(int frames, bool pingPong, int loops, bool reversed, int steps)
    {
        FrameAnimation a = new FrameAnimation();
        Vector2[] cells = new Vector2[frames];
        for (int i = 0; i < frames; ++i)
            cells[i] = new Vector2(i, 0);
        a.SetFrames(cells);
        a.pingPong = pingPong;
        a.loopCount = loops;
        a.Rewind();
        if (reversed)
            a.RewindReversed();
        List<string> shown = new List<string>();
        Vector2 corner = new Vector2(-1, -1);
        for (int i = 0; i < steps; ++i)
        {
            Vector2 before = corner;
            if (!a.NextFrame(ref corner))
            {
                shown.Add(corner == before ? "end" : "end, but wrote");
                break;
            }
            shown.Add(((int)corner.x).ToString());
        }
        return string.Join(" ", shown.ToArray());
    }

    public static string NextFrameRunsTheLoopsOfPlainAndPingPongAnimations()
    {
        Checks c = new Checks();
        object[][] rows = {
            // frames, ping-pong, loops, reversed, expected (at most 14 steps)
            new object[] { 4, false, 0, false, "1 2 3 end" },
            new object[] { 4, false, 1, false, "1 2 3 0 1 2 3 end" },
            new object[] { 4, false, 2, false, "1 2 3 0 1 2 3 0 1 2 3 end" },
            new object[] { 4, false, -1, false, "1 2 3 0 1 2 3 0 1 2 3 0 1 2" },
            new object[] { 4, true, 0, false, "1 2 3 2 1 0 end" },
            new object[] { 4, true, 1, false, "1 2 3 2 1 0 1 2 3 2 1 0 end" },
            new object[] { 4, true, -1, false, "1 2 3 2 1 0 1 2 3 2 1 0 1 2" },
            new object[] { 3, true, 2, false, "1 2 1 0 1 2 1 0 1 2 1 0 end" },
            new object[] { 4, false, 0, true, "2 1 0 end" },
            new object[] { 4, true, 0, true, "2 1 0 end" },
            new object[] { 4, true, 1, true, "2 1 0 1 2 3 2 1 0 end" },
            // No frames: ends at once, writing nothing. One frame: nowhere
            // to turn, so a ping-pong one loops as a plain one.
            new object[] { 0, false, -1, false, "end" },
            new object[] { 0, true, 3, false, "end" },
            new object[] { 1, true, 2, false, "0 0 end" },
            new object[] { 1, true, -1, false, "0 0 0 0 0 0 0 0 0 0 0 0 0 0" },
            new object[] { 1, false, 0, false, "end" },
            new object[] { 1, true, 0, true, "end" },
        };
        foreach (object[] row in rows)
        {
            c.Row(row[0] + " frames" + ((bool)row[1] ? " ping-pong" : "") + " loops " + row[2] + ((bool)row[3] ? " reversed" : ""));
            c.Equal((string)row[4], Sequence((int)row[0], (bool)row[1], (int)row[2], (bool)row[3], 14), "frames shown");
        }
        return c.Report();
    }

    // A batch of one block woken with its settings, and a quad on a client.
    static BatchQuad NewQuad(Checks c, out QuadBatch batch)
    {
        GameObject go = c.Make("AnimationBatch");
        go.active = false;
        batch = go.AddComponent<QuadBatch>();
        batch.growthBlockSize = 4;
        go.active = true;
        return batch.AddQuad(c.Make("AnimationClient"), 1, 1, Vector2.zero, new Vector2(0.25f, 0.25f), false);
    }

    // Cell i of a four-cell row is (i / 4, 0).
    static FrameAnimation Row(string name, int cells, float rate, int loops, bool pingPong)
    {
        FrameAnimation a = new FrameAnimation();
        a.name = name;
        a.loopCount = loops;
        a.pingPong = pingPong;
        a.BuildGrid(Vector2.zero, new Vector2(0.25f, 0.25f), cells, 1, cells, rate);
        return a;
    }

    static int Cell(BatchQuad q)
    {
        return (int)(q.LowerLeftUV.x * 4);
    }

    public static string StepsAdvanceWholeFramesAndDropTheRest()
    {
        Checks c = new Checks();
        // At 8 frames a second the period is 0.125 s. Rows: the steps of
        // seconds after the play, and the cell shown after each.
        object[][] rows = {
            new object[] { "multiples", new float[] { 0.125f, 0.25f, 0.375f }, new int[] { 2, 0, 3 } },
            new object[] { "a fraction is kept", new float[] { 0.0625f, 0.0625f, 0.0625f }, new int[] { 1, 2, 2 } },
            new object[] { "the remainder is dropped", new float[] { 0.1875f, 0.0625f, 0.0625f }, new int[] { 2, 2, 3 } },
            new object[] { "sums of periods", new float[] { 0.03125f, 0.09375f, 0.5f }, new int[] { 1, 2, 2 } },
        };
        foreach (object[] row in rows)
        {
            c.Row((string)row[0]);
            QuadBatch batch;
            BatchQuad q = NewQuad(c, out batch);
            FrameAnimation a = Row("walk", 4, 8, -1, false);
            q.AddAnimation(a);
            q.PlayAnimation(a);
            c.Equal(1, Cell(q), "the play shows frame 1 at once");
            c.True(batch.IsAnimating(q), "animating");
            float[] steps = (float[])row[1];
            int[] cells = (int[])row[2];
            for (int i = 0; i < steps.Length; ++i)
            {
                c.True(q.StepAnimation(steps[i]), "an endless animation goes on");
                c.Equal(cells[i], Cell(q), "after step " + i);
            }
            c.DestroyMade();
        }
        // A frame rate of 0 never advances.
        c.Row("rate 0");
        {
            QuadBatch batch;
            BatchQuad q = NewQuad(c, out batch);
            FrameAnimation a = Row("still", 4, 0, -1, false);
            q.PlayAnimation(a);
            c.True(q.StepAnimation(10), "still playing");
            c.Equal(0, Cell(q), "never advanced");
        }
        c.Row("at 10 frames a second");
        {
            QuadBatch batch;
            BatchQuad q = NewQuad(c, out batch);
            q.PlayAnimation(Row("ten", 4, 10, -1, false));
            q.StepAnimation(0.09f);
            c.Equal(1, Cell(q), "0.09 s changes nothing");
            c.Equal(0.09f, q.timeSinceLastFrame, "and is kept");
            q.StepAnimation(0.25f);
            c.Equal(0, Cell(q), "0.34 s: three frames");
            c.Equal(0f, q.timeSinceLastFrame, "the rest dropped");
        }
        return c.Report();
    }

    public static string PlaysPausesEndsAndResetsFollowTheQuadsAnimationState()
    {
        Checks c = new Checks();
        QuadBatch batch;
        BatchQuad q = NewQuad(c, out batch);
        int ends = 0;
        q.SetCompletionCallback(() => ++ends);

        c.Row("named plays");
        FrameAnimation first = Row("run", 4, 8, -1, false);
        FrameAnimation other = Row("jump", 4, 8, -1, false);
        FrameAnimation second = Row("run", 4, 8, -1, true);
        q.AddAnimation(first);
        q.AddAnimation(other);
        q.AddAnimation(second);
        q.PlayAnimationNamed("run");
        c.Same(second, q.currentAnimation, "the last of the name plays");
        c.Equal(1, first.currentFrame, "the first of the name was started too");
        c.Equal(1, batch.AnimatingCount, "listed once");
        q.PlayAnimationNamed("fly");
        c.Same(second, q.currentAnimation, "no match changes nothing");
        q.PlayAnimationReversedNamed("jump");
        c.Same(other, q.currentAnimation, "reversed by name");
        c.Equal(2, Cell(q), "the reversed play shows the second-to-last frame");

        c.Row("pause and resume");
        q.PauseAnimation();
        c.True(!batch.IsAnimating(q), "paused: off the list");
        c.Same(other, q.currentAnimation, "the animation stays");
        q.ResumeAnimation();
        q.ResumeAnimation();
        c.Equal(1, batch.AnimatingCount, "resumed once however often asked");

        c.Row("the callback once per end");
        FrameAnimation once = Row("once", 2, 8, 0, false);
        q.PlayAnimation(once);
        c.Equal(1, Cell(q), "frame 1");
        c.True(!q.StepAnimation(0.125f), "the next due step ends it");
        c.Equal(1, ends, "one end, one call");
        c.Equal(1, Cell(q), "the last frame stays");
        FrameAnimation twice = Row("twice", 2, 8, 1, false);
        q.PlayAnimation(twice);
        c.True(q.StepAnimation(0.125f) && q.StepAnimation(0.125f), "loop 1 runs the sheet again");
        c.True(!q.StepAnimation(0.125f), "then ends");
        c.Equal(2, ends, "a second end, a second call");

        c.Row("a one-frame animation of no loops");
        FrameAnimation single = Row("single", 1, 8, 0, false);
        q.PlayAnimation(single);
        c.Equal(3, ends, "ended inside the play: one call");
        c.True(!batch.IsAnimating(q), "and not listed, so no second call");

        c.Row("reset");
        q.PlayAnimation(first);
        batch.RemoveQuad(q);
        c.True(q.currentAnimation == null, "no animation");
        c.True(q.completionCallback == null, "no callback");
        c.Equal(0, q.animations.Count, "the list emptied");
        c.True(!batch.IsAnimating(q), "off the animating list");
        c.True(!q.StepAnimation(1), "a step finds nothing to play");
        return c.Report();
    }
}
