// The medal count of each level 1 to 9. A value: the keeper and the saved
// progress each hold a copy, and the operations change the copy they are
// called on.
public struct MedalsHolder
{
    public int level1;
    public int level2;
    public int level3;
    public int level4;
    public int level5;
    public int level6;
    public int level7;
    public int level8;
    public int level9;

    // -1 for a level outside 1 to 9.
    public int GetForLevel(int level)
    {
        switch (level)
        {
            case 1: return level1;
            case 2: return level2;
            case 3: return level3;
            case 4: return level4;
            case 5: return level5;
            case 6: return level6;
            case 7: return level7;
            case 8: return level8;
            case 9: return level9;
            default: return -1;
        }
    }

    // A level outside 1 to 9 changes nothing.
    public void SetForLevel(int value, int level)
    {
        switch (level)
        {
            case 1: level1 = value; break;
            case 2: level2 = value; break;
            case 3: level3 = value; break;
            case 4: level4 = value; break;
            case 5: level5 = value; break;
            case 6: level6 = value; break;
            case 7: level7 = value; break;
            case 8: level8 = value; break;
            case 9: level9 = value; break;
        }
    }
}
