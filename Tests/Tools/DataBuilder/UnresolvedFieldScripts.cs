using System.Collections.Generic;
using ZorvaEngine;

// A behaviour with a field of a class-library type (System.Core's) that a
// script runtime given only the game's Managed folder cannot resolve.
public class SeenKeeper : MonoBehaviour
{
    public int kept = 3;
    public HashSet<int> seen;
}

// Its field is reached through the class it derives from.
public class LaterSeenKeeper : SeenKeeper
{
    public int later = 1;
}
