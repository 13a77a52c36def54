using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Runtime.Serialization;
using System.Text;
using System.Threading;
using ZorvaEngine;
using Object = ZorvaEngine.Object;
using Random = ZorvaEngine.Random;

// Scripts' web requests against the native test's loopback server. The
// native test hands the server's address to SetServer, pumps the run loop
// between the calls (the downloads' callbacks arrive there) and reads the
// results: numbers from the probes, texts from the trace.
public class WebRequestHost : MonoBehaviour
{
    public static string s_Server;
    public static WWW s_Download;

    IEnumerator YieldDownload(string path)
    {
        s_Download = new WWW(s_Server + path);
        Trace.Add("www:0");
        yield return s_Download;
        Trace.Add("www:1 " + (s_Download.isDone ? "done" : "running"));
    }

    // Yields the download already made (finished by now).
    IEnumerator YieldFinished()
    {
        Trace.Add("finished:0");
        yield return s_Download;
        Trace.Add("finished:1");
    }

    // Starts the download of the path for the probes below.
    void Open(string path)
    {
        s_Download = new WWW(s_Server + path);
    }

    // The same for a whole URL (the test adds user information to it).
    void OpenURL(string url)
    {
        s_Download = new WWW(url);
    }

    void Post(string path)
    {
        Hashtable headers = new Hashtable();
        headers["X-First"] = "one";
        headers["X-Second"] = "two words";
        s_Download = new WWW(s_Server + path, Encoding.UTF8.GetBytes("posted body \u00e9"), headers);
    }

    // Header entries that would add lines to the request.
    void PostBrokenHeaders(string path)
    {
        Hashtable headers = new Hashtable();
        headers["X-Kept"] = "kept";
        headers["X-Value-Break"] = "a\r\nInjected-Value: 1";
        headers["X-Name-Break\r\nInjected-Name"] = "b";
        s_Download = new WWW(s_Server + path, new byte[] { 1, 2, 3 }, headers);
    }

    // InitWWW with a header array of odd length: the last name has no value.
    void OpenWithOddHeaders(string path)
    {
        WWW download = (WWW)FormatterServices.GetUninitializedObject(typeof(WWW));
        MethodInfo init = typeof(WWW).GetMethod("InitWWW", BindingFlags.NonPublic | BindingFlags.Instance);
        // A body, since a request without one sends no headers.
        init.Invoke(download, new object[] { s_Server + path, new byte[] { 1 }, new string[] { "X-Paired", "value", "X-Alone" } });
        s_Download = download;
    }

    // The response as text, traced.
    void TraceText(string unused)
    {
        Trace.Add(s_Download.responseText);
    }

    void TraceError(string unused)
    {
        Trace.Add(s_Download.error == null ? "<null>" : s_Download.error);
    }

    void TraceURL(string unused)
    {
        Trace.Add(s_Download.url);
    }

    void LoadZorvaWeb(string unused)
    {
        s_Download.LoadZorvaWeb();
    }

    // GetURL of the path: what a download holds at the moment it starts.
    void TraceGetURL(string path)
    {
        Trace.Add("[" + WWW.GetURL(s_Server + path) + "]");
    }

    // The form's request: url-encoded or multipart, as the form decides.
    void PostForm(string which)
    {
        WebForm form = WebRequestForms.Make(which);
        s_Download = new WWW(s_Server + "/form", form);
    }
}

// The forms the tests send, by name.
public static class WebRequestForms
{
    public static readonly byte[] PngSignature = { 137, 80, 78, 71, 13, 10, 26, 10 };

    public static byte[] PngLike(int length)
    {
        byte[] bytes = new byte[length];
        Array.Copy(PngSignature, bytes, Math.Min(length, PngSignature.Length));
        for (int i = PngSignature.Length; i < length; i++)
            bytes[i] = (byte)i;
        return bytes;
    }

    public static string Boundary(WebForm form)
    {
        string type = (string)form.headers["Content-Type"];
        int start = type.IndexOf("boundary=\"", StringComparison.Ordinal);
        return start < 0 ? null : type.Substring(start + 10, type.Length - start - 11);
    }

    public static WebForm Make(string which)
    {
        WebForm form = new WebForm();
        switch (which)
        {
            case "text":
                form.AddTextField("name", "value");
                form.AddTextField("second", "two words & more");
                form.AddTextField("count", 42);
                break;
            case "mixed":
                form.AddTextField("before", "text first");
                form.AddTextField("wide", "\u00e9t\u00e9", Encoding.Unicode);
                form.AddBinaryField("eight", PngLike(8));
                form.AddBinaryField("nine", PngLike(9));
                form.AddBinaryField("named", new byte[] { 0, 1, 2 }, "given.bin");
                form.AddBinaryField("typed", new byte[] { 3 }, "t.txt", "text/x-test");
                form.AddTextField("Gr\u00fc\u00dfe", "non-ASCII name");
                form.AddBinaryField("file", new byte[] { 4 }, "na\u00efve \"quoted\".bin");
                form.AddTextField("with \"quote\"", "q");
                form.AddTextField("back\\slash", "b");
                form.AddTextField("=?looks-encoded?=", "e");
                break;
            case "collision":
                form.AddBinaryField("first", new byte[] { 1 });
                string drawn = Boundary(form);
                // Contents that hold the boundary as a delimiter line.
                byte[] trap = Encoding.ASCII.GetBytes("head\r\n--" + drawn + "\r\nContent-Type: text/plain\r\n\r\ntail");
                form.AddBinaryField("trap", trap);
                Trace.Add(Boundary(form) == drawn ? "same boundary" : "new boundary");
                break;
        }
        return form;
    }
}

public static class WebRequestProbe
{
    static double B(bool b)
    {
        return b ? 1 : 0;
    }

    static WWW Current
    {
        get { return WebRequestHost.s_Download; }
    }

    public static double[] CleanUp(double[] unused)
    {
        return ProbeObjects.DestroyAll();
    }

    public static double[] SetServer(double[] a)
    {
        WebRequestHost.s_Server = "http://127.0.0.1:" + (int)a[0];
        return new double[0];
    }

    // Lets go of the download, for its finalizer.
    public static double[] Forget(double[] unused)
    {
        WebRequestHost.s_Download = null;
        return new double[0];
    }

    public static double[] IsDone(double[] unused)
    {
        return new double[] { B(Current.isDone) };
    }

    // isDone, progress, uploadProgress, size, bytes.Length, error is null.
    public static double[] State(double[] unused)
    {
        WWW w = Current;
        return new double[] { B(w.isDone), w.progress, w.uploadProgress, w.size, w.bytes.Length, B(w.error == null) };
    }

    // Byte i of the bytes (for the generated body), and their sum.
    public static double[] BytesAt(double[] a)
    {
        byte[] bytes = Current.bytes;
        double sum = 0;
        foreach (byte b in bytes)
            sum += b;
        return new double[] { bytes[(int)a[0]], sum };
    }

    // The texture made now: width, height, format.
    public static double[] Texture(double[] unused)
    {
        Texture2D texture = ProbeObjects.Keep(Current.texture);
        return new double[] { texture.width, texture.height, (int)texture.format };
    }

    // A texture of the URL at once, without waiting: the placeholder.
    public static double[] TextureOfURL(double[] unused)
    {
        Texture2D texture = ProbeObjects.Keep(WWW.TextureOfURL(WebRequestHost.s_Server + "/bytes?size=100000&chunk=1000&delay=20"));
        return new double[] { texture.width, texture.height };
    }

    // LoadImageIntoTexture into a 2 x 2 texture: its size afterwards.
    public static double[] LoadIntoExisting(double[] unused)
    {
        Texture2D texture = ProbeObjects.Keep(new Texture2D(2, 2));
        Current.LoadImageIntoTexture(texture);
        double missing = ProbeObjects.Code(delegate { Current.LoadImageIntoTexture(null); });
        return new double[] { texture.width, texture.height, missing };
    }

    // Reads, writes and reads the thread priority.
    public static double[] ThreadPriorities(double[] unused)
    {
        WWW w = Current;
        double before = (int)w.threadPriority;
        w.threadPriority = ZorvaEngine.ThreadPriority.Low;
        double low = (int)w.threadPriority;
        w.threadPriority = ZorvaEngine.ThreadPriority.High;
        return new double[] { before, low, (int)w.threadPriority };
    }

    // Dispose twice; then what the members do: error text is 1 when it is
    // the cancelled text, then the codes of bytes, isDone, texture and the
    // message of the bytes' exception is 1 when it is the disposed text.
    public static double[] AfterDispose(double[] unused)
    {
        WWW w = Current;
        w.Dispose();
        w.Dispose();
        string message = null;
        try
        {
            byte[] unusedBytes = w.bytes;
        }
        catch (NullReferenceException e)
        {
            message = e.Message;
        }
        return new double[] { B(w.error == "WWW request was cancelled"), ProbeObjects.Code(delegate { byte[] b = w.bytes; }),
                              ProbeObjects.Code(delegate { bool d = w.isDone; }),
                              ProbeObjects.Code(delegate { Texture2D t = w.texture; }),
                              B(message == "WWW class has already been disposed.") };
    }

    // The two members that need a finished download, asked before: their codes.
    public static double[] BeforeDone(double[] unused)
    {
        WWW w = Current;
        return new double[] { ProbeObjects.Code(delegate { string t = w.responseText; }),
                              ProbeObjects.Code(delegate { Dictionary<string, string> h = w.responseHeaderTable; }) };
    }

    // The response header table on this device (none kept), and oggVorbis.
    public static double[] HeadersAndOgg(double[] unused)
    {
        WWW w = Current;
        return new double[] { w.responseHeaderTable.Count, w.responseHeadersString.Length, B(w.oggVorbis == null) };
    }

    // The audio clip over the download: 1 when made, its 3D flag.
    public static double[] AudioClipOf(double[] a)
    {
        AudioClip clip = Current.GetAudioClip(a[0] != 0, a[1] != 0);
        if (clip == null)
            return new double[] { 0 };
        ProbeObjects.Keep(clip);
        GameObject speaker = ProbeObjects.Keep(new GameObject("Web speaker"));
        AudioSource source = speaker.AddComponent<AudioSource>();
        source.clip = clip;
        source.Play();
        return new double[] { 1, B(clip.isReadyToPlay) };
    }

    // The download's asset bundle: 1 when there is one, its picture's width,
    // 1 when a second read gives the same bundle; then it is unloaded.
    public static double[] BundleOfDownload(double[] unused)
    {
        AssetBundle bundle = Current.assetBundle;
        if (bundle == null)
            return new double[] { 0 };
        Texture2D picture = bundle.Load("Picture", typeof(Texture2D)) as Texture2D;
        double width = picture == null ? -1 : picture.width;
        bool same = object.ReferenceEquals(bundle, Current.assetBundle);
        bundle.Unload(true);
        return new double[] { 1, width, B(same) };
    }

    // Mismatches are traced; the counts of cases come back.
    public static double[] ParseHeaderTexts(double[] unused)
    {
        int cases = 0;
        Check(ref cases, "", new string[0]);
        Check(ref cases, "content-type: text/plain\r\nNo separator here\r\nX-Spaced:   padded \nX-Colon: a: b\rcontent-type: later",
              new string[] { "CONTENT-TYPE", "later", "X-SPACED", "  padded ", "X-COLON", "a: b" });
        Check(ref cases, "x-empty: \n: nameless", new string[] { "X-EMPTY", "", "", "nameless" });
        CultureInfo before = Thread.CurrentThread.CurrentCulture;
        try
        {
            // Upper-casing "i" there gives a dotted capital; header names
            // stay invariant.
            Thread.CurrentThread.CurrentCulture = new CultureInfo("tr-TR");
            Check(ref cases, "content-disposition: inline\ncharset: iso", new string[] { "CONTENT-DISPOSITION", "inline", "CHARSET", "iso" });
        }
        finally
        {
            Thread.CurrentThread.CurrentCulture = before;
        }
        double threw = ProbeObjects.Code(delegate { WWW.ParseHeaderText(null); });
        return new double[] { cases, threw };
    }

    static void Check(ref int cases, string text, string[] pairs)
    {
        cases++;
        Dictionary<string, string> table = WWW.ParseHeaderText(text);
        if (table.Count != pairs.Length / 2)
            Trace.Add("count " + table.Count + " for " + Escape(text));
        for (int i = 0; i < pairs.Length; i += 2)
        {
            string value;
            if (!table.TryGetValue(pairs[i], out value) || value != pairs[i + 1])
                Trace.Add("key " + pairs[i] + " for " + Escape(text));
        }
    }

    public static string Escape(string text)
    {
        return text.Replace("\r", "\\r").Replace("\n", "\\n");
    }

    // UrlEscape and UrlUnescape at their edges: 1 for each that holds.
    public static double[] EscapeEdges(double[] unused)
    {
        string abc = "abc";
        return new double[] { B(WWW.UrlEscape("") == ""), B(WWW.UrlEscape(null) == null),
                              B(object.ReferenceEquals(WWW.UrlUnescape(abc), abc)), B(WWW.UrlUnescape(null) == null),
                              B(WWW.UrlEscape("a b&c") == "a+b%26c"), B(WWW.UrlUnescape("a+b%26c") == "a b&c") };
    }

    // ---------------------------------------------------------------- forms

    // Forms read without a server: empty, url-encoded, the multipart framing,
    // the boundary's characters and its draws from the shared generator.
    public static double[] FormShapes(double[] unused)
    {
        WebForm empty = new WebForm();
        string emptyType = (string)empty.headers["Content-Type"];
        WebForm text = WebRequestForms.Make("text");
        string body = Encoding.ASCII.GetString(text.data);
        WebForm mixed = WebRequestForms.Make("mixed");
        string boundary = WebRequestForms.Boundary(mixed);
        byte[] data = mixed.data;
        string framing = Encoding.ASCII.GetString(data);
        bool boundaryCharacters = boundary.Length == 40;
        foreach (char c in boundary)
            boundaryCharacters &= (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // The same seed gives the same boundary; a form takes 40 draws.
        Random.seed = 1234;
        string first = WebRequestForms.Boundary(WebRequestForms.Make("mixed"));
        int afterForm = Random.Range(0, 1000000);
        Random.seed = 1234;
        string second = WebRequestForms.Boundary(WebRequestForms.Make("mixed"));
        Random.seed = 1234;
        for (int i = 0; i < 40; i++)
            Random.Range(48, 110);
        int afterDraws = Random.Range(0, 1000000);
        Trace.Add(body);
        return new double[] { empty.data.Length, B(emptyType == "application/x-www-form-urlencoded"),
                              B(framing.StartsWith("\r\n--" + boundary + "\r\n")),
                              B(framing.EndsWith("\r\n--" + boundary + "--\r\n")), B(boundaryCharacters),
                              B(first == second), B(afterForm == afterDraws) };
    }

    // ---------------------------------------------------------------- transcoding

    struct Case
    {
        public byte[] input;
        public string url;
        public string quotedPrintable;
    }

    static byte[] A(string text)
    {
        return Encoding.ASCII.GetBytes(text);
    }

    // The encoders and decoders against a table, then round trips of random
    // bytes through both schemes; mismatches are traced. The number of checks
    // comes back.
    public static double[] Transcoding(double[] unused)
    {
        int checks = 0;
        Case[] encodings = {
            new Case { input = A(" "), url = "+", quotedPrintable = "_" },
            new Case { input = new byte[] { 0, 31, 127, 255 }, url = "%00%1f%7f%ff", quotedPrintable = "=00=1F=7F=FF" },
            new Case { input = A("a%b+c=d_e"), url = "a%25b%2bc%3dd_e", quotedPrintable = "a%b+c=3Dd=5Fe" },
            new Case { input = A("\"q\"?(x)<y>\\"), url = "%22q%22%3f(x)%3cy%3e%5c", quotedPrintable = "=22q=22=3F=28x=29=3Cy=3E=5C" },
            new Case { input = A("AZaz09-.~*"), url = "AZaz09-.~*", quotedPrintable = "AZaz09-.~*" },
            new Case { input = new byte[0], url = "", quotedPrintable = "" },
        };
        foreach (Case c in encodings)
        {
            checks += 2;
            Expect(Encoding.ASCII.GetString(UrlTranscoder.UrlEncode(c.input)), c.url, "url encode");
            Expect(Encoding.ASCII.GetString(UrlTranscoder.QuotedPrintableEncode(c.input)), c.quotedPrintable, "qp encode");
        }
        string[,] urlDecodings = {
            { "%41", "A" }, { "%4b", "K" }, { "%4B", "K" }, { "%G1", "?" }, { "ab%4", "ab%4" }, { "ab%", "ab%" },
            { "a+b", "a b" }, { "a_b", "a_b" }, { "%%41", "?1" },
        };
        for (int i = 0; i < urlDecodings.GetLength(0); i++)
        {
            checks++;
            Expect(Encoding.ASCII.GetString(UrlTranscoder.UrlDecode(A(urlDecodings[i, 0]))), urlDecodings[i, 1], "url decode");
        }
        checks += 3;
        Expect(UrlTranscoder.QuotedPrintableDecode("a_b=3D"), "a b=", "qp decode");
        Expect(UrlTranscoder.UrlEncode("\u00e9t\u00e9"), "%c3%a9t%c3%a9", "url text");
        Expect(UrlTranscoder.QuotedPrintableEncode("\u00e9"), "=C3=A9", "qp text");
        checks += 4;
        Expect(UrlTranscoder.IsSevenBitClean("tab\there") ? "clean" : "not", "not", "tab");
        Expect(UrlTranscoder.IsSevenBitClean("") ? "clean" : "not", "clean", "empty");
        Expect(UrlTranscoder.IsSevenBitClean("~ !") ? "clean" : "not", "clean", "printable");
        Expect(UrlTranscoder.IsSevenBitClean("\u00e9") ? "clean" : "not", "not", "accent");

        System.Random random = new System.Random(98);
        for (int round = 0; round < 200; round++)
        {
            byte[] bytes = new byte[random.Next(0, 300)];
            random.NextBytes(bytes);
            checks += 2;
            if (!Same(UrlTranscoder.UrlDecode(UrlTranscoder.UrlEncode(bytes)), bytes))
                Trace.Add("url round trip " + round);
            if (!Same(UrlTranscoder.QuotedPrintableDecode(UrlTranscoder.QuotedPrintableEncode(bytes)), bytes))
                Trace.Add("qp round trip " + round);
        }
        return new double[] { checks };
    }

    static void Expect(string actual, string expected, string what)
    {
        if (actual != expected)
            Trace.Add(what + ": " + Escape(actual) + " instead of " + Escape(expected));
    }

    static bool Same(byte[] a, byte[] b)
    {
        if (a.Length != b.Length)
            return false;
        for (int i = 0; i < a.Length; i++)
            if (a[i] != b[i])
                return false;
        return true;
    }

    // ---------------------------------------------------------------- caching

    // Every answer of the cache: enabled, ready, the delay (set above its
    // cap), the limit, the space members in both widths, the fixed answers
    // and the index.
    public static double[] CachingMembers(double[] a)
    {
        Caching.enabled = false;
        double off = B(Caching.enabled);
        Caching.enabled = true;
        Caching.maximumAvailableDiskSpace = (long)a[0];
        Caching.expirationDelay = 20000000;
        double delay = Caching.expirationDelay;
        Caching.expirationDelay = 3600;
        return new double[] { off, B(Caching.enabled), B(Caching.ready), delay, Caching.expirationDelay,
                              Caching.maximumAvailableDiskSpace, Caching.spaceOccupied, Caching.spaceUsed,
                              Caching.spaceFree, Caching.spaceAvailable, B(Caching.DeleteFromCache("http://127.0.0.1/a")),
                              Caching.GetVersionFromCache("http://127.0.0.1/a"), B(Caching.IsVersionCached("http://127.0.0.1/a", 1)),
                              B(Caching.MarkAsUsed("http://127.0.0.1/a", 1)) };
    }

    // The index: its length, and each folder's name traced with its counts.
    public static double[] CacheIndexes(double[] unused)
    {
        CacheIndex[] index = Caching.index;
        foreach (CacheIndex entry in index)
            Trace.Add(entry.cacheName + " " + entry.usedBytes + " " + entry.expiryTime);
        return new double[] { index.Length, B(!object.ReferenceEquals(index, Caching.index)) };
    }

    // CleanNamedCache of each name, traced in order; then CleanCache.
    public static double[] CleanCaches(double[] unused)
    {
        foreach (string name in new string[] { "", ".", "..", "../Shared", "Two/..", "a\\b", "Two" })
            Trace.Add(name + "=" + (Caching.CleanNamedCache(name) ? "1" : "0"));
        return new double[] { B(Caching.CleanCache()), Caching.spaceOccupied };
    }

    // ---------------------------------------------------------------- text assets, procedural materials

    // The text asset of that name: text is traced, bytes and ToString compared.
    public static double[] TextAssetNamed(double[] a)
    {
        string name = "Text" + (int)a[0];
        foreach (Object found in Object.FindObjectsOfType(typeof(TextAsset)))
        {
            TextAsset asset = (TextAsset)found;
            if (asset.name != name)
                continue;
            Trace.Add("[" + Escape(asset.text) + "]");
            byte[] bytes = asset.bytes;
            double sum = 0;
            foreach (byte b in bytes)
                sum += b;
            return new double[] { bytes.Length, sum, B(asset.ToString() == asset.text), B(!object.ReferenceEquals(bytes, asset.bytes)) };
        }
        return new double[0];
    }

    public static double[] ProceduralMaterials(double[] unused)
    {
        ProceduralMaterial material = ProbeObjects.Keep(new ProceduralMaterial());
        ProceduralMaterial.StopRebuilds();
        Material asMaterial = material;
        return new double[] { B(asMaterial != null), B(material.shader != null), ProbeObjects.Code(ProceduralMaterial.StopRebuilds) };
    }
}
