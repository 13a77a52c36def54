using ZorvaEngine;

// The game-wide selection: one marker and one pair of buttons shown at a
// time, whichever object asked last. Invoked by name with a bool.
public class SelectionMarker : MonoBehaviour
{
    public static readonly string SecondButtonName = "SelectionFrameIcon";

    // Shared by every marker; a destroyed object counts as none.
    public static GameObject selectedMarker;
    public static GameObject shownFirstButton;
    public static GameObject shownSecondButton;

    [System.NonSerialized] public GameObject firstButton;
    [System.NonSerialized] public GameObject secondButton;

    public void Select(bool show)
    {
        if (selectedMarker != null)
            selectedMarker.renderer.enabled = false;
        renderer.enabled = show;
        selectedMarker = gameObject;
    }

    public void SelectButtons(bool show)
    {
        if (firstButton == null)
        {
            Transform parent = transform.parent;
            firstButton = parent.Find(UnitTouch.FirstButtonName).gameObject;
            secondButton = parent.Find(SecondButtonName).gameObject;
        }
        if (shownFirstButton != null)
            shownFirstButton.renderer.enabled = false;
        if (shownSecondButton != null)
            shownSecondButton.renderer.enabled = false;
        firstButton.renderer.enabled = show;
        secondButton.renderer.enabled = show;
        shownFirstButton = firstButton;
        shownSecondButton = secondButton;
    }
}
