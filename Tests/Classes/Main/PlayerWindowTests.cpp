// The player in a desktop window, as a user plays it: each test starts a
// display server of its own (Xvfb, on a display number it finds free) and
// the player program with --window on it, looks at the window through the
// server, and works the mouse and the keyboard through the X test
// extension (xdotool). The window shows the frames --frames-out writes,
// pixel for pixel; the mouse's fingers reach the game as a device script's
// touches at the same points do; Escape and the close button end the run
// as the device's home button and the system's termination do, and so does
// the window's loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Tests/Classes/Main/DesktopTestSupport.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"
#include "Tests/Support/TestDisplay.h"
#include "Tests/managed/Game/FramePixels.h"

#ifdef ZORVA_CONTENT_DIR
namespace
{
// Big enough for the 320 x 480 screen at scale 2 either way round, too small for 3.
const int kDesktopWidth = 1280, kDesktopHeight = 1024;
// What waiting for the player may take on a loaded machine; only reached
// when the player fails.
const int kWaitMilliseconds = 60000;

// A player on the display, with the window it shows.
class WindowedPlayer
{
public:
    WindowedPlayer(const TestDisplay& display, const std::vector<std::string>& arguments)
        : m_Display(display),
        m_Process(PlayerProgramPath(), arguments, {{"DISPLAY", display.Name()}}, kPlayerRunTimeLimitMilliseconds)
    {
    }

    // Waits for the player's window to show; 0 when it does not.
    unsigned long FindWindow()
    {
        const ChildResult found =
            m_Display.Run("xdotool", {"search", "--sync", "--onlyvisible", "--pid", std::to_string(m_Process.Pid())});
        if (found.exitCode != 0)
            return 0;
        m_Window = std::strtoul(found.out.c_str(), nullptr, 10);
        return m_Window;
    }

    // The X test extension's mouse and keyboard, as xdotool works them.
    ::testing::AssertionResult Xdotool(const std::vector<std::string>& arguments)
    {
        const ChildResult ran = m_Display.Run("xdotool", arguments);
        if (ran.exited && ran.exitCode == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "xdotool failed: " << ran.err << ran.out;
    }
    // Moves the pointer to a point of the window.
    ::testing::AssertionResult PointAt(int x, int y)
    {
        return Xdotool({"mousemove", "--sync", "--window", std::to_string(m_Window), std::to_string(x), std::to_string(y)});
    }

    // "960x640", or why there is none.
    std::string WindowSize() const
    {
        std::string error;
        int width = 0, height = 0;
        if (!GetWindowSize(m_Display.Name(), m_Window, width, height, &error))
            return error;
        return std::to_string(width) + "x" + std::to_string(height);
    }

    bool WaitForOutput(const std::string& text, int times = 1)
    {
        return m_Process.WaitForOutput(text, kWaitMilliseconds, times);
    }
    std::string OutputSoFar() const { return m_Process.OutputSoFar(); }
    PlayerRun Finish() { return PlayerRunOf(m_Process.Finish()); }
    unsigned long Window() const { return m_Window; }

private:
    const TestDisplay& m_Display;
    ChildProcess m_Process;
    unsigned long m_Window = 0;
};

// Whether the window's picture shows the frame with each pixel a square of
// scale x scale.
bool ShowsFrame(const WindowPicture& picture, const PNGTestImage& frame, int scale)
{
    if (picture.width != frame.width * scale || picture.height != frame.height * scale || frame.channels < 3)
        return false;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const uint8_t* shown = &picture.rgb[(size_t(y) * picture.width + x) * 3];
            const uint8_t* framed = &frame.pixels[(size_t(y / scale) * frame.width + x / scale) * frame.channels];
            if (shown[0] != framed[0] || shown[1] != framed[1] || shown[2] != framed[2])
                return false;
        }
    return true;
}

// The numbers of the frames in the folder that the picture shows.
std::vector<int> FramesShownBy(const WindowPicture& picture, const std::string& frames, int scale)
{
    std::vector<int> shown;
    const std::vector<std::string> names = ListFiles(frames);
    for (size_t i = 0; i < names.size(); ++i)
    {
        PNGTestImage frame;
        if (ReadPNGForTest(frames + "/" + names[i], frame) && ShowsFrame(picture, frame, scale))
            shown.push_back(std::atoi(names[i].c_str() + std::string("frame-").size()));
    }
    return shown;
}

std::string WriteFile(const PlayerTestFolder& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder.Sub(name);
    std::ofstream(path) << text;
    return path;
}

// The lines of the immediate-mode controls level's script that tell what
// the controls did (its repaints and rectangles left out), without their
// frame numbers, in order.
std::vector<std::string> ControlReactions(const PlayerRun& run)
{
    std::vector<std::string> reactions;
    for (const std::string& line : LoggedAfterPrefix(run, "PlayerIMGUI: "))
    {
        const std::string what = line.substr(line.find(' ') + 1);
        if (what != "repaint" && what.compare(0, 5, "rect ") != 0 && line.compare(0, 5, "rect ") != 0)
            reactions.push_back(what);
    }
    return reactions;
}

// What the run printed from the termination on, but the log lines' source
// lines and blanks: the shutdown's lines.
std::vector<std::string> ShutdownLines(const PlayerRun& run)
{
    const std::vector<std::string> lines = run.OutLines();
    std::vector<std::string> shutdown;
    for (int i = FindLine(lines, "-> applicationWillTerminate()"); i >= 0 && i < static_cast<int>(lines.size()); ++i)
        if (lines[i].find_first_not_of(' ') != std::string::npos && lines[i].compare(0, 10, "(Filename:") != 0)
            shutdown.push_back(lines[i].substr(0, lines[i].find_last_not_of(' ') + 1));
    return shutdown;
}

std::string ControlsBundle(const PlayerTestFolder& folder)
{
    const std::string bundle = folder.Sub("ControlsBundle");
    std::vector<std::string> descriptions = StartingBundle("IMGUIControlsScene.bundle.txt", "LandscapePlayer.bundle.txt");
    descriptions.push_back(std::string(ZORVA_CONTENT_DIR) + "/DefaultResources.bundle.txt");
    descriptions.push_back(std::string(ZORVA_CONTENT_DIR) + "/GameSkin.bundle.txt");
    const std::string error = BuildPlayerBundle(descriptions, bundle);
    return error.empty() ? bundle : std::string();
}

FramePixel ColourAt(const WindowPicture& picture, int x, int y)
{
    const uint8_t* p = &picture.rgb[(size_t(y) * picture.width + x) * 3];
    return {p[0], p[1], p[2]};
}

// One scene of the default game as the window shows it at scale 1: colours
// at screen points from the top left.
struct SceneLook
{
    const char* scene;
    std::vector<std::pair<std::pair<int, int>, FramePixel>> points;
};

bool Shows(const WindowPicture& picture, const SceneLook& look)
{
    for (const auto& point : look.points)
    {
        const int x = point.first.first, y = point.first.second;
        if (x >= picture.width || y >= picture.height || !NearColour(point.second, ColourAt(picture, x, y)))
            return false;
    }
    return true;
}

// Takes the window's picture until it shows the scene; false when the
// wait runs out (only when the game never gets there).
bool WaitForScene(const TestDisplay& display, unsigned long window, const SceneLook& look, WindowPicture& picture,
                  std::string& error, int milliseconds = kWaitMilliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (!TakeWindowPicture(display.Name(), window, picture, &error))
            return false;
        if (Shows(picture, look))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    error = std::string("the window never showed ") + look.scene;
    if (!picture.rgb.empty())
        for (const auto& point : look.points)
            error += " " + ShowColour(ColourAt(picture, point.first.first, point.first.second));
    return false;
}

// Lines that tell of a fault: errors and exceptions (the GL extension list
// is not a log line).
std::vector<std::string> FaultLines(const PlayerRun& run)
{
    std::vector<std::string> faults;
    for (const std::string& line : run.OutLines())
        if (line.compare(0, 3, "GL_") != 0 &&
            (line.find("rror") != std::string::npos || line.find("xception") != std::string::npos))
            faults.push_back(line);
    return faults;
}
} // namespace

// Without a display server there is no window: one line says so, and the
// player ends with 2 before the device has made anything.
TEST(PlayerWindow, WithoutADisplayItSaysSoInOneLineAndExitsWith2)
{
    PlayerTestFolder folder;
    const std::string runtime = folder.Sub("runtime");
    ASSERT_EQ(0, system(("mkdir -p " + runtime).c_str()));
    const PlayerRun run = RunPlayer({"--bundle", ZORVA_DEMO_BUNDLE_DIR, "--home", folder.Sub("home"), "--window"},
                                    {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""},
                                     {"XDG_RUNTIME_DIR", runtime}});
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(2, run.exitCode) << run.Describe();
    EXPECT_EQ("zorva-player: --window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", run.err);
    EXPECT_EQ("", run.out);
    EXPECT_TRUE(ListFiles(folder.Path()).empty());
    std::ifstream home(folder.Sub("home"));
    EXPECT_FALSE(home.good()) << "the device's home was made";
}

// The default game in a window at the scale the desktop allows: a window
// of the landscape screen's size times 2, whose pixels are those of a frame
// the run writes; the right button held is two fingers, the second one
// mirrored about the window's centre, reported as the script's touches;
// the close button terminates the game with the shutdown's lines.
TEST(PlayerWindow, ShowsTheGamesFramesPixelForPixelTakesTwoFingersAndClosesWithItsButton)
{
    TestDisplay display(kDesktopWidth, kDesktopHeight);
    ASSERT_TRUE(display.IsRunning()) << display.Error();
    PlayerTestFolder folder;
    const std::string frames = folder.Sub("frames");
    WindowedPlayer player(display, {"--bundle", ZORVA_DEMO_BUNDLE_DIR, "--home", folder.Sub("home"), "--window",
                                    "--frames-out", frames});
    const unsigned long window = player.FindWindow();
    ASSERT_NE(0u, window) << player.Finish().Describe();
    EXPECT_EQ("960x640", player.WindowSize());
    std::string error;
    WindowPicture picture;
    ASSERT_TRUE(TakeWindowPicture(display.Name(), window, picture, &error)) << error;

    // Two fingers at window pixels (200, 100) and its mirror (759, 539):
    // screen points (100, 50) and (379.5, 269.5), reported from the bottom
    // left of the 320 pixel high screen; then a drag of both.
    ASSERT_TRUE(player.PointAt(200, 100));
    ASSERT_TRUE(player.Xdotool({"mousedown", "3"}));
    ASSERT_TRUE(player.WaitForOutput("Demo: touch 1 Start")) << player.OutputSoFar();
    ASSERT_TRUE(player.PointAt(240, 140));
    ASSERT_TRUE(player.WaitForOutput("Demo: touch 1 Move")) << player.OutputSoFar();
    ASSERT_TRUE(player.Xdotool({"mouseup", "3"}));
    ASSERT_TRUE(player.WaitForOutput("Demo: touch 1 End")) << player.OutputSoFar();
    // Frames later, drawn over the first where they changed it.
    WindowPicture later;
    ASSERT_TRUE(TakeWindowPicture(display.Name(), window, later, &error)) << error;

    std::string closing;
    ASSERT_TRUE(ClickCloseButton(display.Name(), window, &closing)) << closing;
    const PlayerRun run = player.Finish();
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();
    const std::vector<std::string> lines = run.OutLines();
    EXPECT_EQ(-1, FindLine(lines, "Demo: quitting at frame 150")) << "the game quit before the window closed";
    EXPECT_EQ(-1, FindLine(lines, "-> applicationDidResignActive()")) << run.Describe();
    // As a headless run ends when its frames are done.
    const PlayerRun headless = RunPlayer({"--bundle", ZORVA_DEMO_BUNDLE_DIR, "--home", folder.Sub("headless"),
                                          "--frames", "5"});
    ASSERT_TRUE(headless.exited && headless.exitCode == 0) << headless.Describe();
    ASSERT_FALSE(ShutdownLines(headless).empty()) << headless.Describe();
    EXPECT_EQ(ShutdownLines(headless), ShutdownLines(run)) << run.Describe();

    const std::vector<std::string> touches = LoggedAfterPrefix(run, "Demo: touch ");
    std::vector<std::string> began, ended;
    for (const std::string& touch : touches)
    {
        if (touch.find(" Start ") != std::string::npos)
            began.push_back(touch);
        if (touch.find(" End ") != std::string::npos)
            ended.push_back(touch);
    }
    EXPECT_EQ((std::vector<std::string>{"0 Start at (100, 270), taps 1", "1 Start at (379, 50), taps 1"}), began)
        << run.Describe();
    // Dragged by 20 points each way, the second finger the other way round.
    EXPECT_EQ((std::vector<std::string>{"0 End at (120, 250), taps 1", "1 End at (359, 70), taps 1"}), ended)
        << run.Describe();

    const std::vector<int> first = FramesShownBy(picture, frames, 2);
    const std::vector<int> last = FramesShownBy(later, frames, 2);
    ASSERT_FALSE(first.empty()) << "the window's first picture is none of the run's frames, pixel for pixel; "
                                << ListFiles(frames).size() << " frames written";
    ASSERT_FALSE(last.empty()) << "the window's later picture is none of the run's frames, pixel for pixel";
    EXPECT_LT(first.back(), last.front());
}

// The window's loss ends the game as its close button does, whoever takes
// it away: another client that destroys the window, or the display server
// that dies. One line tells what became of the window, the shutdown's
// lines are a headless run's, the game's preferences are saved, and the
// run ends with 0.
TEST(PlayerWindow, TheWindowsLossTerminatesTheGameAsItsCloseButtonDoes)
{
    PlayerTestFolder folder;
    const PlayerRun headless = RunPlayer({"--bundle", ZORVA_DEMO_BUNDLE_DIR, "--home", folder.Sub("headless"),
                                          "--frames", "5"});
    ASSERT_TRUE(headless.exited && headless.exitCode == 0) << headless.Describe();
    ASSERT_FALSE(ShutdownLines(headless).empty()) << headless.Describe();
    const std::vector<std::string> preferences = ListFiles(folder.Sub("headless/Library/Preferences"));
    ASSERT_FALSE(preferences.empty()) << "a headless run saves no preferences";

    struct Loss
    {
        const char* what;
        std::function<bool(TestDisplay&, unsigned long, std::string*)> take;
        const char* line;
    };
    const std::vector<Loss> losses = {
        {"another client destroys the window",
         [](TestDisplay& display, unsigned long window, std::string* error) {
             return DestroyWindow(display.Name(), window, error);
         },
         "The desktop window is gone (BadWindow (invalid Window parameter)): the application terminates"},
        {"the display server is killed",
         [](TestDisplay& display, unsigned long, std::string* error) {
             if (kill(display.ServerPid(), SIGKILL) == 0)
                 return true;
             *error = "the display server could not be killed";
             return false;
         },
         "The desktop window is gone (the connection to the display server broke): the application terminates"},
    };
    for (const Loss& loss : losses)
    {
        SCOPED_TRACE(loss.what);
        TestDisplay display(kDesktopWidth, kDesktopHeight);
        ASSERT_TRUE(display.IsRunning()) << display.Error();
        const std::string home = folder.Sub(std::string("home-") + (loss.what[0] == 'a' ? "destroyed" : "killed"));
        WindowedPlayer player(display, {"--bundle", ZORVA_DEMO_BUNDLE_DIR, "--home", home, "--window"});
        const unsigned long window = player.FindWindow();
        ASSERT_NE(0u, window) << player.Finish().Describe();
        ASSERT_TRUE(player.WaitForOutput("Demo: frame 30")) << player.OutputSoFar();
        std::string error;
        ASSERT_TRUE(loss.take(display, window, &error)) << error;

        const PlayerRun run = player.Finish();
        ASSERT_TRUE(run.exited) << run.Describe();
        EXPECT_EQ(0, run.exitCode) << run.Describe();
        const std::vector<std::string> lines = run.OutLines();
        const int gone = FindLine(lines, loss.line);
        EXPECT_NE(-1, gone) << run.Describe();
        EXPECT_LT(gone, FindLine(lines, "-> applicationWillTerminate()")) << run.Describe();
        EXPECT_EQ(ShutdownLines(headless), ShutdownLines(run)) << run.Describe();
        EXPECT_EQ(preferences, ListFiles(home + "/Library/Preferences")) << run.Describe();
        EXPECT_EQ(std::string::npos, run.err.find("X Error")) << run.err;
    }
}

// The immediate-mode controls level at scale 1, with a device script that
// taps the toggle: the mouse's click on the button clicks it as the
// script's tap at the same point does, on top of the script's own tap;
// Escape is the home button: the game resigns active, then is terminated.
TEST(PlayerWindow, AClickIsADeviceScriptsTapAndEscapeIsTheHomeButton)
{
    PlayerTestFolder folder;
    const std::string bundle = ControlsBundle(folder);
    ASSERT_FALSE(bundle.empty());
    const std::string toggleTap = "0.5 touch began 0 370 150\n0.55 touch ended 0\n";

    // The reference: both taps from a script, the button's after the toggle's.
    const PlayerRun tapped = RunPlayer({"--bundle", bundle, "--home", folder.Sub("TappedHome"), "--frames", "45",
                                        "--events", WriteFile(folder, "taps.txt", toggleTap +
                                                              "1.0 touch began 0 80 150\n1.05 touch ended 0\n")});
    ASSERT_TRUE(tapped.exited && tapped.exitCode == 0) << tapped.Describe();
    const std::vector<std::string> expected = ControlReactions(tapped);
    ASSERT_EQ((std::vector<std::string>{"press, mouse used True", "toggle True", "press, mouse used True",
                                        "button clicked"}),
              expected)
        << tapped.Describe();

    TestDisplay display(kDesktopWidth, kDesktopHeight);
    ASSERT_TRUE(display.IsRunning()) << display.Error();
    WindowedPlayer player(display, {"--bundle", bundle, "--home", folder.Sub("WindowHome"), "--window",
                                    "--window-scale", "1", "--events", WriteFile(folder, "toggle.txt", toggleTap)});
    const unsigned long window = player.FindWindow();
    ASSERT_NE(0u, window) << player.Finish().Describe();
    EXPECT_EQ("480x320", player.WindowSize());

    // The script's tap first, so the two never overlap.
    ASSERT_TRUE(player.WaitForOutput(" toggle True")) << player.OutputSoFar();
    ASSERT_TRUE(player.PointAt(80, 150));
    ASSERT_TRUE(player.Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(player.WaitForOutput(" press, mouse used True", 2)) << player.OutputSoFar();
    ASSERT_TRUE(player.Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(player.WaitForOutput(" button clicked")) << player.OutputSoFar();

    ASSERT_TRUE(player.Xdotool({"windowfocus", "--sync", std::to_string(window), "key", "Escape"}));
    const PlayerRun run = player.Finish();
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();
    EXPECT_EQ(expected, ControlReactions(run)) << run.Describe();
    const std::vector<std::string> lines = run.OutLines();
    const int resign = FindLine(lines, "-> applicationDidResignActive()");
    ASSERT_NE(-1, resign) << run.Describe();
    EXPECT_LT(resign, FindLine(lines, "-> applicationWillTerminate()")) << run.Describe();
    ASSERT_FALSE(ShutdownLines(tapped).empty()) << tapped.Describe();
    EXPECT_EQ(ShutdownLines(tapped), ShutdownLines(run)) << run.Describe();
}

// The default game played in a window with the mouse, the window under the
// game's name: the boot scene opens the intro's slides, then the menu; a
// click on play opens the level selection, a click on the first tile (as
// play's is let go) its briefing. Each scene shows in the window as in the
// frames the run writes, pixel for pixel; Escape ends the game without a
// fault line.
TEST(PlayerWindow, TheMouseClicksThroughTheGamesMenusToTheFirstLevelsBriefing)
{
    const FramePixel green{60, 150, 70};
    const SceneLook intro{"the intro's first slide", {{{3, 3}, {30, 60, 120}}, {{476, 316}, {30, 60, 120}}}};
    const SceneLook menu{"the menu", {{{5, 160}, {38, 26, 51}}, {{190, 105}, green}}};
    const SceneLook selection{"the level selection",
                              {{{5, 160}, {26, 41, 26}}, {{126, 88}, {70, 160, 80}}, {{214, 88}, {70, 160, 80}}}};
    const SceneLook briefing{"the first level's briefing",
                             {{{5, 160}, {20, 31, 56}}, {{71, 221}, green}, {{210, 221}, {180, 140, 40}}}};

    TestDisplay display(kDesktopWidth, kDesktopHeight);
    ASSERT_TRUE(display.IsRunning()) << display.Error();
    PlayerTestFolder folder;
    const std::string frames = folder.Sub("frames");
    WindowedPlayer player(display, {"--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--home", folder.Sub("home"), "--window",
                                    "--window-scale", "1", "--frames-out", frames});
    const unsigned long window = player.FindWindow();
    ASSERT_NE(0u, window) << player.Finish().Describe();
    EXPECT_EQ("480x320", player.WindowSize());

    std::string error;
    std::vector<WindowPicture> pictures(4);
    ASSERT_TRUE(WaitForScene(display, window, intro, pictures[0], error)) << error << "\n" << player.OutputSoFar();
    // Under the game's name (its player settings'), not the program's.
    std::string title;
    ASSERT_TRUE(GetWindowTitle(display.Name(), window, title, &error)) << error;
    EXPECT_EQ("Hold the Fields", title);
    ASSERT_TRUE(WaitForScene(display, window, menu, pictures[1], error)) << error << "\n" << player.OutputSoFar();
    // One click a step. The play button is held down until the level
    // selection shows; the first tile is clicked as the button is let go,
    // in the same refresh (as a quick click, or one while the game is busy,
    // may be): it is a tap of its own and opens the briefing.
    ASSERT_TRUE(player.PointAt(240, 105) && player.Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(WaitForScene(display, window, selection, pictures[2], error)) << error << "\n" << player.OutputSoFar();
    ASSERT_TRUE(player.Xdotool({"mouseup", "1", "mousemove", "--window", std::to_string(window), "151", "88",
                                "mousedown", "1", "sleep", "0.15", "mouseup", "1"}));
    ASSERT_TRUE(WaitForScene(display, window, briefing, pictures[3], error)) << error << "\n" << player.OutputSoFar();

    ASSERT_TRUE(player.Xdotool({"windowfocus", "--sync", std::to_string(window), "key", "Escape"}));
    const PlayerRun run = player.Finish();
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();
    EXPECT_EQ(std::vector<std::string>(), FaultLines(run));
    const std::vector<std::string> lines = run.OutLines();
    EXPECT_LT(FindLine(lines, "-> applicationDidResignActive()"), FindLine(lines, "-> applicationWillTerminate()"))
        << run.Describe();

    // Each picture is one of the run's frames, later scenes in later frames.
    int previous = -1;
    const char* scenes[] = {intro.scene, menu.scene, selection.scene, briefing.scene};
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        const std::vector<int> shown = FramesShownBy(pictures[i], frames, 1);
        ASSERT_FALSE(shown.empty()) << scenes[i] << " in the window is none of the run's frames, pixel for pixel";
        EXPECT_LT(previous, shown.back()) << scenes[i];
        previous = shown.front();
    }
}
#endif

