using ZorvaEngine;

// Turns a bone about its local z axis by the game clock: from startAngle at
// game time 0, degreesPerSecond more every second (the bundle gives all
// three). Every reportEvery Updates it logs the game time it turned the bone
// by, so that the bend in a frame can be worked out from it.
public class BoneTurner : MonoBehaviour
{
    public Transform bone;
    public float startAngle;
    public float degreesPerSecond = 30.0f;
    public int reportEvery = 30;
    int m_Updates;

    void Update()
    {
        float time = Time.time;
        bone.localRotation = Quaternion.AngleAxis(startAngle + degreesPerSecond * time, new Vector3(0, 0, 1));
        ++m_Updates;
        if (reportEvery > 0 && m_Updates % reportEvery == 0)
            Debug.Log("Bone: update " + m_Updates + " time " + time.ToString("R"));
    }
}
