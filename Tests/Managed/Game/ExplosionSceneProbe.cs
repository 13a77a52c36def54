using System;
using System.Collections.Generic;
using ZorvaEngine;

// The explosion scene's probe: places a copy of the explosion prefab as
// the scene starts; then the explosion's parts, its firing time, in every
// frame whether it is still there and where each box is.
public class ExplosionSceneProbe : MonoBehaviour
{
    public GameObject explosion;
    public GameObject[] boxes;
    public DebrisBurst debris;

    void Awake()
    {
        explosion = (GameObject)Instantiate(explosion, explosion.transform.position, explosion.transform.rotation);
    }

    void Start()
    {
        if (debris != null)
            debris.Trigger();
    }
    bool reported;
    bool gone;

    static string R(float v)
    {
        return v.ToString("R", System.Globalization.CultureInfo.InvariantCulture);
    }

    void Update()
    {
        if (boxes != null)
            foreach (GameObject box in boxes)
            {
                Vector3 p = box.transform.position;
                Debug.Log("Explode: " + Time.frameCount + " box " + box.name + " " + R(p.x) + " " + R(p.y) + " " + R(p.z));
            }
        if (debris != null)
        {
            int i = 0;
            foreach (Transform shard in debris.transform)
            {
                Vector3 p = shard.position;
                Debug.Log("Explode: " + Time.frameCount + " shard " + i++ + " " + R(p.x) + " " + R(p.y) + " " + R(p.z) + " " + R(shard.localScale.x));
            }
        }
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
