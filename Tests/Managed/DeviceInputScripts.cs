using System;
using ZorvaEngine;

// What scripts read of keys, axes, buttons, samples, the gyroscope, the
// orientation and the device's settings; each method traces its answers.
public class InputProbe : MonoBehaviour
{
    static string Try(Func<object> query)
    {
        try
        {
            return query().ToString();
        }
        catch (ZorvaException e)
        {
            return "raised " + e.Message;
        }
    }

    // Key codes by the KeyCode overloads, and names by the string ones.
    public void ReadKeyCodes()
    {
        foreach (int code in new int[] { 0, 97, 323, 529, 530, -1 })
        {
            KeyCode key = (KeyCode)code;
            Trace.Add(code + ":" + Try(() => Input.GetKey(key)) + "," + Try(() => Input.GetKeyDown(key)) + "," +
                      Try(() => Input.GetKeyUp(key)));
        }
    }

    public void ReadKeyNames()
    {
        foreach (string name in new string[] { "a", "left ctrl", "mouse 0", "no such key", "" })
            Trace.Add(name + ":" + Try(() => Input.GetKey(name)) + "," + Try(() => Input.GetKeyDown(name)) + "," +
                      Try(() => Input.GetKeyUp(name)));
    }

    public void ReadAnyKey()
    {
        Trace.Add("any:" + Input.anyKey + "," + Input.anyKeyDown + "|a:" + Input.GetKey(KeyCode.A));
    }

    public void ReadMouseButtons()
    {
        foreach (int button in new int[] { 0, 2, 206, 207, -323, -324, int.MaxValue, int.MinValue })
            Trace.Add(button + ":" + Try(() => Input.GetMouseButton(button)) + "," +
                      Try(() => Input.GetMouseButtonDown(button)) + "," + Try(() => Input.GetMouseButtonUp(button)));
    }

    public void ReadAxes()
    {
        foreach (string axis in new string[] { "Horizontal", "Vertical", "Fire1", "No Such Axis" })
            Trace.Add(axis + ":" + Input.GetAxis(axis).ToString("0.####") + "," + Input.GetAxisRaw(axis).ToString("0.####"));
    }

    public void ReadButtons()
    {
        foreach (string button in new string[] { "Fire1", "Jump", "No Such Button" })
            Trace.Add(button + ":" + Input.GetButton(button) + "," + Input.GetButtonDown(button) + "," +
                      Input.GetButtonUp(button));
    }

    public void ResetAxes()
    {
        Input.ResetInputAxes();
        Trace.Add("reset");
    }

    public void ReadFixedAnswers()
    {
        Quaternion rotation = Input.GetRotation(3);
        Vector3 position = Input.GetPosition(-1);
        Trace.Add(string.Format("rotation:{0},{1},{2},{3}|position:{4},{5},{6}|joysticks:{7}", rotation.x, rotation.y,
                                rotation.z, rotation.w, position.x, position.y, position.z,
                                Input.GetJoystickNames().Length));
        Trace.Add("newArray:" + !ReferenceEquals(Input.GetJoystickNames(), Input.GetJoystickNames()));
    }

    public void ReadTextEntry()
    {
        Input.imeCompositionMode = IMECompositionMode.On;
        Input.eatKeyPressOnTextFieldFocus = false;
        Input.compositionCursorPos = new Vector2(3.5f, -2.0f);
        Vector2 cursor = Input.compositionCursorPos;
        Trace.Add("ime:" + Input.imeCompositionMode + "|eat:" + Input.eatKeyPressOnTextFieldFocus + "|cursor:" +
                  cursor.x + "," + cursor.y + "|typed:'" + Input.inputString + "'|composition:'" +
                  Input.compositionString + "'");
    }

    // The frame's touches through both classes, in slot order.
    public void ReadTouchSlots()
    {
        Touch[] touches = Input.touchArray;
        iPhoneTouch[] deviceTouches = iPhoneInput.touchArray;
        string line = "count:" + Input.touchCount + "," + iPhoneInput.touchCount + "|slots:";
        for (int i = 0; i < touches.Length; ++i)
            line += (i > 0 ? "," : "") + touches[i].touchId + "=" + deviceTouches[i].touchId + ":" + touches[i].phase;
        Trace.Add(line);
        Trace.Add("newArray:" + !ReferenceEquals(Input.touchArray, Input.touchArray));
        foreach (int index in new int[] { -1, Input.touchCount })
            Trace.Add(index + ":" + Try(() => iPhoneInput.GetTouch(index)));
        foreach (iPhoneTouch touch in deviceTouches)
            Trace.Add("same:" + (touch.movement.x == touch.positionChange.x && touch.movement.y == touch.positionChange.y) +
                      "," + (touch.elapsed == touch.timeSinceChange));
    }

    public void ReadAcceleration()
    {
        AccelerationEvent[] events = Input.accelerationEventArray;
        iPhoneAccelerationEvent[] deviceEvents = iPhoneInput.accelerationEventArray;
        Vector3 last = Input.acceleration;
        string line = "count:" + Input.accelerationEventCount + "," + iPhoneInput.accelerationEventCount + "|last:" +
                      last.x + "," + last.y + "," + last.z + "|events:";
        for (int i = 0; i < events.Length; ++i)
        {
            Vector3 a = events[i].acceleration;
            line += (i > 0 ? ";" : "") + a.x + "," + a.y + "," + a.z + "@" + events[i].timeSincePrevious.ToString("0.###") +
                    "=" + deviceEvents[i].elapsed.ToString("0.###");
        }
        Trace.Add(line);
        foreach (int index in new int[] { -1, Input.accelerationEventCount })
            Trace.Add(index + ":" + Try(() => Input.GetAccelerationEvent(index)) + "," +
                      Try(() => iPhoneInput.GetAccelerationEvent(index)));
    }

    static string Describe(Vector3 v)
    {
        return v.x + "," + v.y + "," + v.z;
    }

    public void ReadGyroscope()
    {
        Gyroscope gyro = Input.mainGyroscope;
        Quaternion attitude = gyro.attitude;
        Trace.Add("same:" + ReferenceEquals(gyro, Input.mainGyroscope) + "|available:" + Input.isGyroAvailable +
                  "|enabled:" + gyro.enabled + "|interval:" + gyro.updateInterval.ToString("R") + "|rate:" +
                  Describe(gyro.rotationRate) + "|unbiased:" + Describe(gyro.rotationRateUnbiased) + "|gravity:" +
                  Describe(gyro.gravity) + "|user:" + Describe(gyro.userAcceleration) + "|attitude:" + attitude.x + "," +
                  attitude.y + "," + attitude.z + "," + attitude.w);
    }

    public void EnableGyroscope(bool on)
    {
        Input.mainGyroscope.enabled = on;
        Trace.Add("enabled:" + Input.mainGyroscope.enabled);
    }

    public void SetGyroscopeInterval(float seconds)
    {
        Input.mainGyroscope.updateInterval = seconds;
        Trace.Add("interval:" + Input.mainGyroscope.updateInterval.ToString("R"));
    }

    public void ReadOrientation()
    {
        Trace.Add("device:" + Input.deviceOrientation + "|" + iPhoneInput.orientation + "|screen:" +
                  iPhoneSettings.screenOrientation + "|vertical:" + iPhoneSettings.verticalOrientation);
    }

    public void RequestScreenOrientation(int orientation)
    {
        iPhoneSettings.screenOrientation = (iPhoneScreenOrientation)orientation;
        Trace.Add("requested:" + orientation);
    }

    public void RequestVertical(bool vertical)
    {
        iPhoneSettings.verticalOrientation = vertical;
        Trace.Add("vertical requested:" + vertical);
    }

    public void SetScreenCanDarken(bool canDarken)
    {
        iPhoneSettings.screenCanDarken = canDarken;
        Trace.Add("screenCanDarken:" + iPhoneSettings.screenCanDarken);
    }

    public void ReadDeviceStrings()
    {
        Trace.Add(iPhoneSettings.name + "|" + iPhoneSettings.model + "|" + iPhoneSettings.systemName + "|" +
                  iPhoneSettings.systemVersion + "|" + iPhoneSettings.uniqueIdentifier + "|generation:" +
                  iPhoneSettings.generation + "|reachability:" + iPhoneSettings.internetReachability);
    }

    public void Vibrate()
    {
        iPhoneUtils.Vibrate();
        Trace.Add("vibrated");
    }
}

// The on-screen keyboard through iPhoneKeyboard.
public class KeyboardProbe : MonoBehaviour
{
    iPhoneKeyboard m_Keyboard;

    public void OpenWithText(string text)
    {
        m_Keyboard = iPhoneKeyboard.OpenKeyboard(text);
        Trace.Add("opened");
    }

    // The form with that many arguments, each given one the default is not.
    public void OpenForm(int arguments)
    {
        KeyboardKind kind = KeyboardKind.EmailAddress;
        switch (arguments)
        {
            case 1: m_Keyboard = iPhoneKeyboard.OpenKeyboard("1"); break;
            case 2: m_Keyboard = iPhoneKeyboard.OpenKeyboard("2", kind); break;
            case 3: m_Keyboard = iPhoneKeyboard.OpenKeyboard("3", kind, false); break;
            case 4: m_Keyboard = iPhoneKeyboard.OpenKeyboard("4", kind, false, true); break;
            case 5: m_Keyboard = iPhoneKeyboard.OpenKeyboard("5", kind, false, true, true); break;
            case 6: m_Keyboard = iPhoneKeyboard.OpenKeyboard("6", kind, false, true, true, true); break;
            default: m_Keyboard = iPhoneKeyboard.OpenKeyboard("7", kind, false, true, true, true, "mail"); break;
        }
        Trace.Add("opened " + arguments);
    }

    // A keyboard of that kind with the other defaults.
    public void OpenKind(int kind)
    {
        m_Keyboard = iPhoneKeyboard.OpenKeyboard("", (KeyboardKind)kind);
        Trace.Add("opened kind " + kind);
    }

    public void HideInput(bool hide)
    {
        iPhoneKeyboard.hideInput = hide;
        Trace.Add("hideInput:" + iPhoneKeyboard.hideInput);
    }

    public void OpenNegativeKind()
    {
        try
        {
            m_Keyboard = new iPhoneKeyboard("x", (KeyboardKind)(-1), true, false, false, false, "");
            Trace.Add("not raised");
        }
        catch (OverflowException)
        {
            Trace.Add("overflow");
        }
    }

    public void Read()
    {
        Rect area = iPhoneKeyboard.area;
        Trace.Add("text:'" + m_Keyboard.text + "'|active:" + m_Keyboard.active + "|done:" + m_Keyboard.done +
                  "|visible:" + iPhoneKeyboard.visible + "|area:" + area.x + "," + area.y + "," + area.width + "," +
                  area.height);
    }

    public void SetText(string text)
    {
        m_Keyboard.text = text;
        Trace.Add("set");
    }

    public void SetActive(bool active)
    {
        m_Keyboard.active = active;
        Trace.Add("active set:" + active);
    }

    public void DestroyKeyboard()
    {
        m_Keyboard.Destroy();
        m_Keyboard.Destroy();
        Trace.Add("destroyed");
    }

    public void Forget()
    {
        m_Keyboard = null;
        Trace.Add("forgotten");
    }

    public void ReadNull()
    {
        iPhoneKeyboard none = null;
        try
        {
            Trace.Add(none.text);
        }
        catch (NullReferenceException)
        {
            Trace.Add("null reference");
        }
    }

    public void SetSettings()
    {
        iPhoneKeyboard.hideInput = true;
        iPhoneKeyboard.autorotateToPortrait = true;
        iPhoneKeyboard.autorotateToLandscapeRight = true;
        Trace.Add("settings:" + iPhoneKeyboard.hideInput + "," + iPhoneKeyboard.autorotateToPortrait + "," +
                  iPhoneKeyboard.autorotateToPortraitUpsideDown + "," + iPhoneKeyboard.autorotateToLandscapeLeft + "," +
                  iPhoneKeyboard.autorotateToLandscapeRight);
    }
}

// The location service through iPhoneSettings and iPhoneInput.
public class LocationProbe : MonoBehaviour
{
    public void Start(int form)
    {
        if (form == 0)
            iPhoneSettings.StartLocationServiceUpdates();
        else if (form == 1)
            iPhoneSettings.StartLocationServiceUpdates(25.0f);
        else
            iPhoneSettings.StartLocationServiceUpdates(5.0f, 50.0f);
        Trace.Add("status:" + iPhoneSettings.locationServiceStatus);
    }

    public void Stop()
    {
        iPhoneSettings.StopLocationServiceUpdates();
        Trace.Add("status:" + iPhoneSettings.locationServiceStatus);
    }

    public void Read()
    {
        LocationInfo last = iPhoneInput.lastLocation;
        Trace.Add("status:" + iPhoneSettings.locationServiceStatus + "|allowed:" +
                  iPhoneSettings.locationServiceEnabledByUser + "|last:" + last.latitude + "," + last.longitude + "," +
                  last.altitude + "," + last.horizontalAccuracy + "," + last.verticalAccuracy + "," + last.timestamp);
    }
}

// Movies through iPhoneUtils, and the pause they hold the player in.
public class MovieProbe : MonoBehaviour
{
    public void Play(string path)
    {
        iPhoneUtils.PlayMovie(path, new Color(0.0f, 0.0f, 0.0f, 1.0f));
        Trace.Add("play " + path);
    }

    public void PlayCancelOnTouch(string path)
    {
        iPhoneUtils.PlayMovie(path, new Color(0.0f, 0.0f, 0.0f, 1.0f), iPhoneMovieControlMode.CancelOnTouch);
        Trace.Add("play " + path);
    }

    public void PlayURL(string url)
    {
        iPhoneUtils.PlayMovieURL(url, new Color(0.0f, 0.0f, 0.0f, 1.0f), iPhoneMovieControlMode.Hidden, iPhoneMovieScalingMode.Fill);
        Trace.Add("play " + url);
    }

    void OnApplicationPause(bool paused)
    {
        Trace.Add("pause:" + paused);
    }
}
