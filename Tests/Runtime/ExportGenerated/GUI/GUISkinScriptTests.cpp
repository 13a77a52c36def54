// Skins on the script host (Tests/Managed/GUISkinScripts.cs): the style
// table with custom styles over built-in names, the error style, look-ups
// on a destroyed skin, the current skin's font as the native styles'
// default font, and the cursor's flash speed.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// The font a native style without a font of its own draws with.
Font* DefaultStyleFont()
{
    return GUIStyle().GetCurrentFont();
}

class GUISkinScriptTest : public ::testing::Test
{
protected:
    // Skins are made by class: the engine's skin class needs its script asset.
    static void SetUpTestSuite()
    {
        if (GetSkinScript() == nullptr)
            GetSkinScript() = CreateMonoScriptForClass(GetMonoManager().FindClassInAssemblies("ZorvaEngine", "GUISkin"));
    }
    static MonoScript*& GetSkinScript()
    {
        static MonoScript* script = nullptr;
        return script;
    }
    void SetUp() override
    {
        m_Probe = AddTestScript(*NewObject(), "SkinProbe");
        TakeTrace();
    }
    void TearDown() override
    {
        DestroyTestGameObject(m_Object);
        GUIStyle::SetDefaultFont(nullptr);
        TakeTrace();
    }
    GameObject* NewObject()
    {
        m_Object = NewActiveGameObject("Skin Probe");
        return m_Object;
    }
    std::string Run(const char* method)
    {
        CallScript(*m_Probe, method);
        return TakeTrace();
    }

    GameObject* m_Object = nullptr;
    MonoBehaviour* m_Probe = nullptr;
};

TEST_F(GUISkinScriptTest, ANewSkinHoldsItsTwentyStylesUnderTheirNames)
{
    EXPECT_EQ("20 styles, 20 found under their names|button: the button style|case: ignored|custom slots: 1",
              Run("BuiltinStyles"));
}

TEST_F(GUISkinScriptTest, CustomStylesAreFoundByNameAndTakeOverBuiltinNames)
{
    EXPECT_EQ("special: True|button: the custom one|property: True|after removal: the built-in one|"
              "new label: 'label' True|nameless: True",
              Run("CustomStyles"));
}

TEST_F(GUISkinScriptTest, AMissingStyleIsTheRedErrorStyleWithAWarning)
{
    LogCapture log;
    EXPECT_EQ("found: error|find: null|"
              "error style: stretches in height True, text RGBA(1.000, 0.000, 0.000, 1.000)",
              Run("MissingStyle"));
    EXPECT_EQ(1u, log.CountContaining("The skin 'Probe Skin' has no style 'no such style' outside any GUI event"));
}

TEST_F(GUISkinScriptTest, ADestroyedSkinLogsAnErrorAndFindsNothing)
{
    LogCapture log;
    EXPECT_EQ("find: null|get: error", Run("DestroyedSkin"));
    EXPECT_EQ(2u, log.CountContaining("A style was looked up in a skin that has been destroyed"));
    // The warning of the failed look-up does not ask the destroyed object its name.
    EXPECT_EQ(1u, log.CountContaining("has no style 'button'"));
    EXPECT_EQ(0u, log.CountContaining("NullReferenceException"));
}

TEST_F(GUISkinScriptTest, TheCurrentSkinsFontIsTheStylesDefaultFontAtOnce)
{
    Font* font = NewPixelFont();
    CallScript(*m_Probe, "UseFont", ObjectToScriptingWrapper(font));
    Font* before = DefaultStyleFont();
    ASSERT_NE(font, before);

    EXPECT_EQ("changes: 1", Run("MakeCurrentWithFont"));
    EXPECT_EQ(font, DefaultStyleFont());
    // The current skin's font setter reaches the native side at once.
    Run("ClearCurrentFont");
    EXPECT_EQ(before, DefaultStyleFont());
    // Another skin's font does not.
    Run("SetOtherSkinsFont");
    EXPECT_EQ(before, DefaultStyleFont());
    DestroyTestFont(font);
}

TEST_F(GUISkinScriptTest, TheFlashSpeedBelowZeroIsThePlatformsTwoSeconds)
{
    EXPECT_EQ("flash speeds: 2 0 1.5 2|defaults: word True, line True, cursor RGBA(1.000, 1.000, 1.000, 1.000), "
              "selection RGBA(0.500, 0.500, 1.000, 1.000)",
              Run("FlashSpeeds"));
}
}
