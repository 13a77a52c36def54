using ZorvaEngine;

// One of the six items of the build palette. A press on the item and a
// drag over the board show a preview of the item snapped to the grid,
// green where it may stand and red where it may not; the release places
// it, pays for it and tells the board, or throws the preview away. Every
// item runs the same steps; only the one whose own object was touched
// makes a preview.
public class BuildPaletteItem : MonoBehaviour
{
    public static readonly string BoardSurfaceName = "BoardSurface";
    public static readonly string SlidePanelName = "PaletteDrawer";
    public const float DragScreenDepth = 0.7f;
    public const float SlideDrop = 5f;
    // Where no board surface was hit.
    public static readonly Vector3 NoHitPoint = new Vector3(50f, 50f, 50f);
    public const float PreviewDepth = 2.6f;
    public const float NamedPreviewDepth = 2.34f;

    // In the order of the build item names.
    public GameObject[] itemPrefabs = new GameObject[6];
    [System.NonSerialized] public GameObject touchedObject;
    [System.NonSerialized] public GameObject preview;
    [System.NonSerialized] public RaycastHit[] hits;
    [System.NonSerialized] public GameController controller;
    [System.NonSerialized] public GameObject highlight;
    public AudioClip snapClip;
    [System.NonSerialized] public GameObject footprintMarker;
    [System.NonSerialized] public GameObject markerB;
    [System.NonSerialized] public GameObject markerC;
    [System.NonSerialized] public GameObject markerD;
    [System.NonSerialized] public GameObject slidePanel;
    [System.NonSerialized] public EventHub hub;
    [System.NonSerialized] public bool pressed;
    [System.NonSerialized] public bool dragging;
    [System.NonSerialized] public int selectedCode = -1;
    [System.NonSerialized] public Ray ray;
    [System.NonSerialized] public Vector3 panelHome;
    [System.NonSerialized] public Vector3 panelAway;
    [System.NonSerialized] public float slideTime;
    [System.NonSerialized] public Vector3 lastPreviewPosition;
    [System.NonSerialized] public float halfCellWidth = (float)((double)MapGrid.CellWidth / 2.0);
    [System.NonSerialized] public float halfCellHeight = (float)((double)MapGrid.CellHeight / 2.0);

    void Start()
    {
        controller = GameObject.Find(SavedProgress.ControllerObjectName).GetComponent<GameController>();
        highlight = GameObject.Find(GameConstants.paletteObjectName);
    }

    public MapGrid Grid()
    {
        return (MapGrid)controller.grid;
    }

    // Into the cell one row above the touched one; the snap sounds only
    // when the preview really changes cell.
    public void SnapPreview(Vector3 hitPoint)
    {
        Vector2 cell = MapGrid.WorldToCell(new Vector2(hitPoint.x, hitPoint.y));
        float x = (float)(-(double)MapGrid.OffsetX + (double)cell.x * (double)MapGrid.CellWidth + (double)halfCellWidth);
        float y = (float)(-(double)MapGrid.OffsetY + ((double)cell.y + 1.0) * (double)MapGrid.CellHeight + (double)halfCellHeight);
        float z = preview.name == GameConstants.previewObjectName ? NamedPreviewDepth : PreviewDepth;
        Vector3 at = preview.transform.position;
        if (x == at.x && y == at.y)
            return;
        preview.transform.position = new Vector3(x, y, z);
        AudioSource source = audio;
        if (source != null && snapClip != null)
            source.PlayOneShot(snapClip);
    }

    public void TintPreview(int code)
    {
        footprintMarker.renderer.material.primaryColor = IsPlacementValid(code) ? GameConstants.PlaceableTint() : GameConstants.BlockedTint();
    }

    public bool IsPlacementValid(int code)
    {
        Vector3 p = preview.transform.position;
        if (!PriceTable.CanAfford(code))
            return false;
        if (!(p.x > -MapGrid.OffsetX && p.x < MapGrid.OffsetX && p.y > -MapGrid.OffsetY && p.y < MapGrid.OffsetY))
            return false;
        MapGrid grid = Grid();
        if (grid.IsCellBlockedAt(new Vector2(p.x, p.y)))
            return false;
        return !grid.WouldBlockPath(p);
    }

    public void PublishPlacement(int eventCode)
    {
        GameEvent e = new GameEvent();
        e.type = eventCode;
        e.kind = preview.GetComponent<PlacedUnit>().GetType();
        e.position = preview.transform.position;
        if (hub == null)
            hub = controller.hub;
        hub.Broadcast(e);
    }

    public void SetHighlightVisible(bool visible)
    {
        highlight.renderer.enabled = visible;
    }

    // The palette's drawer slides 5 units down over a second.
    public void SlidePanelOut()
    {
        if (slidePanel == null)
        {
            slidePanel = GameObject.Find(SlidePanelName);
            panelHome = slidePanel.transform.position;
            panelAway = new Vector3(panelHome.x, (float)((double)panelHome.y - SlideDrop), panelHome.z);
        }
        slideTime += Time.deltaTime;
        float t = Mathf.Clamp01(slideTime);
        Vector3 at = slidePanel.transform.position;
        float x = (float)((double)panelHome.x + ((double)panelAway.x - panelHome.x) * t);
        float y = (float)((double)panelHome.y + ((double)panelAway.y - panelHome.y) * t);
        slidePanel.transform.position = new Vector3(x, y, at.z);
    }

    // Before any slide there is no drawer to put back.
    public void ResetPanel()
    {
        slideTime = 0f;
        if (slidePanel != null)
            slidePanel.transform.position = panelHome;
    }
}
