using System;
using System.Collections;
using System.Collections.Generic;

// One frame's tally of the results screen: its first step sets the title
// and waits into a later frame, its second runs one pass.
public class TallyTick : IEnumerator<object>
{
    int state;
    object current;
    readonly LevelResultsScreen owner;

    public TallyTick(LevelResultsScreen screen)
    {
        owner = screen;
        state = 0;
    }

    public object Current { get { return current; } }
    object IEnumerator.Current { get { return current; } }

    public bool MoveNext()
    {
        switch (state)
        {
            case 0:
                owner.titleText.text = owner.TitleForOutcome();
                current = new ZorvaEngine.WaitForSeconds(LevelResultsScreen.passWait);
                state = 1;
                return true;
            case 1:
                state = -1;
                owner.TallyPass();
                return false;
            default:
                return false;
        }
    }

    public void Dispose()
    {
        state = -1;
    }

    public void Reset()
    {
        throw new NotSupportedException();
    }
}
