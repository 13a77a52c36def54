using ZorvaEngine;

// Logs the messages it receives with its game object's name.
public class PlayerSceneMarker : MonoBehaviour
{
    void Mark(string how)
    {
        Debug.Log("PlayerSceneProbe: mark " + gameObject.name + " " + how);
    }
}

// Builds a small scene in Start, finds its objects by name, path and tag,
// adds and gets components by type and by name and sends messages; then
// moves and re-parents it over the next frames, destroys some of it and
// quits in its seventh Update. Every line goes to the log with the prefix
// "PlayerSceneProbe: ", positions as the hex of their floats' bits.
public class PlayerSceneProbe : MonoBehaviour
{
    int m_Frame;
    Transform m_Base, m_Arm, m_Hand;

    static void Log(string what)
    {
        Debug.Log("PlayerSceneProbe: " + what);
    }

    static string NameOf(Object found)
    {
        return found == null ? "null" : found.name;
    }

    static string Kinds(Component[] components)
    {
        string kinds = "";
        foreach (Component c in components)
            kinds += (kinds.Length == 0 ? "" : ",") + c.GetType().Name;
        return kinds;
    }

    void Start()
    {
        GameObject baseObject = new GameObject("Base");
        m_Base = baseObject.transform;
        m_Base.position = new Vector3(1.0f, 0.0f, 0.0f);
        GameObject arm = new GameObject("Arm", typeof(PlayerSceneMarker));
        m_Arm = arm.transform;
        m_Arm.parent = m_Base;
        m_Arm.localPosition = new Vector3(0.0f, 2.0f, 0.0f);
        GameObject hand = new GameObject("Hand");
        hand.AddComponent("PlayerSceneMarker");
        m_Hand = hand.transform;
        m_Hand.parent = m_Arm;
        m_Hand.localPosition = new Vector3(0.0f, 0.0f, 1.0f);
        GameObject loose = new GameObject("Loose");
        loose.AddComponent<PlayerSceneMarker>();
        loose.tag = "Player";
        new GameObject("Spare").tag = "Respawn";
        new GameObject("Spare").tag = "Respawn";

        Log("find Arm " + NameOf(GameObject.Find("Arm")));
        Log("find Base/Arm/Hand " + NameOf(GameObject.Find("Base/Arm/Hand")));
        Log("find /Base " + NameOf(GameObject.Find("/Base")));
        Log("find /Arm " + NameOf(GameObject.Find("/Arm")));
        Log("find Arm/Hand in Base " + NameOf(m_Base.Find("Arm/Hand")));
        Log("tag Player " + NameOf(GameObject.FindGameObjectWithTag("Player")));
        Log("tag Respawn " + GameObject.FindGameObjectsWithTag("Respawn").Length);
        Log("Arm components " + Kinds(arm.GetComponents(typeof(Component))));
        Log("Hand by name " + NameOf(hand.GetComponent("PlayerSceneMarker")));
        Log("Hand by type " + NameOf(m_Hand.GetComponent<PlayerSceneMarker>()));
        Log("Base marker " + NameOf(baseObject.GetComponent(typeof(PlayerSceneMarker))));
        Log("Base subtree markers " + baseObject.GetComponentsInSubtree<PlayerSceneMarker>().Length);
        Log("children " + m_Base.childCount + " " + m_Arm.childCount + " " + NameOf(m_Hand.root));

        baseObject.BroadcastMessage("Mark", "broadcast");
        hand.SendMessageUpwards("Mark", "upwards");
        loose.SendMessage("Mark", "send");
    }

    void Update()
    {
        ++m_Frame;
        m_Base.Translate(0.25f, 0.0f, 0.0f, RelativeSpace.WorldAxes);
        if (m_Arm)
            m_Arm.Rotate(0.0f, 30.0f, 0.0f);
        if (m_Frame == 3)
            Destroy(GameObject.Find("Loose"));
        if (m_Frame == 4)
            Log("after destroy " + NameOf(GameObject.FindGameObjectWithTag("Player")) + " " + NameOf(GameObject.Find("Loose")));
        if (m_Frame == 5)
            m_Hand.parent = null;
        if (m_Frame == 6)
            Destroy(m_Arm.gameObject);
        if (m_Frame == 7)
        {
            Log("after destroy " + NameOf(GameObject.Find("Arm")) + " " + (m_Arm == null) + " " + m_Base.childCount + " " + NameOf(m_Hand.parent));
            Application.Quit();
            return;
        }
        Log("frame " + m_Frame + " base " + PlayerMathProbe.Hex(m_Base.position) + " hand " + PlayerMathProbe.Hex(m_Hand.position));
    }
}
