using System;
using ZorvaEngine;

// The board play scene's start object and witness: begins the level as the
// level scene's start object does, then logs, with the frame number, every
// change of what the countdown shows and of how many walking units the
// level's hub holds.
public class BoardPlayProbe : MonoBehaviour
{
    int frames;
    string shown = "";
    int units = -1;
    GameController controller;

    void Start()
    {
        controller = GameObject.Find(SavedProgress.ControllerObjectName).GetComponent<GameController>();
        controller.BeginLevel();
    }

    void LateUpdate()
    {
        ++frames;
        GUIText text = controller.countdownText.guiText;
        string now = text.enabled ? text.text : "hidden";
        if (now != shown)
            Debug.Log("BoardPlay: countdown " + now + " at frame " + frames);
        shown = now;
        int count = 0;
        foreach (object listener in (System.Collections.Generic.List<object>)GameStatics.Private(controller.hub, "listeners"))
            if (listener is WaveUnit)
                ++count;
        if (count != units)
            Debug.Log("BoardPlay: units " + count + " at frame " + frames);
        units = count;
    }
}
