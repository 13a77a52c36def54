using ZorvaEngine;

// The briefing scene's two texts: the chosen level's heading and
// description, empty for a number that is no level of the game.
public class LevelBriefingTexts : MonoBehaviour
{
    public const string HeadingObjectName = "BriefingHeading";
    public const string DescriptionObjectName = "BriefingDescription";

    void Start()
    {
        int level = MenuLinks.Keeper().chosenLevel;
        SetTexts(LevelHeading(level), LevelDescription(level));
    }

    void Update()
    {
    }

    public static string LevelHeading(int level)
    {
        switch (level)
        {
            case 1: return GameConstants.LevelHeading1;
            case 2: return GameConstants.LevelHeading2;
            case 3: return GameConstants.LevelHeading3;
            case 4: return GameConstants.LevelHeading4;
            case 5: return GameConstants.LevelHeading5;
            case 6: return GameConstants.LevelHeading6;
            case 7: return GameConstants.LevelHeading7;
            case 8: return GameConstants.LevelHeading8;
            case 9: return GameConstants.LevelHeading9;
        }
        return "";
    }

    public static string LevelDescription(int level)
    {
        switch (level)
        {
            case 1: return GameConstants.LevelDescription1;
            case 2: return GameConstants.LevelDescription2;
            case 3: return GameConstants.LevelDescription3;
            case 4: return GameConstants.LevelDescription4;
            case 5: return GameConstants.LevelDescription5;
            case 6: return GameConstants.LevelDescription6;
            case 7: return GameConstants.LevelDescription7;
            case 8: return GameConstants.LevelDescription8;
            case 9: return GameConstants.LevelDescription9;
        }
        return "";
    }

    public void SetTexts(string heading, string description)
    {
        GameObject.Find(HeadingObjectName).GetComponent<GUIText>().text = heading;
        GameObject.Find(DescriptionObjectName).GetComponent<GUIText>().text = description;
    }
}
