using ZorvaEngine;

// A shot that flies in two legs, up to a point above the middle of its way
// and down to the target, moving each frame a growing share of what is
// left of the leg.
public class ArcProjectile : MonoBehaviour
{
    public Transform firstObject;
    // Also the object that Follow heads for.
    public Transform secondObject;
    public Vector3 targetPosition;
    public Vector3 midPoint;
    public bool flying;
    public bool secondLeg;
    public float stepFraction;
    public float accumulatedFraction;
    public float speed = 0.7f;
    public Vector3 currentPosition;
    public Vector3 aimPoint;

    public static readonly string midPointLabel = "mid point";

    public void Launch(Vector3 target)
    {
        targetPosition = target;
        midPoint = (transform.position + target) * 0.5f + new Vector3(0, 6, 0);
        Debug.Log(midPointLabel + midPoint);
        flying = true;
    }

    void Update()
    {
        StepFixed();
    }

    // A hundredth of the leg more every frame.
    public void StepFixed()
    {
        if (!flying)
            return;
        stepFraction = (float)((double)stepFraction + 0.01f);
        currentPosition = transform.position;
        if (!secondLeg)
            aimPoint = midPoint;
        if (stepFraction >= 1.0f)
        {
            if (!secondLeg)
            {
                stepFraction = 0.0f;
                secondLeg = true;
                aimPoint = targetPosition;
            }
            else
            {
                Destroy(gameObject);
            }
        }
        transform.position = Vector3.Lerp(currentPosition, aimPoint, stepFraction);
    }

    // The same flight on the frame's time, turning rather than going straight.
    public void StepTimed()
    {
        if (!flying)
            return;
        float fraction = (float)((double)Time.deltaTime * speed);
        accumulatedFraction = (float)((double)accumulatedFraction + fraction);
        currentPosition = transform.position;
        if (!secondLeg)
            aimPoint = midPoint;
        if (accumulatedFraction >= 1.0f)
        {
            if (!secondLeg)
            {
                accumulatedFraction = 0.0f;
                secondLeg = true;
                aimPoint = targetPosition;
            }
            else
            {
                Destroy(gameObject);
            }
        }
        transform.position = Vector3.Slerp(currentPosition, aimPoint, fraction);
    }

    public void Follow()
    {
        transform.position = Vector3.Slerp(transform.position, secondObject.position, 0.4f);
    }

    // The centre adds half of the second position to the first, not their
    // midpoint.
    public void Orbit()
    {
        Vector3 first = firstObject.position;
        Vector3 second = secondObject.position;
        Vector3 centre = first + second * 0.5f + new Vector3(0, 0.5f, 0);
        transform.position = centre + Vector3.Slerp(first - centre, second - centre, (float)((double)Time.time * 1.0));
    }
}
