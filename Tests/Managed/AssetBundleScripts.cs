using System;
using System.Collections;
using System.IO;
using ZorvaEngine;

// The behaviour of the bundle fixtures' prefab; it has no serialized field.
public class BundleMarker : MonoBehaviour
{
}

// Bundles made from bytes in memory, as a script makes them: the host names
// the folder of the packed fixtures, each test runs one coroutine and ends
// its trace with "end".
public class BundleProbe : MonoBehaviour
{
    public static string s_Folder;
    static AssetBundle s_Bundle;
    static ZorvaEngine.Object s_Kept;
    static AssetBundleRequest s_Request;

    public void SetFolder(string folder)
    {
        s_Folder = folder;
    }

    public void Forget()
    {
        if (s_Bundle != null)
            s_Bundle.Unload(true);
        s_Bundle = null;
        s_Kept = null;
        s_Request = null;
    }

    static byte[] Bytes(string fixture)
    {
        return File.ReadAllBytes(s_Folder + "/" + fixture + ".zorvaweb");
    }

    static string Name(ZorvaEngine.Object found)
    {
        return found == null ? "null" : found.name + ":" + found.GetType().Name;
    }

    static string Names(ZorvaEngine.Object[] found)
    {
        string text = "[";
        for (int i = 0; i < found.Length; i++)
            text += (i == 0 ? "" : ",") + Name(found[i]);
        return text + "]";
    }

    // The request's bundle once it is done.
    static IEnumerator Create(string fixture)
    {
        AssetBundleCreateRequest request = AssetBundle.CreateFromMemory(Bytes(fixture));
        yield return request;
        s_Bundle = request.assetBundle;
    }

    // "Name" or "Name:argument".
    public void Begin(string test)
    {
        int colon = test.IndexOf(':');
        if (colon < 0)
            StartCoroutine(test);
        else
            StartCoroutine(test.Substring(0, colon), test.Substring(colon + 1));
    }

    IEnumerator LoadByNameAndType()
    {
        AssetBundleCreateRequest request = AssetBundle.CreateFromMemory(Bytes("Props"));
        Trace.Add("queued=" + request.isDone + ":" + Name(request.assetBundle));
        yield return request;
        AssetBundle bundle = request.assetBundle;
        s_Bundle = bundle;
        Trace.Add("done=" + request.isDone + ":" + request.progress + ":" + Name(bundle));
        Trace.Add("capitals=" + Name(bundle.Load("CRATE")));
        Trace.Add("component=" + Name(bundle.Load("Hero", typeof(BundleMarker))));
        Trace.Add("transform=" + Name(bundle.Load("hero", typeof(Transform))));
        Trace.Add("prefab=" + Name(bundle.Load("hero")));
        Trace.Add("otherType=" + Name(bundle.Load("crate", typeof(Material))));
        Trace.Add("missing=" + Name(bundle.Load("nothing")));
        Trace.Add("textures=" + Names(bundle.LoadAll(typeof(Texture2D))));
        Trace.Add("all=" + Names(bundle.LoadAll()));
        Trace.Add("contains=" + bundle.Contains("PAINT") + ":" + bundle.Contains("paint") + ":" + bundle.Contains("ghost"));
        Trace.Add("main=" + Name(bundle.mainAsset));
        Trace.Add("nullType=" + Trace.Raised(() => bundle.Load("crate", null)) + ":" +
                  Trace.Raised(() => bundle.LoadAll(null)));
        Trace.Add("end");
    }

    IEnumerator LoadPaint()
    {
        yield return StartCoroutine(Create("Props"));
        Trace.Add("paint=" + Name(s_Bundle.Load("paint")));
        Trace.Add("end");
    }

    IEnumerator LoadDamagedRanges()
    {
        yield return StartCoroutine(Create("Ranges"));
        Trace.Add("sound=" + Name(s_Bundle.Load("sound")));
        Trace.Add("past=" + Name(s_Bundle.Load("past")));
        Trace.Add("wraps=" + Name(s_Bundle.Load("wraps", typeof(Texture2D))));
        Trace.Add("all=" + Names(s_Bundle.LoadAll(typeof(Texture2D))));
        Trace.Add("end");
    }

    IEnumerator LoadSmuggled()
    {
        yield return StartCoroutine(Create("Smuggler"));
        Trace.Add("parcel=" + Name(s_Bundle.Load("parcel")));
        Trace.Add("payload=" + Name(s_Bundle.Load("parcel", typeof(BundleMarker))));
        Trace.Add("end");
    }

    IEnumerator LoadInTheBackground()
    {
        yield return StartCoroutine(Create("Props"));
        AssetBundleRequest request = s_Bundle.LoadAsync("Hero", typeof(BundleMarker));
        Trace.Add("queued=" + request.isDone);
        yield return request;
        Trace.Add("read=" + request.isDone + ":" + Name(request.asset));
        AssetBundleRequest again = s_Bundle.LoadAsync("hero", typeof(GameObject));
        Trace.Add("loaded=" + again.isDone + ":" + Name(again.asset));
        AssetBundleRequest main = s_Bundle.LoadAsync("", typeof(GameObject));
        Trace.Add("main=" + main.isDone + ":" + Name(main.asset));
        AssetBundleRequest missing = s_Bundle.LoadAsync("nothing", typeof(GameObject));
        Trace.Add("missing=" + missing.isDone + ":" + Name(missing.asset));
        // Every read of the asset loads again: after the bundle has gone it cannot.
        s_Bundle.Unload(false);
        Trace.Add("afterUnload=" + Trace.Raised(() => Name(request.asset)));
        s_Bundle = null;
        Trace.Add("end");
    }

    // Bytes that cannot become a bundle: each request is done at once or
    // after its decompression, without a bundle.
    IEnumerator RefuseBytes()
    {
        byte[] whole = Bytes("Props");
        byte[] header = new byte[20];
        Array.Copy(whole, header, header.Length);
        byte[] cutBody = new byte[whole.Length - 10];
        Array.Copy(whole, cutBody, cutBody.Length);
        byte[] text = System.Text.Encoding.ASCII.GetBytes("Not a web stream at all, only some text.");
        Trace.Add("null=" + (AssetBundle.CreateFromMemory(null) == null));
        foreach (byte[] bytes in new byte[][] { header, text, new byte[0], cutBody })
        {
            AssetBundleCreateRequest request = AssetBundle.CreateFromMemory(bytes);
            string atOnce = request.isDone + ":" + request.progress;
            yield return request;
            Trace.Add(bytes.Length + "=" + atOnce + ":" + request.isDone + ":" + Name(request.assetBundle));
        }
        Trace.Add("end");
    }

    // Each fixture's extraction in turn, bundles that were made kept until the end.
    IEnumerator Extract(string fixtures)
    {
        ArrayList made = new ArrayList();
        foreach (string fixture in fixtures.Split(','))
        {
            yield return StartCoroutine(Create(fixture));
            Trace.Add(fixture + "=" + Name(s_Bundle));
            if (s_Bundle != null)
                made.Add(s_Bundle);
            s_Bundle = null;
        }
        foreach (AssetBundle bundle in made)
            bundle.Unload(true);
        Trace.Add("end");
    }

    IEnumerator UnloadKeepingAssets()
    {
        yield return StartCoroutine(Create("Props"));
        s_Kept = s_Bundle.Load("crate");
        int id = s_Kept.GetInstanceID();
        AssetBundle bundle = s_Bundle;
        bundle.Unload(false);
        Trace.Add("kept=" + Name(s_Kept) + ":" + (s_Kept.GetInstanceID() == id) + ":" + ((Texture2D)s_Kept).width);
        Trace.Add("bundle=" + (bundle == null));
        Trace.Add("again=" + Trace.Raised(() => bundle.Unload(false)));
        Trace.Add("load=" + Trace.Raised(() => bundle.Load("crate")));
        s_Bundle = null;
        Trace.Add("end");
    }

    IEnumerator UnloadEverything()
    {
        yield return StartCoroutine(Create("Props"));
        s_Kept = s_Bundle.Load("hero");
        ZorvaEngine.Object texture = s_Bundle.Load("crate");
        AssetBundle bundle = s_Bundle;
        bundle.Unload(true);
        Trace.Add("prefab=" + (s_Kept == null) + ":texture=" + (texture == null) + ":bundle=" + (bundle == null));
        Trace.Add("again=" + Trace.Raised(() => bundle.Unload(true)));
        s_Bundle = null;
        Trace.Add("end");
    }

    // A background load the host lets the loading thread start; the host then
    // unloads the bundle while the read waits for the main thread.
    IEnumerator LoadThenWait()
    {
        yield return StartCoroutine(Create("Props"));
        s_Request = s_Bundle.LoadAsync("hero", typeof(GameObject));
        Trace.Add("queued=" + s_Request.isDone);
        Trace.Add("end");
    }

    public void UnloadDuringLoad()
    {
        AssetBundle bundle = s_Bundle;
        bundle.Unload(true);
        s_Bundle = null;
        Trace.Add("unloaded=" + s_Request.isDone + ":" + (bundle == null) + ":" + Trace.Raised(() => Name(s_Request.asset)));
    }
}
