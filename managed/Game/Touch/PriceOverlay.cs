using ZorvaEngine;

// The overlay over a palette item that covers it while the item cannot be
// paid for; the item is the one named like the overlay's own object.
public class PriceOverlay : MonoBehaviour
{
    // A pair per build item, in the order of the build item names: the
    // look with enough money, then without.
    public Material pinAffordable;
    public Material pinUnaffordable;
    public Material flareAffordable;
    public Material flareUnaffordable;
    public Material boltAffordable;
    public Material boltUnaffordable;
    public Material rocketAffordable;
    public Material rocketUnaffordable;
    public Material frostAffordable;
    public Material frostUnaffordable;
    public Material orbAffordable;
    public Material orbUnaffordable;

    void Update()
    {
        Refresh();
    }

    public void Refresh()
    {
        int code = GameConstants.ItemCodeForName(gameObject.name);
        renderer.enabled = !PriceTable.CanAfford(code);
    }

    // None for a name that is no build item's.
    public Material MaterialFor(string itemName, bool affordable)
    {
        Material[] pairs = {
            pinAffordable, pinUnaffordable, flareAffordable, flareUnaffordable, boltAffordable, boltUnaffordable,
            rocketAffordable, rocketUnaffordable, frostAffordable, frostUnaffordable, orbAffordable, orbUnaffordable,
        };
        for (int i = 0; i < GameConstants.buildItemNames.Length; ++i)
        {
            if (string.Equals(GameConstants.buildItemNames[i], itemName, System.StringComparison.Ordinal))
                return pairs[2 * i + (affordable ? 0 : 1)];
        }
        return null;
    }
}
