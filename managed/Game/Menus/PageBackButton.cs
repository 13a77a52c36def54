using ZorvaEngine;

// The page viewer's back button: hidden (and so not tappable) on the first
// page; each tap shows the page before and logs the page number before and
// after the step.
public class PageBackButton : TouchButton
{
    public const string LogLabel = "Page back: page ";

    public PageViewer viewer;
    public GameObject display;

    public override void OnPressed(RaycastHit hit)
    {
        Debug.Log(LogLabel + viewer.currentPage);
        switch (viewer.currentPage)
        {
            case 2: PageViewer.Show(viewer, display, viewer.page1Material, 1); break;
            case 3: PageViewer.Show(viewer, display, viewer.page2Material, 2); break;
            case 4: PageViewer.Show(viewer, display, viewer.page3Material, 3); break;
        }
        Debug.Log(LogLabel + viewer.currentPage);
    }

    public override void OnFrame()
    {
        renderer.enabled = viewer.currentPage != 1;
    }

    public override void OnSetUp()
    {
        viewer = PageViewer.Find(out display);
    }
}
