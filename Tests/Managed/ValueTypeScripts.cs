using System.Globalization;
using ZorvaEngine;

// Computes with the managed value types and traces the results.
public class MathProbe : MonoBehaviour
{
    static string F(float value)
    {
        // Four decimals, and no "-0".
        string text = value.ToString("F4", CultureInfo.InvariantCulture);
        return text == "-0.0000" ? "0.0000" : text;
    }

    static string V(Vector3 v)
    {
        return F(v.x) + "," + F(v.y) + "," + F(v.z);
    }

    static string Q(Quaternion q)
    {
        return F(q.x) + "," + F(q.y) + "," + F(q.z) + "," + F(q.w);
    }

    public void Vectors()
    {
        Vector3 a = new Vector3(3.0f, 0.0f, 4.0f);
        Vector3 b = new Vector3(1.0f, 2.0f, 3.0f);
        Trace.Add("add:" + V(a + b) + "|" + V(Vector3.Add(a, b)));
        Trace.Add("sub:" + V(a - b) + "|" + V(Vector3.Subtract(a, b)));
        Trace.Add("scale:" + V(b * 2.0f));
        Trace.Add("normalized:" + V(a.normalized) + "|" + V(new Vector3(1e-6f, 0.0f, 0.0f).normalized));
        Trace.Add("axes:" + V(Vector3.axisX) + "|" + V(Vector3.axisY) + "|" + V(Vector3.axisZ));
        Vector2 p = new Vector2(1.5f, -2.0f);
        Color c = new Color(0.1f, 0.2f, 0.3f, 0.4f);
        Color w = Color.white;
        Trace.Add("v2:" + F(p.x) + "," + F(p.y) + "|color:" + F(c.r) + "," + F(c.g) + "," + F(c.b) + "," + F(c.a) +
                  "|white:" + F(w.r) + "," + F(w.g) + "," + F(w.b) + "," + F(w.a));
    }

    public void FourComponents()
    {
        Vector4 v = new Vector4(1.0f, 2.0f, 3.0f, 4.0f);
        Vector4 near = new Vector4(1.0f, 2.0f, 3.0f, 4.000001f);
        Vector4 fromVector3 = new Vector3(5.0f, 6.0f, 7.0f);
        Vector4 nan = new Vector4(float.NaN, 0.0f, 0.0f, 0.0f);
        Vector4 otherNan = new Vector4(float.NaN, 0.0f, 0.0f, 0.0f);
        Trace.Add("equals:" + v.Equals(new Vector4(1.0f, 2.0f, 3.0f, 4.0f)) + "," + v.Equals(near) + "," +
                  v.Equals(new Color(1.0f, 2.0f, 3.0f, 4.0f)) + "," + v.Equals(null) + "," + nan.Equals(otherNan));
        Trace.Add("approximately:" + (v == near) + "," + (v != near) + "," + (v == fromVector3) + "," + (nan == otherNan) +
                  "," + (nan != otherNan));
        Trace.Add("fromVector3:" + F(fromVector3.x) + "," + F(fromVector3.y) + "," + F(fromVector3.z) + "," +
                  F(fromVector3.w));
        Color c = v;
        Trace.Add("color:" + F(c.r) + "," + F(c.g) + "," + F(c.b) + "," + F(c.a) + "|hash:" +
                  (v.GetHashCode() == new Vector4(1.0f, 2.0f, 3.0f, 4.0f).GetHashCode()));
    }

    public void Rotations()
    {
        Vector3 forward = Vector3.axisZ;
        Quaternion yaw = Quaternion.FromEulerDegrees(0.0f, 90.0f, 0.0f);
        Trace.Add("yaw:" + V(yaw * forward) + "|" + V(Quaternion.RotateVector(yaw, forward)));
        Trace.Add("euler:" + V(Quaternion.FromEulerDegrees(new Vector3(10.0f, -10.0f, 20.0f)).eulerDegrees));
        Trace.Add("angleAxis:" + Q(Quaternion.AngleAxis(90.0f, new Vector3(0.0f, 0.0f, 2.0f))) + "|" +
                  Q(Quaternion.AngleAxis(90.0f, new Vector3(0.0f, 0.0f, 0.0f))));
        Trace.Add("inverse:" + Q(Quaternion.Inverse(new Quaternion(1.0f, 2.0f, 3.0f, 4.0f))));
        Quaternion turn = Quaternion.FromToRotation(Vector3.axisX, Vector3.axisY);
        Trace.Add("fromTo:" + V(turn * Vector3.axisX));
        Trace.Add("look:" + V(Quaternion.LookRotation(Vector3.axisX) * forward) + "|" +
                  V(Quaternion.LookRotation(Vector3.axisY) * forward) + "|" +
                  Q(Quaternion.LookRotation(new Vector3(0.0f, 0.0f, 0.0f))));
        Quaternion q = new Quaternion(0.1f, 0.2f, 0.3f, 0.9f);
        Quaternion product = Quaternion.identity * q;
        Trace.Add("identity:" + (product.x == q.x && product.y == q.y && product.z == q.z && product.w == q.w) + "|" +
                  Q(Quaternion.Multiply(yaw, Quaternion.Inverse(yaw))));
    }
}
