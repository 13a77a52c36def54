#pragma once
// The world the camera effects draw in: the render manager with a 480 x 320
// window, a scene, the level's halo manager, the temporary-texture pool,
// the shader library with the built-in effect shaders read from the content
// folder, and game objects made and destroyed here. The device is whatever
// is global when the world is made.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/EffectMaterial.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/External/vorlex/Library/RunTimeShaderTable.h"

class EffectsWorld
{
public:
    // fakeCaps: ES 2.0-like capabilities for the recording device; a real
    // device keeps its own.
    explicit EffectsWorld(bool fakeCaps = true, int windowSize = 0);
    ~EffectsWorld();
    EffectsWorld(const EffectsWorld&) = delete;
    EffectsWorld& operator=(const EffectsWorld&) = delete;

    // An active game object with a transform at the position (and rotation).
    GameObject* NewObject(const std::string& name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                          const Quaternionf& rotation = Quaternionf::identity, int layer = 0);
    // The component added to an inactive object, which is then activated.
    template<class T> T* Add(GameObject& go)
    {
        T* component = Object::Produce<T>();
        component->Reset();
        const bool active = go.IsActive();
        if (active)
            go.Deactivate(0);
        go.AddComponentInternal(component);
        if (active)
            go.Activate();
        return component;
    }
    Camera* NewCamera(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f), const Quaternionf& rotation = Quaternionf::identity);

    Shader* MakeShader(const std::string& text);
    // A content shader by its file name in Content/Shaders.
    Shader* ContentShader(const std::string& fileName);
    Zorva::Material* MakeMaterial(Shader* shader);
    // Destroyed with the world.
    void Keep(Object* object) { m_Objects.push_back(object->GetInstanceID()); }

    RenderManager& manager;
    Zorva::Scene& scene;
    HaloManager& halos;

private:
    ScopedGraphicsCaps m_Caps;
    std::vector<GameObject*> m_GameObjects;
    std::vector<int> m_Objects;
    EffectShaderLookup m_PreviousLookup;
    RenderTextureHooks m_PreviousTextureHooks;
};

// Reads a text file whole.
std::string ReadTextFile(const std::string& path);
