// The basic controls on the script host (Tests/Managed/GUIControlScripts.cs),
// each run by the GUI manager for a sequence of events: presses and
// releases inside and outside, drags, another control hot, the GUI
// disabled; the repeat button in the repaints of a held press; and the
// texture call's scale modes as the records the texture drawer receives on
// the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIDrawing.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Tests/Runtime/ExportGenerated/GUI/GUIScriptTestSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/GUIDrawRecording.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// The call matters rather than the value: its initialiser runs during static initialisation, so
// the Mono environment is added before the first test starts.
const bool gEnvironment = AddMonoTestEnvironment();

int MainTexID()
{
    return GetShaderPropertyID("_MainTex");
}

// Use sends these values to the managed probe as plain numbers, so the order here has to agree
// with the numbering the probe uses. Inserting a control in the middle shifts the ones after it.
enum Control
{
    kButton,
    kRepeat,
    kToggle,
    kLabel,
    kBox,
    kTexture,
};

// Each test drives one scripted object through the GUI manager and compares text: the probe writes
// a trace while the GUI passes run, Run collects it step by step, and the recording device
// supplies the quad counts.
class GUIControlScriptTest : public ::testing::Test
{
protected:
    // The game skin comes from the default game's built-in resources,
    // which stay open for the program.
    static void SetUpTestSuite()
    {
        OpenGameSkinForScripts();
    }
    // The host starts first because the probe calls need it, and the screen is up before the
    // object exists. The last TakeTrace throws away whatever starting up has traced, so a test's
    // first line comes from its own first step.
    void SetUp() override
    {
        m_Host.Start();
        m_Screen.Start(320, 480);
        CallProbe("GUIControlProbe", "Reset", {});
        m_Object = NewActiveGameObject("Controls");
        m_Probe = AddTestScript(*m_Object, "GUIControlProbe");
        TakeTrace();
    }
    // The object goes first and the host last. Garbage is collected before both stops, so releases
    // run while the screen and the host are still up, and the closing TakeTrace keeps leftover
    // text from the next test.
    void TearDown() override
    {
        DestroyTestGameObject(m_Object);
        CallProbe("GUIControlProbe", "Reset", {});
        CollectGarbageAndRunReleases();
        m_Screen.Stop();
        m_Host.Stop();
        TakeTrace();
    }

    // Steps are "down x y", "up x y", "drag x y" (queued and dispatched as a
    // frame's input) and "repaint x y" (the frame's repaint with the mouse
    // there). The trace of every pass but layout, one line a pass; after a
    // repaint, "quads N": the textured rectangles it drew.
    std::string Run(const std::vector<std::string>& steps)
    {
        std::string out;
        for (const std::string& step : steps)
        {
            // A step splits at the spaces: "down 50 30" gives the verb "down", x 50 and y 30.
            // Missing numbers would leave the position at 0.
            std::istringstream words(step);
            std::string verb;
            float x = 0, y = 0;
            words >> verb >> x >> y;
            InputEvent event;
            event.mousePosition = Vector2f(x, y);
            event.button = 0;
            event.clickCount = 1;
            // The recording keeps growing from step to step, so the count is taken before the
            // event, and only the difference afterwards belongs to this step.
            const size_t drawnBefore = m_Screen.Recording().GetRecordingDynamicVBO().DrawnChunks().size();
            if (verb == "repaint")
            {
                event.type = InputEvent::kRepaint;
                GetGUIManager().DoGUIEvent(event, false);
            }
            else
            {
                // Whatever is neither "down", "up" nor "repaint" becomes a drag, so a misspelt
                // verb in a table shows up as an unexpected MouseDrag line and not as an error.
                event.type = verb == "down" ? InputEvent::kMouseDown
                             : verb == "up" ? InputEvent::kMouseUp
                                            : InputEvent::kMouseDrag;
                // The queue is sent off after each single event. Queuing several first would run
                // their passes together, and their traces could no longer be told apart by step.
                GetGUIManager().QueueEvent(event);
                GetGUIManager().SendQueuedEvents();
            }
            std::string trace = TakeTrace();
            if (verb == "repaint")
                trace += "|quads " +
                         std::to_string(m_Screen.Recording().GetRecordingDynamicVBO().DrawnChunks().size() - drawnBefore);
            // The line break goes in front of each line but the first, so the result has no
            // trailing newline and can be compared directly with the tables' strings.
            out += (out.empty() ? "" : "\n") + trace;
        }
        return out;
    }
    // Picks the control, then sets its starting state. Flags travel as 1 or 0 because probe
    // arguments are doubles. An otherHot of 0 means that no other control is hot. Call it after
    // Reset, which would otherwise undo it.
    void Use(Control control, bool disabled = false, bool value = false, int otherHot = 0)
    {
        CallProbe("GUIControlProbe", "Use", { double(control) });
        CallProbe("GUIControlProbe", "Setup", { disabled ? 1.0 : 0.0, value ? 1.0 : 0.0, double(otherHot) });
    }

    GUIScriptHost m_Host;
    GUIScriptScreen m_Screen;
    // Created in SetUp and destroyed in TearDown. The probe is a component on it.
    GameObject* m_Object = nullptr;
    MonoBehaviour* m_Probe = nullptr;
};

// One row of the table: the state given to Use before the first step, the steps in Run's notation,
// and the whole trace expected from them.
struct Sequence
{
    // Shown by SCOPED_TRACE when the row fails, so it states the rule under test.
    const char* what;
    Control control;
    bool disabled;
    // The toggle's value before the first step. The rows for the other controls leave it false.
    bool value;
    // The id of a control made hot beforehand, or 0 for none. The row with 777 expects "hot other"
    // after the release, which shows that the button did not take the mouse from it.
    int otherHot;
    std::vector<std::string> steps;
    // One line per step.
    const char* trace;
};

// The control's rectangle is (10, 10, 100, 40): (50, 30) is inside it,
// (200, 30) outside.
const Sequence kSequences[] = {
    { "a button pressed and released inside clicks once", kButton, false, false, 0,
      { "down 50 30", "up 50 30", "repaint 50 30" },
      "MouseDown False used hot this\nMouseUp True used hot none\nRepaint False hot none|quads 1" },
    { "a button pressed inside and released outside does not click, but frees the mouse", kButton, false, false, 0,
      { "down 50 30", "drag 200 30", "up 200 30" },
      "MouseDown False used hot this\nMouseDrag False used hot this\nMouseUp False used hot none" },
    { "a button pressed outside never becomes hot: released inside it neither clicks nor uses the event", kButton,
      false, false, 0, { "down 200 30", "drag 50 30", "up 50 30" },
      "MouseDown False hot none\nMouseDrag False hot none\nMouseUp False hot none" },
    { "a release over a button while another control is hot is that control's", kButton, false, false, 777,
      { "up 50 30" }, "MouseUp False hot other" },
    { "with the GUI disabled a button sees no mouse, and still draws", kButton, true, false, 0,
      { "down 50 30", "up 50 30", "repaint 50 30" },
      "MouseDown False hot none\nMouseUp False hot none\nRepaint False hot none|quads 1" },
    { "a repeat button is true in every repaint while held over it, and in the release there", kRepeat, false, false,
      0,
      { "down 50 30", "repaint 50 30", "repaint 50 30", "drag 200 30", "repaint 200 30", "drag 50 30",
        "repaint 50 30", "up 50 30", "repaint 50 30" },
      "MouseDown False used hot this\nRepaint True hot this|quads 1\nRepaint True hot this|quads 1\n"
      "MouseDrag False hot this\nRepaint False hot this|quads 1\nMouseDrag False hot this\n"
      "Repaint True hot this|quads 1\nMouseUp True used hot none\nRepaint False hot none|quads 1" },
    { "a repeat button released outside is false", kRepeat, false, false, 0, { "down 50 30", "up 200 30" },
      "MouseDown False used hot this\nMouseUp False used hot none" },
    { "a repeat button is never true with the GUI disabled", kRepeat, true, false, 0,
      { "down 50 30", "repaint 50 30" }, "MouseDown False hot none\nRepaint False hot none|quads 1" },
    { "a toggle clicked inside flips once and marks the pass changed", kToggle, false, false, 0,
      { "down 50 30", "up 50 30", "repaint 50 30" },
      "MouseDown False used hot this\nMouseUp True used hot none changed\nRepaint True hot none|quads 1" },
    { "an on toggle clicked goes off", kToggle, false, true, 0, { "down 50 30", "up 50 30" },
      "MouseDown True used hot this\nMouseUp False used hot none changed" },
    { "a toggle pressed inside and released outside keeps its value and the changed flag", kToggle, false, false, 0,
      { "down 50 30", "drag 200 30", "up 200 30" },
      "MouseDown False used hot this\nMouseDrag False used hot this\nMouseUp False used hot none" },
    { "with the GUI disabled a toggle keeps its value", kToggle, true, true, 0, { "down 50 30", "up 50 30" },
      "MouseDown True hot none\nMouseUp True hot none" },
    { "a label names its tooltip only in a repaint with the mouse over it", kLabel, false, false, 0,
      { "down 50 30", "repaint 200 30", "repaint 50 30" },
      "MouseDown tooltip '' hot none\nRepaint tooltip '' hot none|quads 0\nRepaint tooltip 'the tip' hot none|quads 0" },
    { "a box draws in the repaint and takes nothing", kBox, false, false, 0, { "down 50 30", "repaint 50 30" },
      "MouseDown - hot none\nRepaint - hot none|quads 1" },
};

// A trace line reads: event, the control's result, "used" if it consumed the event, who is hot,
// and "changed" if the pass was marked so. For the first row, "MouseUp True used hot none" says
// that the release returned true, was consumed and freed the mouse.
TEST_F(GUIControlScriptTest, ControlsAnswerEachEventOfASequenceAsTheirRulesSay)
{
    for (const Sequence& s : kSequences)
    {
        SCOPED_TRACE(s.what);
        // All rows share one fixture, so the state is cleared before each. A control left hot or a
        // toggle left on would otherwise carry over into the next row.
        CallProbe("GUIControlProbe", "Reset", {});
        Use(s.control, s.disabled, s.value, s.otherHot);
        EXPECT_EQ(s.trace, Run(s.steps));
    }
}

TEST_F(GUIControlScriptTest, ControlsOutsideAGUIPassRaiseTheArgumentError)
{
    CallProbe("GUIControlProbe", "Outside", {});
    const std::string trace = TakeTrace();
    // The probe separates its results with '|', which serves as the delimiter here in place of the
    // newline.
    std::istringstream lines(trace);
    std::string line;
    int raised = 0;
    while (std::getline(lines, line, '|'))
    {
        // Position 0 means that the entry begins with the exception's name. A control that raised
        // nothing, or raised something else, fails here and its text is printed.
        EXPECT_EQ(0u, line.find("ArgumentException(")) << line;
        ++raised;
    }
    // An empty trace would never enter the loop and so would pass without this count. Six is also
    // the number of values in Control.
    EXPECT_EQ(6, raised) << trace;
}

// The texture call's record as the drawer turns it into vertices: the
// screen rectangle (whole pixels) and the texture coordinates' range.
struct TextureRecord
{
    Rectf screen;
    Rectf source;
};

// Takes the smallest and largest position and texture coordinate over the vertices, so neither the
// corners' order nor repeated corners matter. Corners from (20, 10) to (100, 50) give "20 10 80
// 40". The chunk must hold at least one vertex, since v[0] is read unconditionally.
TextureRecord RecordOf(const RecordedChunk& chunk)
{
    const int count = int(chunk.vertices.size() / sizeof(GUITextureVertex));
    const GUITextureVertex* v = reinterpret_cast<const GUITextureVertex*>(chunk.vertices.data());
    // The ranges start at the first vertex and not at 0, because 0 would remain the minimum of a
    // rectangle that begins at 10.
    float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
    float u0 = v[0].uv.x, u1 = u0, w0 = v[0].uv.y, w1 = w0;
    for (int i = 1; i < count; ++i)
    {
        x0 = std::min(x0, v[i].position.x), x1 = std::max(x1, v[i].position.x);
        y0 = std::min(y0, v[i].position.y), y1 = std::max(y1, v[i].position.y);
        u0 = std::min(u0, v[i].uv.x), u1 = std::max(u1, v[i].uv.x);
        w0 = std::min(w0, v[i].uv.y), w1 = std::max(w1, v[i].uv.y);
    }
    return { Rectf(x0, y0, x1 - x0, y1 - y0), Rectf(u0, w0, u1 - u0, w1 - w0) };
}

// Default stream formatting keeps six significant digits, so the tiny float error of a difference
// such as 0.9 - 0.1 disappears and the text is "0.8". Whole numbers print without a decimal point.
std::string Describe(const Rectf& r)
{
    std::ostringstream out;
    out << r.x << " " << r.y << " " << r.width << " " << r.height;
    return out.str();
}

// A 32 x 16 picture (aspect 2) in the 100 x 40 rectangle (aspect 2.5), or
// with the image aspect the call gives.
TEST_F(GUIControlScriptTest, TheThreeScaleModesFitThePictureByItsAspect)
{
    // Made once for all rows, so it has to outlive the Resets inside the loop.
    CallProbe("GUIControlProbe", "MakePicture", { 32, 16 });
    struct Case
    {
        const char* what;
        int mode;
        // 0 stands for the picture's own aspect, here 2.
        float aspect;
        const char* screen;
        const char* source;
    };
    // Cropping at aspect 2 shows 2 / 2.5 = 0.8 of the height, and half of the remaining 0.2 puts
    // the start at 0.1. At aspect 5 it shows 2.5 / 5 = 0.5 of the width from 0.25. Fitting at
    // aspect 2 gives a width of 40 * 2 = 80, moved (100 - 80) / 2 = 10 to x 20. At aspect 5 the
    // height is 100 / 5 = 20, moved 10 down to y 20.
    const Case cases[] = {
        { "stretched: the whole picture over the whole rectangle", 0, 0, "10 10 100 40", "0 0 1 1" },
        { "stretched whatever the aspect", 0, 5, "10 10 100 40", "0 0 1 1" },
        { "cropped, narrower than the rectangle: the middle rows", 1, 0, "10 10 100 40", "0 0.1 1 0.8" },
        { "cropped, wider than the rectangle: the middle columns", 1, 5, "10 10 100 40", "0.25 0 0.5 1" },
        { "cropped at the rectangle's own aspect: the whole picture", 1, 2.5f, "10 10 100 40", "0 0 1 1" },
        { "fitted, narrower: centred across", 2, 0, "20 10 80 40", "0 0 1 1" },
        { "fitted, wider: centred down", 2, 5, "10 20 100 20", "0 0 1 1" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CallProbe("GUIControlProbe", "Reset", {});
        Use(kTexture);
        // The arguments are the scale mode, alpha blending, the image aspect, and a flag that is 1
        // only in the test without a picture.
        CallProbe("GUIControlProbe", "TextureForm", { double(c.mode), 1, c.aspect, 0 });
        const size_t before = m_Screen.Recording().GetRecordingDynamicVBO().DrawnChunks().size();
        EXPECT_EQ("MouseDown - hot none\nRepaint - hot none|quads 1", Run({ "down 50 30", "repaint 50 30" }));
        const std::vector<RecordedChunk>& drawn = m_Screen.Recording().GetRecordingDynamicVBO().DrawnChunks();
        // Guards the back() below: exactly one new chunk means that the last one is this row's,
        // not one left by an earlier row.
        ASSERT_EQ(before + 1, drawn.size());
        const TextureRecord record = RecordOf(drawn.back());
        EXPECT_EQ(c.screen, Describe(record.screen));
        EXPECT_EQ(c.source, Describe(record.source));
    }
}

// The GUI's colour as bytes: each channel clamped to 0..1, times 255,
// truncated.
TEST_F(GUIControlScriptTest, ThePictureIsTintedWithTheGUIColourAsClampedTruncatedBytes)
{
    CallProbe("GUIControlProbe", "MakePicture", { 32, 16 });
    struct Case
    {
        float r, g, b, a;
        ColorRGBA32 bytes;
    };
    // 0.5 gives 127.5 and 0.999 gives 254.745. Rounding would turn them into 128 and 255, so these
    // two channels tell truncation apart. The 2 and the -1 check the clamping at both ends.
    const Case cases[] = {
        { 1, 1, 1, 1, ColorRGBA32(255, 255, 255, 255) },
        { 1, 0.5f, 2, -1, ColorRGBA32(255, 127, 255, 0) },
        { 0.2f, 0.999f, 0, 0.75f, ColorRGBA32(51, 254, 0, 191) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " +
                     std::to_string(c.a));
        CallProbe("GUIControlProbe", "Reset", {});
        Use(kTexture);
        CallProbe("GUIControlProbe", "Tint", { c.r, c.g, c.b, c.a });
        EXPECT_EQ("Repaint - hot none|quads 1", Run({ "repaint 50 30" }));
        const std::vector<DrawnQuad> quads = Quads(m_Screen.Recording());
        ASSERT_FALSE(quads.empty());
        // The recorded colour is in the device's byte order, so the expected one is converted
        // before comparing. A failure prints the recorded bytes as ints, since they would
        // otherwise come out as characters.
        EXPECT_TRUE(ToDeviceByteOrder(c.bytes) == quads.back().color)
            << int(quads.back().color.r) << " " << int(quads.back().color.g) << " " << int(quads.back().color.b) << " "
            << int(quads.back().color.a);
    }
}

TEST_F(GUIControlScriptTest, AlphaBlendPicksTheBlendMaterialAndItsAbsenceTheBlitOne)
{
    CallProbe("GUIControlProbe", "MakePicture", { 32, 16 });
    for (bool blend : { true, false })
    {
        SCOPED_TRACE(blend ? "alpha blend" : "no alpha blend");
        // Both materials are emptied first. The drawer leaves its texture on the material it used,
        // so one left from the previous round would hide a wrong choice.
        GetGUIBlendMaterial()->SetTexture(MainTexID(), nullptr);
        GetGUIBlitMaterial()->SetTexture(MainTexID(), nullptr);
        CallProbe("GUIControlProbe", "Reset", {});
        Use(kTexture);
        CallProbe("GUIControlProbe", "TextureForm", { 0, blend ? 1.0 : 0.0, 0, 0 });
        EXPECT_EQ("Repaint - hot none|quads 1", Run({ "repaint 50 30" }));
        Zorva::Material* used = blend ? GetGUIBlendMaterial() : GetGUIBlitMaterial();
        Zorva::Material* other = blend ? GetGUIBlitMaterial() : GetGUIBlendMaterial();
        EXPECT_NE(nullptr, used->GetTexture(MainTexID()));
        // Without this check, a drawer that set the texture on both materials would pass.
        EXPECT_EQ(nullptr, other->GetTexture(MainTexID()));
    }
}

// With no picture there is no aspect to take: the drawer says so and the
// pass goes on.
TEST_F(GUIControlScriptTest, NoPictureDrawsNothingAndLogsTheDrawersErrorInsteadOfThrowing)
{
    // Stretching needs no aspect, yet it has to report the missing picture just as the other two
    // modes do.
    for (int mode : { 0, 1, 2 })
    {
        SCOPED_TRACE(mode);
        // A new capture for each mode, so that the count of one message applies to that mode
        // alone.
        LogCapture log;
        CallProbe("GUIControlProbe", "Reset", {});
        Use(kTexture);
        CallProbe("GUIControlProbe", "TextureForm", { double(mode), 1, 0, 1 });
        EXPECT_EQ("Repaint - hot none|quads 0", Run({ "repaint 50 30" }));
        EXPECT_EQ(1u, log.CountContaining("DrawGUITexture: texture is null"));
        EXPECT_EQ(0u, log.CountContaining("Exception"));
    }
}
} // namespace
