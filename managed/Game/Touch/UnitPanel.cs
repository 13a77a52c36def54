using System.Globalization;
using ZorvaEngine;

// The panel cloned in front of the camera for one placed unit: one upgrade
// offer, two offers side by side, or the unit's sale, in two columns of
// text lines with a buy button and a cannot-afford marker each. A touch on
// an affordable offer's button buys it (or sells the unit); any other touch
// closes the panel.
public class UnitPanel : MonoBehaviour
{
    public static readonly string OneOfferMode = "single-offer-mode";
    public static readonly string TwoOfferMode = "paired-offers-mode";
    public static readonly string SellMode = "sale-screen";
    public static readonly int NoMode = -1;

    public static readonly string RootName = "UpgradePanelContent";
    // In the order of the parts below.
    public static readonly string[] PartNames = {
        "NameLf", "NameRt", "CostsLf", "CostsRt", "HitsLf", "HitsRt", "ShotsLf", "ShotsRt",
        "BuyBtLf", "BuyBtRt", "NoFundsLf", "NoFundsRt",
    };
    public static readonly string SellLine = "Sell";
    public static readonly string IntStatPrefix = "Power: ";
    public static readonly string FloatStatPrefix = "Reload ";
    public static readonly string FloatStatSuffix = " sec";

    [System.NonSerialized] public GameObject leftNameLine;
    [System.NonSerialized] public GameObject rightNameLine;
    [System.NonSerialized] public GameObject leftCostLine;
    [System.NonSerialized] public GameObject rightCostLine;
    [System.NonSerialized] public GameObject leftIntStatLine;
    [System.NonSerialized] public GameObject rightIntStatLine;
    [System.NonSerialized] public GameObject leftFloatStatLine;
    [System.NonSerialized] public GameObject rightFloatStatLine;
    [System.NonSerialized] public GameObject leftBuyButton;
    [System.NonSerialized] public GameObject rightBuyButton;
    [System.NonSerialized] public GameObject leftMarker;
    [System.NonSerialized] public GameObject rightMarker;
    [System.NonSerialized] public string mode;
    [System.NonSerialized] public GameObject unitObject;
    [System.NonSerialized] public GameObject firstOffer;
    [System.NonSerialized] public GameObject secondOffer;
    [System.NonSerialized] public UnitInfo unitInfo;
    [System.NonSerialized] public UnitInfo firstInfo;
    [System.NonSerialized] public UnitInfo secondInfo;
    [System.NonSerialized] public RaycastHit[] hits;
    [System.NonSerialized] public EventHub hub;
    [System.NonSerialized] public bool shown;
    [System.NonSerialized] public bool pressed;
    [System.NonSerialized] public bool touched;
    [System.NonSerialized] public Ray ray;
    [System.NonSerialized] public bool firstAffordable;
    [System.NonSerialized] public bool secondAffordable;

    void Start()
    {
        if (leftNameLine == null)
            FindParts();
    }

    void Update()
    {
        HandleTouch();
    }

    public void Show(string panelMode, GameObject unit, GameObject first, GameObject second)
    {
        mode = panelMode;
        unitObject = unit;
        firstOffer = first;
        secondOffer = second;
        FetchInfos();
        ClearSecondColumn();
        shown = true;
    }

    // A missing root or part raises the null-reference error.
    public void FindParts()
    {
        GameObject root = GameObject.Find(RootName);
        if (root == null)
            throw new System.NullReferenceException("no panel root " + RootName);
        Transform t = root.transform;
        GameObject[] parts = new GameObject[PartNames.Length];
        for (int i = 0; i < PartNames.Length; ++i)
        {
            Transform part = t.Find(PartNames[i]);
            if (part == null)
                throw new System.NullReferenceException("no panel part " + PartNames[i]);
            parts[i] = part.gameObject;
        }
        leftNameLine = parts[0];
        rightNameLine = parts[1];
        leftCostLine = parts[2];
        rightCostLine = parts[3];
        leftIntStatLine = parts[4];
        rightIntStatLine = parts[5];
        leftFloatStatLine = parts[6];
        rightFloatStatLine = parts[7];
        leftBuyButton = parts[8];
        rightBuyButton = parts[9];
        leftMarker = parts[10];
        rightMarker = parts[11];
    }

    public void FetchInfos()
    {
        unitInfo = UnitInfo.OfObject(unitObject);
        if (mode == OneOfferMode)
        {
            firstInfo = UnitInfo.OfObject(firstOffer);
        }
        else if (mode == TwoOfferMode)
        {
            firstInfo = UnitInfo.OfObject(firstOffer);
            secondInfo = UnitInfo.OfObject(secondOffer);
        }
    }

    public void ClearSecondColumn()
    {
        if (mode == TwoOfferMode)
            return;
        if (leftNameLine == null)
            FindParts();
        rightBuyButton.renderer.enabled = false;
        SetLine(rightNameLine, "");
        SetLine(rightCostLine, "");
        SetLine(rightIntStatLine, "");
        SetLine(rightFloatStatLine, "");
    }

    // Rebuilt every frame while shown, so that the markers follow the money.
    public void RefreshTexts()
    {
        if (mode == SellMode)
        {
            SetLine(leftNameLine, SellLine);
            SetLine(leftCostLine, GameController.MoneyPrefix + Number(unitInfo.sellValue));
            SetLine(leftIntStatLine, "");
            SetLine(leftFloatStatLine, "");
            return;
        }
        if (mode != OneOfferMode && mode != TwoOfferMode)
            return;
        firstAffordable = FillColumn(firstInfo, leftNameLine, leftCostLine, leftIntStatLine, leftFloatStatLine, leftMarker);
        if (mode == TwoOfferMode)
            secondAffordable = FillColumn(secondInfo, rightNameLine, rightCostLine, rightIntStatLine, rightFloatStatLine, rightMarker);
    }

    private static bool FillColumn(UnitInfo info, GameObject name, GameObject cost, GameObject intStat, GameObject floatStat,
                                   GameObject marker)
    {
        SetLine(name, info.name);
        SetLine(cost, GameController.MoneyPrefix + Number(info.cost));
        SetLine(intStat, FormatIntStat(info.intStat));
        SetLine(floatStat, FormatFloatStat(info.floatStat));
        bool affordable = PriceTable.CanAfford(info.kind);
        marker.renderer.enabled = !affordable;
        return affordable;
    }

    public static string FormatIntStat(int value)
    {
        return IntStatPrefix + Number(value);
    }

    public static string FormatFloatStat(float value)
    {
        return FloatStatPrefix + value.ToString(CultureInfo.InvariantCulture) + FloatStatSuffix;
    }

    private static string Number(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    private static void SetLine(GameObject line, string text)
    {
        line.GetComponent<GUIText>().text = text;
    }

    // Every frame: the texts while shown, then the release check.
    public void HandleTouch()
    {
        if (shown)
            RefreshTexts();
        RaycastHit[] found;
        if (!TouchCheck.Release(this, ref pressed, ref ray, out found))
            return;
        touched = true;
        hits = found;
        ActOnHits(hits);
    }

    // The first enabled panel button among the hits decides; a touch that
    // hits none closes the panel.
    public void ActOnHits(RaycastHit[] found)
    {
        for (int i = 0; i < found.Length; ++i)
        {
            GameObject hit = TouchCheck.ObjectOf(found[i]);
            if (IsShownButton(hit, leftBuyButton))
            {
                if (mode == SellMode)
                {
                    Sell(unitObject);
                    Object.Destroy(gameObject);
                }
                else if (firstAffordable)
                {
                    Upgrade(firstInfo);
                    Object.Destroy(gameObject);
                }
                return;
            }
            if (IsShownButton(hit, rightBuyButton))
            {
                if (secondAffordable)
                {
                    Upgrade(secondInfo);
                    Object.Destroy(gameObject);
                }
                return;
            }
        }
        Object.Destroy(gameObject);
    }

    private static bool IsShownButton(GameObject hit, GameObject button)
    {
        return hit != null && button != null && hit == button && button.renderer.enabled;
    }

    public void Upgrade(UnitInfo offer)
    {
        if (!PriceTable.CanAfford(offer.kind))
            return;
        GameObject replacement = (GameObject)Object.Instantiate(offer.owner, unitObject.transform.position,
                                                                Quaternion.FromEulerDegrees(0f, 0f, 0f));
        replacement.GetComponent<PlacedUnit>().SetType(offer.kind);
        PriceTable.Pay(offer.kind);
        HideMarkers(replacement);
        GameEvent replaced = new GameEvent();
        replaced.type = GameEvent.Replaced;
        replaced.position = replacement.transform.position;
        replaced.kind = unitInfo.kind;
        replaced.newKind = offer.kind;
        UnitSale.Post(replaced, ref hub);
        replacement.transform.rotation = Quaternion.FromEulerDegrees(0f, 0f, 180f);
        Object.Destroy(unitObject);
    }

    // The new unit's range and its first two buttons start hidden, whether
    // they sit on the unit or on the touch plate below it (its buttons find
    // the unit two levels up).
    public static void HideMarkers(GameObject unit)
    {
        foreach (string name in new[] { UnitTouch.RangeName, UnitTouch.FirstButtonName, UnitTouch.FirstOfferButtonName })
        {
            Transform part = FindBelow(unit.transform, name);
            if (part == null)
                throw new System.NullReferenceException("no part " + name + " below " + unit.name);
            part.gameObject.renderer.enabled = false;
        }
    }

    // The first object of the name among the children, then their children.
    private static Transform FindBelow(Transform t, string name)
    {
        Transform direct = t.Find(name);
        if (direct != null)
            return direct;
        for (int i = 0; i < t.childCount; ++i)
        {
            Transform found = FindBelow(t.GetChild(i), name);
            if (found != null)
                return found;
        }
        return null;
    }

    public void Sell(GameObject unit)
    {
        UnitSale.Sell(unit, ref hub);
    }
}
