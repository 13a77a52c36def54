using System;
using System.Collections;
using ZorvaEngine;

// The slideshow's coroutine as an explicit enumerator: each step reads its
// state, marks itself finished (-1) and goes on by the state read, so a
// step that fails midway leaves a finished enumerator behind.
public class IntroSlides : IEnumerator, IDisposable
{
    public GameObject slide;
    public object current;
    public IntroSlideshow owner;
    public int state;

    public IntroSlides(IntroSlideshow owner)
    {
        this.owner = owner;
    }

    public object Current
    {
        get { return current; }
    }

    public bool MoveNext()
    {
        int read = state;
        state = -1;
        switch (read)
        {
            case 0:
                Vector3 angles = IntroSlideshow.SlideAngles;
                slide = (GameObject)ZorvaEngine.Object.Instantiate(owner.slidePrefab, owner.slidePosition,
                                                                   Quaternion.FromEulerDegrees(angles.x, angles.y, angles.z));
                slide.renderer.material = owner.slide1Material;
                current = new WaitForSeconds(IntroSlideshow.Slide1Seconds);
                state = 1;
                return true;
            case 1:
                slide.renderer.material = owner.slide2Material;
                current = new WaitForSeconds(IntroSlideshow.Slide2Seconds);
                state = 2;
                return true;
            case 2:
                slide.renderer.material = owner.slide3Material;
                current = new WaitForSeconds(IntroSlideshow.Slide3Seconds);
                state = 3;
                return true;
            case 3:
                Application.LoadLevel(GameConstants.SceneName4);
                return false;
        }
        return false;
    }

    public void Reset()
    {
        throw new NotSupportedException();
    }

    public void Dispose()
    {
        state = -1;
    }
}
