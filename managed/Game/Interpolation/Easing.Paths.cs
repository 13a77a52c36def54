using System;
using System.Collections;
using System.Collections.Generic;
using ZorvaEngine;

// A node of a path as a point.
public delegate Vector3 PointOf<T>(T node);

// The point sequences of the easing curves: straight eased paths, eased
// Bezier paths and Catmull-Rom paths through Transform nodes (their world
// positions read again for every point) or fixed Vector3 nodes, stepped by
// game time or in a fixed number of slices. Every sequence is lazy: its
// step sequence is made when the operation is called, and nothing is
// computed before the first point is asked for.
public partial class Easing
{
    const string kSlicesMessage = "The slice count leaves no room for its end step.";
    const string kLoopSlicesMessage = "A looping path needs at least one point per segment.";

    public static Vector3 SamePoint(Vector3 point)
    {
        return point;
    }

    public static Vector3 PositionOf(Transform node)
    {
        return node.position;
    }

    // 0, then the running sums of the frame times up to the first that
    // reaches the duration; empty for a duration of 0 or less.
    public static IEnumerable<float> TimeSteps(float duration)
    {
        return new TimeStepSequence(duration);
    }

    // first, first + step, ... while at most last (step 0 with first <= last
    // never ends).
    public static IEnumerable<float> CountSteps(int first, int last, int step)
    {
        return new CountStepSequence(first, last, step);
    }

    public static IEnumerator EaseOverTime(EaseFunction curve, Vector3 from, Vector3 to, float duration)
    {
        return EaseAlong(curve, from, to, duration, TimeSteps(duration));
    }

    // slices + 2 points, from and to among them. A count of int.MaxValue
    // would overflow its end step, so it is refused.
    public static IEnumerator EaseBySlices(EaseFunction curve, Vector3 from, Vector3 to, int slices)
    {
        CheckSlices(slices);
        return EaseAlong(curve, from, to, (float)(slices + 1), CountSteps(0, slices + 1, 1));
    }

    public static IEnumerator EaseAlong(EaseFunction curve, Vector3 from, Vector3 to, float total, IEnumerable<float> steps)
    {
        return new EaseSequence(curve, from, to, total, steps);
    }

    public static IEnumerable<Vector3> BezierOverTime(EaseFunction curve, Transform[] nodes, float duration)
    {
        return BezierAlong<Transform>(curve, nodes, PositionOf, duration, TimeSteps(duration));
    }

    public static IEnumerable<Vector3> BezierOverTime(EaseFunction curve, Vector3[] nodes, float duration)
    {
        return BezierAlong<Vector3>(curve, nodes, SamePoint, duration, TimeSteps(duration));
    }

    public static IEnumerable<Vector3> BezierBySlices(EaseFunction curve, Transform[] nodes, int slices)
    {
        CheckSlices(slices);
        return BezierAlong<Transform>(curve, nodes, PositionOf, (float)(slices + 1), CountSteps(0, slices + 1, 1));
    }

    public static IEnumerable<Vector3> BezierBySlices(EaseFunction curve, Vector3[] nodes, int slices)
    {
        CheckSlices(slices);
        return BezierAlong<Vector3>(curve, nodes, SamePoint, (float)(slices + 1), CountSteps(0, slices + 1, 1));
    }

    // Fewer than two nodes give no point. The nodes are read again before
    // every point; one of another type than T raises the invalid cast there.
    public static IEnumerable<Vector3> BezierAlong<T>(EaseFunction curve, IList nodes, PointOf<T> pointOf, float maximumStep,
                                                      IEnumerable<float> steps)
    {
        return new BezierSequence<T>(curve, nodes, pointOf, maximumStep, steps);
    }

    // De Casteljau's construction with the curve in place of the straight
    // blend, axis by axis; the points are overwritten and the first is the
    // result.
    public static Vector3 BezierPoint(EaseFunction curve, Vector3[] points, float elapsed, float duration)
    {
        for (int j = points.Length - 1; j >= 1; --j)
            for (int i = 0; i < j; ++i)
            {
                points[i].x = curve(points[i].x, (float)(points[i + 1].x - points[i].x), elapsed, duration);
                points[i].y = curve(points[i].y, (float)(points[i + 1].y - points[i].y), elapsed, duration);
                points[i].z = curve(points[i].z, (float)(points[i + 1].z - points[i].z), elapsed, duration);
            }
        return points[0];
    }

    public static IEnumerable<Vector3> CatmullRomPath(Transform[] nodes, int slices, bool loop)
    {
        return CatmullRomAlong<Transform>(nodes, PositionOf, slices, loop);
    }

    public static IEnumerable<Vector3> CatmullRomPath(Vector3[] nodes, int slices, bool loop)
    {
        return CatmullRomAlong<Vector3>(nodes, SamePoint, slices, loop);
    }

    // The first node, then slices + 1 points a segment ending on the
    // segment's end node; a looping path goes on from the last node back to
    // the first for ever. Counts that leave a segment no point are refused
    // for a looping path (it would search for its next point for ever), and
    // int.MaxValue for any (its point count overflows).
    public static IEnumerable<Vector3> CatmullRomAlong<T>(IList nodes, PointOf<T> pointOf, int slices, bool loop)
    {
        CheckSlices(slices);
        if (loop && slices < 0)
            throw new ArgumentOutOfRangeException("slices", slices, kLoopSlicesMessage);
        return new CatmullRomSequence<T>(nodes, pointOf, slices, loop);
    }

    public static Vector3 CatmullRomPoint(Vector3 previous, Vector3 start, Vector3 end, Vector3 next, float elapsed,
                                          float duration)
    {
        float p = (float)(elapsed / duration);
        float p2 = (float)(p * p);
        float p3 = (float)(p2 * p);
        float w0 = (float)((float)((float)(-0.5f * p3) + p2) - (float)(0.5f * p));
        float w1 = (float)((float)((float)(1.5f * p3) - (float)(2.5f * p2)) + 1.0f);
        float w2 = (float)((float)((float)(-1.5f * p3) + (float)(2.0f * p2)) + (float)(0.5f * p));
        float w3 = (float)((float)(0.5f * p3) - (float)(0.5f * p2));
        Vector3 result = Vector3.Add(Vector3.Add(Vector3.Add(Vector3.MultiplyByScalar(previous, w0),
                                                             Vector3.MultiplyByScalar(start, w1)),
                                                 Vector3.MultiplyByScalar(end, w2)),
                                     Vector3.MultiplyByScalar(next, w3));
        Debug.Log("Catmull-Rom point " + result);
        return result;
    }

    static void CheckSlices(int slices)
    {
        if (slices == int.MaxValue)
            throw new ArgumentOutOfRangeException("slices", slices, kSlicesMessage);
    }
}
