using System;
using System.Collections.Generic;
using ZorvaEngine;

// The class zoo of the script-field tests (Tests/Runtime/Mono/ScriptField*):
// one field kind per class where the bytes are compared, with an int after
// it where alignment shows. Field initializers give the values written.

public enum ZooByteEnum : byte { Low = 1, Seven = 7 }
public enum ZooIntEnum { Small = 1, Large = 300 }
public enum ZooShortEnum : short { Tiny = 1, Wide = 2 }

public struct FieldPlainStruct
{
    public int value;
}

[Serializable]
public class FieldPair
{
    public int first = 5;
    public bool second = true;
}

[Serializable]
public class FieldNamedValue
{
    public string label = "";
    public float amount;
}

// ---------------------------------------------------------------- one kind each

public class FieldBool : MonoBehaviour { public bool value = true; public int after = 0x01020304; }
public class FieldByte : MonoBehaviour { public byte value = 0xAB; public int after = 0x01020304; }
public class FieldByteEnum : MonoBehaviour { public ZooByteEnum value = ZooByteEnum.Seven; public int after = 0x01020304; }
public class FieldInt : MonoBehaviour { public int value = -2; }
public class FieldIntEnum : MonoBehaviour { public ZooIntEnum value = ZooIntEnum.Large; }
public class FieldFloat : MonoBehaviour { public float value = 1.5f; }
public class FieldDouble : MonoBehaviour { public double value = 2.25; }
public class FieldString : MonoBehaviour { public string value = "h\u00e9"; public int after = 0x01020304; }
public class FieldNullString : MonoBehaviour { public string value; }
public class FieldVector2 : MonoBehaviour { public Vector2 value = new Vector2(1.0f, 2.0f); }
public class FieldVector3 : MonoBehaviour { public Vector3 value = new Vector3(1.0f, 2.0f, 3.0f); }
public class FieldVector4 : MonoBehaviour { public Vector4 value = new Vector4(1.0f, 2.0f, 3.0f, 4.0f); }
public class FieldRect : MonoBehaviour { public Rect value = new Rect(1.0f, 2.0f, 3.0f, 4.0f); }
public class FieldQuaternion : MonoBehaviour { public Quaternion value = new Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }
public class FieldColor : MonoBehaviour { public Color value = new Color(0.0f, 0.5f, 1.0f, 2.0f); }
public class FieldColor32 : MonoBehaviour { public Color32 value = new Color32(1, 2, 3, 4); }
public class FieldLayerMask : MonoBehaviour { public LayerMask value = 0x21; }

// Column by column in memory: m00 m10 m20 m30 m01 ...; the stream goes by rows.
public class FieldMatrix : MonoBehaviour
{
    public Matrix4x4 value;

    FieldMatrix()
    {
        value.m00 = 0.0f; value.m01 = 1.0f; value.m02 = 2.0f; value.m03 = 3.0f;
        value.m10 = 4.0f; value.m11 = 5.0f; value.m12 = 6.0f; value.m13 = 7.0f;
        value.m20 = 8.0f; value.m21 = 9.0f; value.m22 = 10.0f; value.m23 = 11.0f;
        value.m30 = 12.0f; value.m31 = 13.0f; value.m32 = 14.0f; value.m33 = 15.0f;
    }
}

public class FieldCurve : MonoBehaviour
{
    public AnimationCurve value = new AnimationCurve(new Keyframe(0.0f, 1.0f), new Keyframe(1.0f, 2.0f, 0.5f, -0.5f));
}

// Left null: every pass makes the curve.
public class FieldNullCurve : MonoBehaviour { public AnimationCurve value; }

public class FieldNested : MonoBehaviour { public FieldPair value; public int after = 9; }

// References: the test sets them.
public class FieldGameObject : MonoBehaviour { public GameObject value; }
public class FieldComponent : MonoBehaviour { public Component value; }
public class FieldBehaviour : MonoBehaviour { public FieldInt value; }
// A behaviour's field of its own script class is a reference, not a nested object.
public class FieldOwnClass : MonoBehaviour { public FieldOwnClass value; public int after = 3; }

// ---------------------------------------------------------------- which fields

public class FieldSelection : MonoBehaviour
{
#pragma warning disable 169, 414, 649
    private int hiddenPrivate;
    [SerializeField] private int shownPrivate;
    protected int hiddenProtected;
    [SerializeField] protected int shownProtected;
    internal int hiddenInternal;
    [SerializeField] internal int shownInternal;
    protected internal int hiddenProtectedInternal;
    [SerializeField] protected internal int shownProtectedInternal;
    public int open;
    [NonSerialized] public int notSerialized;
    public static int shared;
    public readonly int fixedValue = 3;
    public const int Constant = 4;
    public uint unsignedInt;
    public short shortInt;
    public long longInt;
    public char character;
    public sbyte signedByte;
    public ushort unsignedShort;
    public ulong unsignedLong;
    public object anything;
    public FieldPlainStruct plainStruct;
    public System.Random notScript;
    public FieldUnmarked notSerializable;
    public FieldAbstract notConstructible;
    public Dictionary<int, int> table;
    public Vector3[][] jagged;
    public List<List<int>> nestedLists;
    public FieldPlainStruct[] structs;
    public int[,] square;
    public int Property { get; set; }
    public int last;
#pragma warning restore 169, 414, 649
}

public class FieldUnmarked
{
    public int value;
}

[Serializable]
public abstract class FieldAbstract
{
    public int value;
}

[SerializePrivateVariables]
public class FieldPrivateBase : MonoBehaviour
{
#pragma warning disable 169, 414
    private int basePrivate;
    protected int baseProtected;
    internal int baseInternal;
    public int basePublic;
#pragma warning restore 169, 414
}

public class FieldPrivateDerived : FieldPrivateBase
{
#pragma warning disable 169, 414
    private int ownPrivate;
    [SerializeField] private int ownShown;
    public int ownPublic;
#pragma warning restore 169, 414
}

[SerializePrivateVariables]
public class FieldPrivateAgain : FieldPrivateDerived
{
#pragma warning disable 169, 414
    private int againPrivate;
#pragma warning restore 169, 414
}

public class FieldShortEnum : MonoBehaviour
{
    public int before = 1;
    public ZooShortEnum value = ZooShortEnum.Wide;
    public int after = 2;
}

// Two classes that hold each other nest down to depth 8.
[Serializable]
public class FieldChainA
{
    public int a = 1;
    public FieldChainB next;
    public int afterNext = 2;
}

[Serializable]
public class FieldChainB
{
    public int b = 3;
    public FieldChainA next;
    public int afterNext = 4;
}

public class FieldDepth : MonoBehaviour { public FieldChainA chain; public int last = 5; }

// A serializable class's field of its own class is skipped.
[Serializable]
public class FieldSelfNode
{
    public int value = 6;
    public FieldSelfNode next;
    public int after = 7;
}

public class FieldSelfNesting : MonoBehaviour { public FieldSelfNode node; }

// Fields of a base come first; MonoBehaviour's own never are.
public class FieldBase : MonoBehaviour { public int fromBase = 1; }
public class FieldDerived : FieldBase { public int fromDerived = 2; }

// ---------------------------------------------------------------- styles

// The engine calls a style's Apply after its fields are read; this one says when.
[Serializable]
public class FieldRecordingStyle : GUIStyle
{
    public new void Apply()
    {
        Trace.Add("Apply " + name);
    }
}

public class FieldStyle : MonoBehaviour { public FieldRecordingStyle style; public FieldRecordingStyle[] styles; }

// ---------------------------------------------------------------- arrays and lists

public class ArrayInt : MonoBehaviour { public int[] value = { 1, 2, 3 }; }
public class ArrayNullInt : MonoBehaviour { public int[] value; }
public class ListInt : MonoBehaviour
{
    public List<int> value = new List<int>(8);

    ListInt()
    {
        value.Add(4);
        value.Add(5);
        value.Add(6);
    }

    public int Capacity() { return value.Capacity; }
}
public class ListNullFloat : MonoBehaviour { public List<float> value; }
public class ArrayFloat : MonoBehaviour { public float[] value = { 0.5f, -1.0f }; }
public class ArrayByte : MonoBehaviour { public byte[] value = { 1, 2, 3, 4, 5 }; public int after = 9; }
public class ArrayBool : MonoBehaviour { public bool[] value = { true, false, true }; public int after = 9; }
public class ArrayString : MonoBehaviour { public string[] value = { "a", null, "bcd" }; }
public class ArrayVector2 : MonoBehaviour { public Vector2[] value = { new Vector2(1.0f, 2.0f) }; }
public class ArrayVector3 : MonoBehaviour { public Vector3[] value = { new Vector3(1.0f, 2.0f, 3.0f) }; }
public class ArrayVector4 : MonoBehaviour { public Vector4[] value = { new Vector4(1.0f, 2.0f, 3.0f, 4.0f) }; }
public class ArrayQuaternion : MonoBehaviour { public Quaternion[] value = { new Quaternion(0.0f, 0.0f, 0.0f, 1.0f) }; }
public class ArrayMatrix : MonoBehaviour { public Matrix4x4[] value = { Matrix4x4.identity }; }
public class ArrayColor : MonoBehaviour { public Color[] value = { new Color(0.0f, 0.5f, 1.0f, 2.0f) }; }
public class ArrayColor32 : MonoBehaviour { public Color32[] value = { new Color32(1, 2, 3, 4), new Color32(5, 6, 7, 8) }; }
public class ArrayRect : MonoBehaviour { public Rect[] value = { new Rect(1.0f, 2.0f, 3.0f, 4.0f) }; }
public class ArrayLayerMask : MonoBehaviour { public LayerMask[] value = { 3, 5 }; }
public class ArrayByteEnum : MonoBehaviour { public ZooByteEnum[] value = { ZooByteEnum.Low, ZooByteEnum.Seven }; public int after = 9; }
public class ArrayIntEnum : MonoBehaviour { public List<ZooIntEnum> value = new List<ZooIntEnum> { ZooIntEnum.Large }; }
public class ArrayShortEnum : MonoBehaviour { public ZooShortEnum[] value = { ZooShortEnum.Wide }; public int after = 9; }
public class ArrayGameObject : MonoBehaviour { public GameObject[] value; }
public class ListBehaviour : MonoBehaviour { public List<FieldInt> value; }
public class ArrayNamedValue : MonoBehaviour { public FieldNamedValue[] value; }
public class ListNamedValue : MonoBehaviour { public List<FieldNamedValue> value; }

// An array of serializable objects below depth 7 is skipped, the field after it kept.
[Serializable]
public class FieldArrayChainA
{
    public FieldPair[] pairs;
    public int tail = 8;
    public FieldArrayChainB next;
}

[Serializable]
public class FieldArrayChainB
{
    public FieldPair[] pairs;
    public int tail = 9;
    public FieldArrayChainA next;
}

public class ArrayDepth : MonoBehaviour { public FieldArrayChainA chain; }

// ---------------------------------------------------------------- everything at once

// Every kind in one object, for write-then-read and the remap pass.
public class FieldEverything : MonoBehaviour
{
    public bool flag;
    public byte small;
    public ZooByteEnum byteEnum;
    public int number;
    public ZooIntEnum intEnum;
    public float ratio;
    public double precise;
    public string text;
    public Vector2 v2;
    public Vector3 v3;
    public Vector4 v4;
    public Rect rect;
    public Quaternion rotation;
    public Matrix4x4 matrix;
    public Color color;
    public Color32 color32;
    public LayerMask layers;
    public AnimationCurve curve;
    public GameObject target;
    public FieldEverything other;
    public FieldPair pair;
    public int[] numbers;
    public List<float> floats;
    public byte[] bytes;
    public bool[] flags;
    public string[] texts;
    public Vector3[] points;
    public Matrix4x4[] matrices;
    public Color32[] colors;
    public GameObject[] targets;
    public List<FieldEverything> others;
    public FieldNamedValue[] named;
    public List<FieldNamedValue> namedList;

    // Values that differ from every default.
    public void Fill(GameObject go, FieldEverything peer)
    {
        flag = true;
        small = 200;
        byteEnum = ZooByteEnum.Seven;
        number = -123456;
        intEnum = ZooIntEnum.Large;
        ratio = 0.25f;
        precise = 1.0e100;
        text = "caf\u00e9 \u2603";
        v2 = new Vector2(1.0f, 2.0f);
        v3 = new Vector3(3.0f, 4.0f, 5.0f);
        v4 = new Vector4(6.0f, 7.0f, 8.0f, 9.0f);
        rect = new Rect(10.0f, 11.0f, 12.0f, 13.0f);
        rotation = new Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
        matrix = Matrix4x4.identity;
        matrix.m03 = 14.0f;
        color = new Color(0.1f, 0.2f, 0.3f, 0.4f);
        color32 = new Color32(10, 20, 30, 40);
        layers = 0x7F;
        curve = new AnimationCurve(new Keyframe(0.0f, 0.0f), new Keyframe(2.0f, 4.0f, 1.0f, 1.0f));
        target = go;
        other = peer;
        pair = new FieldPair();
        pair.first = 77;
        pair.second = false;
        numbers = new int[] { 1, 1, 2, 3, 5, 8 };
        floats = new List<float>(16);
        floats.Add(1.5f);
        floats.Add(2.5f);
        bytes = new byte[] { 9, 8, 7 };
        flags = new bool[] { false, true };
        texts = new string[] { "one", "", "three" };
        points = new Vector3[] { new Vector3(1.0f, 0.0f, 0.0f), new Vector3(0.0f, 1.0f, 0.0f) };
        matrices = new Matrix4x4[] { matrix };
        colors = new Color32[] { new Color32(1, 2, 3, 4) };
        targets = new GameObject[] { go, null, go };
        others = new List<FieldEverything> { peer, this };
        FieldNamedValue a = new FieldNamedValue();
        a.label = "a";
        a.amount = 1.0f;
        FieldNamedValue b = new FieldNamedValue();
        b.label = "b";
        b.amount = 2.0f;
        named = new FieldNamedValue[] { a, b };
        namedList = new List<FieldNamedValue> { b };
    }

    public int NamedCount() { return named == null ? -1 : named.Length; }
    public object NamedElement(int i) { return named[i]; }
    public int FloatsCapacity() { return floats.Capacity; }
    public int FloatsCount() { return floats.Count; }
    public string Text() { return text; }
}

// ---------------------------------------------------------------- read on the loading thread

// Says on which thread it is made and what its fields hold then.
public class FieldLoaded : MonoBehaviour
{
    static int s_MainThread = -1;

    public int count = 7;
    public string label = "default";
    public GameObject target;
    public FieldLoadedPeer peer;
    public FieldPair pair;
    public List<int> values;

    FieldLoaded()
    {
        Trace.Add("FieldLoaded made with " + count + " " + label + " on the main thread: " +
                  (System.Threading.Thread.CurrentThread.ManagedThreadId == s_MainThread));
    }

    public static void RememberMainThread()
    {
        s_MainThread = System.Threading.Thread.CurrentThread.ManagedThreadId;
    }

    public void Set(int newCount, string newLabel, GameObject newTarget, FieldLoadedPeer newPeer)
    {
        count = newCount;
        label = newLabel;
        target = newTarget;
        peer = newPeer;
        pair = new FieldPair();
        pair.first = newCount * 2;
        values = new List<int> { newCount, newCount + 1 };
    }

    public void Report()
    {
        Trace.Add(count + " " + label + " " + (target ? target.name : "no target") + " " + pair.first + " " + values.Count +
                  " peer back here: " + (peer && peer.back == this));
    }
}

public class FieldLoadedPeer : MonoBehaviour
{
    public FieldLoaded back;
}
