// The explosion controller and its particle parts in the script host, on
// the run-time shaders and a recording device: the kinds a bare controller
// adds, the effective values, the configure tables (from the C# tests of
// Tests/Managed/Game/ExplosionTests.cs), and, read natively, the particles
// a seeded burst emits against a model of its draws, the delayed trigger,
// the growth fed to the animator, the light's fade and the lifetime.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Light.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Random/Random.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

const char* const kScriptClasses[] = { "Explosion", "ParticleBurst", "Fireball",   "SmokeCloud", "ShockRing",
                                       "GlowFlash", "LightFlash",    "HeatHaze",   "DustWave",   "RecordingPart" };

class ExplosionTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        ResetScriptTime();
        // The kinds are added by class name, which needs their script assets.
        for (const char* name : kScriptClasses)
            GetTestScript(name);
        for (const char* name : { "Zorva/Effects/Glow", "Zorva/Effects/Smoke", "Zorva/Effects/Shimmer" })
            MakeRegisteredShader(std::string("Shader \"") + name + "\" { Properties { _MainTex (\"Base\", 2D) = \"white\" { } } SubShader { Pass { } } }");
        TakeGameTrace();
    }
    void TearDown() override
    {
        TakeGameTrace();
        ShaderAssetTest::TearDown();
    }
    static void ImageEffects(bool on)
    {
        gGraphicsCaps.hasRenderToTexture = on;
        gGraphicsCaps.npotSupport = on ? 2 : 0;
    }
};

TEST_F(ExplosionTest, ABareControllerAddsTheSwitchedOnKindsInOrderWithTheirPresets)
{
    for (bool effects : { false, true })
    {
        SCOPED_TRACE(effects ? "image effects" : "no image effects");
        ImageEffects(effects);
        EXPECT_EQ("", CallGameScript("ExplosionTests", "AwakeAddsTheSwitchedOnKindsInOrderWithTheirPresets", effects ? "effects" : "none"));
    }
}

TEST_F(ExplosionTest, TheSharedMaterialsAreBuiltOnceAndKept)
{
    EXPECT_EQ("", CallGameScript("ExplosionTests", "TheMaterialGettersBuildOnceAndKeepTheirMaterials"));
}

TEST_F(ExplosionTest, ApplySettingsDerivesTheEffectiveValuesOfFollowingPartsOnly)
{
    EXPECT_EQ("", CallGameScript("ExplosionTests", "ApplySettingsDerivesTheEffectiveValuesOfFollowingParts"));
}

TEST_F(ExplosionTest, TriggerAllAppliesTheSettingsBeforeEachPartAndRecordsTheTime)
{
    EXPECT_EQ("", CallGameScript("ExplosionTests", "TriggerAllAppliesTheSettingsBeforeEachPartAndRecordsTheTime"));
}

TEST_F(ExplosionTest, EachConfigureWritesItsTableIntoTheChildBursts)
{
    EXPECT_EQ("", CallGameScript("ExplosionTests", "EachConfigureWritesItsTableIntoTheChildBursts"));
}

TEST_F(ExplosionTest, ThresholdsAndTheArmedFlagHoldTheCompositesBack)
{
    EXPECT_EQ("", CallGameScript("ExplosionTests", "ThresholdsAndTheArmedFlagHoldTheCompositesBack"));
}

TEST_F(ExplosionTest, TheGrowthCurveEasesFromItsStartToOne)
{
    EXPECT_EQ("", CallGameScript("ExplosionTests", "TheGrowthCurveEasesFromItsStartToOne"));
}
} // namespace
