using System;
using ZorvaEngine;

// Reads the touches and the emulated mouse of the current frame.
public class TouchReader : MonoBehaviour
{
    public void ReadTouches()
    {
        int count = Input.touchCount;
        Trace.Add("count:" + count);
        for (int i = 0; i < count; ++i)
        {
            Touch touch = Input.GetTouch(i);
            Trace.Add(string.Format("{0}:{1}:{2},{3}:{4},{5}:{6}", touch.touchId, touch.phase, touch.position.x,
                                    touch.position.y, touch.positionChange.x, touch.positionChange.y, touch.tapCount));
        }
    }

    public void ReadMouse()
    {
        Vector3 mouse = Input.mousePosition;
        Trace.Add(string.Format("held:{0},{1},{2}|down:{3},{4}|at:{5},{6},{7}", Input.GetMouseButton(0),
                                Input.GetMouseButton(1), Input.GetMouseButton(2), Input.GetMouseButtonDown(0),
                                Input.GetMouseButtonDown(1), mouse.x, mouse.y, mouse.z));
    }

    public void ReadBadIndices()
    {
        foreach (int index in new int[] { -1, Input.touchCount })
        {
            try
            {
                Input.GetTouch(index);
                Trace.Add(index + ":not raised");
            }
            catch (ZorvaException e)
            {
                Trace.Add(index + ":" + e.Message);
            }
        }
    }
}

// The clock as a script sees it in Update.
public class FrameCounter : MonoBehaviour
{
    void Update()
    {
        Trace.Add("frame:" + Time.frameCount + "|time:" + Bits(Time.time) + "|dt:" + Bits(Time.deltaTime));
    }

    static int Bits(float value)
    {
        return BitConverter.ToInt32(BitConverter.GetBytes(value), 0);
    }
}

public class Placer : MonoBehaviour
{
    public void Place(ZorvaEngine.Object target)
    {
        ZorvaEngine.Object clone = Instantiate(target, new Vector3(1.0f, 2.0f, 3.0f), new Quaternion(0.0f, 0.0f, 0.6f, 0.8f));
        Trace.Add("clone:" + clone.name);
    }

    public void PlaceNull()
    {
        try
        {
            Instantiate(null, new Vector3(0.0f, 0.0f, 0.0f), new Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
        }
        catch (ArgumentException)
        {
            Trace.Add("argument raised");
        }
    }

    public void PlaceDead(ZorvaEngine.Object target)
    {
        try
        {
            Instantiate(target, new Vector3(0.0f, 0.0f, 0.0f), new Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
        }
        catch (NullReferenceException e)
        {
            Trace.Add("null reference raised:" + e.Message);
        }
    }
}

public class LineDrawer : MonoBehaviour
{
    public void DrawAll()
    {
        Vector3 start = new Vector3(1.0f, 2.0f, 3.0f);
        Vector3 end = new Vector3(4.0f, 5.0f, 6.0f);
        Debug.DrawLine(start, end, new Color(0.25f, 0.5f, 0.75f, 1.0f), 2.5f);
        Debug.DrawLine(start, end, new Color(1.0f, 0.0f, 0.0f, 0.5f));
        Debug.DrawLine(start, end);
        Trace.Add("drawn");
    }

    // Each form of the direction member, from start along direction.
    public void DrawDirections()
    {
        Vector3 start = new Vector3(1.0f, 2.0f, 3.0f);
        Vector3 direction = new Vector3(3.0f, 3.0f, 3.0f);
        Debug.DrawDirection(start, direction, new Color(0.25f, 0.5f, 0.75f, 1.0f), 2.5f);
        Debug.DrawDirection(start, direction, new Color(1.0f, 0.0f, 0.0f, 0.5f));
        Debug.DrawDirection(start, direction);
        Trace.Add("drawn");
    }
}

public class BackgroundSwitch : MonoBehaviour
{
    public void Set(bool value)
    {
        Application.runInBackground = value;
        Trace.Add("runInBackground:" + Application.runInBackground);
    }

    public void Texts()
    {
        Trace.Add("src:" + Application.srcValue + "|url:" + Application.absoluteURL);
    }
}
