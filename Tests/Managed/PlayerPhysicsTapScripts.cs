using System;
using ZorvaEngine;

// Casts each tap the game's way (the main camera's ray through the point,
// then every hit with no limit and the default mask) and logs the hits in
// the order returned: name and distance bits, with the frame of the tap.
public class PlayerPhysicsTapProbe : MonoBehaviour
{
    static string Bits(float v)
    {
        return BitConverter.ToInt32(BitConverter.GetBytes(v), 0).ToString("X8");
    }

    static void Log(string what)
    {
        Debug.Log("PlayerPhysicsTap: " + what);
    }

    void Update()
    {
        if (!Input.GetMouseButtonDown(0))
            return;
        Vector3 tap = Input.mousePosition;
        Ray ray = Camera.main.ScreenPointToRay(tap);
        RaycastHit[] hits = Physics.RaycastAll(ray, float.PositiveInfinity);
        Log("tap " + Time.frameCount + " " + Bits(tap.x) + " " + Bits(tap.y) + " hits " + hits.Length);
        foreach (RaycastHit hit in hits)
            Log("hit " + hit.collider.gameObject.name + " " + Bits(hit.distance));
    }
}
