using System;
using ZorvaEngine;

// The quad scene's probe: a yellow quad of the tracking batch on a client
// it moves along a circle, logged every frame; two overlapping quads of
// the layers batch whose draw layers it swaps at frame 30; and each
// frame's time step.
public class QuadSceneProbe : MonoBehaviour
{
    public const float Radius = 1;
    public const float Period = 2;
    public const float CentreY = -3.2f;
    public const int SwapFrame = 30;

    public GameObject tracking;
    public GameObject layers;

    GameObject orbiter;
    BatchQuad red;

    static string R(float v)
    {
        return v.ToString("R", System.Globalization.CultureInfo.InvariantCulture);
    }

    void Start()
    {
        orbiter = new GameObject("Orbiter");
        Place();
        QuadBatch follow = (QuadBatch)tracking.GetComponent(typeof(QuadBatch));
        follow.AddQuad(orbiter, 0.6f, 0.6f, Vector2.zero, Vector2.one, false).SetColor(new Color(1, 1, 0, 1));

        QuadBatch stack = (QuadBatch)layers.GetComponent(typeof(QuadBatch));
        GameObject left = new GameObject("Red");
        left.transform.position = new Vector3(-0.25f, 3.2f, 0);
        GameObject right = new GameObject("Blue");
        right.transform.position = new Vector3(0.25f, 3.2f, 0);
        red = stack.AddQuad(left, 1, 1, Vector2.zero, Vector2.one, false);
        red.SetColor(new Color(1, 0, 0, 1));
        BatchQuad blue = stack.AddQuad(right, 1, 1, Vector2.zero, Vector2.one, false);
        blue.SetColor(new Color(0, 0, 1, 1));
        // Added first, the red one would be drawn first anyway: the layers decide.
        stack.MoveToFront(red);
        red.SetDrawLayer(0);
        blue.SetDrawLayer(1);
    }

    void Place()
    {
        double angle = 2 * Math.PI * Time.time / Period;
        orbiter.transform.position = new Vector3((float)(Radius * Math.Cos(angle)), (float)(CentreY + Radius * Math.Sin(angle)), 0);
    }

    void Update()
    {
        Place();
        Vector3 p = orbiter.transform.position;
        Debug.Log("QuadScene: " + Time.frameCount + " dt " + R(Time.deltaTime) + " orbiter " + R(p.x) + " " + R(p.y));
        if (Time.frameCount == SwapFrame)
        {
            red.SetDrawLayer(2);
            Debug.Log("QuadScene: " + Time.frameCount + " swapped");
        }
    }
}
