using System;
using ZorvaEngine;

// What the wave spawner gives every unit it clones (its spawner, health,
// speed, type and grid) and the unit's part as a listener of the level's
// hub: a board change asks for a new route. The unit's walk, hits and
// escape are the rest of the class.
public partial class WaveUnit : GameEventListener
{
    [NonSerialized] public WaveSpawner spawner;
    [NonSerialized] public MapGrid grid;
    [NonSerialized] public float speed;
    [NonSerialized] public int health = 3;
    [NonSerialized] public int unitType;
    [NonSerialized] public bool repathRequested = false;

    public void OnGameEvent(GameEvent e)
    {
        if (e.type == GameEvent.BoardChanged)
            repathRequested = true;
    }
}
