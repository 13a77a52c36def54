using ZorvaEngine;

// A placed unit's own touch: the first touch on the unit shows its range
// and its buttons, the next one hides them, and a touch anywhere else hides
// them too (every unit checks every release).
public class UnitTouch : MonoBehaviour
{
    public static readonly string RangeName = "Range";
    // Shown for every kind; the offers only below a last stage, the second
    // only on kinds that have one.
    public static readonly string FirstButtonName = "PanelOpenButton";
    public static readonly string FirstOfferButtonName = "UpgradeOfferButton1";
    public static readonly string SecondOfferButtonName = "UpgradeOfferButton2";

    // The upgrade tree's steps, from-kind then to-kind.
    private static readonly int[,] upgradeSteps = {
        { 11, 12 }, { 12, 13 }, { 11, 14 }, { 14, 15 }, { 16, 17 }, { 17, 18 }, { 16, 19 }, { 19, 20 },
        { 21, 22 }, { 22, 23 }, { 21, 24 }, { 24, 25 }, { 26, 27 }, { 27, 28 },
    };

    public Material affordableMaterial;
    public Material unaffordableMaterial;
    [System.NonSerialized] public GameObject range;
    [System.NonSerialized] public GameObject firstButton;
    [System.NonSerialized] public GameObject firstOfferButton;
    [System.NonSerialized] public GameObject secondOfferButton;
    [System.NonSerialized] public PlacedUnit unit;
    [System.NonSerialized] public bool showNext = true;
    [System.NonSerialized] public bool pressed;
    [System.NonSerialized] public RaycastHit[] hits;
    [System.NonSerialized] public Ray ray;

    public static int StepCount { get { return upgradeSteps.GetLength(0); } }
    public static int StepFrom(int step) { return upgradeSteps[step, 0]; }
    public static int StepTo(int step) { return upgradeSteps[step, 1]; }

    void Update()
    {
        HandleTouch();
    }

    // Nothing while the game is paused; a release shows, hides or hides on
    // a touch elsewhere.
    public void HandleTouch()
    {
        if (PauseToggle.paused)
            return;
        if (TouchCheck.Release(this, ref pressed, ref ray, out hits))
            ApplyTouch(TouchCheck.HitsOwn(hits, gameObject, true));
    }

    // What a release does once the check has said whether it hit the unit.
    public void ApplyTouch(bool onUnit)
    {
        if (onUnit)
        {
            ShowRange(showNext);
            ShowButtons(showNext);
            showNext = !showNext;
        }
        else
        {
            ShowRange(false);
            ShowButtons(false);
            showNext = true;
        }
    }

    public void ShowRange(bool show)
    {
        if (range == null)
            range = transform.Find(RangeName).gameObject;
        if (show)
            range.renderer.material.primaryColor = GameConstants.PlaceableTint();
        range.renderer.enabled = show;
    }

    public void ShowButtons(bool show)
    {
        FindButtons();
        firstButton.renderer.enabled = show;
        if (PlacedUnit.IsLastStage(Unit().GetType()))
            return;
        firstOfferButton.renderer.enabled = show;
        if (secondOfferButton != null)
            secondOfferButton.renderer.enabled = show;
    }

    // Each step from the unit's kind tints its button by whether its
    // target kind is affordable now.
    public void RefreshButtonLooks()
    {
        FindButtons();
        int kind = Unit().GetType();
        for (int i = 0; i < StepCount; ++i)
        {
            if (StepFrom(i) != kind)
                continue;
            int to = StepTo(i);
            GameObject button = to == kind + 3 ? secondOfferButton : firstOfferButton;
            button.renderer.material = PriceTable.CanAfford(to) ? affordableMaterial : unaffordableMaterial;
        }
    }

    private void FindButtons()
    {
        if (firstButton != null)
            return;
        Transform t = transform;
        firstButton = t.Find(FirstButtonName).gameObject;
        firstOfferButton = t.Find(FirstOfferButtonName).gameObject;
        Transform second = t.Find(SecondOfferButtonName);
        secondOfferButton = second != null ? second.gameObject : null;
    }

    // On the unit itself, or on the unit above the touch plate that carries
    // this script when the unit's buttons sit two levels below the unit.
    private PlacedUnit Unit()
    {
        if (unit == null)
            unit = GetComponent<PlacedUnit>();
        if (unit == null && transform.parent != null)
            unit = transform.parent.GetComponent<PlacedUnit>();
        return unit;
    }
}
