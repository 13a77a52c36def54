using System;
using ZorvaEngine;

// Base of the game's three-dimensional buttons: a scene object with a
// collider and a renderer that acts when a tap's ray hits it. A frame in
// which the first finger touches down only arms the button; the next frame
// without one casts the ray through that frame's finger position, so the
// press lands in the frame after the touch, wherever the finger is then.
public abstract class TouchButton : MonoBehaviour
{
    // How far in front of the camera the screen point of a tap lies.
    public const float TapScreenDepth = 10.0f;
    public const float ClickVolume = 0.2f;

    public RaycastHit[] hits;
    public Material pressMaterial;
    public AudioClip clickSound;
    public bool armed;
    public Ray lastRay;

    // Called with a copy of the hit when a tap hit this button.
    public abstract void OnPressed(RaycastHit hit);
    // Called every frame after the tap test.
    public abstract void OnFrame();
    // Called once when the script starts.
    public abstract void OnSetUp();

    void Start()
    {
        OnSetUp();
    }

    void Update()
    {
        CheckTouch();
        OnFrame();
    }

    public Camera GetRayCamera()
    {
        return RayCameraOf(this);
    }

    // The camera of the script's own object, else the main camera (none
    // when there is neither).
    public static Camera RayCameraOf(Component script)
    {
        Camera own = script.camera;
        if (own != null)
            return own;
        return Camera.main;
    }

    public void CheckTouch()
    {
        if (!TapFrame(ref armed))
            return;
        Camera rayCamera = GetRayCamera();
        // Without any camera there is no ray to cast: the frame's test is skipped.
        if (rayCamera == null)
            return;
        hits = CastTapRay(rayCamera, out lastRay);
        RaycastHit hit;
        if (!FindOwnHit(hits, gameObject, true, out hit))
            return;
        PlayClick();
        if (pressMaterial != null)
            renderer.material = pressMaterial;
        OnPressed(hit);
    }

    // The arming step every tap test shares. A frame in which mouse button
    // 0 went down arms (or keeps armed) and answers false; the first later
    // frame disarms and answers true: that frame casts the ray.
    public static bool TapFrame(ref bool armed)
    {
        if (Input.GetMouseButtonDown(0))
        {
            armed = true;
            return false;
        }
        if (!armed)
            return false;
        armed = false;
        return true;
    }

    // The tap ray through this frame's mouse position (x and y from two
    // reads) at the tap depth, and everything it hits to any distance on
    // every layer but 2 (the default mask), in the order the physics layer
    // reports them.
    public static RaycastHit[] CastTapRay(Camera rayCamera, out Ray ray)
    {
        float x = Input.mousePosition.x;
        float y = Input.mousePosition.y;
        ray = rayCamera.ScreenPointToRay(new Vector3(x, y, TapScreenDepth));
        return Physics.RaycastAll(ray, float.PositiveInfinity);
    }

    // The tap test of the scripts that are not buttons (pause and resume):
    // arming and the ray as above, then the first hit of the script's own
    // object, visible or not; no click and no material. True when that hit
    // was found in this frame.
    public static bool ReducedTap(Component script, ref bool armed, ref RaycastHit[] hits, ref Ray lastRay)
    {
        if (!TapFrame(ref armed))
            return false;
        Camera rayCamera = RayCameraOf(script);
        if (rayCamera == null)
            return false;
        hits = CastTapRay(rayCamera, out lastRay);
        RaycastHit hit;
        return FindOwnHit(hits, script.gameObject, false, out hit);
    }

    // The first hit (from index 0 on) whose collider belongs to the object;
    // with visibleOnly the object's renderer must exist and be enabled too,
    // else no hit of it counts.
    public static bool FindOwnHit(RaycastHit[] found, GameObject own, bool visibleOnly, out RaycastHit hit)
    {
        for (int i = 0; i < found.Length; ++i)
        {
            Collider collider = found[i].collider;
            if (collider == null || collider.gameObject != own)
                continue;
            if (visibleOnly)
            {
                Renderer look = own.renderer;
                if (look == null || !look.enabled)
                    continue;
            }
            hit = found[i];
            return true;
        }
        hit = new RaycastHit();
        return false;
    }

    // The click on the button's own source, only when it has both a source
    // and a clip; a source without a clip keeps its settings.
    void PlayClick()
    {
        if (clickSound == null)
            return;
        AudioSource source = audio;
        if (source == null)
            return;
        source.playOnAwake = false;
        source.volume = ClickVolume;
        source.clip = clickSound;
        source.PlayOneShot(clickSound);
    }
}
