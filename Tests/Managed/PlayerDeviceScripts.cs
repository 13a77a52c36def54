using ZorvaEngine;

// Reports what the device gives scripts in a player run: the touches and the
// emulated mouse of each frame, the accelerometer samples, the line typed on
// the keyboard it opens at Start, the location fix of the service it starts
// there, and the pause and resume of the movie it plays once the typing is
// done. Each line begins "PlayerDeviceProbe: ".
public class PlayerDeviceProbe : MonoBehaviour
{
    iPhoneKeyboard m_Keyboard;
    string m_LastSamples = "";
    bool m_TypedLogged;
    bool m_LocationLogged;

    static void Log(string line)
    {
        Debug.Log("PlayerDeviceProbe: " + line);
    }

    void Start()
    {
        m_Keyboard = iPhoneKeyboard.OpenKeyboard("");
        iPhoneSettings.StartLocationServiceUpdates();
        Log("Start, keyboard active " + m_Keyboard.active + ", location status " + iPhoneSettings.locationServiceStatus);
    }

    void Update()
    {
        foreach (Touch touch in Input.touchArray)
            Log("touch " + touch.touchId + " " + touch.phase + " at " + touch.position.x + "," + touch.position.y);
        for (int button = 0; button < 2; ++button)
        {
            Vector3 mouse = Input.mousePosition;
            if (Input.GetMouseButtonDown(button))
                Log("mouse " + button + " down at " + mouse.x + "," + mouse.y);
            if (Input.GetMouseButtonUp(button))
                Log("mouse " + button + " up at " + mouse.x + "," + mouse.y);
        }
        // The queue keeps the samples of the latest frame that had any: each
        // new set is told once.
        string samples = "";
        foreach (AccelerationEvent sample in Input.accelerationEventArray)
            samples += "|" + sample.acceleration.x + "," + sample.acceleration.y + "," + sample.acceleration.z;
        if (samples != m_LastSamples && samples.Length > 0)
        {
            m_LastSamples = samples;
            foreach (string sample in samples.Substring(1).Split('|'))
                Log("acceleration " + sample);
        }
        if (!m_LocationLogged && iPhoneSettings.locationServiceStatus == 2)
        {
            m_LocationLogged = true;
            LocationInfo fix = iPhoneInput.lastLocation;
            Log("location " + fix.latitude + "," + fix.longitude + " altitude " + fix.altitude);
        }
        if (!m_TypedLogged && m_Keyboard.done)
        {
            m_TypedLogged = true;
            Log("typed '" + m_Keyboard.text + "'");
            iPhoneUtils.PlayMovie("intro.mov", new Color(0.0f, 0.0f, 0.0f, 1.0f));
        }
    }

    void OnApplicationPause(bool paused)
    {
        Log("OnApplicationPause(" + paused + ")");
    }
}
