using ZorvaEngine;

// The sell button on a placed unit: a press on it while shown sells the
// unit two levels above it.
public class UnitSellButton : MonoBehaviour
{
    [System.NonSerialized] public EventHub hub;
    [System.NonSerialized] public RaycastHit[] hits;
    [System.NonSerialized] public Ray ray;

    void Update()
    {
        HandlePress();
    }

    public void HandlePress()
    {
        if (TouchCheck.Press(this, ref ray, out hits) && TouchCheck.HitsOwn(hits, gameObject, true))
            SellUnit();
    }

    public void SellUnit()
    {
        UnitSale.Sell(transform.parent.parent.gameObject, ref hub);
    }
}
