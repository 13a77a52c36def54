/*
 * Checks that a screenshot name written by a script is either accepted as a file name or refused
 * with one log entry. Names go through the AppProbe script as managed strings, and the outcome is
 * read from the pending request and the captured log. The request is shared state that outlives a
 * test, so each test ends by using it up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <mono/jit/jit.h>

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// A managed string of the UTF-16 units, NUL characters and all.
MonoString* ManagedString(const std::u16string& units)
{
    // The length is passed explicitly, so a NUL inside the text does not end the string.
    return mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(units.data()),
                                 static_cast<int>(units.size()));
}

class ScreenshotBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScriptTime();
        m_GameObject = NewActiveGameObject("Camera Man");
        m_Probe = AddTestScript(*m_GameObject, "AppProbe");
    }
    void TearDown() override
    {
        // Whatever a case left pending is not taken by a later test.
        CaptureScreenshotNow();
        DestroyTestGameObject(m_GameObject);
        TakeTrace();
    }

    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Probe = nullptr;
};

TEST_F(ScreenshotBindingTest, AScriptsScreenshotStaysInsideDocumentsUnderTheNameItWrote)
{
    CallScript(*m_Probe, "Screenshot", reinterpret_cast<MonoObject*>(ManagedString(u"board.png")));
    ASSERT_TRUE(IsScreenshotRequested());
    EXPECT_EQ("board.png", LastPathComponent(GetRequestedScreenshotPath()));
    // Kept for comparison: a refused name must leave this earlier request untouched.
    const std::string accepted = GetRequestedScreenshotPath();

    // Explicit lengths keep the NUL in the names: "shot", NUL and ".png" make 9 units. Reasons
    // count UTF-8 bytes, so 300 two-byte letters put the NUL at byte 600.
    const struct
    {
        std::u16string name;
        const char* reason;
    } refused[] = {
        { u"../../x.png", "leads out of the Documents folder" },
        { u"/../x.png", "leads out of the Documents folder" },
        { std::u16string(u"shot\0.png", 9), "control character (0x00 at byte 4)" },
        // Long and not ASCII: past the conversion's short-string path.
        { std::u16string(300, u'\u00e9') + std::u16string(u"\0.png", 5), "control character (0x00 at byte 600)" },
    };
    for (const auto& c : refused)
    {
        LogCapture capture;
        CallScript(*m_Probe, "Screenshot", reinterpret_cast<MonoObject*>(ManagedString(c.name)));
        ASSERT_EQ(1u, capture.Count()) << c.reason;
        EXPECT_NE(std::string::npos, capture.Entries()[0].message.find(c.reason)) << capture.Entries()[0].message;
        EXPECT_EQ(accepted, GetRequestedScreenshotPath()) << c.reason;
    }
}
}
