using System.Globalization;
using ZorvaEngine;

// Shows the record and the medal count of the keeper's current level in two
// screen texts, once, at start.
public class LevelRecordDisplay : MonoBehaviour
{
    // The objects that carry the two texts.
    public const string RecordTextName = "LevelRecordText";
    public const string MedalsTextName = "LevelMedalsText";

    void Start()
    {
        Component keeper = GamePartners.KeeperOn(GameObject.Find(SavedProgress.KeeperObjectName));
        int level = GamePartners.KeeperLevel(keeper);
        int record = GamePartners.KeeperRecord(keeper).GetForLevel(level);
        int medals = GamePartners.KeeperMedals(keeper).GetForLevel(level);
        GameObject.Find(RecordTextName).guiText.text = record.ToString(CultureInfo.InvariantCulture);
        GameObject.Find(MedalsTextName).guiText.text = medals.ToString(CultureInfo.InvariantCulture);
    }
}
