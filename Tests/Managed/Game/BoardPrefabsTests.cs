using System.Reflection;
using ZorvaEngine;

public static class BoardPrefabsTests
{
    static FieldInfo[] PrefabFields()
    {
        return typeof(BoardPrefabs).GetFields(BindingFlags.Instance | BindingFlags.Public);
    }

    public static string ThePlaceholderHoldsEighteenEmptyPrefabs()
    {
        Checks c = new Checks();
        GameStatics.ResetBoardPrefabs();
        BoardPrefabs placeholder = BoardPrefabs.Instance;
        c.True(!ReferenceEquals(placeholder, null), "there is always an instance");
        c.True(placeholder == null, "the placeholder is on no object");
        FieldInfo[] fields = PrefabFields();
        c.Equal(18, fields.Length, "eighteen prefab fields");
        for (int k = 0; k < fields.Length; ++k)
        {
            c.Equal("prefab" + (11 + k), fields[k].Name, "field " + k + " is kind " + (11 + k));
            c.Equal(typeof(Object), fields[k].FieldType, "field " + k + "'s type");
            c.True(ReferenceEquals(fields[k].GetValue(placeholder), null), "field " + k + " empty");
        }
        c.Same(placeholder, BoardPrefabs.Instance, "reading it again gives the same placeholder");
        return c.Report();
    }

    public static string TheFirstToWakeStaysTheInstanceWhileItsObjectExists()
    {
        Checks c = new Checks();
        GameStatics.ResetBoardPrefabs();
        GameObject prefab = c.Make("SomePrefab");
        GameObject firstObject = c.Make("FirstPrefabs");
        BoardPrefabs first = firstObject.AddComponent<BoardPrefabs>();
        first.prefab11 = prefab;
        c.Same(first, BoardPrefabs.Instance, "the first to wake is the instance");
        BoardPrefabs second = c.Make("SecondPrefabs").AddComponent<BoardPrefabs>();
        c.Same(first, BoardPrefabs.Instance, "the second changes nothing");
        second.RegisterInstance();
        c.Same(first, BoardPrefabs.Instance, "nor when it registers again");
        c.True(BoardPrefabs.Instance.prefab11 == prefab, "the instance's prefabs are read directly");

        // The first one's scene goes: the next play scene's object takes over.
        ZorvaEngine.Object.DestroyImmediate(firstObject);
        BoardPrefabs third = c.Make("ThirdPrefabs").AddComponent<BoardPrefabs>();
        c.Same(third, BoardPrefabs.Instance, "a destroyed instance is replaced");
        BoardPrefabs fourth = c.Make("FourthPrefabs").AddComponent<BoardPrefabs>();
        c.Same(third, BoardPrefabs.Instance, "and the new one stays while it exists");
        c.True(fourth != null, "the fourth exists");
        return c.Report();
    }
}
