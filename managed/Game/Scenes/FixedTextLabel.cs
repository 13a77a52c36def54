using ZorvaEngine;

// Writes one fixed line into its object's screen text when it starts.
public class FixedTextLabel : MonoBehaviour
{
    public const string Text = "Hold the field";

    public void Start()
    {
        guiText.text = Text;
    }

    void Update()
    {
    }
}
