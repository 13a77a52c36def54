using ZorvaEngine;

// A full-screen list of 40 fixed rows (two text boxes stacked beside a
// picture) in a scroll area four screens tall. One finger drags it; a
// release after a quick move keeps it coasting for a quarter second, the
// speed falling from the release speed; a new touch stops it, and two or
// more fingers neither drag nor stop it.
public class ScrollListScreen : MonoBehaviour
{
    public const int RowCount = 40;
    public const string LogText = "Scroll list at ";
    public const string CategoryA = "Scouts";
    public const string CategoryB = "Builders";
    public const string CategoryC = "Keepers";
    // A release must have moved at least this far in its last step to coast.
    public const float FlickDistance = 10f;
    // The coasting speed falls toward 0 over this time, and stops halfway.
    public const float CoastFallTime = 0.5f;

    static readonly string[] FirstTexts = {
        "Ash", "Birch", "Clover", "Dahlia", "Elm", "Fern", "Gorse", "Hazel", "Ivy", "Juniper",
        "Kale", "Lilac", "Maple", "Nettle", "Oak", "Poppy", "Quince", "Rowan", "Sage", "Thyme",
        "Ulmus", "Violet", "Willow", "Yarrow", "Zinnia", "Alder", "Bramble", "Cedar", "Daisy", "Elder",
        "Flax", "Ginger", "Heather", "Iris", "Jasmine", "Laurel", "Myrtle", "Nutmeg", "Olive", "Pansy",
    };
    static readonly string[] SecondTexts = BuildCategories();
    static readonly GUILayoutOption[] NoOptions = new GUILayoutOption[0];

    public GUIStyle firstTextStyle;
    public GUIStyle secondTextStyle;
    public GUIStyle pictureStyle;
    public Texture picture;
    public Vector2 scrollPosition = Vector2.zero;
    public float scrollVelocity;
    public float releaseTime;

    // The rows' categories: A, B, C in turn from rows 1, 14, 24 and 31,
    // each run closed by one more C at rows 13, 23 and 30, and row 40 an A.
    static string[] BuildCategories()
    {
        string[] categories = { CategoryA, CategoryB, CategoryC };
        string[] rows = new string[RowCount];
        int[] runStarts = { 1, 14, 24, 31 };
        int[] runEnds = { 12, 22, 29, 39 };
        for (int run = 0; run < runStarts.Length; ++run)
            for (int row = runStarts[run]; row <= runEnds[run]; ++row)
                rows[row - 1] = categories[(row - runStarts[run]) % 3];
        rows[13 - 1] = CategoryC;
        rows[23 - 1] = CategoryC;
        rows[30 - 1] = CategoryC;
        rows[40 - 1] = CategoryA;
        return rows;
    }

    public static string FirstText(int row)
    {
        return FirstTexts[row - 1];
    }

    public static string SecondText(int row)
    {
        return SecondTexts[row - 1];
    }

    void Update()
    {
        if (Input.touchCount != 1)
        {
            Coast();
            return;
        }
        Touch touch = Input.GetTouch(0);
        switch (touch.phase)
        {
            case TouchStage.Start:
                scrollVelocity = 0f;
                break;
            case TouchStage.Move:
                scrollPosition.y += touch.positionChange.y;
                break;
            case TouchStage.End:
                float change = touch.positionChange.y;
                if (Mathf.Abs(change) >= FlickDistance)
                    scrollVelocity = ReleaseSpeed(change, touch.timeSinceChange);
                releaseTime = Time.time;
                break;
        }
    }

    void Coast()
    {
        if (scrollVelocity == 0f)
            return;
        float t = (Time.time - releaseTime) / CoastFallTime;
        float speed = Mathf.Lerp(scrollVelocity, 0f, t);
        scrollPosition.y += speed * Time.deltaTime;
        if (t >= 0.5f)
            scrollVelocity = 0f;
    }

    // The release speed in whole pixels per second, truncated toward zero.
    // A step that took no time (or a negative one) gives no speed at all
    // rather than an infinite one, and a speed beyond the int range is held
    // at its end.
    public static float ReleaseSpeed(float change, float seconds)
    {
        if (!(seconds > 0f))
            return 0f;
        float speed = change / seconds;
        if (speed >= int.MaxValue)
            return int.MaxValue;
        if (speed <= int.MinValue)
            return int.MinValue;
        return (int)speed;
    }

    void OnGUI()
    {
        float width = Screen.width, height = Screen.height;
        scrollPosition = GUI.OpenScrollArea(new Rect(0f, 0f, width, height), scrollPosition, new Rect(0f, 0f, width, 4f * height));
        Debug.Log(LogText + scrollPosition);
        GUILayout.BeginVertical(NoOptions);
        for (int row = 1; row <= RowCount; ++row)
            DrawRow(FirstTexts[row - 1], SecondTexts[row - 1]);
        GUILayout.EndVertical();
        GUI.CloseScrollArea();
    }

    public void DrawRow(string first, string second)
    {
        GUILayout.BeginHorizontal(NoOptions);
        GUILayout.BeginVertical(NoOptions);
        GUILayout.Box(first, firstTextStyle, NoOptions);
        GUILayout.Box(second, secondTextStyle, NoOptions);
        GUILayout.EndVertical();
        GUILayout.Box(picture, pictureStyle, NoOptions);
        GUILayout.EndHorizontal();
    }
}
