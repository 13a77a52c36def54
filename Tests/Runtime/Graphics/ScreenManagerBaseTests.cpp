// The platform-neutral screen manager: pending requests applied together at
// the frame's update, the autorotation bits and the cursor state, on a
// subclass that records what the base asks of the platform operations.
#include "Runtime/Graphics/ScreenManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Stands in for a platform: each overridden operation appends its name and arguments to calls and
// changes nothing else. The base therefore still sees the old size and full-screen state after a
// recorded SetResolutionImmediate, and the expected calls below depend on that.
class RecordingScreen : public ScreenManager
{
public:
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override
    {
        calls.push_back(FormatString("SetResolutionImmediate(%d,%d,%d,%d)", width, height, int(fullScreen), refreshRate));
        return true;
    }
    void SetShowCursor(bool show) override { calls.push_back(FormatString("SetShowCursor(%d)", int(show))); }
    void SetLockCursor(bool lock) override { calls.push_back(FormatString("SetLockCursor(%d)", int(lock))); }
    // Sets the base's flag directly, as if the display had switched, without recording a call.
    void SetFullScreenState(bool fullScreen) { m_IsFullScreen = fullScreen; }

    std::vector<std::string> calls;
};
} // namespace

TEST(ScreenManagerBase, EdgeCasesOfRequestsCursorAndAutorotation)
{
    typedef std::vector<std::string> Calls;
    struct Case
    {
        const char* what;
        std::function<void(RecordingScreen&)> act;
        Calls calls;
    };
    // Each expected list is complete and in order, so an empty one means that the base must not
    // call any recorded operation.
    const Case cases[] = {
        { "two resolution requests in one frame apply only the second",
          [](RecordingScreen& s) {
              s.RequestResolution(100, 200, false, 60);
              s.RequestResolution(300, 600, true, 30);
              s.ApplyPendingRequests();
              // The second apply must add no call, which shows that the first one used up the
              // request.
              s.ApplyPendingRequests();
          },
          { "SetResolutionImmediate(300,600,1,30)" } },
        { "a request needs both sides",
          [](RecordingScreen& s) {
              // A width of -1 counts as no request, even though the height is valid.
              s.RequestResolution(-1, 200, false, 60);
              s.ApplyPendingRequests();
          },
          {} },
        { "a full-screen request equal to the current state changes nothing",
          [](RecordingScreen& s) {
              s.RequestFullScreen(false);
              s.ApplyPendingRequests();
          },
          {} },
        { "a full-screen request that differs sets the display up again at the current size",
          [](RecordingScreen& s) {
              // The last request wins, and it is compared with the state when applied, not when
              // made: false equals the state at the time of the request, but differs once the
              // state is set to true.
              s.RequestFullScreen(true);
              s.RequestFullScreen(false);
              s.SetFullScreenState(true);
              s.ApplyPendingRequests();
              // The recorder leaves the state at true, so a request still pending would differ
              // again and add a second call.
              s.ApplyPendingRequests();
          },
          { "SetResolutionImmediate(320,480,0,0)" } },
        { "the resolution goes before the full-screen change",
          [](RecordingScreen& s) {
              // Made in the reverse order on purpose. The full-screen call still carries 320x480,
              // as the recorder did not take over the 640x960 of the call before it.
              s.RequestFullScreen(true);
              s.RequestResolution(640, 960, false, 0);
              s.ApplyPendingRequests();
          },
          { "SetResolutionImmediate(640,960,0,0)", "SetResolutionImmediate(320,480,1,0)" } },
        { "the immediate switch asks only for a change",
          [](RecordingScreen& s) {
              // A new screen is not full screen, so this first call must record nothing.
              s.SetIsFullScreenImmediate(false);
              s.SetIsFullScreenImmediate(true);
          },
          { "SetResolutionImmediate(320,480,1,0)" } },
        { "the cursor focus applies the visibility again",
          [](RecordingScreen& s) { s.SetCursorFocus(true); },
          { "SetShowCursor(1)" } },
        { "hiding the cursor lets go of the lock; showing it does not",
          [](RecordingScreen& s) {
              // The lock is released on hiding only. Neither change reaches SetShowCursor here,
              // where the cursor focus has not been set.
              s.SetShowCursorState(false);
              s.SetShowCursorState(true);
          },
          { "SetLockCursor(0)" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new screen for each case keeps requests and recorded calls from leaking into the next.
        // The size is set before acting because the full-screen cases expect 320x480 in their
        // calls.
        RecordingScreen screen;
        screen.SetSize(320, 480);
        c.act(screen);
        EXPECT_EQ(c.calls, screen.calls);
    }

    // Permission to lock follows the visibility state both ways, while the focus stays false
    // throughout.
    RecordingScreen screen;
    screen.SetShowCursorState(false);
    EXPECT_FALSE(screen.GetAllowCursorLock());
    screen.SetShowCursorState(true);
    EXPECT_TRUE(screen.GetAllowCursorLock());
    EXPECT_FALSE(screen.GetCursorFocus());
}

TEST(ScreenManagerBase, AutorotationClearsOnlyItsOwnBit)
{
    struct Case
    {
        int mask;
        int bit;
        bool allowed;
        int result;
    };
    // Clearing the landscape-left bit, 4, takes 15 to 11, and clearing it again leaves 11, so a
    // bit already clear must not be toggled or subtracted. Allowing adds to the mask: 8 with
    // portrait, 1, gives 9.
    const Case cases[] = {
        { 15, kAutorotateToLandscapeLeft, false, 11 }, { 11, kAutorotateToLandscapeLeft, false, 11 },
        { 0, kAutorotateToLandscapeRight, true, 8 },   { 8, kAutorotateToPortrait, true, 9 },
        { 9, kAutorotateToPortraitUpsideDown, false, 9 },
    };
    for (const Case& c : cases)
    {
        RecordingScreen screen;
        // Sets all four bits one way or the other, so the starting mask is exactly c.mask whatever
        // a new screen allows by default.
        for (int bit = 1; bit <= 8; bit <<= 1)
            screen.SetAutorotationAllowed(bit, (c.mask & bit) != 0);
        screen.SetAutorotationAllowed(c.bit, c.allowed);
        EXPECT_EQ(c.result, screen.GetAllowedAutorotationMask()) << c.mask << " " << c.bit;
    }
}

TEST(ScreenManagerBase, TheResolutionCountIsTheListsLength)
{
    // The base class can be created on its own, and its resolution list is empty, which must count
    // as 0.
    EXPECT_EQ(0, GetResolutionCount(ScreenManager().GetResolutions()));
    const std::vector<Resolution> list = { { 320, 480, 60 }, { 640, 960, 60 }, { 768, 1024, 60 } };
    EXPECT_EQ(3, GetResolutionCount(list));
}
