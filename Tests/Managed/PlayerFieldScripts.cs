using System.Collections.Generic;
using ZorvaEngine;

// Says on Start what its bundle gave its fields (Tests/Classes/Main).
public class PlayerFieldReporter : MonoBehaviour
{
    public int count;
    public string label;
    public Vector3 offset;
    public GameObject target;
    public PlayerFieldReporter partner;
    public List<string> words;
    public PlayerFieldPair pair;

    void Start()
    {
        Debug.Log("PlayerFieldReporter: " + name + " count " + count + ", label " + label + ", offset " + offset.x + " " +
                  offset.y + " " + offset.z + ", target " + (target ? target.name : "none") + ", partner " +
                  (partner ? partner.name : "none") + ", words " + string.Join(" ", words.ToArray()) + ", pair " +
                  pair.number + " " + pair.flag);
    }
}

[System.Serializable]
public class PlayerFieldPair
{
    public int number;
    public bool flag;
}
