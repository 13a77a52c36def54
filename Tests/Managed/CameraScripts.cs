using ZorvaEngine;

// A camera's script messages: each is traced with the game object's name.
// The camera named "First" switches itself off from its first pre-cull;
// the camera named "Second" switches the camera of "Late" on from its
// pre-render.
public class CameraMessages : MonoBehaviour
{
    void OnPreCull()
    {
        Trace.Add("PreCull " + name);
        if (name == "First")
            camera.enabled = false;
    }

    void OnPreRender()
    {
        Trace.Add("PreRender " + name);
        if (name == "Second")
            GameObject.Find("Late").camera.enabled = true;
    }

    void OnPostRender()
    {
        Trace.Add("PostRender " + name);
    }

    void OnWillRenderObject()
    {
        Trace.Add("WillRender " + name);
    }
}

// Traces each OnRenderObject with the game object's name; the one named
// "Once" switches itself off from its first.
public class RenderObjectProbe : MonoBehaviour
{
    void OnRenderObject()
    {
        Trace.Add("RenderObject " + name);
        if (name == "Once")
            enabled = false;
    }
}
