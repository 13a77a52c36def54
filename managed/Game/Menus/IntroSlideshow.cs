using ZorvaEngine;

// The opening slideshow: one slide object put into the scene, three slides
// shown on it one after the other for their times of game time, then the
// menu scene. The slide object is left for the scene change to remove.
public class IntroSlideshow : MonoBehaviour
{
    public const float Slide1Seconds = 3.7f;
    public const float Slide2Seconds = 3.85f;
    public const float Slide3Seconds = 3.75f;
    public static readonly Vector3 SlideAngles = new Vector3(50f, 0f, 180f);

    public Object slidePrefab;
    public Material slide1Material;
    public Material slide2Material;
    public Material slide3Material;
    public Vector3 slidePosition = new Vector3(-0.03806973f, 5.385401f, 8.516556f);

    void Start()
    {
        RunSlides();
    }

    void Update()
    {
    }

    public void RunSlides()
    {
        StartCoroutine(Slides());
    }

    public IntroSlides Slides()
    {
        return new IntroSlides(this);
    }
}
