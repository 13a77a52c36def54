using System;
using System.Reflection;
using ZorvaEngine;

// The batch cache: one scene search per batch and scene, its static slots
// kept across lookups and renewed once their object is gone; and the fixed
// label beside it.
public static class QuadCacheTests
{
    static readonly string[] names = {
        SpriteQuadManagerCache.Name1, SpriteQuadManagerCache.Name2, SpriteQuadManagerCache.Name3,
        SpriteQuadManagerCache.Name4, SpriteQuadManagerCache.Name5, SpriteQuadManagerCache.Name6,
    };

    static FieldInfo Slot(int k)
    {
        return typeof(SpriteQuadManagerCache).GetField("slot" + k, BindingFlags.Static | BindingFlags.NonPublic);
    }

    public static void ClearSlots()
    {
        for (int k = 1; k <= 6; ++k)
            Slot(k).SetValue(null, null);
    }

    static object[] Slots()
    {
        object[] slots = new object[6];
        for (int k = 1; k <= 6; ++k)
            slots[k - 1] = Slot(k).GetValue(null);
        return slots;
    }

    // A woken batch on an object of that name.
    public static QuadBatch MakeBatch(Checks c, string name)
    {
        GameObject go = c.Make(name);
        go.active = false;
        QuadBatch batch = go.AddComponent<QuadBatch>();
        batch.growthBlockSize = 4;
        go.active = true;
        return batch;
    }

    public static string EachNameIsSearchedOnceKeptAndRenewedAfterItsObjectIsGone()
    {
        Checks c = new Checks();
        try
        {
            for (int k = 0; k < names.Length; ++k)
            {
                c.Row(names[k]);
                ClearSlots();
                c.True(SpriteQuadManagerCache.GetByName(names[k]) == null, "no object of the name yet: none");
                c.True(Slot(k + 1).GetValue(null) == null, "and nothing kept");
                QuadBatch batch = MakeBatch(c, names[k]);
                c.Same(batch, SpriteQuadManagerCache.GetByName(names[k]), "the first request searches the scene");
                c.Same(batch, Slot(k + 1).GetValue(null), "and keeps the batch in its own slot");
                for (int other = 1; other <= 6; ++other)
                    if (other != k + 1)
                        c.True(Slot(other).GetValue(null) == null, "no other slot filled: " + other);
                batch.gameObject.name = "Renamed";
                c.Same(batch, SpriteQuadManagerCache.GetByName(names[k]), "a second request does not search again");
                string copy = new string(names[k].ToCharArray());
                c.True(!ReferenceEquals(copy, names[k]), "the copy is another string object");
                c.Same(batch, SpriteQuadManagerCache.GetByName(copy), "equal text from another string object hits the slot");

                // What a scene load does to the old scene's batch and brings in.
                ZorvaEngine.Object.DestroyImmediate(batch.gameObject);
                QuadBatch next = MakeBatch(c, names[k]);
                c.Same(next, SpriteQuadManagerCache.GetByName(names[k]), "a destroyed batch is looked up again");
                c.DestroyMade();
            }

            c.Row("unknown names");
            ClearSlots();
            for (int k = 0; k < names.Length; ++k)
                MakeBatch(c, names[k]);
            SpriteQuadManagerCache.GetByName(names[0]);
            SpriteQuadManagerCache.GetByName(names[5]);
            object[] before = Slots();
            MakeBatch(c, "Stray");
            foreach (string name in new string[] { "Stray", "", null, names[5].ToLowerInvariant(), names[5] + " " })
            {
                c.True(SpriteQuadManagerCache.GetByName(name) == null, "none for \"" + name + "\"");
                object[] after = Slots();
                for (int k = 0; k < 6; ++k)
                    c.Same(before[k], after[k], "slot " + (k + 1) + " unchanged by \"" + name + "\"");
            }
        }
        finally
        {
            ClearSlots();
        }
        return c.Report();
    }

    public static string TheFixedLabelWritesItsTextAtStart()
    {
        Checks c = new Checks();
        GameObject go = c.Make("Label", typeof(GUIText));
        go.guiText.text = "before";
        FixedTextLabel label = go.AddComponent<FixedTextLabel>();
        c.Equal("before", go.guiText.text, "nothing written before start");
        label.Start();
        c.Equal(FixedTextLabel.Text, go.guiText.text, "the fixed text after start");
        c.True(FixedTextLabel.Text.Length > 0, "a text to see");
        return c.Report();
    }
}

// The two levels of the batch-cache scene in the player: each holds a batch
// on the object of the cache's first name. The first level's probe asks
// the cache for it and loads the second; the second's asks again. Each
// logs "QuadCache: " with its level, whether the answer is its own scene's
// batch, and the answer's instance ID.
public class QuadCacheProbe : MonoBehaviour
{
    public static int firstID;
    public bool first = true;
    int frames;

    void Update()
    {
        if (++frames < 2)
            return;
        enabled = false;
        QuadBatch cached = SpriteQuadManagerCache.GetByName(SpriteQuadManagerCache.Name1);
        QuadBatch own = GameObject.Find(SpriteQuadManagerCache.Name1).GetComponent<QuadBatch>();
        int id = cached == null ? 0 : cached.GetInstanceID();
        Debug.Log("QuadCache: " + Application.loadedLevelName + " own " + (cached != null && cached == own) + " id " + id +
                  (first ? "" : " first " + (id == firstID)));
        if (first)
        {
            firstID = id;
            Application.LoadLevel(GameConstants.SceneName9);
        }
        else
        {
            Application.Quit();
        }
    }
}
