// The game skin the data builder writes into the default game's built-in
// resources, loaded through the GUI's skin call on the script host: one
// skin for mode 0 however often it is asked for, none for the other modes,
// a style for every name the controls look up, and every style's native
// record holding what the file holds (reading a style applies it).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Tests/Runtime/ExportGenerated/GUI/GUITestResources.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

int BuiltinID(const char* name, int classID)
{
    for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
        if (std::string(resource.name) == name && resource.classID == classID)
            return resource.instanceID;
    return 0;
}

class GameSkinFileTest : public ::testing::Test
{
protected:
    // The built-in resources stay open for the program: the skin call keeps
    // the skin it loaded.
    static void SetUpTestSuite() { OpenDefaultBuiltinResources(); }
    void SetUp() override
    {
        CallProbe("GameSkinProbe", "LoadSkins", {});
        m_Loaded = TakeTrace();
    }

    std::string m_Loaded;
};

TEST_F(GameSkinFileTest, ModeZeroIsTheGameSkinEveryTimeAndTheOtherModesHaveNone)
{
    EXPECT_EQ("mode 0: GUISkin 'GameSkin'|again: the same object|mode 1: null|mode 2: null", m_Loaded);
}

TEST_F(GameSkinFileTest, TheSkinHasAStyleForEveryNameTheControlsLookUp)
{
    CallProbe("GameSkinProbe", "LookedUpNames", {});
    EXPECT_EQ("31 names, missing: []|font: Font 'Arial.ttf'|custom styles: 3", TakeTrace());
}

// The numbers StyleValues gives, in its order, read from a native record.
std::vector<double> NativeValues(const GUIStyle& s)
{
    std::vector<double> values;
    for (const RectOffset* o : { &s.m_Border, &s.m_Padding, &s.m_Margin, &s.m_Overflow })
        values.insert(values.end(), { double(o->left), double(o->right), double(o->top), double(o->bottom) });
    values.push_back(s.m_Font.GetInstanceID());
    values.insert(values.end(), { double(s.m_ImagePosition), double(s.m_Alignment), double(s.m_WordWrap ? 1 : 0),
                                  double(s.m_TextClipping), s.m_ContentOffset.x, s.m_ContentOffset.y, s.m_FixedWidth,
                                  s.m_FixedHeight, double(s.m_FontSize), double(s.m_FontStyle) });
    for (const GUIStyleState* state : { &s.m_Normal, &s.m_Hover, &s.m_Active, &s.m_Focused, &s.m_OnNormal, &s.m_OnHover,
                                        &s.m_OnActive, &s.m_OnFocused })
        values.insert(values.end(), { double(state->background.GetInstanceID()), state->textColor.r,
                                      state->textColor.g, state->textColor.b, state->textColor.a });
    return values;
}

TEST_F(GameSkinFileTest, EveryStylesNativeRecordHoldsTheFilesValues)
{
    const int kStyles = 23;
    std::vector<const GUIStyle*> records;
    for (int i = 0; i < kStyles; ++i)
    {
        SCOPED_TRACE(i);
        std::vector<double> managed = CallProbe("GameSkinProbe", "StyleValues", { double(i) });
        ASSERT_FALSE(managed.empty());
        const GUIStyle* native = reinterpret_cast<const GUIStyle*>(static_cast<intptr_t>(managed[0]));
        ASSERT_NE(nullptr, native);
        managed.erase(managed.begin());
        EXPECT_EQ(managed, NativeValues(*native));
        records.push_back(native);
    }

    // What the description gives a few roles, as the native side holds it.
    const GUIStyle& button = *records[1];
    EXPECT_EQ(4, button.m_Border.left);
    EXPECT_EQ(6, button.m_Padding.right);
    EXPECT_EQ(1, button.m_Padding.top);
    EXPECT_EQ(4, button.m_Alignment);
    const int buttonPicture = BuiltinID("GameSkin/button.png", ClassID(Texture2D));
    const int focusPicture = BuiltinID("GameSkin/textfield on.png", ClassID(Texture2D));
    ASSERT_NE(0, buttonPicture);
    EXPECT_EQ(buttonPicture, button.m_Normal.background.GetInstanceID());
    EXPECT_EQ(BuiltinID("GameSkin/button hover.png", ClassID(Texture2D)), button.m_Hover.background.GetInstanceID());
    EXPECT_EQ(BuiltinID("GameSkin/button on.png", ClassID(Texture2D)), button.m_OnNormal.background.GetInstanceID());
    EXPECT_EQ(focusPicture, button.m_Focused.background.GetInstanceID());
    const GUIStyle& label = *records[3];
    EXPECT_TRUE(label.m_WordWrap);
    EXPECT_EQ(0, label.m_Normal.background.GetInstanceID());
    EXPECT_FLOAT_EQ(-18.0f, records[6]->m_ContentOffset.y);
    EXPECT_FLOAT_EQ(12.0f, records[8]->m_FixedWidth);
    const GUIStyle& firstCell = *records[20];
    EXPECT_EQ(0, firstCell.m_Margin.right);
    EXPECT_EQ(4, firstCell.m_Margin.left);
    EXPECT_EQ(buttonPicture, firstCell.m_Normal.background.GetInstanceID());
}
}
