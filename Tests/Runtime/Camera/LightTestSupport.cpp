/*
 * Builds what the light tests stand on: a world with render settings and lights on game objects,
 * hand-filled render nodes, and lookups of built-in shader values by name. The world makes its
 * settings current before the textures and the property sheet are set up, and on the way out
 * removes its lights before the settings. Creating a light and turning it later share one helper
 * that makes a rotation from a direction.
 */
#include "Tests/Runtime/Camera/LightTestSupport.h"

#include <cmath>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

TestObjectNode::TestObjectNode(const Vector3f& position, float halfSize, int layer, float scale)
{
    handle.worldAABB = AABB(position, Vector3f(halfSize * scale, halfSize * scale, halfSize * scale));
    handle.layer = layer;
    slot.worldMatrix.SetTRS(position, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(scale, scale, scale));
    slot.invScale = 1.0f / scale;
    // The local box stays unscaled while the world box carries the scale: half-size 0.5 at scale 2
    // gives 0.5 here, 1 in the world box and an inverse scale of 0.5.
    slot.nodeAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(halfSize, halfSize, halfSize));
    // Points into this same node, so the node must stay in place while the slot is used.
    slot.handle = &handle;
    slot.flags = 0;
    slot.lastVisibleFrame = 0;
    slot.wantsWillRenderMessage = 0;
    slot.transformType = 0;
}

LightWorld::LightWorld()
    : settings(*Object::Produce<RenderSettings>())
    , lights(settings.GetLightManager())
{
    settings.Reset();
    SetManagerInContext(ManagerContext::kRenderSettings, &settings);
    // Point lights bind the attenuation texture; it is made once per program.
    InitializeBuiltinTextures();
    // The global sheet the lights' textures go to.
    InitializeShaderLibrary();
}

LightWorld::~LightWorld()
{
    // The lights go first, while the settings that supplied the light manager still exist.
    for (GameObject* go : m_LightObjects)
        DestroyGameObjectAndComponents(go);
    SetManagerInContext(ManagerContext::kRenderSettings, nullptr);
    DestroySingleObject(&settings);
}

Quaternionf RotationTowards(const Vector3f& direction)
{
    const Vector3f forward(0.0f, 0.0f, 1.0f);
    // Opposite vectors leave the rotation axis undefined, so a half turn about y is used.
    if (Dot(forward, direction) < -0.9999f)
        return Quaternionf(0.0f, 1.0f, 0.0f, 0.0f);
    return FromToRotationUnit(forward, direction);
}

Light* LightWorld::NewLight(int type, const Vector3f& position, const Vector3f& direction, float intensity,
                            const ColorRGBAf& color)
{
    GameObject* go = NewGameObject("light");
    m_LightObjects.push_back(go);
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AddComponentInternal(transform);
    transform->SetPositionAndRotation(position, RotationTowards(direction));
    Light* light = Object::Produce<Light>();
    light->Reset();
    go->AddComponentInternal(light);
    light->SetType(type);
    light->SetColor(color);
    light->SetIntensity(intensity);
    // Activated last, with type, colour and intensity already set.
    go->Activate();
    return light;
}

void LightWorld::SetDirection(Light& light, const Vector3f& direction)
{
    light.QueryComponent<Transform>()->SetRotation(RotationTowards(direction));
}

void LightWorld::SetPosition(Light& light, const Vector3f& position)
{
    light.QueryComponent<Transform>()->SetPosition(position);
}

void LightWorld::SetActive(Light& light, bool active)
{
    if (active)
        light.GetGameObject().Activate();
    else
        light.GetGameObject().Deactivate(0);
}

Vector4f BuiltinVector(const char* name)
{
    int index = -1;
    GetBuiltinVectorParamIndex(name, &index);
    return GetGfxDevice().builtinParamValues.vectors[index];
}

// Returned by reference, so a test can also plant a value.
Matrix4x4f& BuiltinMatrix(const char* name)
{
    int index = -1;
    GetBuiltinMatrixParamIndex(name, &index);
    return GetGfxDevice().builtinParamValues.matrices[index];
}
