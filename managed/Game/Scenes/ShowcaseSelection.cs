using ZorvaEngine;

// Beside a showcase panel: once the panel has selected an entry that is a
// prefab other than the one its re-create button makes, that entry becomes
// the showcased prefab and is made at once, so that stepping through the
// entries shows each of them in turn.
public class ShowcaseSelection : MonoBehaviour
{
    ShowcasePanel panel;

    void Start()
    {
        panel = GetComponent<ShowcasePanel>();
    }

    void Update()
    {
        if (panel == null)
            return;
        GameObject selected = panel.current as GameObject;
        if (selected == null || selected == panel.showcasePrefab)
            return;
        panel.showcasePrefab = selected;
        panel.Respawn();
    }
}
