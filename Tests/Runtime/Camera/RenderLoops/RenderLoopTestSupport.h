#pragma once
// The render loops on the recording device: drawables with material slots
// and render nodes of their own, materials made from shader texts, a camera,
// renderables and a skybox that note when they draw, and the device's calls
// narrowed to what the loops decide (draws, batches, lights, pass set-ups).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Tests/External/vorlex/Library/RunTimeShaderTable.h"
#include "Tests/Runtime/Camera/LightTestSupport.h"

// A drawable with material slots and its own render node; its draws are
// noted on the device as "draw <name>/<subset>", with " vl" while the
// vertex-lit loop has raised its flag.
class LoopRenderer : public FakeRenderer
{
public:
    LoopRenderer(const std::string& name, const Vector3f& center, RecordingGfxDevice& device);

    void Render(int subset, const ChannelAssigns& channels) override;
    bool ApplyCustomProperties(int materialIndex) override;
    int GetMaterialCount() const override { return int(materials.size()); }
    PPtr<Zorva::Material> GetMaterial(int index) const override { return PPtr<Zorva::Material>(materials[index]); }
    int GetSubsetIndex(int materialIndex) const override
    {
        return materialIndex < int(subsets.size()) ? subsets[materialIndex] : materialIndex;
    }
    int GetStaticBatchIndex() const override { return staticBatchIndex; }

    std::vector<Zorva::Material*> materials;
    std::vector<int> subsets;
    int staticBatchIndex = 0;
    bool customProperties = false;
    SceneSlot node;

private:
    RecordingGfxDevice& m_Device;
};

// Notes "renderable <key>" when drawn.
class NotingRenderable final : public Renderable
{
public:
    explicit NotingRenderable(RecordingGfxDevice& device) : m_Device(device) {}
    void RenderRenderable(int queue) override;

private:
    RecordingGfxDevice& m_Device;
};

// What the camera's hooks give as the render settings' skybox.
Material*& TestSkybox();
// A non-null skybox material for the hooks.
Material* SkyboxStandIn();
// What the camera's settings hooks answer: the quality level's pixel light
// count and soft vegetation (1 and off at the start of each test).
int& TestPixelLightCount();
bool& TestSoftVegetation();

class RenderLoopTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A material of a new shader; a queue of 0 keeps the shader's own.
    Zorva::Material* NewMaterial(const std::string& shaderText, int queue = 0);
    LoopRenderer& NewRenderer(const std::string& name, const Vector3f& center, Zorva::Material* material);
    void AddRenderable(int queue);
    // The level's lightmap settings with one lightmap, at index 0.
    void AddLevelLightmap();
    // Every renderer made so far, in order of making.
    VisibleNodes AllNodes();
    // The camera's loop over the nodes, the device's calls cleared first.
    void Run(int renderingPath, VisibleNodes nodes, bool dontRenderRenderables = false);
    void Run(int renderingPath) { Run(renderingPath, AllNodes()); }
    // The device's calls since the last run, narrowed to draws, batches,
    // renderables, the skybox, lights, combiner resets and pass set-ups
    // ("pass" for each applied pass).
    std::vector<std::string> Stream() const;
    // Only the "draw", "batch", "renderable" and "skybox" lines.
    std::vector<std::string> Draws() const;

    ScopedGraphicsCaps m_Caps;
    std::unique_ptr<LightWorld> m_World;
    Camera* m_Camera = nullptr;
    RenderLoop* m_Loop = nullptr;
    std::vector<std::unique_ptr<LoopRenderer> > m_Renderers;
    std::vector<std::unique_ptr<NotingRenderable> > m_Renderables;
    std::vector<Object*> m_Objects;
    LightmapSettings* m_Lightmaps = nullptr;
    CameraRenderHooks m_PreviousHooks = {};
    CameraSettingsHooks m_PreviousSettings = {};
};
