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
    private const string ControllerClass = "GameController";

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
                object controller = BoardPartners.Get(ControllerClass, "Instance");
                Component source = (Component)BoardPartners.Get(controller, "ownComponentB");
                BoardPartners.Set(source, "clip", BoardPartners.Get(controller, "goalAlarmClip"));
                if (!BoardPartners.Flag(source, "isPlaying"))
                    BoardPartners.Call(source, "Play");
                current = new WaitForSeconds(AlarmLength);
                state = AfterAlarm;
                return true;
            }
            case AfterAlarm:
            {
                object controller = BoardPartners.Get(ControllerClass, "Instance");
                BoardPartners.Call(BoardPartners.Get(controller, "ownComponentB"), "Stop");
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
