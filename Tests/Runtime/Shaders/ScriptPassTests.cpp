// The scripts' Material.SetPass and Renderer.Render on the recording
// device: passes the quality level leaves out, the pass count error, the
// draw under the object's matrix with the device's matrices kept, and the
// normalisation and winding an object's transform flags ask for.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ObjectSetup.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Support/FakeRenderer.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/StandInGlslProgram.h"

namespace
{
// Pass 0 depends on soft vegetation and pass 1 carries no tag, so one material shows a pass that
// comes and goes with the quality level next to one that stays.
const char kSoftPasses[] =
    "Shader \"Tests/Soft\" { SubShader { Pass { Tags { \"REQUIREOPTIONS\" = \"SoftVegetation\" } } Pass { } } }";

// Records the subsets it is asked to draw.
class DrawnRenderer : public FakeRenderer
{
public:
    DrawnRenderer() : FakeRenderer("drawn", AABB::zero) {}
    void Render(int subset, const ChannelAssigns&) override { subsets.push_back(subset); }
    std::vector<int> subsets;
};

// What the player installs: the current quality level's soft vegetation.
bool SoftVegetationOfQualityLevel()
{
    // With no quality settings in the manager slot the answer is false, which leaves out the
    // passes that need the option.
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().softVegetation;
}

// Adds a quality settings manager, the hook that reads it and a cleared script pass to the base
// fixture. The hook looks the manager up at each call, so a test changes the setting through
// m_Quality and the next query sees it without installing anything again.
class ScriptPassTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        m_Quality = Object::Produce<QualitySettings>();
        m_Quality->Reset();
        SetManagerInContext(ManagerContext::kQualitySettings, m_Quality);
        CameraSettingsHooks settings = {};
        settings.getSoftVegetation = &SoftVegetationOfQualityLevel;
        // The call hands back the hooks that were installed before; TearDown needs them to leave
        // other tests with their own.
        m_PreviousSettings = SetCameraSettingsHooks(settings);
        ClearScriptPass();
    }
    void TearDown() override
    {
        // Undoes SetUp from the top layer down: the pass goes while its material and device still
        // exist, the hook and the manager slot let go of the settings object before it is
        // destroyed, and the base fixture ends last.
        ClearScriptPass();
        SetCameraSettingsHooks(m_PreviousSettings);
        SetManagerInContext(ManagerContext::kQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
        ShaderAssetTest::TearDown();
    }
    // back() on an empty list is undefined, so a device without calls gives an empty string.
    std::string LastCall() const { return m_Device.Calls().empty() ? "" : m_Device.Calls().back(); }

    QualitySettings* m_Quality = nullptr;
    CameraSettingsHooks m_PreviousSettings = {};
};
} // namespace

TEST_F(ScriptPassTest, SoftVegetationPassesFollowTheQualityLevel)
{
    Shader* shader = MakeShader(kSoftPasses);
    Zorva::Material* material = Track(Zorva::Material::CreateFromShader(shader, 0));
    ASSERT_EQ(2, material->GetPassCount());
    m_Quality->SetSoftVegetation(false);
    EXPECT_EQ(0, GetQualityPassOptions());
    EXPECT_FALSE(IsMaterialPassEnabled(0, *material));
    EXPECT_TRUE(IsMaterialPassEnabled(1, *material));
    // A pass the quality level leaves out is refused although its index is valid, so false does
    // not by itself mean a bad index.
    EXPECT_FALSE(SetMaterialPassForScript(*material, 0));
    m_Quality->SetSoftVegetation(true);
    EXPECT_EQ(kPassRequiresSoftVegetation, GetQualityPassOptions());
    EXPECT_TRUE(IsMaterialPassEnabled(0, *material));
    EXPECT_TRUE(SetMaterialPassForScript(*material, 0));

    LogCapture capture;
    // Two passes make 0 and 1 the valid indices. 3 is refused, and the message gives both the
    // index asked for and the count.
    EXPECT_FALSE(SetMaterialPassForScript(*material, 3));
    EXPECT_TRUE(capture.Contains("Trying to access pass 3, but material 'Tests/Soft' subshader (0) has only 2 valid passes."))
        << material->GetName();
}

TEST_F(ScriptPassTest, RenderNeedsAPassAndKeepsTheDeviceMatrices)
{
    DrawnRenderer renderer;
    {
        LogCapture capture;
        // SetUp cleared the pass, so the call has to stop at the error before it reaches the
        // renderer; the empty subset list shows that it did.
        RenderRendererForScript(renderer, nullptr, 0);
        EXPECT_TRUE(capture.Contains("Render requires material.SetPass before!"));
        EXPECT_TRUE(renderer.subsets.empty());
    }
    Shader* shader = MakeShader(kSoftPasses);
    Zorva::Material* material = Track(Zorva::Material::CreateFromShader(shader, 0));
    // Pass 1 has no tag, so setting it succeeds whatever Reset chose for soft vegetation.
    ASSERT_TRUE(SetMaterialPassForScript(*material, 1));

    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    transform->SetPosition(Vector3f(1, 2, 3));
    Matrix4x4f before;
    // Differs from the object's position on purpose. In a column-major layout element 12 is the x
    // translation: 7 if the device's matrix was put back, 1 if the object's stayed behind.
    before.SetTR(Vector3f(7, 0, 0), Quaternionf::identity);
    m_Device.SetWorldMatrix(before.GetPtr());
    RenderRendererForScript(renderer, transform, 2);
    EXPECT_EQ((std::vector<int>{ 2 }), renderer.subsets);
    EXPECT_EQ(before.GetPtr()[12], m_Device.GetWorldMatrix()[12]);
    DestroySingleObject(transform);

    // The pass was set on this device; on the next one none is.
    {
        RecordingGfxDevice next;
        // Declared after the device it installs, so it is destroyed first and the device is no
        // longer current when it goes away.
        ScopedGfxDevice scoped(next);
        EXPECT_FALSE(IsScriptPassSet());
        LogCapture capture;
        RenderRendererForScript(renderer, nullptr, 0);
        EXPECT_TRUE(capture.Contains("Render requires material.SetPass before!"));
        EXPECT_EQ((std::vector<int>{ 2 }), renderer.subsets);
    }
}

TEST_F(ScriptPassTest, TransformFlagsChooseNormalisationAndWinding)
{
    struct Case
    {
        int flags;
        const char* call;
    };
    // The first argument is the normalisation mode and the second the winding. Flags 1, 2 and 4
    // give modes 0, 2 and 1, while 8 flips the winding on its own, so 2 | 8 gives (2,1).
    const Case cases[] = { { 1, "SetNormalizationAndFrontFace(0,0)" }, { 2, "SetNormalizationAndFrontFace(2,0)" },
                           { 4, "SetNormalizationAndFrontFace(1,0)" }, { 8, "SetNormalizationAndFrontFace(0,1)" },
                           { 2 | 8, "SetNormalizationAndFrontFace(2,1)" } };
    for (const Case& c : cases)
    {
        ApplyObjectTransformToDevice(IdentityMatrix4x4, c.flags);
        // LastCall returns a std::string, so the characters are compared and not the pointers.
        EXPECT_EQ(c.call, LastCall()) << c.flags;
    }

    // A mirrored cube is drawn with its front face flipped, so its outside shows.
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    transform->SetLocalScale(Vector3f(-1, 1, 1));
    SetWorldMatrixFromTransform(*transform);
    // Its one negative axis also makes the scale non-uniform: normals renormalised.
    EXPECT_EQ("SetNormalizationAndFrontFace(1,1)", LastCall());
    DestroySingleObject(transform);
}

namespace
{
// A pass with three keyword variants, named so another shader can use it.
std::string WarmupVariantsShader()
{
    std::string text = "Shader \"Tests/WarmA\" { SubShader { Pass { }\nPass { Name \"VARIANTS\"\nProgram \"vp\" {\n";
    for (const char* keywords : { "", "\"WARM_X\"", "\"WARM_Y\"" })
    {
        text += "SubProgram \"gles \" {";
        // A variant without a keyword gets no Keywords clause at all, which makes it the one for
        // no keywords set.
        if (*keywords != '\0')
            text += std::string(" Keywords { ") + keywords + " }";
        // The line breaks inside the text matter: a GLSL preprocessor directive has to stand on a
        // line of its own.
        text += " \"!!GLES\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
                "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n\" }\n";
    }
    return text + "} } } }";
}
} // namespace

TEST_F(ScriptPassTest, WarmupDrawsEveryCombinationOnceAndKeepsKeywordsAndMatrices)
{
    SetGlslProgramFactory(&MakeStandInGlslProgram);
    // UsePass finds its source by shader name, so this one must be registered before the shader
    // below is parsed.
    MakeRegisteredShader(WarmupVariantsShader());
    // Its first pass is A's variant pass: already done, nothing drawn again;
    // the grab pass is not warmed up.
    Shader* user = MakeShader("Shader \"Tests/WarmB\" { SubShader { UsePass \"Tests/WarmA/VARIANTS\" Pass { } GrabPass { } } }");
    // The used pass, the plain pass and the grab pass all count here, though only the plain one
    // adds a draw.
    ASSERT_EQ(3, user->GetPassCount());

    // An arbitrary bit that the warmup has to put back after switching keywords for the variants.
    g_ShaderKeywords.mask = 1u << 20;
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    m_Device.SetProjectionMatrix(projection.GetPtr());
    Matrix4x4f view;
    view.SetTR(Vector3f(0, 0, -5), Quaternionf::identity);
    m_Device.SetViewMatrix(view.GetPtr());
    // Drops what the set-up recorded, so the count below covers the warmup alone.
    m_Device.ClearCalls();

    std::string console;
    {
        LogCapture capture;
        WarmupAllShaders();
        console = capture.ConsoleText();
    }
    // A's plain pass, A's three variants, B's own plain pass.
    EXPECT_EQ(5, m_Device.CountCalls("DynamicVBO.DrawChunk"));
    // Position 0 means the console text starts with this line; what follows the counts is not
    // compared.
    EXPECT_EQ(0u, console.find("Shader warmup: 2 shaders 5 combinations ")) << console;
    EXPECT_EQ('\n', console.empty() ? 0 : console.back());
    EXPECT_EQ(1u << 20, g_ShaderKeywords.mask);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(projection.GetPtr()[i], m_Device.GetProjectionMatrix()[i]) << i;
        EXPECT_EQ(view.GetPtr()[i], m_Device.GetViewMatrix()[i]) << i;
    }
    g_ShaderKeywords.mask = 0;
    SetGlslProgramFactory(nullptr);
}
