using ZorvaEngine;

// The button on a placed unit that opens the unit panel in front of the
// camera: one upgrade offer, two, or the unit's sale, by the button's
// mode. One panel is open at a time for all buttons.
public class PanelOpenButton : MonoBehaviour
{
    public static readonly int OneOfferMode = 1;
    public static readonly int TwoOfferMode = 2;
    public static readonly int SellMode = 3;
    public static readonly Vector3 PanelPosition = new Vector3(0.2317162f, -3.71758f, -6.082234f);
    public static readonly Vector3 PanelAngles = new Vector3(50f, 0f, 180f);

    // Shared by every button; a destroyed panel counts as none.
    public static GameObject openPanel;

    public GameObject panelPrefab;
    public int panelMode = -1;
    [System.NonSerialized] public RaycastHit[] hits;
    [System.NonSerialized] public Ray ray;

    void Update()
    {
        HandlePress();
    }

    public void HandlePress()
    {
        if (TouchCheck.Press(this, ref ray, out hits) && TouchCheck.HitsOwn(hits, gameObject, true) && !IsPanelOpen())
            OpenPanel();
    }

    public static bool IsPanelOpen()
    {
        return openPanel != null;
    }

    // The unit is the object two levels above the button. Another mode
    // leaves the clone empty until a touch closes it.
    public void OpenPanel()
    {
        GameObject clone = (GameObject)Object.Instantiate(panelPrefab, PanelPosition, Quaternion.FromEulerDegrees(PanelAngles));
        openPanel = clone;
        UnitPanel panel = clone.GetComponent<UnitPanel>();
        GameObject unitObject = transform.parent.parent.gameObject;
        PlacedUnit unit = unitObject.GetComponent<PlacedUnit>();
        int kind = unit.GetType();
        if (panelMode == OneOfferMode)
        {
            unit.firstUpgradePrefab.GetComponent<PlacedUnit>().SetType(kind + 1);
            panel.Show(UnitPanel.OneOfferMode, unitObject, unit.firstUpgradePrefab, null);
        }
        else if (panelMode == TwoOfferMode)
        {
            unit.firstUpgradePrefab.GetComponent<PlacedUnit>().SetType(kind + 1);
            unit.secondUpgradePrefab.GetComponent<PlacedUnit>().SetType(kind + 3);
            panel.Show(UnitPanel.TwoOfferMode, unitObject, unit.firstUpgradePrefab, unit.secondUpgradePrefab);
        }
        else if (panelMode == SellMode)
        {
            panel.Show(UnitPanel.SellMode, unitObject, null, null);
        }
    }
}
