/*
 * Checks how player settings are stored and what their getters answer. PlayerFields describes the
 * stored fields and turns them into bytes, which are compared with what new settings write or are
 * loaded into a settings object. Tables of getters, in the same order as the flag arrays, let one
 * helper compare all the flags after each load. The remaining tests cover the type tree, the
 * clamping of the rendering path, the error for a bad autorotation index and the manager slot.
 */
#include "Runtime/Misc/ProjectSettings.h"
#include "Tests/Runtime/Misc/SettingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The serialized fields of the player settings, as a main data file holds
// them; starts with the defaults of a new project.
struct PlayerFields
{
    bool androidProfiler = false;
    int defaultScreenOrientation = 0;
    int targetDevice = 2;
    int targetPlatform = 1;
    int targetResolution = 0;
    std::string companyName;
    std::string productName;
    // No getter is checked for this text, so it is covered by comparing whole streams.
    std::string otherPlatformText;
    int defaultScreenWidth = 1024;
    int defaultScreenHeight = 768;
    int defaultScreenWidthWeb = 600;
    int defaultScreenHeightWeb = 450;
    int renderingPath = 1;
    int displayResolutionDialog = 1;
    // From "allowedAutorotateToPortrait" to "use32BitDisplayBuffer".
    bool displayFlags[6] = { true, true, true, true, true, false };
    // From "defaultIsFullScreen" to "xboxSkinOnGPU".
    bool playerFlags[8] = { false, false, false, false, false, true, false, true };
    bool aspectRatios[5] = { true, true, true, true, true };

    // The order of writes is the file format. Padding comes after AndroidProfiler,
    // targetResolution and the three flag groups, the same five places the type tree test lists as
    // aligned; a flag added to a group goes before that group's Align.
    Bytes Stream() const
    {
        StreamBuilder s;
        s.Bool(androidProfiler).Align();
        s.Int(defaultScreenOrientation).Int(targetDevice).Int(targetPlatform).Int(targetResolution).Align();
        s.String(companyName).String(productName).String(otherPlatformText);
        s.Int(defaultScreenWidth).Int(defaultScreenHeight).Int(defaultScreenWidthWeb).Int(defaultScreenHeightWeb);
        s.Int(renderingPath).Int(displayResolutionDialog);
        for (bool flag : displayFlags)
            s.Bool(flag);
        s.Align();
        for (bool flag : playerFlags)
            s.Bool(flag);
        s.Align();
        for (bool flag : aspectRatios)
            s.Bool(flag);
        s.Align();
        return s.Get();
    }
};

// Every flag the settings answer, in stream order; the two flags only
// another platform uses answer nothing.
struct FlagGetter
{
    const char* name;
    // May be empty for a flag without a getter. The entry still has to be in the table, because
    // flags and getters are matched by position.
    std::function<bool(const PlayerSettings&)> get;
};
// Entry i answers for displayFlags[i]. Landscape right comes before landscape left in the stream,
// so these entries must not be swapped.
const std::vector<FlagGetter>& DisplayFlagGetters()
{
    static const std::vector<FlagGetter> getters = {
        { "allowedAutorotateToPortrait", [](const PlayerSettings& s) { return s.GetAutorotationAllowed(kSettingsAutorotatePortrait); } },
        { "allowedAutorotateToPortraitUpsideDown", [](const PlayerSettings& s) { return s.GetAutorotationAllowed(kSettingsAutorotatePortraitUpsideDown); } },
        { "allowedAutorotateToLandscapeRight", [](const PlayerSettings& s) { return s.GetAutorotationAllowed(kSettingsAutorotateLandscapeRight); } },
        { "allowedAutorotateToLandscapeLeft", [](const PlayerSettings& s) { return s.GetAutorotationAllowed(kSettingsAutorotateLandscapeLeft); } },
        { "useOSAutorotation", [](const PlayerSettings& s) { return s.GetUseOSAutorotation(); } },
        { "use32BitDisplayBuffer", [](const PlayerSettings& s) { return s.GetUse32BitDisplayBuffer(); } },
    };
    return getters;
}
// Entry i answers for playerFlags[i]. The entry without a getter holds index 6, which keeps
// xboxSkinOnGPU at 7.
const std::vector<FlagGetter>& PlayerFlagGetters()
{
    static const std::vector<FlagGetter> getters = {
        { "defaultIsFullScreen", [](const PlayerSettings& s) { return s.GetDefaultIsFullScreen(); } },
        { "useAlphaInDashboard", [](const PlayerSettings& s) { return s.GetUseAlphaInDashboard(); } },
        { "runInBackground", [](const PlayerSettings& s) { return s.GetRunInBackground(); } },
        { "captureSingleScreen", [](const PlayerSettings& s) { return s.GetCaptureSingleScreen(); } },
        { "Override IPod Music", [](const PlayerSettings& s) { return s.GetOverrideIPodMusic(); } },
        { "usePlayerLog", [](const PlayerSettings& s) { return s.GetUsePlayerLog(); } },
        { "otherPlatformFlag", nullptr },
        { "xboxSkinOnGPU", [](const PlayerSettings& s) { return s.GetXboxSkinOnGPU(); } },
    };
    return getters;
}
// These five flags come back together in one struct, so each entry picks its own member out of it.
const std::vector<FlagGetter>& AspectRatioGetters()
{
    static const std::vector<FlagGetter> getters = {
        { "4:3", [](const PlayerSettings& s) { return s.GetSupportedAspectRatios().m_4_3; } },
        { "5:4", [](const PlayerSettings& s) { return s.GetSupportedAspectRatios().m_5_4; } },
        { "16:10", [](const PlayerSettings& s) { return s.GetSupportedAspectRatios().m_16_10; } },
        { "16:9", [](const PlayerSettings& s) { return s.GetSupportedAspectRatios().m_16_9; } },
        { "Others", [](const PlayerSettings& s) { return s.GetSupportedAspectRatios().m_Others; } },
    };
    return getters;
}

// The expected flags come as a bare pointer without a length: the array must have at least as many
// entries as the getter table.
void ExpectFlags(const PlayerSettings& settings, const std::vector<FlagGetter>& getters, const bool* expected,
                 const std::string& context)
{
    for (size_t i = 0; i < getters.size(); ++i)
    {
        // Calling an empty std::function would throw, so flags without a getter are passed over.
        if (!getters[i].get)
            continue;
        EXPECT_EQ(expected[i], getters[i].get(settings)) << getters[i].name << " after " << context;
    }
}

// The context ends up in the failure text, which tells apart the many loads that
// EachFlagIsReadFromItsOwnByte makes.
void ExpectAllFlags(const PlayerSettings& settings, const PlayerFields& fields, const std::string& context)
{
    ExpectFlags(settings, DisplayFlagGetters(), fields.displayFlags, context);
    ExpectFlags(settings, PlayerFlagGetters(), fields.playerFlags, context);
    ExpectFlags(settings, AspectRatioGetters(), fields.aspectRatios, context);
}
}

TEST(PlayerSettings, NewSettingsWriteTheProjectDefaultsFieldByField)
{
    ObjectHolder<PlayerSettings> settings = NewObject<PlayerSettings>();
    ASSERT_TRUE(settings);
    // Comparing bytes also covers the defaults that have no getter, such as the profiler flag, and
    // the padding between the groups.
    EXPECT_EQ(PlayerFields().Stream(), WriteFields(*settings));
    EXPECT_EQ(1024, settings->GetDefaultScreenWidth());
    EXPECT_EQ(768, settings->GetDefaultScreenHeight());
    EXPECT_EQ(1, settings->GetRenderingPath());
    ExpectAllFlags(*settings, PlayerFields(), "construction");
}

TEST(PlayerSettings, TypeTreeNamesTheFieldsInOrderWithTheirAlignment)
{
    ObjectHolder<PlayerSettings> settings = NewObject<PlayerSettings>();
    const std::vector<FieldNode> fields = TypeTreeFields(*settings);
    const std::vector<std::string> expected = {
        "AndroidProfiler", "defaultScreenOrientation", "targetDevice", "targetPlatform", "targetResolution",
        "companyName", "productName", "otherPlatformText", "defaultScreenWidth", "defaultScreenHeight",
        "defaultScreenWidthWeb", "defaultScreenHeightWeb", "m_RenderingPath", "displayResolutionDialog",
        "allowedAutorotateToPortrait", "allowedAutorotateToPortraitUpsideDown", "allowedAutorotateToLandscapeRight",
        "allowedAutorotateToLandscapeLeft", "useOSAutorotation", "use32BitDisplayBuffer", "defaultIsFullScreen",
        "useAlphaInDashboard", "runInBackground", "captureSingleScreen", "Override IPod Music", "usePlayerLog",
        "otherPlatformFlag", "xboxSkinOnGPU", "m_SupportedAspectRatios",
    };
    EXPECT_EQ(expected, FieldNames(fields));
    const std::vector<std::string> aligned = { "AndroidProfiler", "targetResolution", "use32BitDisplayBuffer",
                                               "xboxSkinOnGPU", "m_SupportedAspectRatios" };
    // These are the places where PlayerFields::Stream calls Align; the two have to change
    // together.
    EXPECT_EQ(aligned, AlignedFieldNames(fields));
    // The aspect ratios are the last field and a struct of their own, so their five names are
    // looked up one level down.
    EXPECT_EQ("AspectRatios", fields.back().type);

    const std::vector<std::string> ratios = { "4:3", "5:4", "16:10", "16:9", "Others" };
    EXPECT_EQ(ratios, FieldNames(TypeTreeFields(*settings, "m_SupportedAspectRatios")));
}

TEST(PlayerSettings, ReadsEveryValueOfAFixture)
{
    // The values set below all differ from the defaults, so a field that is skipped or read from
    // the wrong place shows up. The flags keep their defaults here and have their own test.
    PlayerFields fields;
    fields.androidProfiler = true;
    fields.defaultScreenOrientation = 3;
    fields.targetDevice = 7;
    fields.targetPlatform = 8;
    fields.targetResolution = 2;
    fields.companyName = "Northwind";
    fields.productName = "Grid Defense";
    fields.otherPlatformText = "ignored";
    fields.defaultScreenWidth = 480;
    fields.defaultScreenHeight = 320;
    fields.defaultScreenWidthWeb = 640;
    fields.defaultScreenHeightWeb = 400;
    // Within the range the consistency check allows. A larger value would be clamped on loading,
    // and the bytes written back would no longer match.
    fields.renderingPath = 2;
    fields.displayResolutionDialog = 0;

    ObjectHolder<PlayerSettings> settings = NewObject<PlayerSettings>();
    ASSERT_TRUE(LoadFields(*settings, fields.Stream()));
    EXPECT_EQ(3, settings->GetDefaultScreenOrientation());
    EXPECT_EQ(7, settings->GetTargetDevice());
    EXPECT_EQ(8, settings->GetTargetPlatform());
    EXPECT_EQ(2, settings->GetTargetResolution());
    EXPECT_EQ("Northwind", settings->GetCompanyName());
    EXPECT_EQ("Grid Defense", settings->GetProductName());
    EXPECT_EQ(480, settings->GetDefaultScreenWidth());
    EXPECT_EQ(320, settings->GetDefaultScreenHeight());
    EXPECT_EQ(640, settings->GetDefaultWebScreenWidth());
    EXPECT_EQ(400, settings->GetDefaultWebScreenHeight());
    EXPECT_EQ(2, settings->GetRenderingPath());
    EXPECT_EQ(0, settings->GetDisplayResolutionDialog());
    ExpectAllFlags(*settings, fields, "the fixture");
    // The file's bytes come back unchanged.
    EXPECT_EQ(fields.Stream(), WriteFields(*settings));
}

TEST(PlayerSettings, EachFlagIsReadFromItsOwnByte)
{
    // One flag at a time is the opposite of its default: only its answer changes.
    const size_t counts[] = { 6, 8, 5 };
    // Loads 6 + 8 + 5 = 19 streams, one per flag.
    for (size_t group = 0; group < 3; ++group)
    {
        for (size_t i = 0; i < counts[group]; ++i)
        {
            // Made anew each time, so the flag turned over in the last round is back at its
            // default.
            PlayerFields fields;
            bool* flags = group == 0 ? fields.displayFlags : group == 1 ? fields.playerFlags : fields.aspectRatios;
            flags[i] = !flags[i];
            ObjectHolder<PlayerSettings> settings = NewObject<PlayerSettings>();
            ASSERT_TRUE(LoadFields(*settings, fields.Stream()));
            // All flags are compared, not just the changed one, so two getters reading the same
            // byte would be caught. For flag 6 of group 1, which has no getter, this shows that no
            // other answer moves.
            ExpectAllFlags(*settings, fields, "flipping flag " + std::to_string(i) + " of group " + std::to_string(group));
        }
    }
}

TEST(PlayerSettings, RenderingPathIsClampedByTheConsistencyCheck)
{
    // The allowed values are 0 to 2 and anything outside goes to the nearer end: -5 becomes 0, and
    // both 3 and 1000 become 2.
    const struct
    {
        int stored;
        int expected;
    } cases[] = { { -5, 0 }, { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { 1000, 2 } };
    for (const auto& c : cases)
    {
        PlayerFields fields;
        fields.renderingPath = c.stored;
        ObjectHolder<PlayerSettings> settings = NewObject<PlayerSettings>();
        ASSERT_TRUE(LoadFields(*settings, fields.Stream()));
        EXPECT_EQ(c.expected, settings->GetRenderingPath()) << c.stored;
    }
}

TEST(PlayerSettings, AutorotationIndexOutOfRangeIsAnErrorAndAnswersFalse)
{
    ObjectHolder<PlayerSettings> settings = NewObject<PlayerSettings>();
    LogCapture capture;
    // An index below zero, the first one past the four orientations and one far beyond; each must
    // log exactly one error.
    for (int index : { -1, 4, 100 })
        EXPECT_FALSE(settings->GetAutorotationAllowed(index)) << index;
    std::vector<CapturedLogEntry> entries = capture.Entries();
    ASSERT_EQ(3u, entries.size());
    for (const CapturedLogEntry& entry : entries)
    {
        EXPECT_EQ("orientation out of range", entry.message);
        EXPECT_EQ("Runtime/Misc/ProjectSettings", entry.file);
        // The logged file and line are compared as literals, so a change to the position the
        // settings report fails here.
        EXPECT_EQ(155, entry.line);
        EXPECT_EQ(kLogModeError, entry.mode);
    }

    // Drops the three errors, so the count at the end covers the valid indices alone.
    capture.Clear();
    for (int index = 0; index < kSettingsAutorotationCount; ++index)
        EXPECT_TRUE(settings->GetAutorotationAllowed(index));
    EXPECT_EQ(0u, capture.Count());
}

TEST(PlayerSettings, IsTheManagerOfSlotZero)
{
    // The shared helper takes the slot and both accessors, so the slot constant and the two ways
    // to reach the manager are checked against each other.
    ExpectManagerOfSlot<PlayerSettings>(ManagerContext::kPlayerSettings, &GetPlayerSettingsPtr, &GetPlayerSettings);
}
