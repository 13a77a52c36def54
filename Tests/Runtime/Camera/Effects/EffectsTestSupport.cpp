/*
 * Builds and tears down the engine state that effect tests draw in. The constructor registers
 * three managers in the global context and installs the texture hooks and the shader lookup,
 * keeping the previous ones; the destructor puts those back and destroys what was made. Objects
 * made through the Make functions are recorded by Keep, game objects in their own list. Effects
 * reach the current world through a file-level pointer, so one world should be alive at a time.
 */
#include "Tests/Runtime/Camera/Effects/EffectsTestSupport.h"

#include <fstream>
#include <sstream>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

namespace
{
const bool gEnvironmentAdded = AddSceneTestEnvironment(nullptr);

EffectsWorld* gWorld = nullptr;
std::map<std::string, Shader*> gBuiltinShaders;

// The effects find their built-in shaders among the content's.
Shader* FindContentShader(const char* name)
{
    // Each name is read and parsed once per world; later requests get the same Shader pointer.
    std::map<std::string, Shader*>::iterator found = gBuiltinShaders.find(name);
    if (found != gBuiltinShaders.end())
        return found->second;
    // The world owns this shader through Keep, so the cached pointer is valid only until that
    // world is destroyed.
    Shader* shader = gWorld->ContentShader(name);
    gBuiltinShaders[name] = shader;
    return shader;
}
} // namespace

std::string ReadTextFile(const std::string& path)
{
    // A file that can't be opened gives an empty string, not an error.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

EffectsWorld::EffectsWorld(bool fakeCaps, int windowSize)
    : manager(*Object::Produce<RenderManager>())
    , scene(*Object::Produce<Zorva::Scene>())
    , halos(*Object::Produce<HaloManager>())
{
    // FindContentShader dereferences this pointer, so it is set before the lookup is installed
    // below.
    gWorld = this;
    gBuiltinShaders.clear();
    ClearShaderTags();
    ClearShaderKeywords();
    InitializeShaderLibrary();
    if (fakeCaps)
        SetGLES20LikeCaps();
    SetManagerInContext(ManagerContext::kRenderManager, &manager);
    SetManagerInContext(ManagerContext::kScene, &scene);
    SetManagerInContext(ManagerContext::kHaloManager, &halos);
    // A positive size gives a square window, so 32 means 32 x 32; zero or less falls back to 480 x
    // 320.
    manager.SetWindowRect(windowSize > 0 ? Rectf(0.0f, 0.0f, float(windowSize), float(windowSize)) : Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    RenderTextureHooks textures = {};
    textures.getScreenViewport = &GetRenderManagerScreenViewport;
    textures.getCurrentCameraViewport = &GetCurrentCameraScreenViewportRect;
    m_PreviousTextureHooks = SetRenderTextureHooks(textures);
    halos.PostLoad(0);
    CreateRenderBufferManager();
    m_PreviousLookup = SetEffectShaderLookup(&FindContentShader);
    ResetVirtualTime();
}

EffectsWorld::~EffectsWorld()
{
    // Components go first, while the managers they may refer to are still registered.
    for (GameObject* go : m_GameObjects)
        DestroyGameObjectAndComponents(go);
    DeleteRenderBufferManager();
    // Newest first, so a material goes before the shader it was made from. Stored IDs are resolved
    // to objects only here.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroySingleObject(Object::FindInstanceInMemory(*it));
    SetEffectShaderLookup(m_PreviousLookup);
    SetRenderTextureHooks(m_PreviousTextureHooks);
    // Each manager leaves the context before it is destroyed, so the context never holds a
    // dangling pointer.
    SetManagerInContext(ManagerContext::kHaloManager, nullptr);
    DestroySingleObject(&halos);
    SetManagerInContext(ManagerContext::kScene, nullptr);
    DestroySingleObject(&scene);
    SetManagerInContext(ManagerContext::kRenderManager, nullptr);
    DestroySingleObject(&manager);
    Shader::CleanupShaders();
    g_ShaderKeywords.mask = 0;
    // The shaders died with m_Objects, so these entries already dangle.
    gBuiltinShaders.clear();
    gWorld = nullptr;
}

GameObject* EffectsWorld::NewObject(const std::string& name, const Vector3f& position, const Quaternionf& rotation, int layer)
{
    GameObject* go = NewGameObject(name.c_str());
    m_GameObjects.push_back(go);
    go->SetLayer(layer);
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AddComponentInternal(transform);
    transform->SetPosition(position);
    transform->SetRotation(rotation);
    // Activation waits until the transform is attached and placed.
    go->Activate();
    return go;
}

Camera* EffectsWorld::NewCamera(const Vector3f& position, const Quaternionf& rotation)
{
    GameObject* go = NewObject("camera", position, rotation);
    return Add<Camera>(*go);
}

Shader* EffectsWorld::MakeShader(const std::string& text)
{
    Shader* shader = Object::Produce<Shader>();
    // Recorded before parsing, so the world owns the shader whatever the parse does.
    Keep(shader);
    shader->SetScriptAndParse(text);
    return shader;
}

Shader* EffectsWorld::ContentShader(const std::string& fileName)
{
    return MakeShader(ReadTextFile(std::string(ZORVA_CONTENT_DIR) + "/Shaders/" + fileName));
}

Zorva::Material* EffectsWorld::MakeMaterial(Shader* shader)
{
    Zorva::Material* material = Zorva::Material::CreateFromShader(shader, 0);
    Keep(material);
    return material;
}
