using System;
using System.Collections.Generic;
using ZorvaEngine;
using Object = ZorvaEngine.Object;
using Random = ZorvaEngine.Random;

// Scripts' particle emitters, animators and renderers on one game object the
// probe builds, handed back as numbers for the native tests. Exceptions go to
// the trace as "<class>(<message>)". A particle crosses as 15 numbers:
// position, velocity, size, rotation, angular velocity, energy, initial
// energy, colour.
public static class ParticleComponentProbe
{
    static GameObject s_System;

    static GameObject System()
    {
        if (s_System == null)
        {
            s_System = new GameObject("Sparks");
            s_System.AddComponent("EllipsoidParticleEmitter");
            s_System.AddComponent(typeof(ParticleAnimator));
            s_System.AddComponent(typeof(ParticleRenderer));
        }
        return s_System;
    }

    static ParticleEmitter Emitter()
    {
        return System().particleEmitter;
    }

    static ParticleAnimator Animator()
    {
        return (ParticleAnimator)System().GetComponent(typeof(ParticleAnimator));
    }

    static ParticleRenderer Renderer()
    {
        return (ParticleRenderer)System().GetComponent(typeof(ParticleRenderer));
    }

    public static double[] Cleanup(double[] unused)
    {
        if (s_System != null)
            Object.DestroyImmediate(s_System);
        s_System = null;
        return new double[0];
    }

    static void Raised(Action action)
    {
        Trace.Add(Trace.Raised(action));
    }

    static void AddVector(List<double> o, Vector3 v)
    {
        o.Add(v.x);
        o.Add(v.y);
        o.Add(v.z);
    }

    static void AddColor(List<double> o, Color c)
    {
        o.Add(c.r);
        o.Add(c.g);
        o.Add(c.b);
        o.Add(c.a);
    }

    // The count, then x, y, width and height of each.
    static void AddTiles(List<double> o, Rect[] tiles)
    {
        o.Add(tiles.Length);
        foreach (Rect t in tiles)
        {
            o.Add(t.x);
            o.Add(t.y);
            o.Add(t.width);
            o.Add(t.height);
        }
    }

    static void AddParticle(List<double> o, Particle p)
    {
        AddVector(o, p.position);
        AddVector(o, p.velocity);
        o.Add(p.size);
        o.Add(p.rotation);
        o.Add(p.angularVelocity);
        o.Add(p.energy);
        o.Add(p.initialEnergy);
        AddColor(o, p.color);
    }

    static Particle ParticleFrom(double[] a, int first)
    {
        Particle p = new Particle();
        p.position = new Vector3((float)a[first], (float)a[first + 1], (float)a[first + 2]);
        p.velocity = new Vector3((float)a[first + 3], (float)a[first + 4], (float)a[first + 5]);
        p.size = (float)a[first + 6];
        p.rotation = (float)a[first + 7];
        p.angularVelocity = (float)a[first + 8];
        p.energy = (float)a[first + 9];
        p.initialEnergy = (float)a[first + 10];
        p.color = new Color((float)a[first + 11], (float)a[first + 12], (float)a[first + 13], (float)a[first + 14]);
        return p;
    }

    // The count, then every particle read back.
    static double[] CountAndParticles()
    {
        ParticleEmitter e = Emitter();
        List<double> o = new List<double>();
        o.Add(e.particleCount);
        foreach (Particle p in e.particles)
            AddParticle(o, p);
        return o.ToArray();
    }

    // ---------------------------------------------------------------- emitter settings

    public static double[] EmitterStartingValues(double[] unused)
    {
        ParticleEmitter e = Emitter();
        List<double> o = new List<double>();
        o.Add(e.minSize);
        o.Add(e.maxSize);
        o.Add(e.minEnergy);
        o.Add(e.maxEnergy);
        o.Add(e.minEmission);
        o.Add(e.maxEmission);
        o.Add(e.emitterVelocityScale);
        o.Add(e.useWorldSpace ? 1 : 0);
        o.Add(e.rndRotation ? 1 : 0);
        o.Add(e.angularVelocity);
        o.Add(e.rndAngularVelocity);
        o.Add(e.emit ? 1 : 0);
        o.Add(e.enabled ? 1 : 0);
        o.Add(e.particleCount);
        return o.ToArray();
    }

    // (which, value): the float setting stored, read back.
    public static double[] SetEmitterFloat(double[] a)
    {
        ParticleEmitter e = Emitter();
        float v = (float)a[1];
        switch ((int)a[0])
        {
            case 0: e.minSize = v; return new double[] { e.minSize };
            case 1: e.maxSize = v; return new double[] { e.maxSize };
            case 2: e.minEnergy = v; return new double[] { e.minEnergy };
            case 3: e.maxEnergy = v; return new double[] { e.maxEnergy };
            case 4: e.minEmission = v; return new double[] { e.minEmission };
            case 5: e.maxEmission = v; return new double[] { e.maxEmission };
            case 6: e.rndAngularVelocity = v; return new double[] { e.rndAngularVelocity };
            case 7: e.emitterVelocityScale = v; return new double[] { e.emitterVelocityScale };
            case 8: e.angularVelocity = v; return new double[] { e.angularVelocity };
        }
        throw new ArgumentException("no such setting");
    }

    // (which, value): the flag stored, read back.
    public static double[] SetEmitterFlag(double[] a)
    {
        ParticleEmitter e = Emitter();
        bool v = a[1] != 0;
        switch ((int)a[0])
        {
            case 0: e.emit = v; return new double[] { e.emit ? 1 : 0 };
            case 1: e.enabled = v; return new double[] { e.enabled ? 1 : 0 };
            case 2: e.useWorldSpace = v; return new double[] { e.useWorldSpace ? 1 : 0 };
            case 3: e.rndRotation = v; return new double[] { e.rndRotation ? 1 : 0 };
        }
        throw new ArgumentException("no such flag");
    }

    // The seven vector settings set to (x + i, y - i, z * i), i = 1..7 in
    // the order below, then read back.
    public static double[] VectorsRoundTrip(double[] a)
    {
        ParticleEmitter e = Emitter();
        ParticleAnimator m = Animator();
        Vector3[] v = new Vector3[7];
        for (int i = 0; i < 7; ++i)
            v[i] = new Vector3((float)a[0] + (i + 1), (float)a[1] - (i + 1), (float)a[2] * (i + 1));
        e.worldVelocity = v[0];
        e.localVelocity = v[1];
        e.rndVelocity = v[2];
        m.worldRotationAxis = v[3];
        m.localRotationAxis = v[4];
        m.rndForce = v[5];
        m.force = v[6];
        List<double> o = new List<double>();
        AddVector(o, e.worldVelocity);
        AddVector(o, e.localVelocity);
        AddVector(o, e.rndVelocity);
        AddVector(o, m.worldRotationAxis);
        AddVector(o, m.localRotationAxis);
        AddVector(o, m.rndForce);
        AddVector(o, m.force);
        return o.ToArray();
    }

    // ---------------------------------------------------------------- particles

    // Groups of 15 numbers assigned as particles; the count and the
    // particles read back.
    public static double[] AssignParticles(double[] a)
    {
        Particle[] given = new Particle[a.Length / 15];
        for (int i = 0; i < given.Length; ++i)
            given[i] = ParticleFrom(a, i * 15);
        Emitter().particles = given;
        return CountAndParticles();
    }

    // (count): that many particles with energy 1 at x = their index; the
    // count kept and the x of the first and last kept.
    public static double[] AssignMany(double[] a)
    {
        Particle[] given = new Particle[(int)a[0]];
        for (int i = 0; i < given.Length; ++i)
        {
            given[i].position = new Vector3(i, 0, 0);
            given[i].energy = 1;
        }
        ParticleEmitter e = Emitter();
        e.particles = given;
        Particle[] kept = e.particles;
        return new double[] { e.particleCount, kept.Length, kept.Length > 0 ? kept[0].position.x : -1,
                              kept.Length > 0 ? kept[kept.Length - 1].position.x : -1 };
    }

    // After two particles, null (0), an empty array (1) or ClearParticles (2):
    // the count before and after, and the length read back.
    public static double[] Empty(double[] a)
    {
        AssignMany(new double[] { 2 });
        ParticleEmitter e = Emitter();
        double before = e.particleCount;
        switch ((int)a[0])
        {
            case 0: e.particles = null; break;
            case 1: e.particles = new Particle[0]; break;
            case 2: e.ClearParticles(); break;
        }
        return new double[] { before, e.particleCount, e.particles.Length };
    }

    // A particle read, changed in the array and not stored back, then
    // stored back: its energy read each time.
    public static double[] SnapshotIsACopy(double[] unused)
    {
        AssignMany(new double[] { 1 });
        ParticleEmitter e = Emitter();
        Particle[] snapshot = e.particles;
        snapshot[0].energy = 7;
        double before = e.particles[0].energy;
        e.particles = snapshot;
        return new double[] { before, e.particles[0].energy };
    }

    // The five-number form: position, velocity, size, energy and colour (12 numbers).
    public static double[] EmitOne(double[] a)
    {
        Emitter().Emit(new Vector3((float)a[0], (float)a[1], (float)a[2]), new Vector3((float)a[3], (float)a[4], (float)a[5]),
                       (float)a[6], (float)a[7], new Color((float)a[8], (float)a[9], (float)a[10], (float)a[11]));
        return CountAndParticles();
    }

    // The seven-number form: the same 12 numbers, then rotation and angular velocity.
    public static double[] EmitOneTurned(double[] a)
    {
        Emitter().Emit(new Vector3((float)a[0], (float)a[1], (float)a[2]), new Vector3((float)a[3], (float)a[4], (float)a[5]),
                       (float)a[6], (float)a[7], new Color((float)a[8], (float)a[9], (float)a[10], (float)a[11]),
                       (float)a[12], (float)a[13]);
        return CountAndParticles();
    }

    // (seed, minEmission, maxEmission): Emit () on a seeded shared generator;
    // the count emitted and the generator's next value after it.
    public static double[] EmitFromRange(double[] a)
    {
        ParticleEmitter e = Emitter();
        e.ClearParticles();
        e.minEmission = (float)a[1];
        e.maxEmission = (float)a[2];
        Random.seed = (int)a[0];
        e.Emit();
        return new double[] { e.particleCount, Random.value };
    }

    // (live, count): Emit (count) on an emitter that holds live particles;
    // a count of -1000 stands for one Emit of a single particle. The count after.
    public static double[] EmitCountOnTop(double[] a)
    {
        AssignMany(new double[] { a[0] });
        if (a[1] == -1000)
            Emitter().Emit(Vector3.zero, new Vector3(0, 1, 0), 1, 1, Color.white);
        else
            Emitter().Emit((int)a[1]);
        return new double[] { Emitter().particleCount };
    }

    // (step): one particle of energy 1 with emission off, then Simulate of
    // the step: the count and the energies left.
    public static double[] SimulateAges(double[] a)
    {
        ParticleEmitter e = Emitter();
        e.emit = false;
        e.Emit(Vector3.zero, Vector3.zero, 1, 1, Color.white);
        e.Simulate((float)a[0]);
        List<double> o = new List<double>();
        o.Add(e.particleCount);
        foreach (Particle p in e.particles)
            o.Add(p.energy);
        return o.ToArray();
    }

    // (state, steps...): Simulate of each step's length with emission 8 a
    // second (a rate every draw between equal bounds gives exactly); state 0 active and enabled, 1 the emitter disabled, 2 the game
    // object inactive, 3 emit off. The count after each step.
    public static double[] SimulateSteps(double[] a)
    {
        ParticleEmitter e = Emitter();
        e.minEmission = 8;
        e.maxEmission = 8;
        e.minEnergy = 100;
        e.maxEnergy = 100;
        Object.DestroyImmediate(Animator());
        switch ((int)a[0])
        {
            case 1: e.enabled = false; break;
            case 2: System().active = false; break;
            case 3: e.emit = false; break;
        }
        List<double> o = new List<double>();
        for (int i = 1; i < a.Length; ++i)
        {
            e.Simulate((float)a[i]);
            o.Add(e.particleCount);
        }
        return o.ToArray();
    }

    // ---------------------------------------------------------------- animator

    public static double[] AnimatorStartingValues(double[] unused)
    {
        ParticleAnimator m = Animator();
        List<double> o = new List<double>();
        o.Add(m.doesAnimateColor ? 1 : 0);
        o.Add(m.sizeGrow);
        o.Add(m.damping);
        o.Add(m.autodestruct ? 1 : 0);
        AddVector(o, m.worldRotationAxis);
        AddVector(o, m.localRotationAxis);
        AddVector(o, m.rndForce);
        AddVector(o, m.force);
        Color[] colors = m.colorAnimation;
        o.Add(colors.Length);
        foreach (Color c in colors)
            AddColor(o, c);
        return o.ToArray();
    }

    // (sizeGrow, damping, autodestruct, doesAnimateColor) stored and read back.
    public static double[] AnimatorScalars(double[] a)
    {
        ParticleAnimator m = Animator();
        m.sizeGrow = (float)a[0];
        m.damping = (float)a[1];
        m.autodestruct = a[2] != 0;
        m.doesAnimateColor = a[3] != 0;
        return new double[] { m.sizeGrow, m.damping, m.autodestruct ? 1 : 0, m.doesAnimateColor ? 1 : 0 };
    }

    // (count): colours (i / 10, 0.5, 1 - i / 10, i / 4) assigned, -1 for
    // null; the colours read back afterwards (20 numbers), what was raised
    // in the trace.
    public static double[] SetColorAnimation(double[] a)
    {
        ParticleAnimator m = Animator();
        Color[] colors = null;
        if (a[0] >= 0)
        {
            colors = new Color[(int)a[0]];
            for (int i = 0; i < colors.Length; ++i)
                colors[i] = new Color(i / 10.0f, 0.5f, 1 - i / 10.0f, i / 4.0f);
        }
        Raised(delegate { m.colorAnimation = colors; });
        List<double> o = new List<double>();
        foreach (Color c in m.colorAnimation)
            AddColor(o, c);
        return o.ToArray();
    }

    // ---------------------------------------------------------------- renderer

    public static double[] RendererStartingValues(double[] unused)
    {
        ParticleRenderer r = Renderer();
        return new double[] { (int)r.particleRenderMode, r.lengthScale, r.velocityScale, r.maxParticleSize,
                              r.uvAnimationXTile, r.uvAnimationYTile, r.uvAnimationCycles, r.cameraVelocityScale,
                              r.uvTiles.Length };
    }

    // (x tiles, y tiles): both stored and read back with the alias, and the
    // tiles the sheet then has (count, then x, y, width, height of each).
    public static double[] SetTiles(double[] a)
    {
        ParticleRenderer r = Renderer();
        r.uvAnimationXTile = (int)a[0];
        r.uvAnimationYTile = (int)a[1];
        List<double> o = new List<double>();
        o.Add(r.uvAnimationXTile);
        o.Add(r.uvAnimationYTile);
        o.Add(r.uvAnimationXTileAlias);
        AddTiles(o, r.uvTiles);
        return o.ToArray();
    }

    // (count): that many tiles (i, 2i, 0.5, 0.25) assigned, -1 for null,
    // after a 2 x 2 sheet; the tiles read back (count, then four numbers
    // each), what was raised in the trace.
    public static double[] SetUVTiles(double[] a)
    {
        ParticleRenderer r = Renderer();
        r.uvAnimationXTile = 2;
        r.uvAnimationYTile = 2;
        Rect[] tiles = null;
        if (a[0] >= 0)
        {
            tiles = new Rect[(int)a[0]];
            for (int i = 0; i < tiles.Length; ++i)
                tiles[i] = new Rect(i, 2 * i, 0.5f, 0.25f);
        }
        Raised(delegate { r.uvTiles = tiles; });
        List<double> o = new List<double>();
        AddTiles(o, r.uvTiles);
        return o.ToArray();
    }

    // (cycles, mode, maxParticleSize through the alias, lengthScale,
    // velocityScale, cameraVelocityScale): stored and read back, the size
    // under both names.
    public static double[] RendererScalars(double[] a)
    {
        ParticleRenderer r = Renderer();
        r.uvAnimationCycles = (float)a[0];
        r.particleRenderMode = (ParticleRenderMode)(int)a[1];
        r.maxParticleSizeAlias = (float)a[2];
        r.lengthScale = (float)a[3];
        r.velocityScale = (float)a[4];
        r.cameraVelocityScale = (float)a[5];
        return new double[] { r.uvAnimationCycles, (int)r.particleRenderMode, r.maxParticleSize, r.maxParticleSizeAlias,
                              r.lengthScale, r.velocityScale, r.cameraVelocityScale };
    }

    // Each curve read after a curve was assigned: 1 when null.
    public static double[] Curves(double[] unused)
    {
        ParticleRenderer r = Renderer();
        AnimationCurve curve = new AnimationCurve(new Keyframe(0, 1), new Keyframe(1, 2));
        r.widthCurve = curve;
        r.heightCurve = curve;
        r.rotationCurve = curve;
        return new double[] { r.widthCurve == null ? 1 : 0, r.heightCurve == null ? 1 : 0, r.rotationCurve == null ? 1 : 0 };
    }

    // ---------------------------------------------------------------- missing receivers

    // The three components' calls on null references, then on the
    // components of a destroyed game object, each raising into the trace.
    public static double[] MissingReceivers(double[] unused)
    {
        ParticleEmitter e = null;
        ParticleAnimator m = null;
        ParticleRenderer r = null;
        for (int pass = 0; pass < 2; ++pass)
        {
            Raised(delegate { e.minSize = 1; });
            Raised(delegate { e.worldVelocity = Vector3.one; });
            Raised(delegate { e.Emit(); });
            Raised(delegate { e.Emit(Vector3.zero, Vector3.zero, 1, 1, Color.white); });
            Raised(delegate { e.particles = new Particle[1]; });
            Raised(delegate { m.damping = 1; });
            Raised(delegate { r.uvAnimationXTile = 2; });
            e = Emitter();
            m = Animator();
            r = Renderer();
            Object.DestroyImmediate(s_System);
            s_System = null;
        }
        return new double[0];
    }
}
