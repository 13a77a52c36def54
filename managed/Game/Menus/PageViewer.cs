using ZorvaEngine;

// The page scene's display: the pages it can show and the one shown. The
// back and next buttons find it by the display object's name and turn its
// pages; it has no behaviour of its own.
public class PageViewer : MonoBehaviour
{
    public const string DisplayObjectName = "PageDisplay";

    public Material page1Material;
    public Material page2Material;
    public Material page3Material;
    public Material page4Material;
    public int currentPage = 1;

    // Puts the page on the display and makes it the current page.
    public static void Show(PageViewer viewer, GameObject display, Material page, int number)
    {
        display.renderer.material = page;
        viewer.currentPage = number;
    }

    // The display object and its viewer, as both buttons find them.
    public static PageViewer Find(out GameObject display)
    {
        display = GameObject.Find(DisplayObjectName);
        return display.GetComponent<PageViewer>();
    }
}
