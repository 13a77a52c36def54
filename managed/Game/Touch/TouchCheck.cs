using ZorvaEngine;

// The board's touch check, on the touch buttons' ray-and-hits step: the
// pointer as a ray from the script's own camera, else the main camera, and
// every hit along it. Each script keeps its own flags and applies its own
// test to the hits: some need their object's renderer enabled, some not.
public static class TouchCheck
{
    // The release scripts' timing: the flag is set in a frame in which the
    // button went down, and the first later frame without one clears it
    // and casts, whether or not the finger has lifted. Without any camera
    // that frame casts nothing.
    public static bool Release(Component script, ref bool pressed, ref Ray ray, out RaycastHit[] hits)
    {
        hits = null;
        if (!TouchButton.TapFrame(ref pressed))
            return false;
        return Cast(script, ref ray, out hits);
    }

    // The toggles' pattern: the release timing, the released flag set in the
    // frame that casts, and a hit on the script's own object (its renderer
    // not asked).
    public static bool ToggleTouched(Component script, ref bool pressed, ref bool released, ref Ray ray, out RaycastHit[] hits)
    {
        if (!Release(script, ref pressed, ref ray, out hits))
            return false;
        released = true;
        return HitsOwn(hits, script.gameObject, false);
    }

    // The press scripts cast in the frame the button goes down.
    public static bool Press(Component script, ref Ray ray, out RaycastHit[] hits)
    {
        hits = null;
        if (!Input.GetMouseButtonDown(0))
            return false;
        return Cast(script, ref ray, out hits);
    }

    public static bool Cast(Component script, ref Ray ray, out RaycastHit[] hits)
    {
        hits = null;
        Camera rayCamera = TouchButton.RayCameraOf(script);
        if (rayCamera == null)
            return false;
        hits = TouchButton.CastTapRay(rayCamera, out ray);
        return true;
    }

    public static bool HitsOwn(RaycastHit[] hits, GameObject own, bool visibleOnly)
    {
        RaycastHit hit;
        return TouchButton.FindOwnHit(hits, own, visibleOnly, out hit);
    }

    // The game object of the hit's collider, or none when it is gone.
    public static GameObject ObjectOf(RaycastHit hit)
    {
        Collider collider = hit.collider;
        if (collider == null)
            return null;
        return collider.gameObject;
    }
}
