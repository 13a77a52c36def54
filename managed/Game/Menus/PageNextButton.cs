using ZorvaEngine;

// The page viewer's next button, in one of two modes decided once at
// set-up from where the page scene was entered: entered from the menu, four
// pages to turn freely (hidden on the fourth); entered from the briefing,
// two pages and then the play scene. Entered from anywhere else it keeps
// the four pages.
public class PageNextButton : TouchButton
{
    public PageViewer viewer;
    public GameObject display;
    public bool fourPages = true;

    public override void OnPressed(RaycastHit hit)
    {
        if (fourPages)
        {
            switch (viewer.currentPage)
            {
                case 1: PageViewer.Show(viewer, display, viewer.page2Material, 2); break;
                case 2: PageViewer.Show(viewer, display, viewer.page3Material, 3); break;
                case 3: PageViewer.Show(viewer, display, viewer.page4Material, 4); break;
            }
            return;
        }
        switch (viewer.currentPage)
        {
            case 1: PageViewer.Show(viewer, display, viewer.page2Material, 2); break;
            case 2: Application.LoadLevel(GameConstants.SceneName8); break;
        }
    }

    public override void OnFrame()
    {
        renderer.enabled = !(fourPages && viewer.currentPage == 4);
    }

    public override void OnSetUp()
    {
        viewer = PageViewer.Find(out display);
        string origin = MenuLinks.Keeper().returnScene;
        if (origin == GameConstants.SceneName4)
            fourPages = true;
        else if (origin == GameConstants.SceneName2)
            fourPages = false;
    }
}
