using ZorvaEngine;

// The pooled hit and death effects on the controller's object, which the
// controller hands out (GameController.GetCachedComponent); the pool's
// members are the rest of the class.
public partial class EffectPool : MonoBehaviour
{
}
