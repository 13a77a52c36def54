/*
 * Builds the demo bundle from three description files, reads the written files back through the
 * engine's reader and compares the loaded objects with expected values. The fixture repeats parse,
 * build and open before each test, into a fresh folder. Tests find objects in two ways: by a fixed
 * local ID, which for a global manager is its slot plus one, or by walking a file's object table
 * and keeping the entries that cast to the wanted class. References between the files resolve to
 * the loaded objects, so a test can compare pointers across files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
// The engine demo's bundle (the player tests' demo level with the game's
// built-in resources and effects), built and read back.
class DefaultContent : public ::testing::Test
{
protected:
    // The steps depend on each other, so each one is an ASSERT: a failure here ends SetUp and the
    // test body is not run on a missing bundle.
    void SetUp() override
    {
        // One description collects all three texts, since each parse adds its files and objects to
        // what the earlier ones left. That is how an object of one text can refer to one of
        // another.
        BundleDescription bundle;
        std::string error;
        // As the build does: the game's materials name the built-in shaders.
        const std::string content = ZORVA_CONTENT_DIR, demo = ZORVA_DEMO_FIXTURES_DIR;
        for (const std::string& path : { content + "/DefaultResources.bundle.txt", demo + "/DemoScene.bundle.txt", content + "/Effects.bundle.txt" })
            ASSERT_TRUE(ParseBundleDescriptionFile(path, bundle, &error)) << error;
        ASSERT_TRUE(BuildBundle(bundle, m_Folder.Path(), &error)) << error;
        // The builder writes into the Data folder below the given one, so the reader gets that
        // folder. All three files are opened together because references cross between them.
        m_Loaded.reset(new LoadedBundle(m_Folder.Path() + "/Data", { "mainData", "sharedassets0.assets", DefaultResources::kPath }));
        ASSERT_TRUE(m_Loaded->IsOpen());
    }

    // Declared before the loaded bundle on purpose: members are destroyed in reverse order, so the
    // bundle goes first and the folder under it is removed after.
    TemporaryFolder m_Folder;
    std::unique_ptr<LoadedBundle> m_Loaded;
};

// Walks the manager slots in order and checks the file against the engine's own table of class
// IDs, so a manager written to the wrong slot fails as surely as one left out.
TEST_F(DefaultContent, MainDataHoldsEveryGlobalManagerThatCanBeProduced)
{
    // The slot-to-class table comes from the running engine, not from a list kept in this test.
    const ManagerContext& context = GetManagerContext();
    SerializedFile& mainData = m_Loaded->File("mainData");
    for (int slot = 0; slot < ManagerContext::kFirstLevelManager; ++slot)
    {
        const int classID = context.m_ManagerClassIDs[slot];
        const ClassRecord* record = Object::FindClassRecord(classID);
        // A class with no record or no factory cannot be instantiated, so the builder cannot
        // produce it and its absence is no failure.
        if (record == nullptr || record->factory == nullptr)
            continue;
        // Local IDs start at 1 while slots start at 0: slot 0 is object 1, slot 1 is object 2 and
        // so on.
        ASSERT_TRUE(mainData.IsAvailable(slot + 1)) << ManagerContext::kSlotClassNames[slot] << " is missing";
        EXPECT_EQ(classID, mainData.GetClassID(slot + 1)) << "slot " << slot;
    }
    // What follows the managers is the first level.
    for (const SerializedObjectInfo& entry : mainData.GetObjectTable())
    {
        // Managers take the local IDs 1 to kFirstLevelManager, so a larger ID belongs to the
        // level, where no class derived from GlobalGameManager may appear.
        const bool sceneObject = entry.fileID > ManagerContext::kFirstLevelManager;
        EXPECT_FALSE(sceneObject && Object::IsClassDerivedFrom(entry.classID, ClassID(GlobalGameManager))) << entry.fileID;
    }

    BuildSettings* build = m_Loaded->Get<BuildSettings>("mainData", ManagerContext::kBuildSettings + 1);
    ASSERT_NE(nullptr, build);
    // Must hold before level 0 is asked for by index below.
    ASSERT_EQ(1, build->GetLevelCount());
    EXPECT_EQ("Demo", build->GetLevelName(0));
}

TEST_F(DefaultContent, TheFirstLevelHasATaggedCameraAndTheDemoObjects)
{
    // Names are gathered in the order of the object table and compared as a whole, so a changed
    // order, a missing object and an extra one each fail the test.
    std::vector<std::string> names;
    GameObject* camera = nullptr;
    // The table's fileID is the object's local ID within this file. Get casts dynamically, so
    // entries of other classes give null and are passed over.
    for (const SerializedObjectInfo& entry : m_Loaded->File("mainData").GetObjectTable())
        if (GameObject* go = m_Loaded->Get<GameObject>("mainData", entry.fileID))
        {
            names.push_back(go->GetName());
            EXPECT_TRUE(go->IsActive()) << go->GetName();
            // Guards the access to component 0, which has to be the Transform.
            ASSERT_GE(go->GetComponentCount(), 1);
            Transform* transform = dynamic_cast<Transform*>(go->GetComponentPtrAtIndex(0));
            ASSERT_NE(nullptr, transform) << go->GetName();
            // Checks the link in both directions: the object lists the transform, and the
            // transform points back to the object.
            EXPECT_EQ(go, transform->GetGameObjectPtr());
            // A later tagged object replaces an earlier one. If Corner Camera carried the tag as
            // well, it would end up here and the name check at the end would fail.
            if (go->GetTag() == kMainCameraTag)
                camera = go;
        }
    EXPECT_EQ((std::vector<std::string>{ "Main Camera", "Corner Camera", "Demo", "Frame Counter", "Touch Marker", "Ground", "Block A", "Block B", "Sun", "Lamp",
                                         "Bar", "Bar Tip", "Sky Camera", "Fountain", "Line", "Comet", "Lightmapped Panel", "Block C", "Spinner",
                                         "Spinner Arm", "Bobber", "Bar Motion" }), names);
    ASSERT_NE(nullptr, camera);
    EXPECT_STREQ("Main Camera", camera->GetName());
}

TEST_F(DefaultContent, TheFirstLevelIsLitByASunAndALampUnderItsRenderSettings)
{
    RenderSettings* settings = nullptr;
    // Filled in table order, so index 0 is the light that comes first in the file. The checks
    // below rely on the sun preceding the lamp.
    std::vector<Light*> lights;
    for (const SerializedObjectInfo& entry : m_Loaded->File("mainData").GetObjectTable())
    {
        if (RenderSettings* found = m_Loaded->Get<RenderSettings>("mainData", entry.fileID))
            settings = found;
        if (Light* light = m_Loaded->Get<Light>("mainData", entry.fileID))
            lights.push_back(light);
    }
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ(ColorRGBAf(0.3f, 0.3f, 0.3f, 1.0f), settings->GetAmbientLight());
    EXPECT_TRUE(settings->GetUseFog());
    EXPECT_EQ(1, settings->GetFogMode());
    EXPECT_FLOAT_EQ(30.0f, settings->GetLinearFogStart());
    EXPECT_FLOAT_EQ(80.0f, settings->GetLinearFogEnd());
    // An ASSERT, because both elements are indexed next.
    ASSERT_EQ(2u, lights.size());
    EXPECT_EQ(kLightDirectional, lights[0]->GetType());
    EXPECT_FLOAT_EQ(0.5f, lights[0]->GetIntensity());
    EXPECT_EQ(kLightPoint, lights[1]->GetType());
    EXPECT_FLOAT_EQ(6.0f, lights[1]->GetRange());
    EXPECT_EQ(ColorRGBAf(1.0f, 0.6f, 0.3f, 1.0f), lights[1]->GetColor());
}

TEST_F(DefaultContent, TheSharedAssetsStartWithTheirPreloadList)
{
    SerializedFile& shared = m_Loaded->File("sharedassets0.assets");
    // The class ID is read from the object table alone; the list's contents are not looked at.
    ASSERT_TRUE(shared.IsAvailable(1));
    EXPECT_EQ(ClassID(PreloadData), shared.GetClassID(1));
}
}

// Tells the two clips apart by name, then samples their curves at chosen times instead of
// comparing keys, so the check also covers how the stored keys evaluate.
TEST_F(DefaultContent, TheSharedAssetsCarryALoopingTurnAndABob)
{
    AnimationClip* turn = nullptr;
    AnimationClip* bob = nullptr;
    // A clip not named Turn lands in bob, which is why bob's name is checked separately
    // afterwards.
    for (const SerializedObjectInfo& entry : m_Loaded->File("sharedassets0.assets").GetObjectTable())
        if (AnimationClip* clip = m_Loaded->Get<AnimationClip>("sharedassets0.assets", entry.fileID))
            (std::string(clip->GetName()) == "Turn" ? turn : bob) = clip;
    ASSERT_NE(nullptr, turn);
    ASSERT_NE(nullptr, bob);
    EXPECT_STREQ("Bob", bob->GetName());

    // A full turn about y in 2 s, through its compressed form.
    EXPECT_TRUE(turn->GetCompressed());
    EXPECT_EQ(2, turn->GetWrapMode());
    ASSERT_EQ(1u, turn->GetRotationCurves().size());
    EXPECT_EQ("", turn->GetRotationCurves()[0].path);
    const AnimationCurveQuat& rotation = turn->GetRotationCurves()[0].curve;
    // The second value of the range is the end time; the tolerance of 0.01 allows for what
    // compression loses.
    EXPECT_NEAR(2.0f, rotation.GetRange().second, 0.01f);
    for (float t : { 0.5f, 1.25f })
    {
        // A turn by angle a about y has the quaternion y part sin(a/2). At a full turn in 2 s the
        // angle is pi times t, giving sin(pi t/2): about 0.707 at 0.5 s and 0.924 at 1.25 s.
        // Dividing by the magnitude removes any length error left by interpolation and
        // compression.
        const Quaternionf q = rotation.EvaluateClamp(t);
        EXPECT_NEAR(std::sin(3.14159265f * t / 2), q.y / Magnitude(q), 0.01f) << t;
    }

    // Up by half a unit and back each second, plain.
    EXPECT_FALSE(bob->GetCompressed());
    EXPECT_EQ(2, bob->GetWrapMode());
    ASSERT_EQ(1u, bob->GetPositionCurves().size());
    const AnimationCurveVec3& position = bob->GetPositionCurves()[0].curve;
    // Half way through the second the clip is at its top, and at the end it is back at its start
    // height, so repeating it shows no jump.
    EXPECT_NEAR(0.5f, position.EvaluateClamp(0.5f).y, 1e-5f);
    EXPECT_NEAR(0.0f, position.EvaluateClamp(1.0f).y, 1e-5f);
    // The range once loading's post-load has run.
    bob->PostLoad(3);
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), bob->GetRange());
}

// The explosions' shaders by the names their materials ask for, and their
// pictures and bangs where the resources' loads look for them.
TEST_F(DefaultContent, TheExplosionsShadersPicturesAndBangsAreFoundByNameAndPath)
{
    // The registry is a global manager in mainData, hence the slot plus one.
    ScriptMapper* registry = m_Loaded->Get<ScriptMapper>("mainData", ManagerContext::kScriptMapper + 1);
    ASSERT_NE(nullptr, registry);
    for (const char* name : { "Zorva/Effects/Glow", "Zorva/Effects/Smoke", "Zorva/Effects/Shimmer" })
        EXPECT_NE(nullptr, registry->FindShader(name)) << name;
    ResourceManager* resources = m_Loaded->Get<ResourceManager>("mainData", ManagerContext::kResourceManager + 1);
    ASSERT_NE(nullptr, resources);
    const struct
    {
        const char* path;
        int width, height;
    } pictures[] = { { "Effects/flame-strip", 128, 64 }, { "Effects/smoke-strip", 128, 64 }, { "Effects/spark", 16, 16 },
                     { "Effects/ring", 64, 64 },         { "Effects/glow", 64, 64 },         { "Effects/shimmer", 64, 64 } };
    for (const auto& p : pictures)
    {
        // A missing resource and one of another class both end as null after the cast, so the next
        // line catches either.
        Texture2D* texture = dynamic_cast<Texture2D*>(resources->Load(p.path, ClassID(Texture2D)));
        ASSERT_NE(nullptr, texture) << p.path;
        EXPECT_EQ(p.width, texture->GetDataWidth()) << p.path;
        EXPECT_EQ(p.height, texture->GetDataHeight()) << p.path;
    }
    // The blast sound's near and far bangs: 16-bit mono files of 0.4 and
    // 0.7 s at 48,000 Hz, heard unpositioned.
    const struct
    {
        const char* path;
        size_t samples;
    } bangs[] = { { "Effects/bang-near", 19200 }, { "Effects/bang-far", 33600 } };
    // The expected counts are duration times rate: 0.4 s x 48,000 = 19,200 samples and 0.7 s x
    // 48,000 = 33,600.
    for (const auto& b : bangs)
    {
        AudioClip* clip = dynamic_cast<AudioClip*>(resources->Load(b.path, ClassID(AudioClip)));
        ASSERT_NE(nullptr, clip) << b.path;
        EXPECT_FALSE(clip->Is3D()) << b.path;
        const TypelessData& data = clip->GetAudioData();
        // Has to come first: it makes the four-byte comparison valid and keeps the unsigned
        // subtraction of 44 from wrapping round on short data.
        ASSERT_GT(data.size(), 44u) << b.path;
        EXPECT_EQ(0, std::memcmp(data.data(), "RIFF", 4)) << b.path;
        // Two bytes per mono sample after a 44-byte header: the near bang holds 38,400 bytes of
        // samples, 38,444 in all.
        EXPECT_EQ(2 * b.samples, data.size() - 44) << b.path;
    }
}

TEST_F(DefaultContent, TheSpinnerTurnsAndItsCubeBobsByTheSharedClips)
{
    EXPECT_NE(nullptr, m_Loaded->Get<AnimationManager>("mainData", ManagerContext::kAnimationManager + 1));
    // Pairs of object name and clip name in table order, so the final comparison also proves that
    // no other object in the level has an Animation.
    std::vector<std::pair<std::string, std::string> > played;
    for (const SerializedObjectInfo& entry : m_Loaded->File("mainData").GetObjectTable())
    {
        Animation* animation = m_Loaded->Get<Animation>("mainData", entry.fileID);
        if (animation == nullptr)
            continue;
        EXPECT_TRUE(animation->GetPlayAutomatically());
        EXPECT_TRUE(animation->GetEnabled());
        EXPECT_EQ(Animation::kCulling_AlwaysAnimate, animation->GetCullingType());
        // Guards the access to the first clip below.
        ASSERT_EQ(1, animation->GetClipCount());
        // The default clip and the first list entry must be the same object. Wrapping the pointer
        // in a PPtr gives its instance ID for the comparison.
        EXPECT_EQ(animation->GetClips()[0].GetInstanceID(), PPtr<AnimationClip>(animation->GetClip()).GetInstanceID());
        AnimationClip* clip = animation->GetClip();
        ASSERT_NE(nullptr, clip);
        played.push_back(std::make_pair(std::string(animation->GetGameObject().GetName()), std::string(clip->GetName())));
    }
    EXPECT_EQ((std::vector<std::pair<std::string, std::string> >{ { "Spinner", "Turn" }, { "Bobber", "Bob" } }), played);
}

TEST_F(DefaultContent, TheShaderRegistryListsTheBuiltinShadersCamerasFindByName)
{
    ScriptMapper* registry = m_Loaded->Get<ScriptMapper>("mainData", ManagerContext::kScriptMapper + 1);
    ASSERT_NE(nullptr, registry);
    // By their local IDs in the built-in resources.
    const std::pair<const char*, int> found[] = { { "Hidden/Camera-DepthTexture", 61 }, { "Hidden/Camera-DepthNormalTexture", 62 } };
    for (const auto& shader : found)
    {
        // Fetched straight from the built-in resources file, independently of the registry.
        Shader* builtin = m_Loaded->Get<Shader>(DefaultResources::kPath, shader.second);
        ASSERT_NE(nullptr, builtin) << shader.first;
        // Pointer equality, not just a matching name: the registry's reference in mainData must
        // resolve to this very object in the other file.
        EXPECT_EQ(builtin, registry->FindShader(shader.first));
    }
    // The other built-in ones are reached through the built-in resources.
    EXPECT_EQ(nullptr, registry->FindShader("Hidden/BlitCopy"));
}
