using System;
using System.Collections;
using System.Collections.Generic;
using ZorvaEngine;

// Sounds the goal alarm on the running controller's sound source when a
// walking unit reaches the goal, and stops that source two seconds later if
// the routine is still resumed then. It runs on the unit.
public class GoalAlarmRoutine : IEnumerator<object>, IEnumerator, IDisposable
{
    private const int Finished = -1;
    private const int Begin = 0;
    private const int AfterAlarm = 1;
    private const float AlarmLength = 2.0f;

    private object current;
    private int state;

    public GoalAlarmRoutine()
    {
        state = Begin;
    }

    public object Current { get { return current; } }
    object IEnumerator.Current { get { return current; } }

    public bool MoveNext()
    {
        switch (state)
        {
            case Begin:
            {
                GameController controller = GameController.Instance;
                // Its members by name: the scripts' audio source has none yet.
                Component source = controller.ownComponentB;
                SoundPartners.Set(source, "clip", controller.goalAlarmClip);
                if (!SoundPartners.Flag(source, "isPlaying"))
                    SoundPartners.Call(source, "Play");
                current = new WaitForSeconds(AlarmLength);
                state = AfterAlarm;
                return true;
            }
            case AfterAlarm:
            {
                SoundPartners.Call(GameController.Instance.ownComponentB, "Stop");
                state = Finished;
                return false;
            }
        }
        return false;
    }

    public void Dispose()
    {
        state = Finished;
    }

    public void Reset()
    {
        throw new NotSupportedException();
    }
}
