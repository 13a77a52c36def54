using System;
using System.Collections.Generic;
using ZorvaEngine;
using Object = ZorvaEngine.Object;
using Random = ZorvaEngine.Random;

// A part that records what the controller asks of it.
public class RecordingPart : ExplosionPart
{
    public int creates;
    public int triggers;
    public float scaleAtTrigger;

    public override void Create()
    {
        ++creates;
        GameTrace.Add("create " + name);
    }

    public override void Trigger()
    {
        ++triggers;
        scaleAtTrigger = scale;
        GameTrace.Add("trigger " + name);
    }
}

// The explosion controller, its part base and the particle parts, on
// objects made here; the native tests read what reaches the engine.
public static class ExplosionTests
{
    static readonly string[] KindOrder = { "Fireball", "SmokeCloud", "Sparks", "ShockRing", "GlowFlash", "LightFlash", "BlastForce", "HeatHaze" };

    // A controller on a new object, its flags set before it wakes: (fireball,
    // sparks, ring, smoke, glow, light, force, haze), the field order.
    static Explosion NewExplosion(Checks c, bool[] flags, params Type[] before)
    {
        GameObject go = c.Make("Boom");
        go.active = false;
        foreach (Type t in before)
            go.AddComponent(t);
        Explosion e = go.AddComponent<Explosion>();
        e.createFireball = flags[0];
        e.createSparks = flags[1];
        e.createShockRing = flags[2];
        e.createSmokeCloud = flags[3];
        e.createGlowFlash = flags[4];
        e.createLightFlash = flags[5];
        e.createBlastForce = flags[6];
        e.createHeatHaze = flags[7];
        e.autoTrigger = false;
        go.active = true;
        return e;
    }

    // A main camera for the parts that turn their children to it.
    static void MainCamera(Checks c)
    {
        GameObject camera = c.Make("Main Camera");
        camera.AddComponent("Camera");
        camera.tag = "MainCamera";
        camera.transform.position = new Vector3(0, 10, -20);
    }

    static bool[] Only(params int[] on)
    {
        bool[] flags = new bool[8];
        foreach (int i in on)
            flags[i] = true;
        return flags;
    }

    static string KindsOf(Explosion e)
    {
        List<string> names = new List<string>();
        foreach (ExplosionPart p in e.parts)
            names.Add(p.GetType().Name);
        return string.Join(",", names.ToArray());
    }

    static string Show(Color c)
    {
        return "(" + c.r.ToString("R") + "," + c.g.ToString("R") + "," + c.b.ToString("R") + "," + c.a.ToString("R") + ")";
    }

    static string Show(Vector3 v)
    {
        return "(" + v.x.ToString("R") + "," + v.y.ToString("R") + "," + v.z.ToString("R") + ")";
    }

    // For the native tests: every create flag of the controller on the
    // object with that instance ID off.
    public static double[] SwitchOffAllKinds(double[] a)
    {
        foreach (Object o in Object.FindObjectsOfTypeAll(typeof(Explosion)))
        {
            Explosion e = (Explosion)o;
            if (e.gameObject.GetInstanceID() != (int)a[0])
                continue;
            e.createFireball = e.createSparks = e.createShockRing = e.createSmokeCloud = false;
            e.createGlowFlash = e.createLightFlash = e.createBlastForce = e.createHeatHaze = false;
        }
        return new double[0];
    }

    // The kinds available here are added in the controller's order, each
    // with its preset (image effects decide the haze: "effects" or "none").
    public static string AwakeAddsTheSwitchedOnKindsInOrderWithTheirPresets(string effects)
    {
        Checks c = new Checks();
        bool haze = effects == "effects";
        // Flags in field order; the kinds a bare controller then holds.
        object[][] rows = {
            new object[] { Only(), "" },
            new object[] { Only(0, 2, 3, 4, 5, 7), haze ? "Fireball,SmokeCloud,ShockRing,GlowFlash,LightFlash,HeatHaze"
                                                        : "Fireball,SmokeCloud,ShockRing,GlowFlash,LightFlash" },
            new object[] { Only(4, 0), "Fireball,GlowFlash" },
            new object[] { Only(7), haze ? "HeatHaze" : "" },
            new object[] { Only(5, 3), "SmokeCloud,LightFlash" },
            new object[] { Only(0, 1, 2, 3, 4, 5, 7), haze ? "Fireball,SmokeCloud,Sparks,ShockRing,GlowFlash,LightFlash,HeatHaze"
                                                           : "Fireball,SmokeCloud,Sparks,ShockRing,GlowFlash,LightFlash" },
            new object[] { Only(2, 1), "Sparks,ShockRing" },
            new object[] { Only(0, 1, 2, 3, 4, 5, 6, 7), haze ? "Fireball,SmokeCloud,Sparks,ShockRing,GlowFlash,LightFlash,BlastForce,HeatHaze"
                                                              : "Fireball,SmokeCloud,Sparks,ShockRing,GlowFlash,LightFlash,BlastForce" },
            new object[] { Only(6), "BlastForce" },
        };
        foreach (object[] row in rows)
        {
            c.Row("flags for " + row[1]);
            Explosion e = NewExplosion(c, (bool[])row[0]);
            c.Equal((string)row[1], KindsOf(e), "the kinds added");
            c.Equal(haze, e.haze != null, "the haze material only with image effects");
            c.True(e.flameLeft != null && e.smokeRight != null && e.glow != null, "the shared materials");
        }

        c.Row("presets");
        Explosion all = NewExplosion(c, Only(0, 1, 2, 3, 4, 5, 6, 7));
        object[][] presets = {
            // kind, scale, duration, colour
            new object[] { all.fireball, 1f, 3f, new Color(1, 0.423f, 0, 0.5f) },
            new object[] { all.smokeCloud, 1f, 8f, new Color(0.5f, 0.5f, 0.5f, 0.5f) },
            new object[] { all.shockRing, 1f, 0.25f, Color.white },
            new object[] { all.glowFlash, 1f, 3f, Color.black },
            new object[] { all.lightFlash, 1f, 2f, Color.white },
            new object[] { all.sparks, 1f, 4f, Color.white },
        };
        foreach (object[] p in presets)
        {
            ExplosionPart part = (ExplosionPart)p[0];
            c.Row("preset of " + part.GetType().Name);
            c.Equal((float)p[1], part.scale, "scale");
            c.Equal((float)p[2], part.duration, "duration");
            c.Equal(Show((Color)p[3]), Show(part.colour), "colour");
            c.True(part.armed && part.delayMin == 0 && part.delayMax == 0, "armed, no delay");
        }
        c.Equal(Show(new Vector3(3, 3, 3)), Show(all.smokeCloud.spread), "the smoke's spread");
        c.Equal(Show(Vector3.zero), Show(all.glowFlash.spread), "the glow's spread");
        c.Equal(1f, ((LightFlash)all.lightFlash).intensity, "the light's intensity");
        c.Equal(Show(new Vector3(155, 155, 155)), Show(all.sparks.spread), "the sparks' spread");
        c.Equal(Show(Physics.gravity), Show(all.sparks.force), "the sparks' force: gravity");
        c.Same(all.spark, ((Sparks)all.sparks).sparkMaterial, "the sparks draw with the spark material");
        c.Equal(50f, ((BlastForce)all.blastForce).blastRadius, "the blast's radius");
        c.Equal(4000f, ((BlastForce)all.blastForce).blastForce, "the blast's force");
        if (haze)
            c.Equal(0.25f, all.heatHaze.duration, "the haze's duration");
        Fireball fire = (Fireball)all.fireball;
        c.Same(all.flameLeft, fire.flameAMaterial, "flame A draws with the left flame");
        c.Same(all.flameRight, fire.flameBMaterial, "flame B with the right one");
        c.True(fire.smokeMaterial == all.smokeLeft || fire.smokeMaterial == all.smokeRight, "the smoke with either half");

        c.Row("a kind already there is kept, and a later one of a kind replaces an earlier one");
        Explosion kept = NewExplosion(c, Only(0, 4), typeof(GlowFlash), typeof(GlowFlash));
        c.Equal("GlowFlash,GlowFlash,Fireball", KindsOf(kept), "nothing added for the glow");
        c.Same(kept.parts[1], kept.glowFlash, "the later glow");
        c.Equal(2f, kept.parts[0].duration, "no preset for the parts already there");
        return c.Report();
    }

    public static string TheMaterialGettersBuildOnceAndKeepTheirMaterials()
    {
        Checks c = new Checks();
        // Built afresh on this test's shaders: the statics outlive each test.
        Object.DestroyImmediate(Explosion.GetFlameMaterialLeft());
        Object.DestroyImmediate(Explosion.GetSmokeMaterialRight());
        Object.DestroyImmediate(Explosion.GetRingMaterial());
        Object.DestroyImmediate(Explosion.GetSparkMaterial());
        Material flame = Explosion.GetFlameMaterialLeft();
        c.Same(flame, Explosion.GetFlameMaterialLeft(), "kept");
        c.Equal("Flame Left", flame.name, "named");
        c.Equal(0.5f, flame.primaryTextureScale.x, "the left half's scale");
        c.Equal(0f, flame.primaryTextureOffset.x, "the left half's offset");
        Material right = Explosion.GetSmokeMaterialRight();
        c.Equal(0.5f, right.primaryTextureOffset.x, "the right half's offset");
        c.Equal(1f, right.primaryTextureScale.y, "the right half's height");
        Material ringMaterial = Explosion.GetRingMaterial();
        c.Equal(Show(new Color(0.1f, 0.1f, 0.1f, 1)), Show(ringMaterial.GetColor(Explosion.TintProperty)), "the ring's tint");
        c.Equal(Show(Color.white), Show(Explosion.GetSparkMaterial().GetColor(Explosion.TintProperty)), "the spark's tint");
        Object.DestroyImmediate(flame);
        Material again = Explosion.GetFlameMaterialLeft();
        c.True(again != null && !ReferenceEquals(again, flame), "a destroyed one is built again");
        return c.Report();
    }

    // The effective values over a table of global settings; a part that
    // does not follow keeps its own.
    public static string ApplySettingsDerivesTheEffectiveValuesOfFollowingParts()
    {
        Checks c = new Checks();
        // scale, life, amount, wind, tint
        object[][] rows = {
            new object[] { 30f, 3f, 1f, Vector3.zero, new Color(0.2f, 0.4f, 0.6f, 0) },
            new object[] { 10f, 3f, 1f, Vector3.zero, Explosion.DefaultTint },
            new object[] { 45f, 6f, 2.5f, new Vector3(1, -2, 0.5f), new Color(0, 1, 0, 1) },
            new object[] { 7f, 1.1f, 0.3f, new Vector3(0, 0, 3), new Color(0.9f, 0.1f, 0.3f, 0.7f) },
        };
        foreach (object[] row in rows)
        {
            float scale = (float)row[0], life = (float)row[1], amount = (float)row[2];
            Vector3 wind = (Vector3)row[3];
            Color tint = (Color)row[4];
            c.Row("scale " + scale + " life " + life + " amount " + amount);
            Explosion e = NewExplosion(c, Only(), typeof(RecordingPart), typeof(RecordingPart));
            ExplosionPart follows = e.parts[0], stays = e.parts[1];
            foreach (ExplosionPart p in e.parts)
            {
                p.scale = 2;
                p.amount = 4;
                p.force = new Vector3(0, -9, 1);
                p.spread = new Vector3(5, 6, 7);
                p.colour = new Color(1, 0.5f, 0.25f, 1);
            }
            stays.followsExplosion = false;
            e.scale = scale;
            e.life = life;
            e.amount = amount;
            e.wind = wind;
            e.tint = tint;
            e.ApplySettings();
            c.Equal(1, ((RecordingPart)follows).creates, "created");
            double k = (double)(float)(scale / 30.0);
            c.Equal((float)(2 * k), follows.scale, "scale");
            c.Equal((float)(life / 3.0), follows.lifeFactor, "life factor");
            c.Equal((float)(4.0 * amount), follows.amount, "amount");
            Vector3 expectedForce = new Vector3((float)((float)(0 * k) + (float)(wind.x * k)), (float)((float)(-9 * k) + (float)(wind.y * k)),
                                                (float)((float)(1 * k) + (float)(wind.z * k)));
            c.Equal(Show(expectedForce), Show(follows.force), "force");
            Vector3 expectedSpread = new Vector3((float)((float)(5 * k) + (float)(wind.x * k)), (float)((float)(6 * k) + (float)(wind.y * k)),
                                                 (float)((float)(7 * k) + (float)(wind.z * k)));
            c.Equal(Show(expectedSpread), Show(follows.spread), "spread");
            float t = Math.Min(1, Math.Max(0, tint.a));
            Color expected = new Color((float)(1 + (tint.r - 1.0) * t), (float)(0.5 + (tint.g - 0.5) * t), (float)(0.25 + (tint.b - 0.25) * t),
                                       (float)(1 + (tint.a - 1.0) * t));
            c.Equal(Show(expected), Show(follows.colour), "colour");
            c.Equal(2f, stays.scale, "the part that does not follow keeps its scale");
            c.Equal(Show(new Color(1, 0.5f, 0.25f, 1)), Show(stays.colour), "and its colour");
            e.ApplySettings();
            c.Equal(1, ((RecordingPart)follows).creates, "created once");
            c.DestroyMade();
        }
        return c.Report();
    }

    public static string TriggerAllAppliesTheSettingsBeforeEachPartAndRecordsTheTime()
    {
        Checks c = new Checks();
        Explosion e = NewExplosion(c, Only(), typeof(RecordingPart), typeof(RecordingPart));
        e.parts[0].name = "Boom";
        GameTrace.Take();
        e.scale = 60;
        e.TriggerAll();
        c.Equal("create Boom|create Boom|trigger Boom|trigger Boom", GameTrace.Take(), "created on the first settings, then triggered in order");
        c.Equal(Time.time, e.startTime, "the time of the firing");
        c.True(e.fired, "fired");
        c.Equal(2f, ((RecordingPart)e.parts[1]).scaleAtTrigger, "scaled before its trigger");
        e.scale = 45;
        e.tint = Color.white;
        e.life = 9;
        e.RestoreDefaults();
        c.Equal(10f, e.scale, "the default scale");
        c.Equal(Show(new Color(1, 0.423f, 0, 0.5f)), Show(e.tint), "the default tint");
        c.Equal(3f, e.life, "the reference life");
        return c.Report();
    }

    // The controller as the configure tables give its values: scale 45,
    // life 6, amount 1.4 and a tint of alpha 0.
    static Explosion Configured(Checks c, int kind)
    {
        MainCamera(c);
        Explosion e = NewExplosion(c, Only(kind));
        e.scale = 45;
        e.life = 6;
        e.amount = 1.4f;
        e.tint = new Color(0, 0, 0, 0);
        e.ApplySettings();
        return e;
    }

    static void ExpectBurst(Checks c, ParticleBurst b, Color colour, float duration, float energyRange, float lifeFactor, float amount,
                            float count, float minSize, float sizeRange, Vector3 spread, float spawnRadius, float scale)
    {
        c.Equal(Show(colour), Show(b.colour), "colour");
        c.Equal(duration, b.duration, "duration");
        c.Equal(energyRange, b.energyRange, "energy range");
        c.Equal(lifeFactor, b.lifeFactor, "life factor");
        c.Equal(amount, b.amount, "amount");
        c.Equal(count, b.count, "count");
        c.Equal(minSize, b.minSize, "minimum size");
        c.Equal(sizeRange, b.sizeRange, "size range");
        c.Equal(Show(spread), Show(b.spread), "spread");
        c.Equal(spawnRadius, b.spawnRadius, "spawn radius");
        c.Equal(scale, b.scale, "scale");
    }

    static void ExpectColours(Checks c, ParticleBurst b, params Color[] expected)
    {
        c.True(b.useCustomColours, "its own colours");
        for (int i = 0; i < 5; ++i)
            c.Equal(Show(expected[i]), Show(b.customColours[i]), "colour " + i);
    }

    static Color Lerp(Color a, Color b, float t)
    {
        return new Color((float)(a.r + ((double)b.r - a.r) * t), (float)(a.g + ((double)b.g - a.g) * t), (float)(a.b + ((double)b.b - a.b) * t),
                         (float)(a.a + ((double)b.a - a.a) * t));
    }

    public static string EachConfigureWritesItsTableIntoTheChildBursts()
    {
        Checks c = new Checks();
        float k = (float)(45 / 30.0), L = (float)(6 / 3.0);

        c.Row("fireball");
        Explosion e = Configured(c, 0);
        Fireball f = (Fireball)e.fireball;
        f.offset = new Vector3(1, 2, 3);
        f.Trigger();
        float D = f.duration, A = f.amount;
        c.Equal(3f, D, "the preset duration, not scaled");
        Color fc = f.colour;
        ExpectBurst(c, f.flameABurst, fc, (float)(D * 0.5), (float)(D * 0.5), L, A, 2, 14, 3, f.spread, 4, k);
        ExpectColours(c, f.flameABurst, Lerp(fc, new Color(1, 1, 1, 0.5f), 0.8f), Lerp(fc, new Color(1, 1, 1, 0.5f), 0.5f), fc,
                      Lerp(fc, new Color(0.6f, 0.15f, 0.15f, 0.3f), 0.7f), new Color(0.1f, 0.2f, 0.45f, 0));
        ExpectBurst(c, f.flameBBurst, fc, (float)(D * 0.5), (float)(D * 0.5), L, A, 2, 10, 6, f.spread, 4, k);
        ExpectBurst(c, f.smokeBurst, new Color(0.1f, 0.1f, 0.1f, 0.6f), (float)(D * 0.5), (float)(D * 0.5), L, 1, 4, 13, 1, f.spread, 6, k);
        c.True(!f.smokeBurst.useCustomColours, "the smoke keeps the alpha profile");
        c.Equal(Show(new Vector3((float)(1 * (double)k), (float)(2 * (double)k), (float)(3 * (double)k))), Show(f.flameAObject.transform.localPosition), "flame A placed");
        c.Equal(Show(new Vector3(0, 0, -1)), Show(f.smokeObject.transform.localPosition), "the smoke in front of the camera");

        c.Row("smoke cloud");
        e = Configured(c, 3);
        SmokeCloud s = (SmokeCloud)e.smokeCloud;
        s.Trigger();
        D = s.duration;
        Color grey = new Color(0.2f, 0.2f, 0.2f, 0.7f);
        Color[] smokeColours = { new Color(0.2f, 0.2f, 0.2f, 0.4f), grey, grey, new Color(0.2f, 0.2f, 0.2f, 0.4f), new Color(0.2f, 0.2f, 0.2f, 0) };
        ExpectBurst(c, s.smokeABurst, s.colour, (float)(D * 0.5), 0, L, 1, 4, 25, 3, s.spread, 10, k);
        ExpectColours(c, s.smokeABurst, smokeColours);
        ExpectBurst(c, s.smokeBBurst, s.colour, (float)(D * 0.5), 0, 1, 1, 2, 25, 3, s.spread, 10, k);
        ExpectColours(c, s.smokeBBurst, smokeColours);
        c.Equal(Show(new Vector3(0, 0, 1.5f)), Show(s.smokeAObject.transform.localPosition), "A in front of the camera");
        c.Equal(Show(new Vector3(0, 0, 1)), Show(s.smokeBObject.transform.localPosition), "B in front of the camera");
        c.Equal(0.095f, s.smokeABurst.sizeGrow, "A's growth");
        c.True(!s.smokeABurst.easedGrowth, "not eased");

        c.Row("glow");
        e = Configured(c, 4);
        GlowFlash g = (GlowFlash)e.glowFlash;
        g.Trigger();
        Color gc = g.colour;
        ExpectBurst(c, g.glowBurst, gc, g.duration, 0, L, 1, 1, 65, 0, Vector3.zero, 0, k);
        c.Equal(0f, g.glowBurst.sizeGrow, "no growth");
        Color a0 = Lerp(gc, new Color(0.5f, 0.1f, 0.1f, 1), 0.5f), a1 = Lerp(gc, new Color(0.6f, 0.3f, 0.3f, 1), 0.5f);
        Color a2 = Lerp(gc, new Color(0.7f, 0.3f, 0.3f, 1), 0.5f), a3 = Lerp(gc, new Color(0.4f, 0.3f, 0.4f, 1), 0.5f);
        ExpectColours(c, g.glowBurst, new Color(a0.r, a0.g, a0.b, 0.9f), new Color(a1.r, a1.g, a1.b, 0.8f), new Color(a2.r, a2.g, a2.b, 0.5f),
                      new Color(a3.r, a3.g, a3.b, 0.2f), new Color(0.1f, 0.1f, 0.4f, 0));

        c.Row("shock ring");
        e = Configured(c, 2);
        ShockRing r = (ShockRing)e.shockRing;
        r.renderMode = 3;
        r.Trigger();
        ExpectBurst(c, r.ringBurst, r.colour, r.duration, (float)(r.duration * 0.1), 1, 1, 1, 25, 0, Vector3.zero, 0, k);
        c.Equal(202f, r.ringBurst.sizeGrow, "growth");
        c.Equal(3, r.ringBurst.renderMode, "the part's render mode");
        c.True(!r.ringBurst.useCustomColours, "the alpha profile");

        c.Row("sparks");
        e = Configured(c, 1);
        Sparks sp = (Sparks)e.sparks;
        sp.offset = new Vector3(1, 2, 3);
        sp.Trigger();
        D = sp.duration;
        A = sp.amount;
        c.Equal(4f, D, "the preset duration, not scaled");
        ExpectBurst(c, sp.sparkBurst, sp.colour, (float)((double)D * L / 4), (float)((double)D * L), 1, 1, (int)((double)A * 50), 0.5f, 0.25f,
                    sp.spread, 0, k);
        c.Equal(69f, sp.sparkBurst.count, "the float 1.4 times 50 lies below 70");
        c.True(!sp.sparkBurst.useCustomColours, "the alpha profile");
        Vector3 g3 = Physics.gravity;
        c.Equal(Show(new Vector3((float)(g3.x / 3.0), (float)(g3.y / 3.0), (float)(g3.z / 3.0))), Show(sp.sparkBurst.force), "a third of gravity");
        c.Equal(Show(Vector3.zero), Show(sp.sparkObject.transform.localPosition), "at the offset it was built with, not placed");
        c.Same(e.spark, sp.sparkBurst.material, "the spark material");

        c.Row("dust wave");
        MainCamera(c);
        GameObject go = c.Make("Dust");
        go.active = false;
        Explosion dustController = go.AddComponent<Explosion>();
        dustController.createFireball = dustController.createSmokeCloud = dustController.createShockRing = false;
        dustController.createGlowFlash = dustController.createLightFlash = dustController.createSparks = false;
        dustController.createBlastForce = false;
        dustController.autoTrigger = false;
        DustWave d = go.AddComponent<DustWave>();
        go.active = true;
        d.ApplyPreset();
        d.amount = 0.5f;
        dustController.parts = new ExplosionPart[] { d };
        d.Create();
        d.Trigger();
        D = d.duration;
        ExpectBurst(c, d.dustBurst, d.colour, D, (float)(D * 0.25), 1, 1, 25, 10, 2, new Vector3(155, 5, 155), 3, 1);
        c.Equal(Show(new Vector3(0.162f, 2.56f, 0)), Show(d.dustBurst.force), "the part's force");
        c.Same(dustController.smokeRight, d.dustMaterial, "the right smoke");
        Color dg = new Color(0.2f, 0.2f, 0.2f, 0.5f);
        ExpectColours(c, d.dustBurst, Lerp(d.colour, new Color(0.2f, 0.2f, 0.2f, 0.6f), 0.5f), dg, dg, new Color(0.2f, 0.2f, 0.2f, 0.3f),
                      new Color(0.2f, 0.2f, 0.2f, 0));
        return c.Report();
    }

    public static string ThresholdsAndTheArmedFlagHoldTheCompositesBack()
    {
        Checks c = new Checks();
        // kind, tests the threshold
        object[][] rows = { new object[] { 0, true }, new object[] { 3, true }, new object[] { 4, true }, new object[] { 2, false },
                            new object[] { 1, false } };
        foreach (object[] row in rows)
        {
            MainCamera(c);
            Explosion e = NewExplosion(c, Only((int)row[0]));
            ExplosionPart part = e.parts[0];
            c.Row(part.GetType().Name);
            e.ApplySettings();
            List<ParticleBurst> children = new List<ParticleBurst>();
            foreach (Transform child in part.transform)
                children.Add(child.GetComponent<ParticleBurst>());
            part.minAmount = 2;
            part.amount = 1;
            part.Trigger();
            bool emitted = false;
            foreach (ParticleBurst b in children)
                emitted |= b.emitTime != 0 || b.emitter.particleCount > 0;
            c.Equal(!(bool)row[1], emitted, "below the threshold");
            part.minAmount = 0;
            part.armed = false;
            foreach (ParticleBurst b in children)
                b.emitter.ClearParticles();
            part.Trigger();
            emitted = false;
            foreach (ParticleBurst b in children)
                emitted |= b.emitter.particleCount > 0;
            c.True(!emitted, "disarmed");
            c.DestroyMade();
        }
        return c.Report();
    }

    // The bang's list is chosen by the camera's distance (the far one at
    // and past the far distance); an empty or missing list plays nothing
    // and still ends the trigger; a delay holds it; the pitch follows the
    // time scale.
    public static string BlastSoundEndsItsTriggerOnEmptyListsAndWaitsOutItsDelay()
    {
        Checks c = new Checks();
        // distance from the camera, near list, far list
        object[][] rows =
        {
            new object[] { 49f, new AudioClip[0], null },
            new object[] { 50f, new AudioClip[0], null },
            new object[] { 51f, null, new AudioClip[0] },
            new object[] { 10f, null, null },
        };
        foreach (object[] row in rows)
        {
            c.Row("distance " + row[0]);
            MainCamera(c);
            Vector3 eye = new Vector3(0, 10, -20);
            BlastSound part = c.Make("Bang").AddComponent<BlastSound>();
            part.transform.position = eye + new Vector3(0, 0, (float)row[0]);
            part.Create();
            c.True(part.audio != null && part.audio.gameObject == part.gameObject, "its own source");
            part.nearClips = (AudioClip[])row[1];
            part.farClips = (AudioClip[])row[2];
            part.pending = true;
            part.delayLeft = 0;
            c.True(Checks.Raised(part.Trigger) == null, "no error");
            c.Equal(false, part.pending, "pending cleared");
            c.Equal(0f, part.delayLeft, "delay cleared");
            c.Equal(false, part.audio.isPlaying, "silent");
            c.DestroyMade();
        }

        // The list chosen shows in the clip's index: one near clip, four
        // far ones, and a first draw of at least a quarter.
        int seed = 1;
        for (Random.seed = seed; Random.value < 0.25f; Random.seed = ++seed)
        {
        }
        Random.seed = seed;
        float draw = Random.value;
        AudioClip[] oneNear = { new AudioClip() };
        AudioClip[] fourFar = { new AudioClip(), new AudioClip(), new AudioClip(), new AudioClip() };
        foreach (float distance in new float[] { 49.9f, 50f, 50.1f, 0f })
        {
            c.Row("lists at distance " + distance);
            MainCamera(c);
            BlastSound part = c.Make("Bang").AddComponent<BlastSound>();
            part.transform.position = new Vector3(0, 10, -20 + distance);
            part.Create();
            part.nearClips = oneNear;
            part.farClips = fourFar;
            Random.seed = seed;
            part.Trigger();
            c.Equal(distance < 50 ? 0 : (int)((double)draw * 4), part.clipIndex, distance < 50 ? "the near list below the far distance"
                                                                                               : "the far list at and past it");
            c.DestroyMade();
        }
        c.True((int)((double)draw * 4) > 0, "the draw tells the lists apart");

        c.Row("delay and threshold");
        MainCamera(c);
        BlastSound held = c.Make("Held").AddComponent<BlastSound>();
        held.Create();
        held.nearClips = new AudioClip[0];
        held.minAmount = 2;
        held.amount = 1;
        held.Trigger();
        c.Equal(false, held.pending, "below the threshold nothing waits");
        held.minAmount = 0;
        held.delayMin = held.delayMax = 0.5f;
        held.Trigger();
        c.Equal(true, held.pending, "waits");
        c.Equal(0.5f, held.delayLeft, "its delay");

        c.Row("not created yet");
        BlastSound waiting = c.Make("Waiting").AddComponent<BlastSound>();
        System.Reflection.MethodInfo update = typeof(BlastSound).GetMethod("Update", System.Reflection.BindingFlags.NonPublic |
                                                                                 System.Reflection.BindingFlags.Instance);
        c.True(Checks.Raised(() => update.Invoke(waiting, null)) == null, "an update before its source exists raises nothing");

        c.Row("pitch");
        float scale = Time.timeScale;
        Time.timeScale = 0.5f;
        held.SendMessage("Update");
        c.Equal(0.5f, held.audio.pitch, "the time scale");
        Time.timeScale = scale;
        c.DestroyMade();
        return c.Report();
    }

    // The sparks' child spread over the controller's upward bias u: the
    // part's spread where u is 0 or below, divided horizontally and
    // multiplied vertically by ln u otherwise (negative between 0 and 1),
    // and unchanged at 1, where ln u is 0; every spark then flies at a
    // finite speed.
    public static string TheSparksSpreadFollowsTheUpwardBiasAndStaysFiniteAtOne()
    {
        Checks c = new Checks();
        float[] biases = { 0, -0.5f, 0.25f, 0.5f, 0.999f, 1, 1.0000001f, 2, 10 };
        foreach (float u in biases)
        {
            c.Row("upward bias " + u.ToString("R"));
            MainCamera(c);
            Explosion e = NewExplosion(c, Only(1));
            e.scale = 30;
            e.upwardBias = u;
            e.ApplySettings();
            Sparks sp = (Sparks)e.sparks;
            c.Equal(u, sp.sparkBurst.upwardBias, "the controller's bias");
            Random.seed = 17;
            sp.Trigger();
            Vector3 s = sp.spread;
            c.Equal(Show(new Vector3(155, 155, 155)), Show(s), "the part's spread at the reference scale");
            Vector3 expected = s;
            double l = Math.Log(u);
            if (u > 0 && Math.Abs(l) >= 1e-6)
                expected = new Vector3((float)(s.x / l), (float)(s.y * l), (float)(s.z / l));
            c.Equal(Show(expected), Show(sp.sparkBurst.spread), "the child's spread");
            if (u > 0 && u < 1)
                c.True(sp.sparkBurst.spread.x < 0 && sp.sparkBurst.spread.y < 0, "a negative logarithm turns the signs");
            Particle[] emitted = sp.sparkBurst.emitter.particles;
            c.Equal(50, emitted.Length, "fifty sparks");
            bool finite = true;
            foreach (Particle p in emitted)
                finite &= !float.IsNaN(p.velocity.x) && !float.IsInfinity(p.velocity.x) && !float.IsNaN(p.velocity.y) &&
                          !float.IsInfinity(p.velocity.y) && !float.IsNaN(p.velocity.z) && !float.IsInfinity(p.velocity.z);
            c.True(finite, "every spark's speed is finite");
            c.DestroyMade();
        }
        return c.Report();
    }

    // The fireball's smoke takes a half of the smoke strip at random, only
    // when forced (its preset) or when it has none.
    public static string TheFireballPicksItsSmokeAtRandomOnlyWhenForcedOrEmpty()
    {
        Checks c = new Checks();
        Explosion e = NewExplosion(c, Only());
        GameObject go = e.gameObject;
        Fireball f = go.AddComponent<Fireball>();
        Material own = new Material(e.glow);
        f.smokeMaterial = own;
        f.FetchMaterials(false);
        c.Same(own, f.smokeMaterial, "kept when not forced");
        // Seeds whose first draw lies above and below one half.
        foreach (int seed in new int[] { 1, 2, 3, 4, 5, 6 })
        {
            Random.seed = seed;
            float draw = Random.value;
            Random.seed = seed;
            f.FetchMaterials(true);
            c.Same(draw > 0.5f ? e.smokeLeft : e.smokeRight, f.smokeMaterial, "seed " + seed);
        }
        f.smokeMaterial = null;
        f.FetchMaterials(false);
        c.True(f.smokeMaterial == e.smokeLeft || f.smokeMaterial == e.smokeRight, "picked when empty");
        Object.DestroyImmediate(own);
        return c.Report();
    }

    public static string TheGrowthCurveEasesFromItsStartToOne()
    {
        Checks c = new Checks();
        ParticleBurst b = new GameObject("Curve").AddComponent<ParticleBurst>();
        // x, curve (start 0.1, rate 3)
        double[][] rows = { new double[] { 0, 0.1 }, new double[] { 1 / 3.0, 0.55 }, new double[] { 1, 0.775 }, new double[] { -0.01, 0.1 - 0.9 * (1 / (1 - 0.03) - 1) } };
        foreach (double[] row in rows)
        {
            c.Row("x " + row[0]);
            c.True(Math.Abs(b.GrowthCurve((float)row[0]) - row[1]) < 1e-6, "curve " + b.GrowthCurve((float)row[0]).ToString("R"));
        }
        Object.DestroyImmediate(b.gameObject);
        return c.Report();
    }
}
