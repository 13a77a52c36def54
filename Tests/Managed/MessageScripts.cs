using System;
using ZorvaEngine;

public class Receiver : MonoBehaviour
{
    public string label = "R";

    void Ping() { Trace.Add(label + ".Ping"); }
    void PingInt(int value) { Trace.Add(label + ".PingInt:" + value); }
    void PingFloat(float value) { Trace.Add(label + ".PingFloat:" + value.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
    void PingDouble(double value) { Trace.Add(label + ".PingDouble:" + value.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
    void PingString(string value) { Trace.Add(label + ".PingString:" + value); }
    void PingLong(long value) { Trace.Add(label + ".PingLong:" + value); }
    void PingTwo(int a, int b) { Trace.Add(label + ".PingTwo"); }
}

public class SecondReceiver : MonoBehaviour
{
    void Ping() { Trace.Add("S.Ping"); }
}

// Its log line lets the test host change the scene while a message is delivered.
public class RemovesOthers : MonoBehaviour
{
    void Ping()
    {
        Trace.Add("Remover.Ping");
        Debug.Log("change the scene");
    }
}
