// Passes: light modes and options from the tags, the support test per kind,
// channel bindings, applying to the device, grab passes over stand-in
// camera and texture-pool hooks; and the channel assignment operations.
#include "External/vorlex/Library/pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Tests/External/vorlex/Library/RunTimeShaderDump.h"
#include "Tests/External/vorlex/Library/RunTimeShaderTable.h"
#include "Tests/External/vorlex/Library/VorlexTestTexture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using namespace Vorlex;

// A pass released at the end of its scope.
struct PassRef
{
    explicit PassRef(int kind) : pass(new Pass(kind)) {}
    // The destructor also runs when an ASSERT leaves the test early, so a failing test gives its
    // pass back too.
    ~PassRef() { pass->Release(); }
    Pass* operator->() const { return pass; }
    Pass& operator*() const { return *pass; }
    Pass* pass;
};

// Count and array are set together, since the count is what tells the pass how many stages to
// read. Apart from the texture property, each stage keeps its constructor's values.
void SetStages(Pass& pass, const std::vector<const char*>& textures)
{
    pass.stageCount = int(textures.size());
    pass.stages.reset(new TextureStage[textures.size()]);
    for (size_t i = 0; i < textures.size(); ++i)
        pass.stages[i].texturePropertyID = GetShaderPropertyID(textures[i]);
}

// Tag names and values are both interned as IDs; setting a tag again replaces its value.
void SetTag(Pass& pass, const char* name, const char* value)
{
    pass.tags[GetShaderTagID(name)] = GetShaderTagID(value);
}

// Adds nothing to the base fixture, which supplies the recording device m_Device; it gives these
// tests a suite name and GrabPassTest a base.
class PassTest : public RunTimeShaderTest
{
};
} // namespace

// Without a LightMode tag the lighting switch decides between Vertex and Always. With one, the
// name is matched regardless of case, and an unknown name gives Always even with lighting on.
// Options are searched for inside the tag's text, also regardless of case, so "needs
// SOFTvegetation too" sets option 1.
TEST_F(PassTest, LightModeAndOptionsFromTheTags)
{
    struct Case
    {
        const char* lightMode;     // null: no tag
        const char* options;       // null: no tag
        bool lighting;
        int expectedMode;
        uint32_t expectedOptions;
        const char* message;       // logged, or null
    };
    const Case cases[] = {
        {nullptr, nullptr, true, kLightModeVertex, 0, nullptr},
        {nullptr, nullptr, false, kLightModeAlways, 0, nullptr},
        {"forwardbase", nullptr, false, kLightModeForwardBase, 0, nullptr},
        {"ShadowCollector", nullptr, true, kLightModeShadowCollector, 0, nullptr},
        {"VertexLMRGBM", nullptr, false, kLightModeVertexLMRGBM, 0, nullptr},
        {"Sideways", nullptr, true, kLightModeAlways, 0, "Invalid lightMode: Sideways"},
        {nullptr, "SoftVegetation", false, kLightModeAlways, 1, nullptr},
        {nullptr, "needs SOFTvegetation too", false, kLightModeAlways, 1, nullptr},
        {nullptr, "HardVegetation", false, kLightModeAlways, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        // A new pass for each case, so no tag carries over from the one before.
        PassRef pass(kPassNormal);
        pass->state.lighting = c.lighting;
        if (c.lightMode != nullptr)
            SetTag(*pass, "LightMode", c.lightMode);
        if (c.options != nullptr)
            SetTag(*pass, "RequireOptions", c.options);
        // Opened right before ParseTags, so messages from setting up the pass are not counted.
        LogCapture log;
        EXPECT_EQ(pass->ParseTags(), c.expectedMode) << (c.lightMode ? c.lightMode : "none");
        // The mode sits in the upper 16 bits and the options in the lower: a mode of 2 with option
        // 1 would give 131073.
        EXPECT_EQ(pass->lightModeAndOptions, uint32_t(c.expectedMode) * 65536u + c.expectedOptions);
        // Has to be an ASSERT, because the first entry is read below when a message is expected.
        ASSERT_EQ(log.Count(), c.message != nullptr ? 1u : 0u);
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Entries()[0].message, c.message);
            // File and line are compared as fixed values, so a message that reports another origin
            // fails here.
            EXPECT_EQ(log.Entries()[0].file, "External/vorlex/Library/pass");
            EXPECT_EQ(log.Entries()[0].line, 446);
        }
    }
}

// The steps change shared capabilities and device switches one after another, and later steps run
// under what earlier ones left set.
TEST_F(PassTest, SupportByKind)
{
    PassRef use(kPassUse);
    EXPECT_FALSE(use->IsSupported(nullptr));

    PassRef grab(kPassGrab);
    EXPECT_TRUE(grab->IsSupported(nullptr));
    gGraphicsCaps.npotSupport = 0;   // image effects need non-power-of-two render textures
    EXPECT_FALSE(grab->IsSupported(nullptr));
    // Restored first, so that the next refusal can come only from the missing render-to-texture
    // support. That support stays off below, which shows that a normal pass does not need it.
    gGraphicsCaps.npotSupport = 2;
    gGraphicsCaps.hasRenderToTexture = false;
    EXPECT_FALSE(grab->IsSupported(nullptr));

    // A normal pass makes its combiners once, on its first success.
    PassRef normal(kPassNormal);
    SetStages(*normal, {"_MainTex", "_Detail"});
    normal->state.lighting = true;
    m_Device.ClearCalls();
    EXPECT_TRUE(normal->IsSupported(nullptr));
    EXPECT_TRUE(normal->IsSupported(nullptr));
    // Two successful tests, one creation. Comparing the whole list also proves that the test makes
    // no other device call.
    EXPECT_EQ(m_Device.Calls(), std::vector<std::string>{"CreateTextureCombiners(2,ptr,null,1,0)"});
    EXPECT_NE(normal->combiners, nullptr);

    // Refused combiners leave the pass unsupported and without combiners.
    PassRef refused(kPassNormal);
    SetStages(*refused, {"_MainTex"});
    m_Device.refuseCombiners = true;
    EXPECT_FALSE(refused->IsSupported(nullptr));
    EXPECT_EQ(refused->combiners, nullptr);
    // Switched back so that the following passes are refused for their own reason and not for this
    // one.
    m_Device.refuseCombiners = false;

    // A failed program or an unsupported blend is refused before combiners are asked for.
    PassRef failed(kPassNormal);
    failed->state.programFailed = true;
    m_Device.ClearCalls();
    EXPECT_FALSE(failed->IsSupported(nullptr));
    EXPECT_EQ(m_Device.CountCalls("CreateTextureCombiners"), 0);

    // Without fixed function a pass needs both programs.
    gGraphicsCaps.hasFixedFunction = false;
    // This pass has no programs at all, so it depends on the fixed function just switched off.
    PassRef fixedOnly(kPassNormal);
    EXPECT_FALSE(fixedOnly->IsSupported(nullptr));
}

// The passes bind no channels themselves, so SetupChannels derives them. The dump reads
// source>target, and the blocks run in order because the second one changes the sheet they share.
TEST_F(PassTest, DefaultChannelsFromLightingStagesAndTexGen)
{
    PropertySheet sheet;
    {
        PassRef pass(kPassNormal);
        pass->state.lighting = true;
        SetStages(*pass, {"_MainTex", "_Detail"});
        ChannelAssigns accumulator;
        pass->SetupChannels(accumulator, &sheet);
        // Vertex 0>1 is there in each case and normal 1>3 comes from lighting; both stages read
        // texture coordinate 0, giving 3>5 and 3>6. Source bits 0, 1 and 3 add up to 0xb. Feeding
        // coordinate 0 to the second unit is not the plain wiring, hence direct=0.
        EXPECT_EQ(DumpRunTimeChannels(pass->channels), "{0>1 1>3 3>5 3>6} sources=0xb direct=0");
        // The accumulator started empty, so after one pass it holds just that pass's channels.
        EXPECT_EQ(DumpRunTimeChannels(accumulator), DumpRunTimeChannels(pass->channels));
    }
    {
        // Sphere mapping generates the coordinates of _Detail, so its pair 3>6 disappears and what
        // remains is plain wiring.
        sheet.GetOrCreateTexEnv(GetShaderPropertyID("_Detail")).texEnv->SetTexGenMode(kTexGenSphereMap);
        PassRef pass(kPassNormal);
        pass->state.lighting = true;
        SetStages(*pass, {"_MainTex", "_Detail"});
        ChannelAssigns accumulator;
        pass->SetupChannels(accumulator, &sheet);
        EXPECT_EQ(DumpRunTimeChannels(pass->channels), "{0>1 1>3 3>5} sources=0xb direct=1");
    }
    {
        // Object-linear generation needs nothing; the colour material reads colours.
        GetGlobalProperties()->GetOrCreateTexEnv(GetShaderPropertyID("_Planar")).texEnv->SetTexGenMode(kTexGenObject);
        PassRef pass(kPassNormal);
        pass->state.colorMaterial = kColorMatAmbientAndDiffuse;
        SetStages(*pass, {"_Planar"});
        ChannelAssigns accumulator;
        pass->SetupChannels(accumulator, &sheet);
        // The environment of _Planar exists in the global sheet and not in the one passed in, yet
        // its generation mode takes effect: no 3>5 is bound. Vertex and colour are bits 0 and 2,
        // so the source mask is 0x5.
        EXPECT_EQ(DumpRunTimeChannels(pass->channels), "{0>1 2>2} sources=0x5 direct=1");
    }
}

TEST_F(PassTest, ExplicitStageCoordinatesExpandPerStage)
{
    PropertySheet sheet;
    // The environments must exist before SetupChannels runs, because a stage without one gets no
    // coordinates.
    for (const char* name : {"_A", "_B", "_C"})
        sheet.GetOrCreateTexEnv(GetShaderPropertyID(name));
    PassRef pass(kPassNormal);
    SetStages(*pass, {"_A", "_B", "_C"});
    pass->channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    // Target 4 stands for the coordinates of whichever stages there are. SetupChannels replaces it
    // by one target per stage, here 5, 6 and 7, all fed by source 3.
    pass->channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord);
    ChannelAssigns accumulator;
    pass->SetupChannels(accumulator, &sheet);
    EXPECT_EQ(DumpRunTimeChannels(pass->channels), "{0>1 3>5 3>6 3>7} sources=0x9 direct=0");

    // A stage whose environment is not in the sheet, or generates its
    // coordinates, gets nothing; with a vertex program only target 4 goes.
    sheet.GetTexEnv(GetShaderPropertyID("_B"))->SetTexGenMode(kTexGenEyeLinear);
    PassRef second(kPassNormal);
    SetStages(*second, {"_A", "_B", "_Missing"});
    // One explicit binding is enough to switch off the defaults: the result has no vertex pair. Of
    // the three stages only _A qualifies, so source 4 goes to target 5 alone.
    second->channels.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord);
    second->SetupChannels(accumulator, &sheet);
    EXPECT_EQ(DumpRunTimeChannels(second->channels), "{4>5} sources=0x10 direct=0");
}

// A plain TEST, since channel assignments need neither a device nor the fixture.
TEST(ChannelAssignsTest, OperationsAndTheDirectFlag)
{
    ChannelAssigns channels;
    // With nothing bound the wiring counts as direct; bindings can only take that away.
    EXPECT_TRUE(channels.IsDirectlyWired());
    const struct
    {
        int source, target;
        bool direct;
    } plainPairs[] = {
        {kShaderChannelVertex, kVertexCompVertex, true}, {kShaderChannelNormal, kVertexCompNormal, true},
        {kShaderChannelColor, kVertexCompColor, true}, {kShaderChannelTexCoord0, kVertexCompTexCoord0, true},
        {kShaderChannelTexCoord1, kVertexCompTexCoord0 + 1, true}, {kShaderChannelTangent, kVertexCompTexCoord0 + 2, true},
        {kShaderChannelTexCoord0, kVertexCompTexCoord0 + 1, false}, {kShaderChannelNormal, kVertexCompAttrib0, false},
    };
    // Each pair gets an object of its own, since one indirect pair would clear the flag for those
    // after it. The tangent on the third texture unit belongs to the plain wiring, while
    // coordinate 0 on the second unit and any generic attribute do not.
    for (const auto& pair : plainPairs)
    {
        ChannelAssigns one;
        one.Bind(pair.source, pair.target);
        EXPECT_EQ(one.IsDirectlyWired(), pair.direct) << pair.source << ">" << pair.target;
        EXPECT_EQ(one.GetTargetMap(), 1u << pair.target);
        EXPECT_EQ(one.GetSourceMap(), 1u << pair.source);
    }
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0 + 3);
    EXPECT_FALSE(channels.IsDirectlyWired());
    // Unbinding recomputes the flag; the source mask keeps its bits.
    channels.Unbind(kVertexCompTexCoord0 + 3);
    EXPECT_TRUE(channels.IsDirectlyWired());
    // -1 is the answer for a target without a source.
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompTexCoord0 + 3), -1);
    EXPECT_EQ(channels.GetSourceMap(), (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0));

    ChannelAssigns other;
    other.Bind(kShaderChannelNormal, kVertexCompAttrib0 + 2);
    channels.MergeFrom(other);
    // Source bit 3 is still set from the coordinate unbound above, so merging the normal's bit 1
    // gives 0xb although just two pairs are left. The generic attribute target 15 makes the wiring
    // indirect.
    EXPECT_EQ(DumpRunTimeChannels(channels), "{0>1 1>15} sources=0xb direct=0");
    // Unlike unbinding, a reset clears the source mask as well.
    channels.Reset();
    EXPECT_EQ(DumpRunTimeChannels(channels), "{} sources=0x0 direct=1");

    // Names match regardless of case. The first coordinate set is called "texcoord" without a
    // number, so "texcoord0" is unknown; unknown, empty and null names give -1.
    const struct
    {
        const char* name;
        int index;
    } names[] = {{"vertex", 0}, {"NORMAL", 1}, {"Color", 2}, {"texcoord", 3}, {"TexCoord1", 4}, {"tangent", 5},
                 {"texcoord0", -1}, {"", -1}};
    for (const auto& n : names)
        EXPECT_EQ(ChannelAssigns::GetSourceChannelIndex(n.name), n.index) << n.name;
    EXPECT_EQ(ChannelAssigns::GetSourceChannelIndex(nullptr), -1);
}

TEST_F(PassTest, ApplyPassByKind)
{
    PassRef normal(kPassNormal);
    SetStages(*normal, {"_MainTex"});
    ParserState root = ParserState::MakeRoot();
    BuildShaderState(root, normal->state);
    // The support test creates the combiners that ApplyPass needs. It runs before the call list is
    // cleared, so that the list then holds the calls of ApplyPass alone.
    ASSERT_TRUE(normal->IsSupported(nullptr));
    m_Device.ClearCalls();
    // The returned channels are the sign that the pass was applied and can be drawn with; null
    // means there is nothing to draw.
    EXPECT_EQ(normal->ApplyPass(nullptr), &normal->channels);
    std::vector<std::string> names = m_Device.CallNames();
    // Guards the index below, where size() - 2 would wrap around on a shorter list.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "IsShaderActive");
    EXPECT_EQ(names.back(), "SetTextureCombiners");

    // The device may never be handed null combiners: such a pass applies nothing.
    PassRef refused(kPassNormal);
    BuildShaderState(root, refused->state);
    m_Device.refuseCombiners = true;
    EXPECT_FALSE(refused->IsSupported(nullptr));
    m_Device.ClearCalls();
    EXPECT_EQ(refused->ApplyPass(nullptr), nullptr);
    EXPECT_TRUE(m_Device.Calls().empty());

    PassRef use(kPassUse);
    EXPECT_EQ(use->ApplyPass(nullptr), nullptr);
    // The list was last cleared before the refused pass, so this covers both passes.
    EXPECT_TRUE(m_Device.Calls().empty());
}

// Each device gets state objects and combiners it made itself: a leaving
// device takes those it made for a pass, and the pass asks the next device
// for its own when next used.
TEST_F(PassTest, ALeavingDeviceTakesThePassObjectsItMade)
{
    // The changed state is shared by both passes, so their descriptions are equal and the two
    // differ only in having been tested for support.
    ParserState root = ParserState::MakeRoot();
    root.srcBlend = kBlendSrcAlpha;
    root.dstBlend = kBlendOneMinusSrcAlpha;
    root.depthWrite = false;
    root.cull = kCullOff;
    PassRef applied(kPassNormal);
    SetStages(*applied, {"_MainTex"});
    BuildShaderState(root, applied->state);
    ASSERT_TRUE(applied->IsSupported(nullptr));
    // Built and never asked whether it runs: it has state objects, no combiners.
    PassRef untested(kPassNormal);
    SetStages(*untested, {"_MainTex"});
    BuildShaderState(root, untested->state);
    const DeviceBlendState* firstBlend = applied->state.blendState;
    // A device returns the same object again for an equal description. Pointer equality with a
    // fresh request therefore tells whether that device made the pass's object, which the checks
    // below rely on.
    ASSERT_EQ(firstBlend, m_Device.CreateBlendState(applied->state.blendDescription));

    // Held by pointers so that the test can end the scope first and destroy the device afterwards,
    // in the middle of the test.
    std::unique_ptr<RecordingGfxDevice> second(new RecordingGfxDevice());
    std::unique_ptr<ScopedGfxDevice> scope(new ScopedGfxDevice(*second));
    // One deletion, for the applied pass; the untested one never had combiners.
    EXPECT_EQ(m_Device.CountCalls("DeleteTextureCombiners"), 1) << "the leaving device frees its combiners";
    EXPECT_EQ(second->Calls(), std::vector<std::string>{}) << "nothing is made before a pass is used";
    // ApplyPass remakes combiners that a device change took away, but does not make the first
    // ones; that is left to IsSupported.
    EXPECT_EQ(untested->ApplyPass(nullptr), nullptr) << "still a pass without combiners";

    const auto expectOwnObjects = [&](Pass& pass, RecordingGfxDevice& device, const char* what) {
        EXPECT_EQ(pass.state.blendState, device.CreateBlendState(pass.state.blendDescription)) << what;
        EXPECT_EQ(pass.state.depthState, device.CreateDepthState(pass.state.depthDescription)) << what;
        EXPECT_EQ(pass.state.rasterState, device.CreateRasterState(pass.state.rasterDescription)) << what;
    };
    // Drops the calls of the attempt above, so that the order checked below belongs to the applied
    // pass.
    second->ClearCalls();
    EXPECT_EQ(applied->ApplyPass(nullptr), &applied->channels);
    expectOwnObjects(*applied, *second, "applied on the second device");
    const std::vector<std::string> names = second->CallNames();
    // Finds the first call of that name. The helper above has added create calls of its own, but
    // those come after the set calls, so they cannot satisfy the order in place of the pass.
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("CreateBlendState"), at("SetBlendState"));
    EXPECT_LT(at("CreateTextureCombiners"), at("SetTextureCombiners"));
    EXPECT_EQ(second->CountCalls("CreateTextureCombiners"), 1);
    EXPECT_TRUE(untested->IsSupported(nullptr));
    expectOwnObjects(*untested, *second, "tested on the second device");

    // Back on the first device (the second one destroyed after it left):
    // its interned objects again, and new combiners of its own.
    scope.reset();
    // The scope has already put the first device back, so the second is no longer current when it
    // is destroyed.
    second.reset();
    m_Device.ClearCalls();
    EXPECT_EQ(applied->ApplyPass(nullptr), &applied->channels);
    // State objects stay with the device that interned them, so the original pointer returns.
    // Combiners were deleted on leaving and have to be made again.
    EXPECT_EQ(applied->state.blendState, firstBlend);
    expectOwnObjects(*applied, m_Device, "applied on the first device again");
    EXPECT_EQ(m_Device.CountCalls("CreateTextureCombiners"), 1);

    // A device that refuses the stages leaves the pass unapplied, asked
    // once; the device after it is asked again.
    {
        RecordingGfxDevice refusing;
        refusing.refuseCombiners = true;
        // Declared after the device, so it is destroyed before it and the previous device is
        // current again when this one goes.
        ScopedGfxDevice refusingScope(refusing);
        EXPECT_EQ(applied->ApplyPass(nullptr), nullptr);
        // The second attempt must not ask the device again: the refusal is remembered for as long
        // as this device stays. No blend state is set either, so the refusal is found before any
        // state is sent.
        EXPECT_EQ(applied->ApplyPass(nullptr), nullptr);
        EXPECT_EQ(refusing.CountCalls("CreateTextureCombiners"), 1);
        EXPECT_EQ(refusing.CountCalls("SetBlendState"), 0);
    }
    m_Device.ClearCalls();
    EXPECT_EQ(applied->ApplyPass(nullptr), &applied->channels);
    EXPECT_EQ(m_Device.CountCalls("SetTextureCombiners"), 1);
}

namespace
{
// Stand-ins for the camera and the temporary texture pool.
struct GrabWorld
{
    bool hasCamera = true;
    GrabPassCamera camera;
    bool renderTextureActive = false;
    // How many of the next takes fail; StandInTake counts it down.
    int failTakes = 0;
    std::vector<std::string> events;
    // Textures handed out and not yet released, in the order they were taken.
    std::vector<Texture*> live;
};
// The hooks are plain function pointers without a context argument, so they reach the running
// test's world through this pointer. It is valid between SetUp and TearDown.
GrabWorld* gWorld = nullptr;

// The camera is copied out even when the answer is false; the caller must go by the return value.
bool StandInCamera(GrabPassCamera& out)
{
    out = gWorld->camera;
    return gWorld->hasCamera;
}

bool StandInActiveSize(int* width, int* height)
{
    *width = 128;
    *height = 64;
    // The size is filled in either way, and the result says whether it applies. When it does not,
    // the tests expect a texture as large as the camera's rectangle.
    return gWorld->renderTextureActive;
}

Texture* StandInTake(int width, int height)
{
    if (gWorld->failTakes > 0)
    {
        --gWorld->failTakes;
        gWorld->events.push_back("take failed");
        return nullptr;
    }
    Texture* texture = VorlexTestTexture::Make(kTexDim2D, width, height);
    gWorld->events.push_back(FormatString("take %dx%d", width, height));
    gWorld->live.push_back(texture);
    return texture;
}

void StandInRelease(Texture* texture)
{
    // The event is written first, since the size cannot be read once the texture is destroyed. The
    // texture must still be in the live list, as erase needs a valid position.
    gWorld->events.push_back(FormatString("release %dx%d", texture->GetDataWidth(), texture->GetDataHeight()));
    gWorld->live.erase(std::find(gWorld->live.begin(), gWorld->live.end(), texture));
    DestroySingleObject(texture);
}

void StandInGrab(Texture*, int x, int y, int width, int height)
{
    // Records the rectangle alone; no pixels are copied, so tests check what was asked for and not
    // an image.
    gWorld->events.push_back(FormatString("grab %d,%d %dx%d", x, y, width, height));
}

class GrabPassTest : public PassTest
{
protected:
    void SetUp() override
    {
        PassTest::SetUp();
        // Set before the hooks are installed, because they dereference it.
        gWorld = &m_World;
        // Fractions that tell rounding from truncation: the tests expect the rectangle 1,3 61x31,
        // whereas cutting off would give 1,2 60x31.
        m_World.camera.pixelRect[0] = 1.4f;
        m_World.camera.pixelRect[1] = 2.6f;
        m_World.camera.pixelRect[2] = 60.5f;
        m_World.camera.pixelRect[3] = 31.4f;
        m_World.camera.projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
        GrabPassHooks hooks = {&StandInCamera, &StandInActiveSize, &StandInTake, &StandInRelease, &StandInGrab, nullptr};
        m_Previous = SetGrabPassHooks(hooks);
    }
    void TearDown() override
    {
        ReleaseGrabTextures();
        EXPECT_TRUE(m_World.live.empty());
        SetGrabPassHooks(m_Previous);
        gWorld = nullptr;
        PassTest::TearDown();
    }
    // Hands over the events and leaves the record empty, so each check sees what happened since
    // the last one.
    std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> events;
        events.swap(m_World.events);
        return events;
    }

    GrabWorld m_World;
    GrabPassHooks m_Previous;
};
} // namespace

TEST_F(GrabPassTest, NamedPassesShareOneCopyPerCamera)
{
    PassRef first(kPassGrab), second(kPassGrab);
    first->grabTextureName = second->grabTextureName = GetShaderPropertyID("_Refraction");
    // Null is the normal answer of a grab pass: it copies the screen and has no channels to draw
    // with.
    EXPECT_EQ(first->ApplyPass(nullptr), nullptr);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"take 61x31", "grab 1,3 61x31"}));
    second->ApplyPass(nullptr);
    EXPECT_TRUE(TakeEvents().empty()) << "the second pass of that name copies nothing";

    // The copy is published in the global sheet under the pass's texture name, where later passes
    // can find it.
    TexEnv* env = GetGlobalProperties()->GetTexEnv(GetShaderPropertyID("_Refraction"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->assignedTextureID, m_World.live[0]->GetTextureID());
    EXPECT_EQ(env->texGenMode, kTexGenEyeLinear);
    EXPECT_FALSE(env->identityMatrix);
    EXPECT_EQ(m_World.live[0]->GetFilterMode(), kTexFilterBilinear);
    // Texture coordinates from eye space: 0.5 x projection + 0.5.
    const Vector3f clip = m_World.camera.projection.MultiplyPoint3(Vector3f(0.5f, -0.5f, -1.0f));
    const Vector3f uv = env->matrix.MultiplyPoint3(Vector3f(0.5f, -0.5f, -1.0f));
    EXPECT_FLOAT_EQ(uv.x, clip.x * 0.5f + 0.5f);
    EXPECT_FLOAT_EQ(uv.y, clip.y * 0.5f + 0.5f);
    EXPECT_FLOAT_EQ(uv.z, clip.z * 0.5f + 0.5f);

    ReleaseGrabTextures();
    // Releasing also forgets that the name was copied, which is why the next use takes and grabs
    // again.
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"release 61x31"});
    second->ApplyPass(nullptr);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"take 61x31", "grab 1,3 61x31"})) << "after the release it copies again";
}

TEST_F(GrabPassTest, UnnamedPassesCopyEachTimeIntoANewTexture)
{
    PassRef pass(kPassGrab);
    // The texture now takes the render texture's size, 128x64, while the copied area remains the
    // camera's rectangle.
    m_World.renderTextureActive = true;
    pass->ApplyPass(nullptr);
    pass->ApplyPass(nullptr);
    // The old texture is released before the new one is taken, so an unnamed pass holds one
    // texture at a time.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"take 128x64", "grab 1,3 61x31", "release 128x64", "take 128x64",
                                                      "grab 1,3 61x31"}));
    EXPECT_NE(GetGlobalProperties()->GetTexEnv(GetShaderPropertyID("_GrabTexture")), nullptr);
    EXPECT_EQ(m_World.live.size(), 1u);
}

TEST_F(GrabPassTest, WithoutCameraOrTextureNothingHappens)
{
    PassRef pass(kPassGrab);
    m_World.hasCamera = false;
    pass->ApplyPass(nullptr);
    EXPECT_TRUE(TakeEvents().empty());
    // Not even an empty environment is created. The check needs a global sheet free of entries
    // from other tests, as several here create this name.
    EXPECT_EQ(GetGlobalProperties()->GetTexEnv(GetShaderPropertyID("_GrabTexture")), nullptr);

    // A named pass whose texture could not be taken tries again next time,
    // and copies then instead of binding an empty texture.
    m_World.hasCamera = true;
    // One failure: the first use gets no texture, the second takes and copies, and the third finds
    // the copy already made.
    m_World.failTakes = 1;
    PassRef named(kPassGrab);
    named->grabTextureName = GetShaderPropertyID("_Later");
    named->ApplyPass(nullptr);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"take failed"});
    named->ApplyPass(nullptr);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"take 61x31", "grab 1,3 61x31"}));
    named->ApplyPass(nullptr);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(GrabPassTest, WithoutOpenGLConventionsTheImageIsUpsideDown)
{
    m_Device.usesOpenGLConventions = false;
    PassRef pass(kPassGrab);
    pass->ApplyPass(nullptr);
    ASSERT_EQ(m_World.live.size(), 1u);
    // A negative texel height is how the texture tells its users that the image is upside down.
    EXPECT_LT(m_World.live[0]->GetTexelSize().y, 0.0f);
    TexEnv* env = GetGlobalProperties()->GetTexEnv(GetShaderPropertyID("_GrabTexture"));
    // ReadbackNeedsVerticalFlip decides the sign of the y scale.
    const float flip = m_Device.ReadbackNeedsVerticalFlip() ? 0.5f : -0.5f;
    Matrix4x4f expected(Matrix4x4fIdentityTag{});
    // Elements 0, 5 and 10 are the scale and 12 to 14 the offset, applied after the projection.
    // With a y scale of -0.5, clip y = 1 maps to 0 and y = -1 to 1; with 0.5 it is the other way
    // round.
    expected[0] = 0.5f; expected[5] = flip; expected[10] = 0.5f;
    expected[12] = expected[13] = expected[14] = 0.5f;
    Matrix4x4f product;
    MultiplyMatrices4x4(&expected, &m_World.camera.projection, &product);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(env->matrix[i], product[i]) << i;
    m_Device.usesOpenGLConventions = true;
}

TEST_F(GrabPassTest, ResetForgetsWithoutReleasing)
{
    PassRef pass(kPassGrab);
    pass->ApplyPass(nullptr);
    // A copy, because StandInRelease erases from the world's own list while the loop below runs.
    std::vector<Texture*> live = m_World.live;
    ResetGrabTextures();
    ReleaseGrabTextures();
    TakeEvents();
    EXPECT_EQ(m_World.live.size(), 1u) << "nothing given back";
    // The test gives the textures back itself, as TearDown expects the live list to be empty.
    for (Texture* texture : live)
        StandInRelease(texture);
}
