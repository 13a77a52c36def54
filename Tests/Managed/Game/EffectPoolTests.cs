using System;
using System.Collections.Generic;
using ZorvaEngine;

// The effect pool on the controller's object: what its start builds on the
// effect sheet's batch, the two rotations, the random large animation, and
// what a request allocates.
public static class EffectPoolTests
{
    const string prefabName = "EffectPrefab";

    // The pool, filled as its start fills it, with the effect sheet's batch
    // and a prefab.
    public static EffectPool MakePool(Checks c)
    {
        QuadCacheTests.ClearSlots();
        QuadCacheTests.MakeBatch(c, SpriteQuadManagerCache.Name6);
        GameObject owner = c.Make("PoolOwner", typeof(AudioSource));
        EffectPool pool = owner.AddComponent<EffectPool>();
        pool.effectPrefab = c.Make(prefabName);
        pool.effectPrefab.transform.position = new Vector3(5, 6, 7);
        pool.FillPools();
        return pool;
    }

    static List<GameObject> Clones()
    {
        List<GameObject> found = new List<GameObject>();
        foreach (GameObject go in (GameObject[])ZorvaEngine.Object.FindObjectsOfType(typeof(GameObject)))
            if (go.name == prefabName + "(Clone)")
                found.Add(go);
        return found;
    }

    static void DestroyClones()
    {
        foreach (GameObject go in Clones())
            ZorvaEngine.Object.DestroyImmediate(go);
    }

    // Frame k of an animation that starts at the left of sheet row `row`
    // (counted from the top, from 1): the lower-left corner of column k mod
    // 5 of row row + k / 5, cells 0.2 wide and 0.05 high.
    static Vector2 SheetCell(int row, int k)
    {
        int column = k % 5;
        int fromTop = row - 1 + k / 5;
        return new Vector2(0.2f * column, 1.0f - 0.05f * (fromTop + 1));
    }

    static void CheckAnimation(Checks c, FrameAnimation a, string name, int row, int frames)
    {
        c.Equal(name, a.name, "name");
        c.Equal(frames, a.frames.Length, name + ": frames");
        for (int k = 0; k < Math.Min(frames, a.frames.Length); ++k)
        {
            Vector2 want = SheetCell(row, k);
            Vector2 got = a.frames[k];
            if (Math.Abs(want.x - got.x) > 1e-6f || Math.Abs(want.y - got.y) > 1e-6f)
                c.Fail(name + " frame " + k + ": expected " + want.ToString("R") + ", got " + got.ToString("R"));
        }
        c.Equal(24.0f, a.frameRate, name + ": frame rate");
        c.Equal(0, a.loopCount, name + ": played once");
        c.Equal(false, a.pingPong, name + ": no reverse looping");
        c.Equal(1, a.step, name + ": forward");
    }

    public static string ItsStartBuildsTwentyParkedEffectsCutFromTheSheet()
    {
        Checks c = new Checks();
        try
        {
            EffectPool pool = MakePool(c);
            QuadBatch batch = SpriteQuadManagerCache.GetByName(SpriteQuadManagerCache.Name6);
            List<GameObject> clones = Clones();
            c.Equal(20, clones.Count, "twenty clones of the prefab");
            foreach (GameObject clone in clones)
                c.True(clone.transform.position == new Vector3(-99, -99, -99), "parked: " + clone.transform.position);
            c.True(pool.effectPrefab.transform.position == new Vector3(5, 6, 7), "the prefab itself stays");
            c.Equal(10, pool.largeEffects.Count, "large effects");
            c.Equal(10, pool.smallEffects.Count, "small effects");
            c.Equal(-1, pool.nextLargeEffect, "no large effect used yet");
            c.Equal(-1, pool.nextSmallEffect, "no small effect used yet");
            List<GameObject> clients = new List<GameObject>();
            // Large rows: first sheet rows 1, 6, 9 and 14, with 25, 15, 25 and 30 frames.
            int[] rows = { 1, 6, 9, 14 };
            int[] frames = { 25, 15, 25, 30 };
            for (int i = 0; i < 20; ++i)
            {
                bool large = i < 10;
                BatchQuad quad = large ? pool.largeEffects[i] : pool.smallEffects[i - 10];
                c.Row((large ? "large " : "small ") + (i % 10));
                c.Same(batch, quad.batch, "on the effect sheet's batch");
                c.True(clones.Contains(quad.client), "a clone is its client");
                if (!clients.Contains(quad.client))
                    clients.Add(quad.client);
                c.Equal(large ? 3.0f : 1.0f, quad.width, "width");
                c.Equal(large ? 4.23f : 1.41f, quad.height, "height");
                c.True(quad.lowerLeftUV == Vector2.zero, "lower-left uv (0, 0)");
                c.True(quad.uvSize == new Vector2(0.2f, 0.05f), "uv size (0.2, 0.05)");
                c.True(batch.IsPlain(quad), "not camera-facing");
                c.True(quad.currentAnimation == null, "nothing playing");
                if (large)
                {
                    c.Equal(4, quad.animations.Count, "four animations");
                    for (int k = 0; k < Math.Min(4, quad.animations.Count); ++k)
                        CheckAnimation(c, quad.animations[k], EffectPool.largeAnimationPrefix + (k + 1), rows[k], frames[k]);
                }
                else
                {
                    c.Equal(1, quad.animations.Count, "one animation");
                    if (quad.animations.Count > 0)
                        CheckAnimation(c, quad.animations[0], EffectPool.smallAnimationName, 20, 5);
                }
            }
            c.Row("clients");
            c.Equal(20, clients.Count, "every effect its own clone");
            c.Equal(20, batch.PlainCount, "twenty quads on the batch");
        }
        finally
        {
            DestroyClones();
            QuadCacheTests.ClearSlots();
        }
        return c.Report();
    }

    public static string RequestsTakeTheirEffectsInStrictRotationEachKindOnItsOwn()
    {
        Checks c = new Checks();
        try
        {
            EffectPool pool = MakePool(c);
            // Large 1 to 3, small 1 to 11, large 4 to 11.
            List<string> plan = new List<string>();
            for (int i = 1; i <= 3; ++i)
                plan.Add("large");
            for (int i = 1; i <= 11; ++i)
                plan.Add("small");
            for (int i = 4; i <= 11; ++i)
                plan.Add("large");
            int large = 0;
            int small = 0;
            Vector3[] lastLarge = new Vector3[10];
            Vector3[] lastSmall = new Vector3[10];
            for (int step = 0; step < plan.Count; ++step)
            {
                bool isLarge = plan[step] == "large";
                int request = isLarge ? ++large : ++small;
                c.Row(plan[step] + " request " + request);
                Vector3 at = new Vector3(step, -step, 0.5f);
                int largeBefore = pool.nextLargeEffect;
                int smallBefore = pool.nextSmallEffect;
                if (isLarge)
                    pool.PlayLargeEffect(at);
                else
                    pool.PlaySmallEffect(at);
                int expected = (request - 1) % 10;
                c.Equal(expected, isLarge ? pool.nextLargeEffect : pool.nextSmallEffect, "the effect used");
                c.Equal(isLarge ? smallBefore : largeBefore, isLarge ? pool.nextSmallEffect : pool.nextLargeEffect,
                        "the other rotation untouched");
                (isLarge ? lastLarge : lastSmall)[expected] = at;
                BatchQuad quad = (isLarge ? pool.largeEffects : pool.smallEffects)[expected];
                c.True(quad.client.transform.position == at, "moved to the spot");
                c.True(quad.currentAnimation != null, "an animation playing");
                if (quad.currentAnimation != null && !isLarge)
                    c.Equal(EffectPool.smallAnimationName, quad.currentAnimation.name, "the small animation");
                c.True(pool.largeEffects[0].batch.IsAnimating(quad), "listed as animating");
            }
            c.Row("after the rotations");
            for (int i = 0; i < 10; ++i)
            {
                c.True(pool.largeEffects[i].client.transform.position == lastLarge[i], "large effect " + i + " stays where it was last moved");
                c.True(pool.smallEffects[i].client.transform.position == lastSmall[i], "small effect " + i + " stays where it was last moved");
            }
        }
        finally
        {
            DestroyClones();
            QuadCacheTests.ClearSlots();
        }
        return c.Report();
    }

    public static string TheLargeAnimationIsOneOfTheFourAndARequestAllocatesOnlyItsName()
    {
        Checks c = new Checks();
        try
        {
            EffectPool pool = MakePool(c);
            c.Row("digits");
            int[] seen = new int[5];
            foreach (int seed in new int[] { 1, 7, 12345, -3 })
            {
                ZorvaEngine.Random.seed = seed;
                for (int i = 0; i < 200; ++i)
                {
                    pool.PlayLargeEffect(Vector3.zero);
                    BatchQuad quad = pool.largeEffects[pool.nextLargeEffect];
                    string name = quad.currentAnimation == null ? "" : quad.currentAnimation.name;
                    int digit = name.Length == EffectPool.largeAnimationPrefix.Length + 1 &&
                                name.StartsWith(EffectPool.largeAnimationPrefix, StringComparison.Ordinal)
                                    ? name[name.Length - 1] - '0'
                                    : -1;
                    if (digit < 1 || digit > 4)
                        c.Fail("seed " + seed + " draw " + i + ": animation \"" + name + "\"");
                    else
                        ++seen[digit];
                }
            }
            for (int d = 1; d <= 4; ++d)
                c.True(seen[d] > 100, "digit " + d + " drawn often: " + seen[d]);

            c.Row("allocations");
            int objects = ZorvaEngine.Object.FindObjectsOfType(typeof(ZorvaEngine.Object)).Length;
            const int requests = 4000;
            // What the names alone cost, made the way a request makes one.
            long names = Measure(() => EffectPool.LargeAnimationName(3), requests);
            long largeCost = Measure(() => pool.PlayLargeEffect(new Vector3(1, 2, 3)), requests);
            long smallCost = Measure(() => pool.PlaySmallEffect(new Vector3(1, 2, 3)), requests);
            c.True(names > 0, "a name costs something: " + names);
            c.True(largeCost <= names + names / 10 + 16384, "large requests: " + largeCost + " bytes, their names " + names);
            c.True(smallCost <= 16384, "small requests: " + smallCost + " bytes");
            c.Equal(objects, ZorvaEngine.Object.FindObjectsOfType(typeof(ZorvaEngine.Object)).Length, "no engine object made");
        }
        finally
        {
            DestroyClones();
            QuadCacheTests.ClearSlots();
        }
        return c.Report();
    }

    // Bytes the action allocates over that many runs, measured again when a
    // collection ran in between.
    static long Measure(Action action, int runs)
    {
        action();
        long best = long.MaxValue;
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            GC.Collect();
            int collections = GC.CollectionCount(0);
            long before = GC.GetTotalMemory(false);
            for (int i = 0; i < runs; ++i)
                action();
            long after = GC.GetTotalMemory(false);
            if (GC.CollectionCount(0) == collections)
                best = Math.Min(best, after - before);
        }
        return best;
    }
}
