using System;
using System.Collections.Generic;
using ZorvaEngine;

// The explosion scene's probe: the explosion's parts at start, its firing
// time, and in every frame whether it is still there.
public class ExplosionSceneProbe : MonoBehaviour
{
    public GameObject explosion;
    bool reported;
    bool gone;

    static string R(float v)
    {
        return v.ToString("R", System.Globalization.CultureInfo.InvariantCulture);
    }

    void Update()
    {
        if (gone)
            return;
        if (explosion == null)
        {
            gone = true;
            Debug.Log("Explode: " + Time.frameCount + " gone at " + R(Time.time));
            return;
        }
        Explosion e = (Explosion)explosion.GetComponent(typeof(Explosion));
        if (!reported && e.fired)
        {
            reported = true;
            List<string> kinds = new List<string>();
            foreach (ExplosionPart p in e.parts)
                kinds.Add(p.GetType().Name);
            Debug.Log("Explode: " + Time.frameCount + " fired at " + R(e.startTime) + " parts " + string.Join(",", kinds.ToArray()) +
                      " effects " + (SystemInfo.supportsImageEffects ? 1 : 0));
        }
        Debug.Log("Explode: " + Time.frameCount + " alive at " + R(Time.time));
    }
}
