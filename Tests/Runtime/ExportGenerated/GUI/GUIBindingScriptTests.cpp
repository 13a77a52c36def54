// The GUI's internal calls through the managed classes on the script host:
// the event object as the native event record, its filtered types, keys and
// comparison; the clip stack; the styles' native records; the GUI state,
// control-ID lists, skins and copy buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <malloc.h>

#include "External/vorlex/Library/ShaderLibrary.h"

#include "Runtime/ExportGenerated/DeviceScripting.h"
#include "Runtime/ExportGenerated/GUIScripting.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/GUIGizmos.generated.h"
#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/GUIDrawRecording.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Drives the managed GUI classes through a probe class on the script host and checks the answers
// against native state read from C++. A test passes numbers to a named probe method through Ask,
// gets a list of numbers back, and compares it with expected values or with native records whose
// addresses came back among the numbers. The fixture builds the input manager, GUI manager, clip
// state and font before each test, and takes them down after the scripts have let go of theirs.
// Tests that install a copy-buffer device, a shader look-up or a recording graphics device put the
// previous one back themselves.
const bool gEnvironment = AddMonoTestEnvironment();

// Made in SetUp and destroyed in TearDown. It is a global because the internal call below is a
// plain function without access to the fixture.
Font* gFont = nullptr;

// Looks the font up at call time, since every test makes a new one. A wrapper kept by a script
// past its test would refer to a destroyed font.
MonoObject* TestFont()
{
    return ObjectToScriptingWrapper(gFont);
}

void RegisterProbes()
{
    // SetUp calls this before every test, but the registration belongs to the process, so the flag
    // lets just the first call through.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The cast drops the function's type, so nothing here checks that TestFont's signature agrees
    // with the managed declaration. Change both together.
    AddInternalCall("GUIBindingProbe::TestFont", reinterpret_cast<const void*>(&TestFont));
}

// A device whose copy buffer keeps the text.
class CopyBufferDevice : public DeviceScripting
{
public:
    std::string GetCopyBuffer() override { return text; }
    void SetCopyBuffer(const std::string& value) override { text = value; }
    // Public so that a test can read what the scripts wrote after the device has been uninstalled.
    std::string text;
};

// Turns an address that a probe returned as a double back into its record. A double holds whole
// numbers exactly up to 2^53, which covers ordinary user-space addresses. The reference does not
// keep the record alive: it is good only while the script's style still owns it.
const GUIStyle& Record(double address)
{
    return *reinterpret_cast<const GUIStyle*>(static_cast<uintptr_t>(address));
}

// Encodes a text as the number list a probe takes, one UTF-16 unit per entry: "a#" becomes 97, 35.
// An empty text gives an empty list.
std::vector<double> Chars(const char* text)
{
    // Null needs a mark of its own to differ from the empty text. No unit can be -1, because units
    // are unsigned.
    if (text == nullptr)
        return { -1 };
    std::vector<double> units;
    for (uint16_t unit : Units(text))
        units.push_back(unit);
    return units;
}

// Counts the recorded calls that begin with either draw name. rfind with position 0 can match only
// at the start, so a name further inside a call does not count; each match adds 1 as a bool.
int TextDraws(RecordingGfxDevice& device)
{
    int draws = 0;
    for (const std::string& call : device.Calls())
        draws += call.rfind("VBO.DrawVBO", 0) == 0 || call.rfind("DrawMesh", 0) == 0;
    return draws;
}
class GUIBindingScriptTest : public ::testing::Test
{
protected:
    // The probes are registered before any script can ask for the font. The managers and the clip
    // state are made anew for each test, so depth, flags and pushed clips do not carry over
    // through them.
    void SetUp() override
    {
        RegisterProbes();
        m_Input = Object::Produce<InputManager>();
        m_Input->Reset();
        SetManagerInContext(ManagerContext::kInputManager, m_Input);
        InitGUIManager();
        CreateGUIClipState();
        gFont = NewPixelFont();
    }
    // Takes things down from the script side inwards: the scripts let go and their queued native
    // releases run first, while the font, the clip state and the managers those releases might
    // touch still exist.
    void TearDown() override
    {
        Ask("Release");
        CollectGarbageAndRunReleases();
        // The default style font is cleared before gFont is destroyed, so that style code is not
        // left pointing at a dead font.
        GUIStyle::SetDefaultFont(nullptr);
        DestroyTestFont(gFont);
        gFont = nullptr;
        DestroyGUIClipState();
        CleanupGUIManager();
        // The context lets go of the input manager before it is destroyed, so a look-up in between
        // cannot find a dead object.
        SetManagerInContext(ManagerContext::kInputManager, nullptr);
        DestroySingleObject(m_Input);
    }
    // Everything crosses to the scripts and back as doubles: flags as 0 or 1, enum values and IDs
    // as their numbers, texts as units, records as addresses. That is why most tests can compare a
    // whole result list at once.
    std::vector<double> Ask(const char* method, const std::vector<double>& arguments = {})
    {
        return CallProbe("GUIBindingProbe", method, arguments);
    }

    // Owned by the fixture. Tests read it directly to see whether a script's setting reached the
    // native side.
    InputManager* m_Input = nullptr;
};
} // namespace

// ---------------------------------------------------------------- the event record

TEST_F(GUIBindingScriptTest, EveryEventFieldSitsWhereTheNativeRecordHasIt)
{
    // The managed event is used as the native record in place, so the two layouts must agree field
    // by field. Adding, moving or resizing a field on one side alone breaks this test.
    MonoClass* event = GetMonoManager().GetCommonClasses().event;
    ASSERT_NE(nullptr, event);
    struct Field
    {
        const char* name;
        size_t offset;
    };
    const Field fields[] = {
        { "m_Type", offsetof(InputEvent, type) },
        { "m_MousePosition", offsetof(InputEvent, mousePosition) },
        { "m_Delta", offsetof(InputEvent, delta) },
        { "m_Button", offsetof(InputEvent, button) },
        { "m_Modifiers", offsetof(InputEvent, modifiers) },
        { "m_Pressure", offsetof(InputEvent, pressure) },
        { "m_ClickCount", offsetof(InputEvent, clickCount) },
        { "m_Character", offsetof(InputEvent, character) },
        { "m_KeyCode", offsetof(InputEvent, keyCode) },
        { "m_CommandName", offsetof(InputEvent, commandName) },
    };
    for (const Field& f : fields)
    {
        MonoClassField* field = mono_class_get_field_from_name(event, f.name);
        ASSERT_NE(nullptr, field) << f.name;
        // The runtime counts a field's offset from the start of the object, header included, while
        // offsetof counts from the start of the record. A field at native offset 0 must therefore
        // sit at kScriptingObjectHeaderBytes.
        EXPECT_EQ(f.offset + kScriptingObjectHeaderBytes, size_t(mono_field_get_offset(field))) << f.name;
    }
    // Equal sizes also catch a managed field added after the last one listed, which the offsets
    // alone would miss.
    EXPECT_EQ(int(kScriptingObjectHeaderBytes + sizeof(InputEvent)), mono_class_instance_size(event));
}

TEST_F(GUIBindingScriptTest, FilteredTypesFollowTheEnabledFlagTheClipAndTheHotAndKeyboardControls)
{
    struct Case
    {
        // The stored event type, then four pieces of GUI state and the control that asks. current,
        // enabled and inside are 0 or 1; hot and keyboard are control IDs, with 0 for none.
        double stored, current, enabled, inside, hot, keyboard, control;
        // The type as read without a control, and as read for the control. 11 is the answer for a
        // filtered event.
        double type, forControl;
    };
    // The two answers are filtered separately. For a mouse-up (1) outside the clip with control 5
    // hot, the plain type reads 11, yet control 5 still gets 1 and control 6 gets 11. For type 3
    // it is the other way round: the plain type stays 3 while control 6 gets 11.
    const Case cases[] = {
        // Not the current event: never filtered (with no hot control both read the same).
        { 0, 0, 0, 0, 0, 0, 1, 0, 0 },
        // The GUI disabled: only repaint, layout and used pass.
        { 0, 1, 0, 1, 0, 0, 1, 11, 11 },
        { 7, 1, 0, 1, 0, 0, 1, 7, 7 },
        { 8, 1, 0, 0, 0, 0, 1, 8, 8 },
        { 12, 1, 0, 0, 0, 0, 1, 12, 12 },
        { 4, 1, 0, 1, 0, 0, 1, 11, 11 },
        // Mouse outside the clip: down, up and the two drag kinds are ignored.
        { 0, 1, 1, 0, 0, 0, 1, 11, 11 },
        { 1, 1, 1, 0, 0, 0, 1, 11, 11 },
        { 9, 1, 1, 0, 0, 0, 1, 11, 11 },
        { 10, 1, 1, 0, 0, 0, 1, 11, 11 },
        { 3, 1, 1, 0, 0, 0, 1, 3, 3 },
        { 4, 1, 1, 0, 0, 0, 1, 4, 4 },
        { 0, 1, 1, 1, 0, 0, 1, 0, 0 },
        // A hot control: a mouse-up outside the clip reaches only it.
        { 1, 1, 1, 0, 5, 0, 5, 11, 1 },
        { 1, 1, 1, 0, 5, 0, 6, 11, 11 },
        { 3, 1, 1, 0, 5, 0, 6, 3, 11 },
        { 1, 1, 1, 1, 5, 0, 6, 1, 1 },
        { 0, 1, 0, 1, 5, 0, 5, 11, 11 },
        // Key events outside the clip: the hot and the keyboard control.
        { 4, 1, 1, 0, 5, 8, 8, 4, 4 },
        { 5, 1, 1, 0, 5, 8, 5, 5, 5 },
        { 6, 1, 1, 0, 5, 8, 9, 6, 11 },
        { 4, 1, 0, 1, 5, 8, 8, 11, 11 },
        // Repaint and above pass for every control.
        { 7, 1, 1, 0, 5, 0, 6, 7, 7 },
        { 12, 1, 0, 0, 5, 0, 6, 12, 12 },
        // Not the current event, a hot control: the control's filter still applies.
        { 1, 0, 1, 0, 5, 0, 6, 1, 11 },
    };
    for (const Case& c : cases)
    {
        const std::vector<double> o = Ask("EventTypes", { c.stored, c.current, c.enabled, c.inside, c.hot, c.keyboard, c.control });
        // Checked with ASSERT because the lines below index all three values; reading past a short
        // result would be undefined.
        ASSERT_EQ(3u, o.size());
        EXPECT_EQ(c.type, o[0]) << "stored " << c.stored << " current " << c.current << " enabled " << c.enabled
                                << " inside " << c.inside << " hot " << c.hot;
        EXPECT_EQ(c.forControl, o[1]) << "stored " << c.stored << " hot " << c.hot << " keyboard " << c.keyboard
                                      << " control " << c.control << " inside " << c.inside;
        EXPECT_EQ(c.stored, o[2]) << "the raw type is never filtered";
    }
    EXPECT_EQ((std::vector<double>{ 12, 0, 0 }), Ask("UseWhileDisabled"));
}

TEST_F(GUIBindingScriptTest, EachModifierPropertySetsAndClearsOnlyItsOwnBit)
{
    struct Case
    {
        // The property's number, the mask to start from, and the mask expected after setting and
        // after clearing the property.
        double property, start, set, cleared;
    };
    // Starting masks with other bits set show that those bits survive: property 5 from 1 gives 1 +
    // 16 = 17 and then 1 again, and property 4 from 95 gives 95 + 32 = 127 and then 95. Properties
    // 4 and 5 map to 32 and 16, so the numbering does not follow the bit order.
    const Case cases[] = {
        { 0, 0, 1, 0 },   { 1, 0, 2, 0 },  { 2, 0, 4, 0 },   { 3, 0, 8, 0 },   { 4, 0, 32, 0 },
        { 5, 0, 16, 0 },  { 5, 1, 17, 1 }, { 0, 126, 127, 126 }, { 4, 95, 127, 95 }, { 2, 64, 68, 64 },
    };
    for (const Case& c : cases)
        EXPECT_EQ((std::vector<double>{ c.set, c.cleared, 1, 0 }), Ask("Modifiers", { c.property, c.start }))
            << "property " << c.property << " from " << c.start;
    EXPECT_EQ((std::vector<double>{ 1, 0 }), Ask("FunctionKey", { 64 })) << "read only";
    // 63 has all six lower bits set and still reads 0, so the property depends on bit 64 alone.
    EXPECT_EQ((std::vector<double>{ 0, 0 }), Ask("FunctionKey", { 63 }));
}

TEST_F(GUIBindingScriptTest, KeyDescriptionsParseIntoKeyDownEvents)
{
    struct Case
    {
        const char* text;
        double modifiers, keyCode, character;
    };
    // The prefixes add up as # = 1, ^ = 2, & = 4 and % = 8, so "%&z" gives 12. A table entry
    // brings bits of its own: "#[enter]" is 1 + 16 = 17 and "^F3" is 2 + 64 = 66. Unlike a plain
    // letter, a table key keeps its character behind a prefix, as "#tab" shows.
    const Case cases[] = {
        { nullptr, 0, 0, 0 },
        { "", 0, 0, 0 },
        { "a", 0, 97, 97 },
        { "A", 0, 97, 97 },
        // Control, then shift, then the letter: a character only without modifiers.
        { "^#a", 3, 97, 0 },
        { "%&z", 12, 122, 0 },
        { "#", 1, 0, 0 },
        { "#^&%", 15, 0, 0 },
        // A prefix character after the name's start is the name.
        { "a#", 0, 0, 0 },
        // The key table, with its own modifier bits added to the prefixes'.
        { "[5]", 16, 261, '5' },
        { "#[enter]", 17, 271, '\n' },
        { "up", 64, 273, 0 },
        { "^F3", 66, 284, 0 },
        { "space", 0, 32, ' ' },
        { "#tab", 1, 9, '\t' },
        // Key code names, in any case.
        { "ArrowLeft", 0, 276, 0 },
        { "mouse1", 0, 324, 0 },
        { "&leftshift", 4, 304, 0 },
        // A name that is none of them: an error, and the event as made so far.
        { "#nosuchkey", 1, 0, 0 },
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case, so that the error of one text cannot count for another.
        LogCapture log;
        const std::vector<double> o = Ask("ParseKey", Chars(c.text));
        // The leading 4 is the key-down type, which is expected even for a null, empty or unknown
        // text.
        EXPECT_EQ((std::vector<double>{ 4, c.modifiers, c.keyCode, c.character }), o) << (c.text ? c.text : "(null)");
        const bool unknown = c.text != nullptr && std::strcmp(c.text, "#nosuchkey") == 0;
        // Compares two flags, so it fails both when the unknown name logs nothing and when another
        // case logs that name.
        EXPECT_EQ(unknown, log.Contains("nosuchkey")) << (c.text ? c.text : "(null)");
    }
}

TEST_F(GUIBindingScriptTest, EveryNameOfTheKeyTableParsesToItsEntryInAnyCaseAndBehindPrefixes)
{
    const std::vector<double> o = Ask("KeyTable");
    // The first two values are counts and the rest are the mismatching entries. Without this
    // check, begin() + 2 could step past the end of a short result.
    ASSERT_GE(o.size(), 2u);
    EXPECT_EQ(49.0, o[0]);
    EXPECT_EQ(49.0, o[1]) << "the names are distinct";
    EXPECT_EQ(std::vector<double>(), std::vector<double>(o.begin() + 2, o.end())) << "entries whose parse differs";
    // The first ten are the keypad digits.
    for (int digit = 0; digit < 10; ++digit)
    {
        const std::string name = "[" + std::to_string(digit) + "]";
        // For "[5]" this expects modifier bits 16, key code 256 + 5 = 261 and the character '5',
        // which is 53.
        EXPECT_EQ((std::vector<double>{ 4, 16, double(256 + digit), double('0' + digit) }), Ask("ParseKey", Chars(name.c_str())));
    }
}

TEST_F(GUIBindingScriptTest, EqualEventsHashAlikeAndServeAsTableKeys)
{
    const std::vector<double> o = Ask("Equality");
    // Thirteen flags, then two hash codes. The hashes are compared with each other and not with
    // constants.
    ASSERT_EQ(15u, o.size());
    EXPECT_EQ((std::vector<double>{ 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1 }), std::vector<double>(o.begin(), o.begin() + 13));
    EXPECT_EQ(o[14], o[13]) << "a key event hashes its key code and modifiers";
}

TEST_F(GUIBindingScriptTest, TheCommandNameIsAnOwnedTextReplacedFreedAndCopied)
{
    EXPECT_EQ((std::vector<double>{ 1, 1, 1, 1, 1, 1 }), Ask("CommandName"));
}

TEST_F(GUIBindingScriptTest, ConvertingAStringFreesTheOldTextAndGivesAFreshCopy)
{
    // A null old text is allowed; each later call frees the text it is given
    // (the sanitized build reports a leak or a second free).
    void* first = ZorvaEngine_Event_ConvertStringToCString(nullptr, mono_string_new(mono_domain_get(), "Pause"));
    // The caller owns the returned text and hands it on: first goes into the second call, second
    // into the last, and the last result is freed here. Once passed on, a pointer must not be read
    // again.
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("Pause", static_cast<const char*>(first));
    // The two escaped bytes are one accented letter in UTF-8, so a conversion that cut or widened
    // single bytes would show.
    void* second = ZorvaEngine_Event_ConvertStringToCString(first, mono_string_new(mono_domain_get(), "Resume \xc3\xa9"));
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("Resume \xc3\xa9", static_cast<const char*>(second));
    MonoString* back = ZorvaEngine_Event_ConvertCStringToString(second);
    EXPECT_EQ("Resume \xc3\xa9", ScriptingStringToStdString(back));
    // A null C text reads back as an empty managed string, not as null; mono_string_length needs a
    // real string.
    EXPECT_EQ(0, mono_string_length(ZorvaEngine_Event_ConvertCStringToString(nullptr)));
    // A null string still frees the old text and gives back an owned empty text, so the caller has
    // one more block to free.
    void* empty = ZorvaEngine_Event_ConvertStringToCString(second, nullptr);
    ASSERT_NE(nullptr, empty);
    EXPECT_STREQ("", static_cast<const char*>(empty));
    // Freed with std::free, so the conversion has to allocate with the matching C allocator and
    // not with new.
    std::free(empty);
}

// ---------------------------------------------------------------- the clip stack

TEST_F(GUIBindingScriptTest, ANativePushRewritesTheScriptsEventMousePositionInPlace)
{
    // (50, 60) inside (10, 20, 100, 100) scrolled by 5: (35, 40); back after the pop.
    EXPECT_EQ((std::vector<double>{ 35, 40, 1, 50, 60 }), Ask("MouseRewrite"));
}

TEST_F(GUIBindingScriptTest, TheShortPushFormsEqualTheFullFormWithTheCurrentEvent)
{
    const std::vector<std::vector<double>> cases = {
        { 10, 20, 100, 50, 0, 0 },
        { 30, 10, 20, 20, 0, 0 },
        { 0, 0, 64, 64, 4, -6 },
    };
    for (const std::vector<double>& c : cases)
    {
        const std::vector<double> o = Ask("ClipShortForms", c);
        // The result is two halves of 15 values, one per way of pushing, compared with each other.
        // The test therefore needs no expected clip numbers, and the size check keeps the half-way
        // iterators valid.
        ASSERT_EQ(30u, o.size());
        EXPECT_EQ(std::vector<double>(o.begin() + 15, o.end()), std::vector<double>(o.begin(), o.begin() + 15))
            << "rect " << c[0] << "," << c[1] << " scroll " << c[4] << "," << c[5];
    }
}

TEST_F(GUIBindingScriptTest, GizmosDrawNothingAndReadWhiteAndTheIdentity)
{
    std::vector<double> expected = { 1, 1, 1, 1 };
    // Positions 0, 5, 10 and 15 of a 4 x 4 matrix are its diagonal. The identity reads the same by
    // rows or by columns, so the storage order does not matter.
    for (int i = 0; i < 16; ++i)
        expected.push_back(i % 5 == 0 ? 1 : 0);
    EXPECT_EQ(expected, Ask("Gizmo"));
}

// ---------------------------------------------------------------- styles

TEST_F(GUIBindingScriptTest, EverySettingOfAStyleLandsInItsNativeRecord)
{
    const std::vector<double> o = Ask("StyleSetters");
    // The record's address, the instance ID of the background texture, and that of the font.
    ASSERT_EQ(3u, o.size());
    const GUIStyle& r = Record(o[0]);
    // The order must follow the one in which the probe numbers the states, since the loop tells
    // them apart by index: state 0 has red 0.1 and state 7 has red 0.8.
    const GUIStyleState* states[] = { &r.m_Normal,   &r.m_Hover,   &r.m_Active,   &r.m_Focused,
                                      &r.m_OnNormal, &r.m_OnHover, &r.m_OnActive, &r.m_OnFocused };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(0.1f * float(i + 1), states[i]->textColor.r) << "state " << i;
        EXPECT_FLOAT_EQ(0.5f, states[i]->textColor.g) << "state " << i;
        // One state alone gets a background, the sixth (m_OnHover). The others must keep instance
        // ID 0, so a background written to the wrong state is noticed.
        EXPECT_EQ(i == 5 ? int(o[1]) : 0, states[i]->background.GetInstanceID()) << "state " << i;
    }
    // Set in the order border, margin, padding, overflow.
    const RectOffset* offsets[] = { &r.m_Border, &r.m_Margin, &r.m_Padding, &r.m_Overflow };
    for (int i = 0; i < 4; ++i)
    {
        // Each side has a number of its own: the margin, at index 1, expects 11, 12, 13 and 14.
        // Swapped sides or swapped offsets cannot pass.
        EXPECT_EQ(10 * i + 1, offsets[i]->left) << "offset " << i;
        EXPECT_EQ(10 * i + 2, offsets[i]->right) << "offset " << i;
        EXPECT_EQ(10 * i + 3, offsets[i]->top) << "offset " << i;
        EXPECT_EQ(10 * i + 4, offsets[i]->bottom) << "offset " << i;
    }
    EXPECT_EQ(int(o[2]), r.m_Font.GetInstanceID());
    EXPECT_EQ(3, r.m_ImagePosition);
    EXPECT_EQ(8, r.m_Alignment);
    EXPECT_TRUE(r.m_WordWrap);
    // 0 differs from the managed default of 1, so this shows that the setter took effect.
    EXPECT_EQ(0, r.m_TextClipping);
    EXPECT_EQ(Vector2f(1.5f, -2.5f), r.m_ContentOffset);
    EXPECT_EQ(Vector2f(3.5f, 4.5f), r.m_ClipOffset);
    EXPECT_EQ(120.0f, r.m_FixedWidth);
    EXPECT_EQ(30.0f, r.m_FixedHeight);
    EXPECT_EQ(14, r.m_FontSize);
    EXPECT_EQ(2, r.m_FontStyle);
}

TEST_F(GUIBindingScriptTest, ANewStyleAppliesItsDefaults)
{
    const std::vector<double> o = Ask("NewStyle");
    ASSERT_EQ(7u, o.size());
    EXPECT_EQ((std::vector<double>{ 1, 0, 1, 1, 1, 1 }), std::vector<double>(o.begin() + 1, o.end()));
    const GUIStyle& r = Record(o[0]);
    EXPECT_EQ(1, r.m_TextClipping) << "the managed default clips";
    EXPECT_EQ(0, r.m_Normal.background.GetInstanceID());
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), r.m_Normal.textColor);
    EXPECT_EQ(0, r.m_Font.GetInstanceID());
}

TEST_F(GUIBindingScriptTest, AssignedStatesAndOffsetsAreCopiedAndStayUnowned)
{
    const std::vector<double> o = Ask("CopiesOnAssignment");
    ASSERT_EQ(6u, o.size());
    EXPECT_EQ((std::vector<double>{ 0, 1, 1, 1, 1 }), std::vector<double>(o.begin() + 1, o.end()));
    const GUIStyle& r = Record(o[0]);
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), r.m_Hover.textColor) << "the later change of the assigned state stays out";
    EXPECT_EQ(1, r.m_Padding.left);
    EXPECT_EQ(4, r.m_Padding.bottom);
}

TEST_F(GUIBindingScriptTest, AStylesCopyOwnsItsOwnPartsAndRecord)
{
    const std::vector<double> o = Ask("Owners");
    ASSERT_EQ(6u, o.size());
    EXPECT_EQ(12.0, o[0]);
    EXPECT_EQ(12.0, o[1]);
    // Two addresses, so two records. The values below differ between source and copy as well: if
    // the two shared a state or a margin, one check of each pair would fail.
    EXPECT_NE(o[2], o[3]);
    EXPECT_EQ(1.0, o[4]) << "the copy takes the name";
    EXPECT_EQ(0.0, o[5]) << "the copy has states of its own";
    const GUIStyle& source = Record(o[2]);
    const GUIStyle& copy = Record(o[3]);
    EXPECT_EQ(ColorRGBAf(0.5f, 0.5f, 0.5f, 1), source.m_Normal.textColor);
    EXPECT_EQ(7, source.m_Margin.top);
    EXPECT_EQ(ColorRGBAf(0, 0, 1, 1), copy.m_Normal.textColor);
    EXPECT_EQ(8, copy.m_Margin.top);
    EXPECT_EQ(11, copy.m_FontSize);
}

TEST_F(GUIBindingScriptTest, ScreenSizesTakeTheFixedSizeOrRoundTheContentAndPaddingUp)
{
    struct Case
    {
        double fixedWidth, fixedHeight, left, right, top, bottom, width, height;
        double screenWidth, screenHeight;
    };
    // Each axis is worked out alone. In the first row 10.2 + 2 + 3 = 15.2 rounds up to 16, and in
    // the second 7.01 + 1 + 1 = 9.01 rounds up to 10. A fixed size other than 0 replaces its axis
    // whatever the content: 1000 becomes 40.
    const Case cases[] = {
        { 0, 0, 2, 3, 0, 0, 10.2, 7, 16, 7 },
        { 0, 0, 0, 0, 1, 1, 10, 7.01, 10, 10 },
        { 30, 0, 2, 3, 4, 5, 10.2, 7, 30, 16 },
        { 0, 25, 2, 3, 4, 5, 10.2, 7, 16, 25 },
        { 40, 20, 2, 3, 4, 5, 1000, 1000, 40, 20 },
    };
    for (const Case& c : cases)
        EXPECT_EQ((std::vector<double>{ c.screenWidth, c.screenHeight }),
                  Ask("ScreenSize", { c.fixedWidth, c.fixedHeight, c.left, c.right, c.top, c.bottom, c.width, c.height }))
            << c.fixedWidth << " x " << c.fixedHeight << " content " << c.width << " x " << c.height;
    // Fixed height 0, word wrap and an image position other than image only.
    const std::vector<std::vector<double>> dependence = {
        { 0, 1, 0, 1 }, { 0, 1, 3, 1 }, { 0, 1, 2, 0 }, { 0, 0, 0, 0 }, { 12, 1, 0, 0 },
    };
    // The first three numbers of a row are the inputs and the fourth is the expected answer.
    for (const std::vector<double>& d : dependence)
        EXPECT_EQ(std::vector<double>{ d[3] }, Ask("HeightDependsOnWidth", { d[0], d[1], d[2] }))
            << d[0] << " " << d[1] << " " << d[2];
}

TEST_F(GUIBindingScriptTest, OffsetsGrowAndShrinkRectanglesByTheirFourSides)
{
    struct Case
    {
        double left, right, top, bottom, x, y, width, height;
        double grownX, grownY, grownWidth, grownHeight;
    };
    // Growing moves the corner out by left and top and adds both sides to the size: 10 - 1 = 9, 20
    // - 3 = 17, 30 + 1 + 2 = 33, 40 + 3 + 4 = 47. Negative offsets work the same way inwards: a
    // left of -2 moves x from 0 to 2.
    const Case cases[] = {
        { 1, 2, 3, 4, 10, 20, 30, 40, 9, 17, 33, 47 },
        { 0, 0, 0, 0, 5, 5, 1, 1, 5, 5, 1, 1 },
        { -2, 6, 0, -1, 0, 0, 10, 10, 2, 0, 14, 9 },
    };
    for (const Case& c : cases)
    {
        // After the grown rectangle the probe returns the starting rectangle again, then the
        // horizontal and the vertical sum of the offsets.
        const std::vector<double> o = Ask("RectOffsets", { c.left, c.right, c.top, c.bottom, c.x, c.y, c.width, c.height });
        EXPECT_EQ((std::vector<double>{ c.grownX, c.grownY, c.grownWidth, c.grownHeight, c.x, c.y, c.width, c.height,
                                        c.left + c.right, c.top + c.bottom, 1 }),
                  o)
            << c.left << " " << c.right << " " << c.top << " " << c.bottom;
    }
}

TEST_F(GUIBindingScriptTest, TheLineHeightIsTheRecordsRounded)
{
    const std::vector<double> o = Ask("LineHeight");
    ASSERT_EQ(2u, o.size());
    GUIStyle& record = const_cast<GUIStyle&>(Record(o[1]));
    const float native = record.GetLineHeight();
    EXPECT_GT(native, 0.0f) << "the test font is the default style font";
    // nearbyint follows the current rounding mode, by default halves to the even number: 12.5
    // becomes 12, where std::round would give 13. The comparison relies on the managed side
    // rounding halves alike.
    EXPECT_EQ(double(std::nearbyint(native)), o[0]);
}

TEST_F(GUIBindingScriptTest, TheCursorShowsForTheFirstHalfOfEachBlinkAfterTheLastInput)
{
    struct Case
    {
        double speed, lastInput, now;
        bool shown;
    };
    // The speed is the length of a whole blink in seconds. With 2, a cursor 0.9 s after the input
    // shows, at 1.1 s it is hidden, and at 2.2 s it is 0.2 s into the next blink and shows again.
    // With 0.5, 0.3 s is past the half at 0.25 s. A speed of 0 does not blink.
    const Case cases[] = {
        { 2, 10, 10, true },   { 2, 10, 10.9f, true }, { 2, 10, 11.1f, false }, { 2, 10, 11.9f, false },
        { 2, 10, 12.2f, true }, { 2, 10, 13.5f, false }, { 0, 10, 11.5f, true }, { 0.5, 3, 3.3f, false },
    };
    for (const Case& c : cases)
    {
        const std::vector<double> o = Ask("CursorColour", { c.speed, c.lastInput, c.now });
        // A shown cursor is the green the probe's skin uses; a hidden one is all zeros, alpha
        // included.
        const std::vector<double> expected = c.shown ? std::vector<double>{ 0, 1, 0, 1 } : std::vector<double>{ 0, 0, 0, 0 };
        EXPECT_EQ(expected, o) << "speed " << c.speed << " now " << c.now;
    }
    // No current skin: a white cursor that does not blink.
    EXPECT_EQ((std::vector<double>{ 1, 1, 1, 1 }), Ask("CursorColour", { -1, 10, 11.5 }));
}

TEST_F(GUIBindingScriptTest, TheBlinkStartsAtTheLastMouseDownUpOrKeyDown)
{
    // Lets the clock move on first, since the stamp is expected to be above 0.
    RunFrames(3);
    InputEvent down;
    down.type = InputEvent::kMouseDown;
    GetGUIManager().QueueEvent(down);
    const float stamped = GetGUIManager().GetLastInputTime();
    EXPECT_GT(stamped, 0.0f);
    EXPECT_EQ(std::vector<double>{ stamped }, Ask("FlashOffset"));
    InputEvent drag;
    drag.type = InputEvent::kMouseDrag;
    // Time has to pass before the drag. Otherwise a drag that wrongly set the stamp would write
    // the same value and go unnoticed.
    RunFrames(2);
    GetGUIManager().QueueEvent(drag);
    EXPECT_EQ(std::vector<double>{ stamped }, Ask("FlashOffset")) << "a drag is no input for the cursor";
}

TEST_F(GUIBindingScriptTest, ANameBecomesTheCurrentSkinsStyleOrAnErrorWithoutOne)
{
    LogCapture log;
    EXPECT_EQ((std::vector<double>{ 1, 1, 1, 1, 1, 1 }), Ask("FromName"));
    EXPECT_EQ(1u, log.CountContaining("\"button\"")) << "only the look-up without a skin is an error";
}

TEST_F(GUIBindingScriptTest, DrawingWithAControlIDTakesItsFlagsFromTheGUIState)
{
    struct Case
    {
        double x, y, hot, keyboard, inside, enabled, showFocus;
        double hover, active, focus;
    };
    // The control drawn has ID 5. Active needs it hot and the mouse in its rectangle, but not in
    // the clip: the sixth row is active without hover. Disabling the GUI takes away active and
    // focus and leaves hover. Focus needs the keyboard control to be 5 and the focus flag set,
    // wherever the mouse is.
    const Case cases[] = {
        { 20, 15, 0, 0, 1, 1, 1, 1, 0, 0 },
        // Another control hot: no hover even with the mouse inside.
        { 20, 15, 9, 0, 1, 1, 1, 0, 0, 0 },
        { 20, 15, 5, 0, 1, 1, 1, 1, 1, 0 },
        // Outside the rectangle (right edge excluded), or the clip.
        { 60, 15, 5, 0, 1, 1, 1, 0, 0, 0 },
        { 20, 15, 0, 0, 0, 1, 1, 0, 0, 0 },
        { 20, 15, 5, 0, 0, 1, 1, 0, 1, 0 },
        { 20, 15, 5, 5, 1, 0, 1, 1, 0, 0 },
        { 90, 90, 0, 5, 1, 1, 1, 0, 0, 1 },
        { 90, 90, 0, 5, 1, 1, 0, 0, 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ((std::vector<double>{ c.hover, c.active, c.focus }),
                  Ask("ControlFlags", { c.x, c.y, c.hot, c.keyboard, c.inside, c.enabled, c.showFocus }))
            << "at " << c.x << "," << c.y << " hot " << c.hot << " keyboard " << c.keyboard << " inside " << c.inside
            << " enabled " << c.enabled;
}

TEST_F(GUIBindingScriptTest, ContentTemporariesAreSharedPerKindAndHashesFollowTheText)
{
    EXPECT_EQ((std::vector<double>{ 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1 }), Ask("ContentTemporaries"));
}

TEST_F(GUIBindingScriptTest, ACollectedStylesRecordIsFreedOnTheMainThreadNotTheFinalizers)
{
    // Called before the baseline is taken, so records that this first use leaves behind are part
    // of the count.
    Ask("TouchStyles");
    CollectGarbageAndRunReleases();
    const int records = GetScriptStyleRecordCount();
    Ask("DropStyles", { 20 });
    // Dropping the styles alone frees nothing: the 20 records stay until their queued releases
    // run.
    EXPECT_EQ(records + 20, GetScriptStyleRecordCount());
    // The collector scans conservatively: collect until every finalizer ran.
    for (int attempt = 0; attempt < 20 && GetScriptStyleRecordCount() != records; ++attempt)
    {
        // Splits a collection in two. The count has to stay put while finalizers run and may fall
        // only in the release step after it, which keeps the freeing of records off the finalizer
        // thread.
        const int before = GetScriptStyleRecordCount();
        CollectGarbageAndRunFinalizers();
        EXPECT_EQ(before, GetScriptStyleRecordCount()) << "the finalizers only queued the releases";
        RunQueuedFinalizerReleases();
    }
    // An exact match: records left after the 20 attempts fail it, and so does a count that falls
    // too far.
    EXPECT_EQ(records, GetScriptStyleRecordCount());
}

namespace
{
// The bytes the native heap has handed out and not had back, in every arena.
size_t NativeHeapInUse()
{
    // uordblks counts the bytes in use inside the arenas and hblkhd the blocks the allocator
    // mapped separately, so both are needed for the total. mallinfo2 belongs to glibc.
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}
} // namespace

TEST_F(GUIBindingScriptTest, CollectedEventsFreeTheirCommandNamesOnTheMainThreadSoTheHeapStaysFlat)
{
    // One batch carries 10000 * 257 = 2,570,000 bytes of names, the measure for both limits below.
    const int batch = 10000, nameLength = 256;
    // 10^5 names of 256 bytes and their terminators: 26 MB if none is freed.
    const double namesOfABatch = double(batch) * (nameLength + 1);
    // Lives through the whole test, so its own name is in every measurement and cancels out.
    InputEvent named;
    named.SetCommandName(std::string(nameLength, 'e').c_str());
    struct Case
    {
        const char* what;
        // Makes a batch of named events that nothing holds.
        std::function<void()> makeBatch;
    };
    const Case cases[] = {
        { "names set by scripts", [&] { Ask("DropNamedEvents", { double(batch), double(nameLength) }); } },
        { "copies of a named event", [&] { Ask("DropEventCopies", { double(batch), double(nameLength) }); } },
        // The copy each GUI pass hands its scripts.
        { "the engine's copies of a named record",
          [&] {
              // An ASSERT inside a lambda returns from the lambda alone: a failure ends this
              // batch, not the test.
              for (int i = 0; i < batch; ++i)
                  ASSERT_NE(nullptr, CreateScriptingEventCopy(named));
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One batch first: the methods compiled, the release queue grown.
        c.makeBatch();
        CollectGarbageAndRunReleases();
        // Measured after the warm-up batch has been made and released, so one-time allocations do
        // not look like growth.
        const size_t before = NativeHeapInUse();
        size_t highest = before;
        for (int round = 0; round < 10; ++round)
        {
            c.makeBatch();
            const size_t made = NativeHeapInUse();
            CollectGarbageAndRunFinalizers();
            // If the finalizers freed the names themselves, the heap would fall by about 2,570,000
            // bytes here. The check allows a fall of a quarter of that, 642,500 bytes.
            const size_t finalized = NativeHeapInUse();
            // The finalizers only queued the releases (the collection itself
            // gives back a little of the runtime's own memory).
            EXPECT_GT(double(finalized), double(made) - namesOfABatch / 4) << "round " << round;
            RunQueuedFinalizerReleases();
            // Sampled after the releases, so it keeps the largest remainder between rounds and not
            // the peak while a batch is alive. The limit below is 2,570,000 / 40 = 64,250 bytes,
            // the names of 250 events out of 100,000.
            highest = std::max(highest, NativeHeapInUse());
        }
        // Flat: not even one event in a hundred keeps its name.
        EXPECT_LT(double(highest) - double(before), namesOfABatch / 40)
            << "after 10^5 events the heap holds " << (double(NativeHeapInUse()) - double(before)) << " bytes more";
    }
}

// ---------------------------------------------------------------- the GUI, lists, skins and the copy buffer

TEST_F(GUIBindingScriptTest, TheGUIDepthStartsAt1AndTheFlagsAndColoursReachTheNativeState)
{
    // The three fractions go to red, green and blue of three different colours, so a colour stored
    // in the wrong place or channel is seen below.
    const std::vector<double> o = Ask("GUIState", { 4, 0, 0.25, 0.5, 0.75 });
    EXPECT_EQ((std::vector<double>{ 1, 4, 0 }), o);
    EXPECT_EQ(4, GetGUIManager().GetDepth());
    EXPECT_FALSE(GetGUIEnabled());
    EXPECT_EQ(ColorRGBAf(0.25f, 0, 0, 1), GetGUIColor());
    EXPECT_EQ(ColorRGBAf(0, 0.5f, 0, 1), GetGUIBackgroundColor());
    EXPECT_EQ(ColorRGBAf(0, 0, 0.75f, 1), GetGUIContentColor());
    // Turns the GUI on again, which shows that the flag reaches the native state in both
    // directions.
    Ask("GUIState", { 1, 1, 1, 1, 1 });
    EXPECT_TRUE(GetGUIEnabled());
}

TEST_F(GUIBindingScriptTest, ControlIDListsHandOutIDsByHintAndRefuseAGoneList)
{
    IDList list;
    // The script works on this stack object through its address, so the list must outlive the
    // call.
    const std::vector<double> o = Ask("IDLists", { double(reinterpret_cast<uintptr_t>(&list)) });
    ASSERT_EQ(7u, o.size());
    EXPECT_NE(o[0], o[1]);
    EXPECT_EQ(o[0], o[2]) << "after a reset a hint gets its ID again";
    EXPECT_EQ(o[1], o[3]) << "after a skip the skipped-to entry comes next";
    // Four IDs were handed out, yet there are two entries: after the reset and after the skip,
    // existing entries were used again. Each entry pairs a hint with its ID.
    ASSERT_EQ(2u, list.entries.size());
    EXPECT_EQ(7, list.entries[0].first);
    EXPECT_EQ(int(o[0]), list.entries[0].second);
    EXPECT_EQ((std::vector<double>{ 1, 1, 1 }), std::vector<double>(o.begin() + 4, o.end()))
        << "each raises NullReferenceException with its message";
}

TEST_F(GUIBindingScriptTest, OnlyTheGameSkinModeHasASkinAndWithoutTheResourceThereIsNone)
{
    // This host's built-in resources hold no skin: every mode gives null,
    // the same (null) answer twice.
    EXPECT_EQ((std::vector<double>{ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }), Ask("LoadSkins"));
}

TEST_F(GUIBindingScriptTest, TheCopyBufferRoundTripsUTF8ThroughTheDevice)
{
    // Lives on the stack, so it has to be uninstalled before the test returns.
    CopyBufferDevice device;
    DeviceScripting* previous = SetDeviceScripting(&device);
    EXPECT_EQ((std::vector<double>{ 1, 1, 1 }), Ask("CopyBuffer"));
    // The check above is an EXPECT, which does not return on failure, so this line is still
    // reached.
    SetDeviceScripting(previous);
    EXPECT_EQ("", device.text) << "a null text is the empty text";
}

TEST_F(GUIBindingScriptTest, TheUtilityFlagsReachTheManagerAndTheInputManager)
{
    const std::vector<double> o = Ask("UtilityFlags", { -1, 4321, 1 });
    // The mouse-used flag is only set during a repaint pass.
    EXPECT_EQ((std::vector<double>{ -1, 1, 0, 0 }), o);
    EXPECT_EQ(-1, GetGUIManager().GetKeyboardDirection());
    EXPECT_EQ(4321, GetGUIManager().GetKeyboardScriptInstanceID());
    EXPECT_TRUE(GetGUIManager().GetHasKeyboardControl()) << "set whatever the argument";
    EXPECT_TRUE(GetGUIManager().GetDidGUIWindowsEatLastEvent());
    EXPECT_TRUE(m_Input->GetTextFieldInput());
    EXPECT_EQ((std::vector<double>{ 1, 1 }), Ask("DispatcherHook"));
}

TEST_F(GUIBindingScriptTest, DrawingCallsReadTheirArgumentRecordsAtTheRuntimesOffsetsAndTheGUIMaterialsAreTheNativeOnes)
{
    InitializeShaderLibrary();
    // The look-up is process-wide; the previous one is kept and put back at the end.
    GUIShaderLookup previous = SetGUIShaderLookup(&ShaderFromContent);
    InitializeBuiltinTextures();
    // Declared outside the inner block, so it outlives the scope that installs it as the current
    // device.
    RecordingGfxDevice device;
    {
        ScopedGfxDevice scoped(device);
        SetGUIEnabled(true);
        // Drops whatever was recorded while setting up, so that the quads and text draws counted
        // below come from the probe.
        device.ClearCalls();
        const std::vector<double> o = Ask("DrawThroughRecords");
        ASSERT_EQ(1u, o.size());
        const std::vector<DrawnQuad> quads = Quads(device);
        // The background of each draw, snapped to whole pixels as the record draws it.
        ASSERT_EQ(3u, quads.size());
        EXPECT_EQ(Rectf(10, 11, 101, 20), quads[0].rect);
        EXPECT_EQ(Rectf(0, 40, 60, 12), quads[1].rect);
        EXPECT_EQ(Rectf(10, 11, 100, 20), quads[2].rect);
        EXPECT_EQ(1, TextDraws(device)) << "only the draw with a text draws text";
        // The scripts' objects and the cached text meshes are let go while the recording device is
        // still installed, so nothing made on it is left to be released on another device.
        Ask("Release");
        CollectGarbageAndRunReleases();
        TextMeshGenerator2::FlushCache();
        // Both are dereferenced for their instance IDs next, so a missing material has to stop the
        // test here.
        ASSERT_NE(nullptr, GetGUIBlendMaterial());
        ASSERT_NE(nullptr, GetGUIBlitMaterial());
        EXPECT_EQ((std::vector<double>{ double(GetGUIBlendMaterial()->GetInstanceID()),
                                        double(GetGUIBlitMaterial()->GetInstanceID()), 1 }),
                  Ask("Materials"));
        EXPECT_NE(nullptr, GetGUIClipTexture());
    }
    SetGUIShaderLookup(previous);
}
