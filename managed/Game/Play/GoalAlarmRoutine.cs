using System;
using System.Collections;
using System.Collections.Generic;
using ZorvaEngine;

// Sounds the goal alarm on the running controller's sound source when a
// walking unit reaches the goal, and stops that source two seconds later if
// the routine is still resumed then. The unit starts it on the controller.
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
                AudioSource source = controller.ownComponentB;
                // No sound source: the unit's escape goes on in silence.
                if (source != null)
                {
                    source.clip = controller.goalAlarmClip;
                    if (!source.isPlaying)
                        source.Play();
                }
                current = new WaitForSeconds(AlarmLength);
                state = AfterAlarm;
                return true;
            }
            case AfterAlarm:
            {
                AudioSource source = GameController.Instance.ownComponentB;
                if (source != null)
                    source.Stop();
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
