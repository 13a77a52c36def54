/*
 * Turns a render loop's run into short text lines that tests can compare. Renderers, renderables
 * and the batch and skybox hooks record their lines on one shared device, so the order of the
 * lines is the order of drawing. SetUp builds the world, camera and loop and installs the hooks; a
 * test then makes materials and renderers, calls Run, and reads the result through Stream or
 * Draws. TearDown takes things apart so that nothing in use points at something already destroyed.
 * Pixel light count, soft vegetation and skybox live in function statics, which outlast a single
 * test.
 */
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "External/vorlex/Library/pass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// The current test's device, owned by its LightWorld. The hook lambdas capture nothing, so they
// reach the device through this pointer.
RecordingGfxDevice* gDevice = nullptr;

std::string NameOf(const BaseRenderer* renderer)
{
    // The cast gives null for a renderer of another type, which then shows as "?" in the batch
    // line.
    const LoopRenderer* loopRenderer = dynamic_cast<const LoopRenderer*>(renderer);
    return loopRenderer != nullptr ? loopRenderer->name : "?";
}

const BatchRendererHooks kBatchHooks = {
    [](const BaseRenderer* renderer) { return renderer->GetRendererType() == kRendererMesh; },
    [](BaseRenderer* renderer, int subMesh, Vorlex::Pass* pass) { renderer->Render(subMesh, pass->channels); },
    [](const Matrix4x4f& matrix, int transformType) { ApplyObjectTransformToDevice(matrix, transformType); },
    [](const BatchEntry* entries, int count, Vorlex::Pass*) {
        std::string line = "batch";
        // A space comes before the first entry and a comma before later ones: entries a/0 and b/1
        // give "batch a/0,b/1".
        for (int i = 0; i < count; ++i)
            line += (i == 0 ? " " : ",") + NameOf(entries[i].renderer) + "/" + std::to_string(entries[i].subMeshIndex);
        gDevice->Record(line);
    },
};

bool StartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal, so it gives false and does not throw.
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}
} // namespace

Material* SkyboxStandIn()
{
    // Never dereferenced: the skybox hook only notes its call.
    static int standIn = 0;
    return reinterpret_cast<Material*>(&standIn);
}

// Returns a reference, so a test's assignment is what the settings hook reads on its next call.
int& TestPixelLightCount()
{
    static int count = 1;
    return count;
}

bool& TestSoftVegetation()
{
    static bool on = false;
    return on;
}

Material*& TestSkybox()
{
    static Material* skybox = nullptr;
    return skybox;
}

LoopRenderer::LoopRenderer(const std::string& inName, const Vector3f& center, RecordingGfxDevice& device)
    : FakeRenderer(inName, AABB(center, Vector3f(0.5f, 0.5f, 0.5f)))
    , node()
    , m_Device(device)
{
    // The handle points back at this object and the node points at the handle, so a LoopRenderer
    // must stay at one address. The fixture holds it through a unique_ptr, and growth of the
    // vector does not move it.
    m_SceneHandle.owner = this;
    m_SceneHandle.worldAABB = worldBounds;
    node.worldMatrix.SetTranslate(center);
    node.invScale = 1.0f;
    // The node's box is the local one, around the object's origin.
    node.nodeAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), worldBounds.GetExtent());
    node.handle = &m_SceneHandle;
    node.transformType = 0;
}

void LoopRenderer::Render(int subset, const ChannelAssigns&)
{
    m_Device.Record("draw " + name + "/" + std::to_string(subset) + (IsVertexLitLoopActive() ? " vl" : ""));
}

bool LoopRenderer::ApplyCustomProperties(int)
{
    // One flag answers for every material slot; the index is ignored.
    return customProperties;
}

void NotingRenderable::RenderRenderable(int queue)
{
    m_Device.Record("renderable " + std::to_string(queue) + (IsVertexLitLoopActive() ? " vl" : ""));
}

void RenderLoopTest::SetUp()
{
    ClearShaderTags();
    ClearShaderKeywords();
    InitializeShaderLibrary();
    SetGLES20LikeCaps();
    m_World.reset(new LightWorld());
    gDevice = &m_World->device;
    SetBatchRendererHooks(kBatchHooks);
    // Hooks not assigned below keep their empty value.
    CameraRenderHooks hooks = {};
    hooks.getRenderSettingsSkybox = []() { return TestSkybox(); };
    hooks.renderSkybox = [](Material*, Camera&) { gDevice->Record("skybox"); };
    // The replaced hooks are kept so that TearDown can put them back.
    m_PreviousHooks = SetCameraRenderHooks(hooks);
    CameraSettingsHooks settings = {};
    settings.getPixelLightCount = []() { return TestPixelLightCount(); };
    settings.getSoftVegetation = []() { return TestSoftVegetation(); };
    m_PreviousSettings = SetCameraSettingsHooks(settings);
    // These statics keep what the previous test wrote, so they are set again here.
    TestPixelLightCount() = 1;
    TestSoftVegetation() = false;
    m_Camera = m_World->NewCamera("camera");
    m_World->manager.SetCurrentCamera(m_Camera);
    m_Loop = CreateRenderLoop(*m_Camera);
    TestSkybox() = nullptr;
}

void RenderLoopTest::TearDown()
{
    // The settings object is in m_Objects and is destroyed below, so the context must let go of it
    // first.
    SetManagerInContext(ManagerContext::kLightmapSettings, nullptr);
    DeleteRenderLoop(m_Loop);
    // Renderers hold a reference to the world's device and go before the world does.
    m_Renderers.clear();
    // The manager was given raw pointers; they are taken out while it still exists.
    for (auto& renderable : m_Renderables)
        m_World->manager.RemoveRenderable(renderable.get());
    m_World->manager.SetCurrentCamera(nullptr);
    m_World.reset();
    // Reverse order destroys a material before its shader, and the lightmap settings before their
    // texture.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroySingleObject(*it);
    SetCameraRenderHooks(m_PreviousHooks);
    SetCameraSettingsHooks(m_PreviousSettings);
    SetBatchRendererHooks(BatchRendererHooks{nullptr, nullptr, nullptr, nullptr});
    Shader::CleanupShaders();
    CleanupShaderLibrary();
    gDevice = nullptr;
    TestSkybox() = nullptr;
}

Zorva::Material* RenderLoopTest::NewMaterial(const std::string& shaderText, int queue)
{
    Zorva::Material* material = Zorva::Material::CreateFromShaderText(shaderText, 0);
    // The shader is stored ahead of its material because TearDown walks the list backwards. Both
    // belong to the fixture, not to the caller.
    m_Objects.push_back(material->GetShader());
    m_Objects.push_back(material);
    if (queue != 0)
        material->SetCustomRenderQueue(queue);
    return material;
}

LoopRenderer& RenderLoopTest::NewRenderer(const std::string& name, const Vector3f& center, Zorva::Material* material)
{
    m_Renderers.emplace_back(new LoopRenderer(name, center, m_World->device));
    // A null material leaves the renderer with no slot at all. For a slot that is empty, push a
    // null pointer into materials afterwards.
    if (material != nullptr)
        m_Renderers.back()->materials.push_back(material);
    return *m_Renderers.back();
}

void RenderLoopTest::AddRenderable(int queue)
{
    m_Renderables.emplace_back(new NotingRenderable(m_World->device));
    m_World->manager.AddRenderable(queue, m_Renderables.back().get());
}

void RenderLoopTest::AddLevelLightmap()
{
    Texture2D* texture = CreateTexture2DObject(0);
    m_Objects.push_back(texture);
    m_Lightmaps = Object::Produce<LightmapSettings>();
    m_Lightmaps->Reset();
    m_Objects.push_back(m_Lightmaps);
    LightmapData data;
    data.m_Lightmap = PPtr<Texture2D>(texture);
    m_Lightmaps->SetLightmaps({ data });
    SetManagerInContext(ManagerContext::kLightmapSettings, m_Lightmaps);
}

VisibleNodes RenderLoopTest::AllNodes()
{
    VisibleNodes nodes;
    for (auto& renderer : m_Renderers)
        nodes.push_back(&renderer->node);
    return nodes;
}

void RenderLoopTest::Run(int renderingPath, VisibleNodes nodes, bool dontRenderRenderables)
{
    m_World->device.ClearCalls();
    DoRenderLoop(*m_Camera, *m_Loop, renderingPath, nodes, dontRenderRenderables);
}

std::vector<std::string> RenderLoopTest::Stream() const
{
    std::vector<std::string> stream;
    for (const std::string& call : m_World->device.Calls())
    {
        // Each combiner set-up counts as one applied pass. Its arguments are dropped, so expected
        // streams do not depend on texture state.
        if (StartsWith(call, "SetTextureCombiners("))
            stream.push_back("pass");
        else if (StartsWith(call, "draw ") || StartsWith(call, "batch ") || StartsWith(call, "renderable ") ||
                 call == "skybox" || StartsWith(call, "SetLight(") || StartsWith(call, "DisableLights(") ||
                 call == "ResetCombinerCache()")
            stream.push_back(call);
    }
    return stream;
}

std::vector<std::string> RenderLoopTest::Draws() const
{
    std::vector<std::string> draws;
    for (const std::string& call : Stream())
        if (StartsWith(call, "draw ") || StartsWith(call, "batch ") || StartsWith(call, "renderable ") || call == "skybox")
            draws.push_back(call);
    return draws;
}
