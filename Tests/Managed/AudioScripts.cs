using System;
using System.Collections.Generic;
using System.Reflection;
using System.Reflection.Emit;
using ZorvaEngine;
using Object = ZorvaEngine.Object;

// Scripts' audio, handed back as numbers for the native tests. The native
// test makes the game objects, their components and the clips (each clip on
// a source of its own object, so a script reaches it by name); the probe
// finds them by name. A caught exception is a code as ProbeObjects gives it;
// the objects a probe makes are kept there for the clean-up.
public static class AudioProbe
{
    static double Code(Action action)
    {
        return ProbeObjects.Code(action);
    }

    static AudioSource SourceOf(string name)
    {
        return GameObject.Find(name).audio;
    }

    // The clip held by the source of the object named "Clip<n>".
    static AudioClip ClipOf(int n)
    {
        return SourceOf("Clip" + n).clip;
    }

    static double B(bool b)
    {
        return b ? 1 : 0;
    }

    // The test's clean-up: what the probes made, and the objects that
    // PlayClipAtPosition left.
    public static double[] CleanUp(double[] unused)
    {
        foreach (Object found in Object.FindObjectsOfType(typeof(AudioSource)))
            if (found != null && ((AudioSource)found).gameObject.name == "One shot audio")
                Object.DestroyImmediate(((AudioSource)found).gameObject);
        return ProbeObjects.DestroyAll();
    }

    // ---------------------------------------------------------------- sources

    // Writes setting `which` of the source "Speaker" with the value, then
    // reads it back.
    public static double[] SourceSetAndRead(double[] a)
    {
        AudioSource s = SourceOf("Speaker");
        int which = (int)a[0];
        float v = (float)a[1];
        bool flag = v != 0;
        switch (which)
        {
            case 0: s.volume = v; return new double[] { s.volume };
            case 1: s.pitch = v; return new double[] { s.pitch };
            case 2: s.priority = (int)a[1]; return new double[] { s.priority };
            case 3: s.minDistance = v; return new double[] { s.minDistance };
            case 4: s.maxDistance = v; return new double[] { s.maxDistance };
            case 5: s.pan = v; return new double[] { s.pan };
            case 6: s.dopplerLevel = v; return new double[] { s.dopplerLevel };
            case 7: s.panLevel = v; return new double[] { s.panLevel };
            case 8: s.spread = v; return new double[] { s.spread };
            case 9: s.mute = flag; return new double[] { B(s.mute) };
            case 10: s.loop = flag; return new double[] { B(s.loop) };
            case 11: s.playOnAwake = flag; return new double[] { B(s.playOnAwake) };
            case 12: s.rolloffMode = (AudioRolloffMode)(int)a[1]; return new double[] { (int)s.rolloffMode };
            case 13: s.velocityUpdateMode = (AudioVelocityUpdateMode)(int)a[1]; return new double[] { (int)s.velocityUpdateMode };
            case 14: s.ignoreListenerVolume = flag; return new double[] { B(s.ignoreListenerVolume) };
            case 15: s.bypassEffects = flag; return new double[] { B(s.bypassEffects) };
        }
        return new double[0];
    }

    // The curve-backed settings of the source "Speaker", read only.
    public static double[] CurveReads(double[] unused)
    {
        AudioSource s = SourceOf("Speaker");
        return new double[] { s.panLevel, s.spread };
    }

    // The source "Speaker": isPlaying, time, timeSamples.
    public static double[] SourceState(double[] unused)
    {
        AudioSource s = SourceOf("Speaker");
        return new double[] { B(s.isPlaying), s.time, s.timeSamples };
    }

    // Playback of the source "Speaker": 0 Play(), 1 Play(delay), 2 Pause(),
    // 3 Stop(), 4 PlayOneShot(clip n) at scale 1, 5 time = value,
    // 6 timeSamples = value, 7 clip = clip n (-1 null), then isPlaying.
    public static double[] SourceDo(double[] a)
    {
        AudioSource s = SourceOf("Speaker");
        switch ((int)a[0])
        {
            case 0: s.Play(); break;
            case 1: s.Play((ulong)a[1]); break;
            case 2: s.Pause(); break;
            case 3: s.Stop(); break;
            case 4: s.PlayOneShot(ClipOf((int)a[1])); break;
            case 5: s.time = (float)a[1]; break;
            case 6: s.timeSamples = (int)a[1]; break;
            case 7: s.clip = a[1] < 0 ? null : ClipOf((int)a[1]); break;
        }
        return new double[] { B(s.isPlaying) };
    }

    // Play with the largest delay: a code, then isPlaying.
    public static double[] PlayWithLargestDelay(double[] unused)
    {
        AudioSource s = SourceOf("Speaker");
        return new double[] { Code(() => s.Play(ulong.MaxValue)), B(s.isPlaying) };
    }

    // One-shots of a null clip and of a destroyed clip (the clip of "Clip<n>").
    public static double[] OneShotsOfNullAndDestroyedClips(double[] a)
    {
        AudioSource s = SourceOf("Speaker");
        AudioClip doomed = ClipOf((int)a[0]);
        Object.DestroyImmediate(doomed);
        return new double[] {
            Code(() => s.PlayOneShot(null)),
            Code(() => s.PlayOneShot(null, 0.5f)),
            Code(() => s.PlayOneShot(doomed)),
            B(s.isPlaying),
        };
    }

    // One-shots on the destroyed source of "Gone": a null clip returns
    // before the source is looked at; the clip n reaches it.
    public static double[] OneShotsOnADestroyedSource(double[] a)
    {
        AudioSource s = SourceOf("Gone");
        AudioClip clip = ClipOf((int)a[0]);
        Object.DestroyImmediate(s);
        return new double[] { Code(() => s.PlayOneShot(null)), Code(() => s.PlayOneShot(clip)) };
    }

    // The retired accessors: each read and each write once.
    public static double[] RetiredAccessors(double[] unused)
    {
        AudioSource s = SourceOf("Speaker");
#pragma warning disable 618
        double[] o = new double[] { s.minVolume, s.maxVolume, s.rolloffFactor };
        s.minVolume = 0.5f;
        s.maxVolume = 0.5f;
        s.rolloffFactor = 0.5f;
#pragma warning restore 618
        return o;
    }

    // PlayClipAtPosition of clip n at the point, with a volume when a[4] is
    // given: a code, then for each object named as the routine names its
    // object: the position, the sources on it and the first one's volume,
    // clip name length and isPlaying.
    public static double[] ClipAtPosition(double[] a)
    {
        AudioClip clip = a[0] < 0 ? null : ClipOf((int)a[0]);
        Vector3 p = new Vector3((float)a[1], (float)a[2], (float)a[3]);
        double code = a.Length > 4
            ? Code(() => AudioSource.PlayClipAtPosition(clip, p, (float)a[4]))
            : Code(() => AudioSource.PlayClipAtPosition(clip, p));
        List<double> o = new List<double> { code };
        o.AddRange(ClipAtPositionObjects(null));
        return o.ToArray();
    }

    // The objects made by PlayClipAtPosition that still exist: their count,
    // then per object its position, its number of sources and the first
    // source's volume, isPlaying and whether it holds the given clip.
    public static double[] ClipAtPositionObjects(double[] unused)
    {
        List<double> o = new List<double>();
        Object[] all = Object.FindObjectsOfType(typeof(AudioSource));
        int count = 0;
        List<double> each = new List<double>();
        foreach (Object found in all)
        {
            AudioSource s = (AudioSource)found;
            if (s.gameObject.name != "One shot audio")
                continue;
            ++count;
            Vector3 p = s.transform.position;
            each.Add(p.x);
            each.Add(p.y);
            each.Add(p.z);
            each.Add(s.gameObject.GetComponents(typeof(AudioSource)).Length);
            each.Add(s.volume);
            each.Add(B(s.isPlaying));
        }
        o.Add(count);
        o.AddRange(each);
        return o.ToArray();
    }

    // ---------------------------------------------------------------- mix readers

    // The count forms of the source "Speaker" and of the listener: lengths,
    // then the largest magnitude in each.
    public static double[] CountReaders(double[] a)
    {
        int count = (int)a[0];
        AudioSource s = SourceOf("Speaker");
        float[][] arrays = {
            s.GetOutputData(count, 0),
            s.GetSpectrumData(count, 0, FFTWindow.Hanning),
            AudioListener.GetOutputData(count, 0),
            AudioListener.GetSpectrumData(count, 0, FFTWindow.Hanning),
        };
        List<double> o = new List<double>();
        foreach (float[] array in arrays)
            o.Add(array.Length);
        foreach (float[] array in arrays)
        {
            double most = 0;
            foreach (float f in array)
                most = Math.Max(most, Math.Abs(f));
            o.Add(most);
        }
        return o.ToArray();
    }

    // Negative counts: the class library's overflow exception, one code each.
    public static double[] NegativeCounts(double[] unused)
    {
        AudioSource s = SourceOf("Speaker");
        return new double[] {
            Code(() => s.GetOutputData(-1, 0)),
            Code(() => s.GetSpectrumData(-1, 0, FFTWindow.Rectangular)),
            Code(() => AudioListener.GetOutputData(-1, 0)),
            Code(() => AudioListener.GetSpectrumData(-1, 0, FFTWindow.Rectangular)),
        };
    }

    static readonly float[] gSpectrum = new float[1024];
    static readonly float[] gWave = new float[1024];

    // The listener's spectrum of channel 0 into one kept array with the
    // window (a[0]) from the listener (a[1] = 0) or the source "Speaker":
    // the bytes the collector handed out meanwhile, then the array.
    public static double[] SpectrumInPlace(double[] a)
    {
        FFTWindow window = (FFTWindow)(int)a[0];
        bool fromListener = a[1] == 0;
        AudioSource s = SourceOf("Speaker");
        // Once before measuring, so the first call's own set-up does not count.
        if (fromListener)
            AudioListener.GetSpectrumData(gSpectrum, 0, window);
        else
            s.GetSpectrumData(gSpectrum, 0, window);
        long before = GC.GetTotalMemory(false);
        if (fromListener)
            AudioListener.GetSpectrumData(gSpectrum, 0, window);
        else
            s.GetSpectrumData(gSpectrum, 0, window);
        long after = GC.GetTotalMemory(false);
        List<double> o = new List<double> { after - before };
        foreach (float f in gSpectrum)
            o.Add(f);
        return o.ToArray();
    }

    // The output of channel a[0] into a kept array filled with 7 first,
    // from the listener (a[1] = 0) or the source: the array.
    public static double[] OutputInPlace(double[] a)
    {
        for (int i = 0; i < gWave.Length; ++i)
            gWave[i] = 7;
        if (a[1] == 0)
            AudioListener.GetOutputData(gWave, (int)a[0]);
        else
            SourceOf("Speaker").GetOutputData(gWave, (int)a[0]);
        List<double> o = new List<double>();
        foreach (float f in gWave)
            o.Add(f);
        return o.ToArray();
    }

    // The bytes the collector handed out over 100 rounds of the four array
    // forms into kept arrays (after one round to set them up).
    public static double[] ArrayFormsAllocation(double[] unused)
    {
        AudioSource s = SourceOf("Speaker");
        long before = 0;
        for (int round = 0; round <= 100; ++round)
        {
            if (round == 1)
                before = GC.GetTotalMemory(false);
            s.GetOutputData(gWave, 0);
            s.GetSpectrumData(gSpectrum, 0, FFTWindow.Blackman);
            AudioListener.GetOutputData(gWave, 0);
            AudioListener.GetSpectrumData(gSpectrum, 0, FFTWindow.Blackman);
        }
        return new double[] { GC.GetTotalMemory(false) - before };
    }

    // The four array forms with a null array: one code each.
    public static double[] NullArrays(double[] unused)
    {
        AudioSource s = SourceOf("Speaker");
        return new double[] {
            Code(() => s.GetOutputData(null, 0)),
            Code(() => s.GetSpectrumData(null, 0, FFTWindow.Rectangular)),
            Code(() => AudioListener.GetOutputData(null, 0)),
            Code(() => AudioListener.GetSpectrumData(null, 0, FFTWindow.Rectangular)),
        };
    }

    // ---------------------------------------------------------------- listener and settings

    // The listener's volume set to a[0], then read; the pause set to a[1]
    // (when given), then read.
    public static double[] ListenerSwitches(double[] a)
    {
        AudioListener.volume = (float)a[0];
        if (a.Length > 1)
            AudioListener.pause = a[1] != 0;
        return new double[] { AudioListener.volume, B(AudioListener.pause) };
    }

    // The velocity update modes of the listener and the source on "Ear",
    // both set to a[0] when given, then read.
    public static double[] VelocityModes(double[] a)
    {
        GameObject ear = GameObject.Find("Ear");
        AudioListener l = (AudioListener)ear.GetComponent(typeof(AudioListener));
        AudioSource s = ear.audio;
        if (a.Length > 0)
        {
            l.velocityUpdateMode = (AudioVelocityUpdateMode)(int)a[0];
            s.velocityUpdateMode = (AudioVelocityUpdateMode)(int)a[0];
        }
        return new double[] { (int)l.velocityUpdateMode, (int)s.velocityUpdateMode };
    }

    // The settings: driverCaps, speakerMode and outputSampleRate, after
    // setting speakerMode to a[0] when given.
    public static double[] Settings(double[] a)
    {
        if (a.Length > 0)
            AudioSettings.speakerMode = (AudioSpeakerMode)(int)a[0];
        return new double[] { (int)AudioSettings.driverCaps, (int)AudioSettings.speakerMode, AudioSettings.outputSampleRate };
    }

    // ---------------------------------------------------------------- clips

    // The clip n: length, samples, channels, frequency, isReadyToPlay.
    public static double[] ClipFacts(double[] a)
    {
        AudioClip c = ClipOf((int)a[0]);
        return new double[] { c.length, c.samples, c.channels, c.frequency, B(c.isReadyToPlay) };
    }

    // ---------------------------------------------------------------- reverb zones and filters

    static readonly string[] kZoneFields = {
        "minDistance", "maxDistance", "reverbPreset", "room", "roomHF", "roomLF", "decayTime", "decayHFRatio",
        "reflections", "reflectionsDelay", "reverb", "reverbDelay", "HFReference", "LFReference",
        "roomRolloffFactor", "diffusion", "density",
    };

    static readonly Dictionary<string, string[]> kFilterFields = new Dictionary<string, string[]> {
        { "AudioLowPassFilter", new[] { "cutoffFrequency", "lowpassResonaceQ" } },
        { "AudioHighPassFilter", new[] { "cutoffFrequency", "highpassResonaceQ" } },
        { "AudioDistortionFilter", new[] { "distortionLevel" } },
        { "AudioEchoFilter", new[] { "delay", "decayRatio", "dryMix", "wetMix" } },
        { "AudioChorusFilter", new[] { "dryMix", "wetMix1", "wetMix2", "wetMix3", "delay", "rate", "depth", "feedback" } },
        { "AudioReverbFilter", new[] {
            "dryLevel", "room", "roomHF", "roomRolloff", "decayTime", "decayHFRatio", "reflectionsLevel",
            "reflectionsDelay", "reverbLevel", "reverbDelay", "diffusion", "density", "hfReference", "roomLF",
            "lFReference", "reverbPreset" } },
    };

    static double ReadProperty(object target, string name)
    {
        object value = target.GetType().GetProperty(name).GetValue(target, null);
        return value is Enum ? (int)value : Convert.ToDouble(value);
    }

    static void WriteProperty(object target, string name, double value)
    {
        PropertyInfo p = target.GetType().GetProperty(name);
        object v;
        if (p.PropertyType.IsEnum)
            v = Enum.ToObject(p.PropertyType, (int)value);
        else if (p.PropertyType == typeof(int))
            v = (int)value;
        else
            v = (float)value;
        p.SetValue(target, v, null);
    }

    static List<double> ReadAll(object target, string[] fields)
    {
        List<double> o = new List<double>();
        foreach (string f in fields)
            o.Add(ReadProperty(target, f));
        return o;
    }

    // The zone on "Zone": field a[0] (by index) set to a[1] when given,
    // then every field in order.
    public static double[] Zone(double[] a)
    {
        AudioReverbZone z = (AudioReverbZone)GameObject.Find("Zone").GetComponent(typeof(AudioReverbZone));
        if (a.Length > 1)
            WriteProperty(z, kZoneFields[(int)a[0]], a[1]);
        return ReadAll(z, kZoneFields).ToArray();
    }

    static Type EngineType(string name)
    {
        return typeof(AudioSource).Assembly.GetType("ZorvaEngine." + name);
    }

    // A new component of the filter class (by its index in the table) on a
    // new game object: its fields in order.
    public static double[] NewFilter(double[] a)
    {
        string name = new List<string>(kFilterFields.Keys)[(int)a[0]];
        GameObject go = ProbeObjects.Keep(new GameObject("Fresh" + (int)a[0]));
        // A filter needs a source or a listener beside it.
        go.AddComponent(typeof(AudioSource));
        Component c = go.AddComponent(EngineType(name));
        return ReadAll(c, kFilterFields[name]).ToArray();
    }

    // The filter of class index a[0] on "Effect<index>": field a[1] set to
    // a[2], then every field.
    public static double[] SetFilter(double[] a)
    {
        string name = new List<string>(kFilterFields.Keys)[(int)a[0]];
        Component c = GameObject.Find("Effect" + (int)a[0]).GetComponent(EngineType(name));
        WriteProperty(c, kFilterFields[name][(int)a[1]], a[2]);
        return ReadAll(c, kFilterFields[name]).ToArray();
    }

    // ---------------------------------------------------------------- every internal call

    static readonly string[] kAudioClasses = {
        "AudioSettings", "AudioClip", "AudioListener", "AudioSource", "AudioReverbZone", "AudioLowPassFilter",
        "AudioHighPassFilter", "AudioDistortionFilter", "AudioEchoFilter", "AudioChorusFilter", "AudioReverbFilter",
    };

    static List<MethodInfo> InternalCalls(Type type)
    {
        List<MethodInfo> calls = new List<MethodInfo>();
        const BindingFlags all = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance |
                                 BindingFlags.Static | BindingFlags.DeclaredOnly;
        foreach (MethodInfo m in type.GetMethods(all))
            if ((m.GetMethodImplementationFlags() & MethodImplAttributes.InternalCall) != 0)
                calls.Add(m);
        return calls;
    }

    // A call of the method with the receiver given as the first argument,
    // as compiled code makes it: no reflection check stands before the engine.
    static Action<object, object[]> DirectCall(MethodInfo m)
    {
        List<Type> types = new List<Type>();
        if (!m.IsStatic)
            types.Add(m.DeclaringType);
        foreach (ParameterInfo p in m.GetParameters())
            types.Add(p.ParameterType);
        DynamicMethod dm = new DynamicMethod("Direct" + m.Name, typeof(void), types.ToArray(), typeof(AudioProbe).Module, true);
        ILGenerator il = dm.GetILGenerator();
        for (int i = 0; i < types.Count; ++i)
            il.Emit(OpCodes.Ldarg, (short)i);
        il.Emit(OpCodes.Call, m);
        if (m.ReturnType != typeof(void))
            il.Emit(OpCodes.Pop);
        il.Emit(OpCodes.Ret);
        return (receiver, arguments) => {
            List<object> all = new List<object>();
            if (!m.IsStatic)
                all.Add(receiver);
            all.AddRange(arguments);
            try
            {
                dm.Invoke(null, all.ToArray());
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        };
    }

    static object[] Arguments(MethodInfo m, object receiver, AudioClip clip)
    {
        List<object> o = new List<object>();
        foreach (ParameterInfo p in m.GetParameters())
        {
            Type t = p.ParameterType;
            if (t == typeof(float[]))
                o.Add(new float[64]);
            else if (t == typeof(AudioClip))
                o.Add(clip);
            else if (t == typeof(AudioSource))
                o.Add(receiver);
            else if (t.IsEnum)
                o.Add(Enum.ToObject(t, 0));
            else
                o.Add(Activator.CreateInstance(t));
        }
        return o.ToArray();
    }

    // The count of audio internal calls, the calls whose receiver is an
    // engine object, then for each of those the codes with a null and with
    // a destroyed receiver, as class-index x 1000 + method-index rows:
    // a row reads (class x 1000 + index, null code, destroyed code).
    // The receivers are the components of "Doomed" and the clip of "Clip<a[0]>",
    // destroyed before the calls; a[1] is a live clip's index.
    public static double[] DeadReceiversOfEveryCall(double[] a)
    {
        GameObject doomed = GameObject.Find("Doomed");
        Dictionary<Type, Object> receivers = new Dictionary<Type, Object>();
        foreach (string name in kAudioClasses)
        {
            Type t = EngineType(name);
            if (t == typeof(AudioClip))
                receivers[t] = ClipOf((int)a[0]);
            else if (t.IsSubclassOf(typeof(Component)))
                receivers[t] = doomed.GetComponent(t);
        }
        AudioClip live = ClipOf((int)a[1]);
        foreach (Object o in receivers.Values)
            Object.DestroyImmediate(o);

        int total = 0;
        List<double> rows = new List<double>();
        for (int c = 0; c < kAudioClasses.Length; ++c)
        {
            Type t = EngineType(kAudioClasses[c]);
            List<MethodInfo> calls = InternalCalls(t);
            total += calls.Count;
            for (int i = 0; i < calls.Count; ++i)
            {
                MethodInfo m = calls[i];
                bool takesSource = false;
                foreach (ParameterInfo p in m.GetParameters())
                    takesSource |= p.ParameterType == typeof(AudioSource);
                if (m.IsStatic && !takesSource)
                    continue;
                Action<object, object[]> call = DirectCall(m);
                Object dead = receivers[t];
                rows.Add(c * 1000 + i);
                rows.Add(Code(() => call(null, Arguments(m, null, live))));
                rows.Add(Code(() => call(dead, Arguments(m, dead, live))));
            }
        }
        List<double> result = new List<double> { total, rows.Count / 3 };
        result.AddRange(rows);
        return result.ToArray();
    }

    // What the audio classes add to Object: the fields they declare
    // themselves (constants aside) and their finalizers, summed.
    public static double[] DeclaredFields(double[] unused)
    {
        const BindingFlags all = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance |
                                 BindingFlags.Static | BindingFlags.DeclaredOnly;
        double fields = 0, finalizers = 0;
        foreach (string name in kAudioClasses)
        {
            Type t = EngineType(name);
            foreach (FieldInfo f in t.GetFields(all))
                if (!f.IsLiteral)
                    ++fields;
            if (t.GetMethod("Finalize", all) != null)
                ++finalizers;
        }
        return new double[] { fields, finalizers };
    }
}
