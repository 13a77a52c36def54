#pragma once
// Lights on game objects in a level with render settings, on the camera
// world's recording device; render nodes made by hand for the per-object
// light setup; the built-in values the setup writes, read back by name.
#include <string>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"

// A render node of an object: world box, local box, local-to-world matrix,
// inverse scale and layer, as culling fills them.
struct TestObjectNode
{
    SceneHandle handle;
    SceneSlot slot;

    // A box of the half-size at the position, under a uniform scale.
    TestObjectNode(const Vector3f& position, float halfSize = 0.5f, int layer = 0, float scale = 1.0f);
};

class LightWorld : public CameraWorld
{
public:
    LightWorld();
    ~LightWorld();

    // An active, enabled light on its own game object (transform at the
    // position, rotated so that its +z points along `direction`).
    Light* NewLight(int type, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                    const Vector3f& direction = Vector3f(0.0f, 0.0f, 1.0f), float intensity = 1.0f,
                    const ColorRGBAf& color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    void SetDirection(Light& light, const Vector3f& direction);
    void SetPosition(Light& light, const Vector3f& position);
    void SetActive(Light& light, bool active);

    RenderSettings& settings;
    LightManager& lights;

private:
    std::vector<GameObject*> m_LightObjects;
};

// The device's built-in vector or matrix of that name.
Vector4f BuiltinVector(const char* name);
Matrix4x4f& BuiltinMatrix(const char* name);

// The rotation that turns +z onto the (unit) direction.
Quaternionf RotationTowards(const Vector3f& direction);
