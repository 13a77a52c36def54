using ZorvaEngine;

// A point light that comes on at the trigger and fades linearly to dark.
public class LightFlash : ExplosionPart, IExplosionPreset
{
    public const string ChildName = "Light";

    public GameObject lightObject;
    public Light flashLight;
    public float presetIntensity = 1;
    public Color presetColour = Color.white;
    public float flashDuration;
    public float flashStart = -1000;
    public float intensity = 0;
    public float fadeStep;

    public override void Create()
    {
        lightObject = new GameObject(ChildName);
        lightObject.transform.parent = transform;
        lightObject.transform.localPosition = offset;
        flashLight = lightObject.AddComponent("Light") as Light;
        flashLight.type = (LightType)2;
        flashLight.enabled = false;
    }

    public override void Trigger()
    {
        if (amount < minAmount)
            return;
        flashLight.color = colour;
        flashLight.range = (float)((double)scale * 50);
        flashDuration = (float)((double)duration * lifeFactor);
        flashLight.enabled = true;
        flashLight.intensity = intensity;
        flashStart = Time.time;
    }

    void Update()
    {
        if (Time.time < (double)flashStart + flashDuration && flashLight.intensity > 0)
        {
            fadeStep = (float)((double)intensity * ((double)Time.deltaTime / flashDuration));
            flashLight.intensity -= fadeStep;
        }
        else if (flashLight != null)
        {
            flashLight.enabled = false;
        }
    }

    public void ApplyPreset()
    {
        colour = presetColour;
        intensity = presetIntensity;
    }
}
