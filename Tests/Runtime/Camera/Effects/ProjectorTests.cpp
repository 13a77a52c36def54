// A projector draws the renderers inside its volume again with its material
// on the recording device: which renderers and slots receive it (ignored
// layers, shaders that ignore projectors, the camera's mask and layer cull
// distances) and the matrices each draw is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Projector.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Tests/Runtime/Camera/Effects/EffectsTestSupport.h"
#include "Tests/Support/FakeRenderer.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const char kPlain[] = "Shader \"Tests/Plain\" { SubShader { Pass { } } }";
const char kIgnores[] = "Shader \"Tests/Ignores\" { SubShader { Tags { \"IgnoreProjector\" = \"True\" } Pass { } } }";
const char kTwoPasses[] = "Shader \"Tests/Projected\" { SubShader { Pass { } Pass { } } }";

std::vector<std::string>& DrawLog()
{
    static std::vector<std::string> log;
    return log;
}

// A unit box at a position, with material slots, that logs its draws.
class SlottedRenderer : public FakeRenderer
{
public:
    SlottedRenderer(const std::string& name, const Vector3f& centre, int layer)
        : FakeRenderer(name, AABB(centre, Vector3f(0.5f, 0.5f, 0.5f)), layer), position(centre) {}

    void Render(int subset, const ChannelAssigns&) override { DrawLog().push_back(name + ":" + std::to_string(subset)); }
    void UpdateTransformInfo(SceneSlot& node, int flags) override
    {
        FakeRenderer::UpdateTransformInfo(node, flags);
        node.worldMatrix.SetTranslate(position);
        node.transformType = 0;
    }
    int GetMaterialCount() const override { return int(materials.size()); }
    PPtr<Zorva::Material> GetMaterial(int index) const override { return materials[index]; }
    int GetSubsetIndex(int index) const override { return 10 + index; }

    Vector3f position;
    std::vector<Zorva::Material*> materials;
};

class ProjectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DrawLog().clear();
        camera = world.NewCamera();
        world.manager.SetCurrentCamera(camera);
        camera->SetupRender(0);
        GameObject* go = world.NewObject("projector");
        projector = world.Add<Projector>(*go);
        projector->SetMaterial(world.MakeMaterial(world.MakeShader(kTwoPasses)));
        plain = world.MakeMaterial(world.MakeShader(kPlain));
        ignores = world.MakeMaterial(world.MakeShader(kIgnores));
    }
    void TearDown() override
    {
        for (SlottedRenderer* renderer : renderers)
        {
            world.scene.RemoveRenderer(renderer->GetSceneHandle());
            delete renderer;
        }
    }

    SlottedRenderer* Add(const std::string& name, const Vector3f& centre, int layer, std::vector<Zorva::Material*> materials)
    {
        SlottedRenderer* renderer = new SlottedRenderer(name, centre, layer);
        renderer->materials = materials;
        world.scene.AddRenderer(renderer);
        renderers.push_back(renderer);
        return renderer;
    }

    RecordingGfxDevice device;
    ScopedGfxDevice scope{device};
    EffectsWorld world;
    Camera* camera = nullptr;
    Projector* projector = nullptr;
    Zorva::Material* plain = nullptr;
    Zorva::Material* ignores = nullptr;
    std::vector<SlottedRenderer*> renderers;
};

TEST_F(ProjectorTest, RenderersInsideItsVolumeGetEveryPassOnTheirSlots)
{
    Add("ahead", Vector3f(0, 0, 10), 0, { plain, ignores, plain });
    Add("ignored layer", Vector3f(0, 0, 12), 3, { plain });
    Add("outside", Vector3f(0, 40, 10), 0, { plain });
    Add("behind", Vector3f(0, 0, -10), 0, { plain });
    projector->SetIgnoreLayers(1u << 3);
    projector->RenderRenderable(3000);
    // Two passes; the slot whose shader ignores projectors is left out.
    EXPECT_EQ((std::vector<std::string>{ "ahead:10", "ahead:12", "ahead:10", "ahead:12" }), DrawLog());
    // The matrices of the last draw: the texture matrix times the renderer's world.
    int index = -1;
    ASSERT_TRUE(GetBuiltinMatrixParamIndex("_Projector", &index));
    Matrix4x4f A, B, C;
    projector->CalculateMatrices(A, B, C);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(0, 0, 10));
    Matrix4x4f expected;
    MultiplyMatrices4x4(&A, &world, &expected);
    EXPECT_TRUE(CompareApproximately(expected, device.builtinParamValues.matrices[index], 1e-5f));
    // The object's own centre lands in the middle of the texture.
    const Matrix4x4f& given = device.builtinParamValues.matrices[index];
    float h[4];
    for (int r = 0; r < 4; ++r)
        h[r] = given.Get(r, 3);
    EXPECT_NEAR(0.5f, h[0] / h[3], 1e-5f);
    EXPECT_NEAR(0.5f, h[1] / h[3], 1e-5f);
    // The device's view and world matrices are back.
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToCameraMatrix(), Matrix4x4f(device.GetViewMatrix()), 1e-5f));
}

TEST_F(ProjectorTest, CameraMaskAndLayerCullDistancesLimitWhatReceivesIt)
{
    Add("near", Vector3f(0, 0, 10), 0, { plain });
    Add("far on layer 4", Vector3f(0, 0, 50), 4, { plain });
    float distances[32] = {};
    distances[4] = 20.0f;
    camera->SetLayerCullDistances(distances);
    projector->RenderRenderable(3000);
    EXPECT_EQ((std::vector<std::string>{ "near:10", "near:10" }), DrawLog());

    // A projector on a layer the camera does not render draws nothing.
    DrawLog().clear();
    projector->GetGameObject().SetLayer(7);
    camera->SetCullingMask(~(1u << 7));
    projector->RenderRenderable(3000);
    EXPECT_TRUE(DrawLog().empty());
}

TEST_F(ProjectorTest, WithoutAMaterialNothingIsDrawn)
{
    Add("near", Vector3f(0, 0, 10), 0, { plain });
    projector->SetMaterial(nullptr);
    device.ClearCalls();
    projector->RenderRenderable(3000);
    EXPECT_TRUE(DrawLog().empty());
    EXPECT_TRUE(device.Calls().empty());
}
} // namespace
