using System;
using ZorvaEngine;

// What the level start and the goal alarm keep on the controller besides
// its own fields: the flag that its set-up has begun, and the clip a unit
// reaching the goal sounds.
public partial class GameController
{
    [NonSerialized] public bool setUpStarted = false;
    public ZorvaEngine.Object goalAlarmClip;
}
