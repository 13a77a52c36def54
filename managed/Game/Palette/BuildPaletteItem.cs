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

    void Update()
    {
        Tick();
    }

    public void Tick()
    {
        if (!PauseToggle.paused)
            HandleTouch();
    }

    // Pressed in the frame the button goes down; the next frame without a
    // touch-down takes the item under the pointer; then the drag follows
    // the pointer until the button is released.
    public void HandleTouch()
    {
        if (TouchButton.TapFrame(ref pressed))
        {
            dragging = true;
            RaycastHit[] found;
            TouchCheck.Cast(this, ref ray, out found);
            hits = found;
            selectedCode = -1;
            TakeItem();
        }
        if (dragging && !Input.GetMouseButtonUp(0))
        {
            for (int k = 0; k < GameConstants.buildItemNames.Length; ++k)
            {
                int code = GameConstants.ItemCodeForName(GameConstants.buildItemNames[k]);
                if (code == selectedCode && PriceTable.CanAfford(code))
                    Drag(itemPrefabs[k], selectedCode);
            }
        }
        if (dragging && Input.GetMouseButtonUp(0))
        {
            dragging = false;
            Drop(selectedCode);
        }
    }

    // The first hit whose object is named like a build item, the names
    // tried in their order.
    private void TakeItem()
    {
        if (hits == null)
            return;
        for (int i = 0; i < hits.Length; ++i)
        {
            GameObject hit = TouchCheck.ObjectOf(hits[i]);
            if (hit == null)
                continue;
            int code = GameConstants.ItemCodeForName(hit.name);
            if (code != -1)
            {
                selectedCode = code;
                touchedObject = hit;
                return;
            }
        }
    }

    public void Drag(GameObject prefab, int code)
    {
        SetHighlightVisible(true);
        if (touchedObject != gameObject)
            return;
        Vector3 hitPoint = NoHitPoint;
        // The drag's screen point lies nearer, but the ray is the same.
        RaycastHit[] found;
        if (TouchCheck.Cast(this, ref ray, out found))
        {
            hits = found;
            for (int i = 0; i < found.Length; ++i)
            {
                GameObject hit = TouchCheck.ObjectOf(found[i]);
                if (hit != null && hit.name == BoardSurfaceName)
                {
                    hitPoint = found[i].point;
                    break;
                }
            }
        }
        if (preview == null)
            preview = (GameObject)Object.Instantiate(prefab, hitPoint, Quaternion.identity);
        preview.transform.rotation = Quaternion.FromEulerDegrees(0f, 0f, 180f);
        FindMarkers();
        if (hitPoint.x != NoHitPoint.x && hitPoint.y != NoHitPoint.y && hitPoint.z != NoHitPoint.z)
            SnapPreview(hitPoint);
        if (preview.transform.position != lastPreviewPosition)
        {
            lastPreviewPosition = preview.transform.position;
            TintPreview(code);
        }
    }

    // Once per preview: the footprint shown, the other markers hidden.
    private void FindMarkers()
    {
        if (footprintMarker != null)
            return;
        Transform t = preview.transform;
        footprintMarker = t.Find(GameController.MarkerNames[0]).gameObject;
        footprintMarker.renderer.enabled = true;
        markerB = t.Find(GameController.MarkerNames[1]).gameObject;
        markerB.renderer.enabled = false;
        markerC = t.Find(GameController.MarkerNames[2]).gameObject;
        markerC.renderer.enabled = false;
        Transform optional = t.Find(GameController.OptionalMarkerName);
        markerD = optional != null ? optional.gameObject : null;
        if (markerD != null)
            markerD.renderer.enabled = false;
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

    // Valid, and no walking unit loses its way.
    public bool ConfirmPlacement(int code)
    {
        return IsPlacementValid(code) && WaveUnit.CanPlaceWithoutTrapping(preview.transform.position);
    }

    // A valid release becomes a placed unit, paid for and announced around
    // the new route; an invalid one is thrown away. The highlight goes
    // either way, also when no preview was made.
    public void Drop(int code)
    {
        if (preview != null && touchedObject == gameObject)
        {
            if (ConfirmPlacement(code))
            {
                preview.transform.rotation = Quaternion.FromEulerDegrees(0f, 0f, 180f);
                preview.GetComponent<PlacedUnit>().SetType(code);
                PriceTable.Pay(code);
                HideMarkers();
                PublishPlacement(GameEvent.Placed);
                Grid().FindSpawnPath(false);
                PublishPlacement(GameEvent.BoardChanged);
            }
            else
            {
                Object.Destroy(preview);
            }
            preview = null;
        }
        SetHighlightVisible(false);
    }

    private void HideMarkers()
    {
        foreach (GameObject marker in new[] { footprintMarker, markerB, markerC, markerD })
            if (marker != null)
                marker.renderer.enabled = false;
        footprintMarker = null;
        markerB = null;
        markerC = null;
        markerD = null;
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
