using ZorvaEngine;

// Plays the scene's clips from a script at fixed frames of its own count
// and logs each step with the frame it ran in: "Audio: <step> at frame <n>".
// Tone plays at once and Late after 44,100 reference samples, both in the
// same frame; Shooter fires a one-shot of its clip; the clip of Holder is
// played at the listener's position; Mover plays its 3D loop and travels
// from the listener's left to its right; all audio pauses through the
// listener for a while.
public class PlayerAudioScriptDriver : MonoBehaviour
{
    public const int kPlayFrame = 10;
    public const int kOneShotFrame = 25;
    public const int kAtPositionFrame = 55;
    public const int kMoverFrame = 90;
    public const int kPauseFrame = 120;
    public const int kResumeFrame = 140;

    int frame;

    static AudioSource SourceOf(string name)
    {
        return GameObject.Find(name).audio;
    }

    void Step(string what)
    {
        Debug.Log("Audio: " + what + " at frame " + frame);
    }

    void Update()
    {
        ++frame;
        if (frame == kPlayFrame)
        {
            SourceOf("Tone").Play();
            SourceOf("Late").Play(44100);
            Step("play and delayed play");
        }
        if (frame == kOneShotFrame)
        {
            AudioSource shooter = SourceOf("Shooter");
            shooter.PlayOneShot(shooter.clip);
            Step("one-shot");
        }
        if (frame == kAtPositionFrame)
        {
            AudioSource.PlayClipAtPosition(SourceOf("Holder").clip, Vector3.zero);
            Step("clip at position");
        }
        if (frame == kMoverFrame)
        {
            SourceOf("Mover").Play();
            Step("mover");
        }
        if (frame >= kMoverFrame)
        {
            Transform t = SourceOf("Mover").transform;
            t.position = new Vector3(-20.0f + 0.5f * (frame - kMoverFrame), 0.0f, 0.0f);
        }
        if (frame == kPauseFrame)
        {
            AudioListener.pause = true;
            Step("pause");
        }
        if (frame == kResumeFrame)
        {
            AudioListener.pause = false;
            Step("resume");
        }
    }
}
