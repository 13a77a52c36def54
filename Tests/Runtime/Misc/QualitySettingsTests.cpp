/*
 * Loads quality settings from built streams on a simulated device and checks which level becomes
 * current, how bad values are corrected and what the texture area and the screen are told. The
 * expected levels come from a text fixture that is read once and also feeds the streams. Hooks
 * record calls in one shared list; screen changes are mere requests until the fixture's FrameEnd
 * applies them. The start level is chosen during loading, so a test must store its preference
 * before it calls Load.
 */
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "Runtime/Misc/QualitySettings.h"

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Tests/Runtime/Misc/SettingsTestSupport.h"
#include "Tests/Support/FixtureLines.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// One field of a level by its serialized name, from the fixture's text.
void SetLevelField(QualitySetting& level, const std::string& name, const std::string& value)
{
    // Member pointers tie the serialized names to the int fields. The float and the two bools do
    // not fit the table and are handled after the loop.
    const struct
    {
        const char* name;
        int QualitySetting::*field;
    } ints[] = {
        { "pixelLightCount", &QualitySetting::pixelLightCount }, { "shadows", &QualitySetting::shadows },
        { "shadowResolution", &QualitySetting::shadowResolution }, { "shadowProjection", &QualitySetting::shadowProjection },
        { "shadowCascades", &QualitySetting::shadowCascades }, { "blendWeights", &QualitySetting::blendWeights },
        { "textureQuality", &QualitySetting::textureQuality }, { "anisotropicTextures", &QualitySetting::anisotropicTextures },
        { "antiAliasing", &QualitySetting::antiAliasing }, { "vSyncCount", &QualitySetting::vSyncCount },
    };
    for (const auto& field : ints)
        if (name == field.name)
        {
            // The inner field is the table entry's member pointer, which is then applied to the
            // level.
            level.*field.field = std::stoi(value);
            return;
        }
    // The bools are true for the exact word "true"; other text counts as false. A name that
    // matches nothing fails the test, so a misspelt column cannot go unnoticed.
    if (name == "shadowDistance")
        level.shadowDistance = std::stof(value);
    else if (name == "softParticles" || name == "softVegetation")
        (name == "softParticles" ? level.softParticles : level.softVegetation) = value == "true";
    else
        ADD_FAILURE() << "the fixture names no field " << name;
}

// The levels of a new project from the hand-written fixture, and its
// columns after "level": the fields in the order a file stores them.
struct FixtureLevels
{
    // Filled from the fixture's header line; the type tree test compares it with the order of the
    // serialized fields.
    std::vector<std::string> columns;
    QualitySetting levels[QualitySettings::kLevelCount];
};

FixtureLevels ReadProjectLevels()
{
    FixtureLevels fixture = {};
    int count = 0;
    for (const std::string& line : ReadFixtureLines("Settings/ProjectQualityLevels.txt"))
    {
        std::istringstream words(line);
        std::string first;
        words >> first;
        // A lone "#" starts a comment. The one whose next word is "level" names the columns, and
        // it has to come before the levels, because a row is read by the columns known so far.
        if (first == "#")
        {
            std::string second;
            if (words >> second && second == "level")
                for (std::string column; words >> column;)
                    fixture.columns.push_back(column);
            continue;
        }
        // Stops before writing past the end of the array when the fixture has a row too many.
        if (count == QualitySettings::kLevelCount)
        {
            ADD_FAILURE() << "more levels than the engine has: " << first;
            break;
        }
        EXPECT_EQ(QualitySettings::kLevelNames[count], first);
        // Takes the next word of the row for each column, so a row needs its values in the order
        // of the header.
        for (const std::string& column : fixture.columns)
        {
            std::string value;
            words >> value;
            SetLevelField(fixture.levels[count], column, value);
        }
        ++count;
    }
    // The other side of the check above: a fixture with too few levels fails here.
    EXPECT_EQ(QualitySettings::kLevelCount, count);
    return fixture;
}

const FixtureLevels& ProjectFixture()
{
    // Read on first use and then kept, so a mistake in the fixture is reported in whichever test
    // asks first.
    static const FixtureLevels fixture = ReadProjectLevels();
    return fixture;
}

const QualitySetting* ProjectLevels()
{
    return ProjectFixture().levels;
}

// Writes the fields in file order, which is not grouped by type: the float shadow distance stands
// between ints, and vSyncCount follows the two bools after padding. The order must match the names
// in the type tree test.
void AppendLevel(StreamBuilder& s, const QualitySetting& l)
{
    s.Int(l.pixelLightCount).Int(l.shadows).Int(l.shadowResolution).Int(l.shadowProjection).Int(l.shadowCascades);
    s.Float(l.shadowDistance).Int(l.blendWeights).Int(l.textureQuality).Int(l.anisotropicTextures).Int(l.antiAliasing);
    s.Bool(l.softParticles).Bool(l.softVegetation).Align();
    s.Int(l.vSyncCount).Align();
}

// The four ints are the standalone, web and mobile defaults and the fourth field, which the type
// tree calls m_EditorQuality. The levels pointer must lead to kLevelCount entries.
Bytes QualityStream(int standalone, int web, int mobile, int current, const QualitySetting* levels)
{
    StreamBuilder s;
    s.Int(standalone).Int(web).Int(mobile).Int(current);
    for (int i = 0; i < QualitySettings::kLevelCount; ++i)
        AppendLevel(s, levels[i]);
    return s.Get();
}

// Varies the mobile default alone, since that is the one that picks the start level when no
// preference is stored.
Bytes ProjectStream(int mobile)
{
    return QualityStream(3, 3, mobile, 3, ProjectLevels());
}

// Compares all thirteen fields. A field added to the level has to be added here too, or a
// difference in it would pass. The distance is compared exactly, as it is stored and read back
// without arithmetic.
bool SameLevel(const QualitySetting& a, const QualitySetting& b)
{
    return a.pixelLightCount == b.pixelLightCount && a.shadows == b.shadows && a.shadowResolution == b.shadowResolution &&
           a.shadowProjection == b.shadowProjection && a.shadowCascades == b.shadowCascades &&
           a.shadowDistance == b.shadowDistance && a.blendWeights == b.blendWeights &&
           a.textureQuality == b.textureQuality && a.anisotropicTextures == b.anisotropicTextures &&
           a.antiAliasing == b.antiAliasing && a.vSyncCount == b.vSyncCount && a.softParticles == b.softParticles &&
           a.softVegetation == b.softVegetation;
}

// What the quality levels told the texture area and the screen, in order.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// A device home, a screen of 320 x 480 in portrait and recording hooks.
class QualitySettingsTest : public ::testing::Test
{
protected:
    // The hooks go in before the screen manager is created, so the recorder is in place for
    // whatever the manager does. The loading test compares the list without clearing it first, so
    // nothing here may leave an entry behind.
    void SetUp() override
    {
        Calls().clear();
        QualitySettingsHooks hooks;
        hooks.setAnisotropicFilteringMode = [](int mode) { Calls().push_back("anisotropic " + std::to_string(mode)); };
        hooks.setMasterTextureLimit = [](int limit, bool reupload) {
            // The suffix shows the second argument: an entry without "reupload" means that the
            // textures were not asked to be loaded again.
            Calls().push_back("texture limit " + std::to_string(limit) + (reupload ? " reupload" : ""));
        };
        SetQualitySettingsHooks(hooks);
        ScreenManagerIPhoneHooks screenHooks;
        screenHooks.setWindowRect = [](const Rectf& r) {
            Calls().push_back("window " + std::to_string((int)r.width) + "x" + std::to_string((int)r.height));
        };
        SetScreenManagerIPhoneHooks(screenHooks);
        // The device's screen manager and preferences, as the engine entry installs them.
        InstallDevicePlatform();
        CreateScreenManager();
        // The source of the "window 320x480" entry that the tests expect whenever the screen is
        // set up again.
        SetScreenSize(320, 480);
    }

    void TearDown() override
    {
        // The manager goes before its hooks are cleared, and the null hooks keep later tests from
        // adding to this list.
        DestroyScreenManager();
        SetScreenManagerIPhoneHooks(ScreenManagerIPhoneHooks{ nullptr });
        SetQualitySettingsHooks(QualitySettingsHooks{ nullptr, nullptr });
    }

    // Settings read from a project's file, as loading makes them.
    ObjectHolder<QualitySettings> Load(const Bytes& bytes)
    {
        // Loading also corrects values out of range and picks the start level, so the returned
        // object can differ from the bytes given.
        ObjectHolder<QualitySettings> settings = NewObject<QualitySettings>();
        EXPECT_TRUE(LoadFields(*settings, bytes));
        return settings;
    }

    // The frame's end: what the screen does with the pending requests.
    std::vector<std::string> FrameEnd()
    {
        // Clears the list first, so the result holds the effects of the pending requests alone. A
        // test that wants the earlier calls must look at them before calling this.
        Calls().clear();
        GetScreenManager().ApplyPendingRequests();
        return Calls();
    }

    // A member, so it exists before SetUp runs and lasts until after TearDown; preferences written
    // in between belong to this home.
    ScopedDeviceHome m_Home;
};
}

TEST_F(QualitySettingsTest, NewSettingsWriteTheProjectLevels)
{
    ObjectHolder<QualitySettings> settings = NewObject<QualitySettings>();
    EXPECT_EQ(QualityStream(3, 3, 2, 3, ProjectLevels()), WriteFields(*settings));
    // Construction starts at 3 although the mobile default is 2; choosing by device happens on
    // loading.
    EXPECT_EQ(3, settings->GetCurrentIndex());
    for (int i = 0; i < QualitySettings::kLevelCount; ++i)
        EXPECT_TRUE(SameLevel(ProjectLevels()[i], settings->GetLevel(i))) << QualitySettings::kLevelNames[i];
}

TEST_F(QualitySettingsTest, TypeTreeNamesTheLevelsAndTheirFieldsWithFlagsAndAlignment)
{
    ObjectHolder<QualitySettings> settings = NewObject<QualitySettings>();
    const std::vector<FieldNode> fields = TypeTreeFields(*settings);
    const std::vector<std::string> names = { "m_DefaultStandaloneQuality", "m_DefaultWebPlayerQuality",
                                             "m_DefaultMobileQuality", "m_EditorQuality", "Fastest", "Fast",
                                             "Simple", "Good", "Beautiful", "Fantastic" };
    EXPECT_EQ(names, FieldNames(fields));
    for (const FieldNode& field : fields)
        EXPECT_EQ((uint32_t)kQualityFieldFlags, field.metaFlags) << field.name;

    const std::vector<FieldNode> level = TypeTreeFields(*settings, "Beautiful");
    const std::vector<std::string> levelNames = { "pixelLightCount", "shadows", "shadowResolution", "shadowProjection",
                                                  "shadowCascades", "shadowDistance", "blendWeights", "textureQuality",
                                                  "anisotropicTextures", "antiAliasing", "softParticles",
                                                  "softVegetation", "vSyncCount" };
    // These names also fix the order in which AppendLevel writes.
    EXPECT_EQ(levelNames, FieldNames(level));
    // The levels fixture lists them in the same order.
    EXPECT_EQ(levelNames, ProjectFixture().columns);
    const std::vector<std::string> aligned = { "softVegetation", "vSyncCount" };
    EXPECT_EQ(aligned, AlignedFieldNames(level));
    // softVegetation has 2049, which is 2048 with the lowest bit added; the other fields of a
    // level have plain 2048.
    for (const FieldNode& field : level)
        EXPECT_EQ(field.name == "softVegetation" ? 2049u : 2048u, field.metaFlags) << field.name;
    // Index 8 is "Beautiful": four ints come first, then Fastest, Fast, Simple and Good at 4 to 7.
    EXPECT_EQ("QualitySetting", fields[8].type);
}

TEST_F(QualitySettingsTest, ConsistencyRulesOfEachField)
{
    // One field with a way to set it and read it back as an int, and pairs of the value stored in
    // the file and the value kept after loading.
    struct Rule
    {
        const char* field;
        std::function<void(QualitySetting&, int)> set;
        std::function<int(const QualitySetting&)> get;
        std::vector<std::pair<int, int> > storedToKept;
    };
    // Plain ranges are clamped at their ends. Where the allowed values have gaps, a value in
    // between drops to the next lower one: 3 cascades become 2, 3 blend weights become 2, and 7
    // samples become 4. Zero cascades or blend weights become 1, while 1 sample becomes 0. The
    // light count and the shadow distance have a lower limit of 0 and show no upper one.
    const std::vector<Rule> rules = {
        { "pixelLightCount", [](QualitySetting& l, int v) { l.pixelLightCount = v; }, [](const QualitySetting& l) { return l.pixelLightCount; },
          { { -3, 0 }, { 0, 0 }, { 9, 9 } } },
        { "shadows", [](QualitySetting& l, int v) { l.shadows = v; }, [](const QualitySetting& l) { return l.shadows; },
          { { -1, 0 }, { 2, 2 }, { 3, 2 } } },
        { "shadowResolution", [](QualitySetting& l, int v) { l.shadowResolution = v; }, [](const QualitySetting& l) { return l.shadowResolution; },
          { { -1, 0 }, { 3, 3 }, { 4, 3 } } },
        { "shadowProjection", [](QualitySetting& l, int v) { l.shadowProjection = v; }, [](const QualitySetting& l) { return l.shadowProjection; },
          { { -1, 0 }, { 1, 1 }, { 2, 1 } } },
        { "shadowCascades", [](QualitySetting& l, int v) { l.shadowCascades = v; }, [](const QualitySetting& l) { return l.shadowCascades; },
          { { -2, 1 }, { 0, 1 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { 4, 4 }, { 5, 4 } } },
        { "shadowDistance", [](QualitySetting& l, int v) { l.shadowDistance = (float)v; }, [](const QualitySetting& l) { return (int)l.shadowDistance; },
          { { -10, 0 }, { 0, 0 }, { 35, 35 } } },
        { "blendWeights", [](QualitySetting& l, int v) { l.blendWeights = v; }, [](const QualitySetting& l) { return l.blendWeights; },
          { { 0, 1 }, { 3, 2 }, { 4, 4 }, { 9, 4 } } },
        { "textureQuality", [](QualitySetting& l, int v) { l.textureQuality = v; }, [](const QualitySetting& l) { return l.textureQuality; },
          { { -1, 0 }, { 3, 3 }, { 4, 3 } } },
        { "anisotropicTextures", [](QualitySetting& l, int v) { l.anisotropicTextures = v; }, [](const QualitySetting& l) { return l.anisotropicTextures; },
          { { -1, 0 }, { 3, 3 }, { 4, 3 } } },
        { "antiAliasing", [](QualitySetting& l, int v) { l.antiAliasing = v; }, [](const QualitySetting& l) { return l.antiAliasing; },
          { { -1, 0 }, { 1, 0 }, { 2, 2 }, { 3, 2 }, { 4, 4 }, { 5, 4 }, { 7, 4 }, { 8, 8 }, { 64, 8 } } },
        { "vSyncCount", [](QualitySetting& l, int v) { l.vSyncCount = v; }, [](const QualitySetting& l) { return l.vSyncCount; },
          { { -1, 0 }, { 2, 2 }, { 3, 2 } } },
    };
    for (const Rule& rule : rules)
    {
        for (const std::pair<int, int>& c : rule.storedToKept)
        {
            // Through a file, in the level of "Simple".
            QualitySetting levels[QualitySettings::kLevelCount];
            // A fresh copy for each pair, so a single field is out of order at a time.
            std::copy(ProjectLevels(), ProjectLevels() + QualitySettings::kLevelCount, levels);
            rule.set(levels[QualitySettings::kSimple], c.first);
            ObjectHolder<QualitySettings> settings = Load(QualityStream(3, 3, 2, 3, levels));
            EXPECT_EQ(c.second, rule.get(settings->GetLevel(QualitySettings::kSimple))) << rule.field << " " << c.first;
        }
    }
}

TEST_F(QualitySettingsTest, TheDeviceStartsAtTheMobileDefaultOrTheStoredPreference)
{
    const struct
    {
        const char* name;
        int mobileDefault;
        // A function, because the cases differ in kind: some store an int, one stores a text and
        // others store nothing.
        std::function<void()> storePreference;
        int expected;
    } cases[] = {
        { "no preference: the mobile default", 1, [] {}, 1 },
        { "a mobile default beyond the levels is clamped", 12, [] {}, 5 },
        { "the stored level", 1, [] { PlayerPrefs::SetInt(kGraphicsQualityKey, 4); }, 4 },
        { "a stored 9 selects the highest level", 1, [] { PlayerPrefs::SetInt(kGraphicsQualityKey, 9); }, 5 },
        { "a stored negative level selects the lowest", 3, [] { PlayerPrefs::SetInt(kGraphicsQualityKey, -2); }, 0 },
        { "a stored text is not a level", 2, [] { PlayerPrefs::SetString(kGraphicsQualityKey, "4"); }, 2 },
    };
    for (const auto& c : cases)
    {
        // The preferences outlast a round of the loop, so the last case's level has to go before
        // the next one is stored. Storing comes before loading, because loading reads the
        // preference.
        PlayerPrefs::DeleteAll();
        c.storePreference();
        ObjectHolder<QualitySettings> settings = Load(ProjectStream(c.mobileDefault));
        EXPECT_EQ(c.expected, settings->GetCurrentIndex()) << c.name;
        // Checks the level's contents too, so an index that is right but points to another level's
        // values would fail. A mobile default of 12, for example, must give index 5 and the values
        // of the highest level.
        EXPECT_TRUE(SameLevel(ProjectLevels()[c.expected], settings->GetCurrent())) << c.name;
    }
}

TEST_F(QualitySettingsTest, LoadingAppliesTheLevelsTextureSettingsButLeavesTheScreen)
{
    // The preference and the mobile default differ on purpose. The expected calls are those of
    // Beautiful; Fastest would give "anisotropic 0" and a texture limit of 1.
    PlayerPrefs::SetInt(kGraphicsQualityKey, QualitySettings::kBeautiful);
    ObjectHolder<QualitySettings> settings = Load(ProjectStream(QualitySettings::kFastest));
    const std::vector<std::string> expected = { "anisotropic 2", "texture limit 0 reupload" };
    EXPECT_EQ(expected, Calls());
    // Loading requests nothing from the screen, whatever anti-aliasing or vSync count the level
    // has.
    EXPECT_TRUE(FrameEnd().empty());
}

TEST_F(QualitySettingsTest, SetCurrentLevelStoresAppliesAndResetsTheScreenWhenNeeded)
{
    // The screen is set up again when expensive changes are allowed and the two levels differ in
    // anti-aliasing or vSync count. The texture settings are applied in all the cases, even when
    // expensive changes are not allowed.
    const struct
    {
        const char* name;
        int from;
        int to;
        bool applyExpensiveChanges;
        int expectedLevel;
        std::vector<std::string> applied;
        bool screenSetUpAgain;
    } cases[] = {
        { "anti-aliasing differs", QualitySettings::kGood, QualitySettings::kBeautiful, true, 4,
          { "anisotropic 2", "texture limit 0 reupload" }, true },
        { "vSync count differs", QualitySettings::kSimple, QualitySettings::kGood, true, 3,
          { "anisotropic 1", "texture limit 0 reupload" }, true },
        { "neither differs", QualitySettings::kFast, QualitySettings::kFastest, true, 0,
          { "anisotropic 0", "texture limit 1 reupload" }, false },
        { "expensive changes not allowed", QualitySettings::kGood, QualitySettings::kFantastic, false, 5,
          { "anisotropic 2", "texture limit 0 reupload" }, false },
        { "clamped to the highest level", QualitySettings::kSimple, 40, true, 5,
          { "anisotropic 2", "texture limit 0 reupload" }, true },
        { "clamped to the lowest level", QualitySettings::kSimple, -1, false, 0,
          { "anisotropic 0", "texture limit 1 reupload" }, false },
    };
    for (const auto& c : cases)
    {
        // The starting level is set through the preference, which wins over the mobile default of
        // 2 in the stream.
        PlayerPrefs::SetInt(kGraphicsQualityKey, c.from);
        ObjectHolder<QualitySettings> settings = Load(ProjectStream(2));
        ASSERT_EQ(c.from, settings->GetCurrentIndex()) << c.name;
        // Loading has already recorded the texture calls of the starting level; they would
        // otherwise come before those of the change.
        Calls().clear();

        settings->SetCurrentLevel(c.to, c.applyExpensiveChanges);
        EXPECT_EQ(c.expectedLevel, settings->GetCurrentIndex()) << c.name;
        // The clamped level is stored, not the one asked for: 40 is stored as 5. The default of -1
        // shows up if nothing was stored.
        EXPECT_EQ(c.expectedLevel, PlayerPrefs::GetInt(kGraphicsQualityKey, -1)) << c.name;
        // Has to come before FrameEnd, which clears the list.
        EXPECT_EQ(c.applied, Calls()) << c.name;
        const std::vector<std::string> screen = FrameEnd();
        if (c.screenSetUpAgain)
            EXPECT_EQ(std::vector<std::string>{ "window 320x480" }, screen) << c.name;
        else
            EXPECT_TRUE(screen.empty()) << c.name;
    }
}

TEST_F(QualitySettingsTest, SetCurrentLevelToTheCurrentOneDoesNothing)
{
    ObjectHolder<QualitySettings> settings = Load(ProjectStream(QualitySettings::kGood));
    // Leaves no stored level, so HasKey below tells whether SetCurrentLevel wrote one even though
    // nothing changed.
    PlayerPrefs::DeleteAll();
    Calls().clear();
    settings->SetCurrentLevel(QualitySettings::kGood, true);
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(PlayerPrefs::HasKey(kGraphicsQualityKey));
    EXPECT_TRUE(FrameEnd().empty());
}

TEST_F(QualitySettingsTest, TheChosenLevelIsTheNextRunsLevel)
{
    // The child process stands for the earlier run. Its memory is gone when it ends, so the level
    // can reach this process only through the preferences it saved.
    std::string child = RunInChildProcess([this]() {
        ObjectHolder<QualitySettings> settings = Load(ProjectStream(QualitySettings::kSimple));
        settings->SetCurrentLevel(QualitySettings::kFantastic, false);
        return std::string(PlayerPrefs::Save() ? "saved" : "not saved");
    });
    ASSERT_EQ("saved", child);
    // The stream has the same mobile default of Simple, so Fantastic can come from nowhere but the
    // stored preference.
    ObjectHolder<QualitySettings> settings = Load(ProjectStream(QualitySettings::kSimple));
    EXPECT_EQ(QualitySettings::kFantastic, settings->GetCurrentIndex());
}

TEST_F(QualitySettingsTest, SettersOfTheCurrentLevel)
{
    ObjectHolder<QualitySettings> settings = Load(ProjectStream(QualitySettings::kBeautiful));
    ASSERT_EQ(QualitySettings::kBeautiful, settings->GetCurrentIndex());
    // A reference into the settings, so each check below sees what the setter just wrote; a copy
    // would keep the loaded values.
    const QualitySetting& current = settings->GetCurrent();

    // The pixel light count takes any value.
    settings->SetPixelLightCount(-4);
    // Unlike loading, which turns a negative count into 0, the setter keeps it.
    EXPECT_EQ(-4, current.pixelLightCount);
    settings->SetShadowDistance(-1.0f);
    EXPECT_EQ(0.0f, current.shadowDistance);
    settings->SetShadowDistance(55.5f);
    EXPECT_EQ(55.5f, current.shadowDistance);
    // The setters follow the rules for loaded values here: 3 cascades drop to 2 and 0 rises to 1.
    settings->SetShadowCascades(3);
    EXPECT_EQ(2, current.shadowCascades);
    settings->SetShadowCascades(0);
    EXPECT_EQ(1, current.shadowCascades);
    settings->SetShadowProjection(5);
    EXPECT_EQ(1, current.shadowProjection);
    settings->SetShadowProjection(-5);
    EXPECT_EQ(0, current.shadowProjection);
    settings->SetSoftVegetation(false);
    EXPECT_FALSE(current.softVegetation);
    // Only the current level changed.
    EXPECT_TRUE(SameLevel(ProjectLevels()[QualitySettings::kFantastic], settings->GetLevel(QualitySettings::kFantastic)));
    // None of the setters above touches anti-aliasing or the vSync count, so the screen has
    // nothing to do.
    EXPECT_TRUE(FrameEnd().empty());
}

TEST_F(QualitySettingsTest, AntiAliasingAndVSyncSettersSetTheScreenUpAgainOnlyOnChange)
{
    ObjectHolder<QualitySettings> settings = Load(ProjectStream(QualitySettings::kBeautiful));
    const QualitySetting& current = settings->GetCurrent();
    const std::vector<std::string> setUpAgain = { "window 320x480" };

    // 2 samples already: 3 is stored as 2, nothing changed.
    settings->SetAntiAliasing(3);
    EXPECT_EQ(2, current.antiAliasing);
    EXPECT_TRUE(FrameEnd().empty());
    // 5 is stored as 4, which differs from the 2 before. The comparison is made with the corrected
    // value, not with the one passed in.
    settings->SetAntiAliasing(5);
    EXPECT_EQ(4, current.antiAliasing);
    EXPECT_EQ(setUpAgain, FrameEnd());

    settings->SetVSyncCount(1);
    // Beautiful already has a count of 1. The empty list also shows that the request for the
    // anti-aliasing change was used up by the last FrameEnd and is not carried out twice.
    EXPECT_TRUE(FrameEnd().empty());
    // 7 is stored as 2, a real change from 1, so the screen is set up once more.
    settings->SetVSyncCount(7);
    EXPECT_EQ(2, current.vSyncCount);
    EXPECT_EQ(setUpAgain, FrameEnd());
}

TEST_F(QualitySettingsTest, IsTheManagerOfSlotThirteen)
{
    // The same helper as for the player settings, here with the slot and accessors of the quality
    // settings. It runs inside the fixture, so the device's hooks and preferences are in place.
    ExpectManagerOfSlot<QualitySettings>(ManagerContext::kQualitySettings, &GetQualitySettingsPtr, &GetQualitySettings);
}
