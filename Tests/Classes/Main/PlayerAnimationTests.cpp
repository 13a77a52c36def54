// Animated objects in the real player, on both graphics devices
// (AnimationScene.bundle.txt): each object's pose at chosen frames is
// computed here from its clip's keys, with this file's own Hermite segment
// and camera projection, and found where the frame shows it; the tint's red
// channel, the renderer switched by a curve, the events in their frames, the
// culled object frozen while unseen and caught up when seen again, the
// script's one-off sampling, clips scripts build at run time (a cross-fade, an
// additive layer and a script field on a curve), and the same frames from
// two runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerIMGUITestSupport.h"

namespace
{
const char kPrefix[] = "PlayerAnimation: ";
const int kWidth = 320, kHeight = 480;
const int kFrames = 130;
const int kEvery = 5;
const double kPi = 3.14159265358979;

const RGB kRed = { 255, 0, 0 }, kYellow = { 255, 255, 0 }, kGreen = { 0, 255, 0 }, kCyan = { 0, 255, 255 };

// The cubic Hermite segment between two keys.
double Hermite(double t, double t0, double v0, double out0, double t1, double v1, double in1)
{
    const double dt = t1 - t0;
    const double u = (t - t0) / dt;
    const double u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * v0 + (u3 - 2 * u2 + u) * dt * out0 + (-2 * u3 + 3 * u2) * v1 + (u3 - u2) * dt * in1;
}

double Repeat(double t, double length)
{
    return t - std::floor(t / length) * length;
}

double PingPong(double t, double length)
{
    return length - std::fabs(Repeat(t, 2 * length) - length);
}

// Where a world point lands on the portrait screen: the camera at (0, 0,
// -10) looking down +z with 60 degrees of vertical view.
void Project(double x, double y, double z, double& sx, double& sy)
{
    const double tanHalf = std::tan(30.0 * kPi / 180.0);
    const double depth = z + 10.0;
    sx = (1.0 + x / (depth * tanHalf * kWidth / kHeight)) * kWidth / 2.0;
    sy = (1.0 - y / (depth * tanHalf)) * kHeight / 2.0;
}

struct Point
{
    double x, y;
};

// The outline a cube (centre, half side, turned about the view axis) casts
// on the screen: the convex hull of its projected corners, with its area
// and the centre of that area.
struct Outline
{
    double area = 0, x = 0, y = 0, perimeter = 0;
};

Outline CubeOutline(double cx, double cy, double cz, double half, double angle)
{
    std::vector<Point> corners;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 8; ++i)
    {
        const double lx = (i & 1) ? half : -half, ly = (i & 2) ? half : -half, lz = (i & 4) ? half : -half;
        Point p;
        Project(cx + c * lx - s * ly, cy + s * lx + c * ly, cz + lz, p.x, p.y);
        corners.push_back(p);
    }
    // Monotone chain.
    std::sort(corners.begin(), corners.end(), [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](const Point& o, const Point& a, const Point& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<Point> hull(16);
    size_t k = 0;
    for (size_t i = 0; i < corners.size(); ++i)
    {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], corners[i]) <= 0)
            --k;
        hull[k++] = corners[i];
    }
    for (size_t i = corners.size() - 1, t = k + 1; i > 0; --i)
    {
        while (k >= t && cross(hull[k - 2], hull[k - 1], corners[i - 1]) <= 0)
            --k;
        hull[k++] = corners[i - 1];
    }
    hull.resize(k - 1);
    Outline outline;
    for (size_t i = 0; i < hull.size(); ++i)
    {
        const Point& a = hull[i];
        const Point& b = hull[(i + 1) % hull.size()];
        const double w = a.x * b.y - b.x * a.y;
        outline.area += w;
        outline.x += (a.x + b.x) * w;
        outline.y += (a.y + b.y) * w;
        outline.perimeter += std::hypot(b.x - a.x, b.y - a.y);
    }
    outline.area *= 0.5;
    outline.x /= 6.0 * outline.area;
    outline.y /= 6.0 * outline.area;
    outline.area = std::fabs(outline.area);
    return outline;
}

struct Centroid
{
    int count = 0;
    double x = 0, y = 0;
};

// The centre of the pixels of one colour inside a box of the screen.
Centroid CentroidOf(const PNGTestImage& image, const RGB& colour, int x0, int y0, int x1, int y1)
{
    Centroid c;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
            if (Near(At(image, x, y), colour, { 40, 40, 40 }))
            {
                ++c.count;
                c.x += x + 0.5;
                c.y += y + 0.5;
            }
    if (c.count > 0)
    {
        c.x /= c.count;
        c.y /= c.count;
    }
    return c;
}

struct AnimationRun : IMGUISceneRun
{
    // Game time of each numbered Update.
    std::map<int, double> times;
    std::vector<std::string> events;
    // By culling type: local x of each numbered Update.
    std::map<std::string, std::map<int, double> > culledX;
    std::vector<std::string> sampled;
    // The script-built clips: start times, the states enumerated, the
    // update of the cross-fade, events, and the logged poses by update.
    double builtStart = -1, gaugeStart = -1;
    std::string builtStates, builtSampled;
    int fadeUpdate = -1;
    std::vector<std::string> builtEvents;
    std::map<int, Point> built;
    std::map<int, double> gauge;
};

void RunAnimationScene(const PlayerTestFolder& folder, const std::string& api, AnimationRun& out)
{
    const std::string bundle = folder.Sub("Bundle" + api);
    ASSERT_EQ("", BuildPlayerBundle({ "SettingsManagers.bundle.txt", "Managers.bundle.txt",
                                      "../../../Content/DefaultResources.bundle.txt", "AnimationScene.bundle.txt" },
                                    bundle));
    out.frames = folder.Sub("Frames" + api);
    out.run = RunPlayer({ "--bundle", bundle, "--home", folder.Sub("Home" + api), "--gl-api", api, "--screen", "320x480",
                          "--frames", std::to_string(kFrames), "--every", std::to_string(kEvery), "--frames-out", out.frames });
    ASSERT_TRUE(out.run.exited) << out.run.Describe();
    ASSERT_EQ(0, out.run.exitCode) << out.run.Describe();
    for (const std::string& line : LoggedAfterPrefix(out.run, kPrefix))
    {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "update")
        {
            int n = 0;
            std::string label;
            double t = 0;
            words >> n >> label >> t;
            out.times[n] = t;
        }
        else if (kind == "event")
            out.events.push_back(line.substr(6));
        else if (kind == "culled")
        {
            std::string label;
            int n = 0;
            double x = 0;
            words >> label >> n >> x;
            out.culledX[label][n] = x;
        }
        else if (kind == "sampled")
            out.sampled.push_back(line.substr(8));
        else if (kind == "built" || kind == "gauge")
        {
            std::string what;
            words >> what;
            if (what == "start" && kind == "built")
                words >> out.builtStart >> out.builtStates;
            else if (what == "start")
                words >> out.gaugeStart;
            else if (what == "fade")
                words >> out.fadeUpdate;
            else if (what == "event")
                out.builtEvents.push_back(line.substr(12));
            else if (what == "sampled")
                out.builtSampled = line.substr(14);
            else if (kind == "built")
            {
                Point p = { 0, 0 };
                words >> p.x >> p.y;
                out.built[std::stoi(what)] = p;
            }
            else
            {
                double level = 0;
                words >> level;
                out.gauge[std::stoi(what)] = level;
            }
        }
    }
}

class PlayerAnimationTest : public ::testing::TestWithParam<const char*>
{
protected:
    const AnimationRun* Run() { return RunOncePerDevice<AnimationRun>(GetParam(), RunAnimationScene); }
};

TEST_P(PlayerAnimationTest, EachAnimatedObjectIsWhereItsClipPutsItAtItsFramesTime)
{
    const AnimationRun* run = Run();
    ASSERT_NE(nullptr, run);
    for (int frame : { 10, 25, 40, 55, 85 })
    {
        SCOPED_TRACE(frame);
        ASSERT_EQ(1u, run->times.count(frame)) << run->run.Describe();
        const double t = run->times.at(frame);
        PNGTestImage image;
        ASSERT_TRUE(ReadPNGForTest(FramePath(run->frames, frame), image)) << run->run.Describe();

        // The looper: linear position keys, rotation components at constant rates.
        const double loop = Repeat(t, 2.0);
        const double x = Hermite(loop, 0, -2.5, 1, 2, -0.5, 1);
        const double qz = Hermite(loop, 0, 0, 0.5, 2, 1, 0.5), qw = Hermite(loop, 0, 1, -0.5, 2, 0, -0.5);
        const double angle = 2.0 * std::atan2(qz, qw);
        const Outline looper = CubeOutline(x, 3.0, 0.0, 0.5, angle);
        const Centroid red = CentroidOf(image, kRed, 0, 0, kWidth, kHeight / 2);
        ASSERT_GT(red.count, 100);
        EXPECT_NEAR(looper.x, red.x, 1.0);
        EXPECT_NEAR(looper.y, red.y, 1.0);

        // The pinger 1.5 units out along the looper's turned x axis, its
        // size from its area.
        const double scale = Hermite(PingPong(t, 1.0), 0, 0.5, 0.5, 1, 1, 0.5);
        const Outline pinger =
            CubeOutline(x + 1.5 * std::cos(angle), 3.0 + 1.5 * std::sin(angle), 0.0, 0.5 * scale, angle);
        const Centroid yellow = CentroidOf(image, kYellow, 0, 0, kWidth, kHeight / 2);
        ASSERT_GT(yellow.count, 20);
        EXPECT_NEAR(pinger.x, yellow.x, 1.0);
        EXPECT_NEAR(pinger.y, yellow.y, 1.0);
        EXPECT_NEAR(pinger.area, double(yellow.count), pinger.perimeter);

        double sx, sy;
        // The tint's red channel follows its curve.
        Project(-2.0, -0.5, -0.5, sx, sy);
        const RGB tint = At(image, int(sx), int(sy));
        const double r = Hermite(Repeat(t, 2.0), 0, 0, 0.5, 2, 1, 0.5);
        EXPECT_NEAR(255.0 * r, tint.r, 2.0) << Describe(tint);
        EXPECT_NEAR(128, tint.g, 2.0) << Describe(tint);

        // The blinker shows in the first second of every two.
        Project(2.0, -0.5, -0.5, sx, sy);
        const bool on = Repeat(t, 2.0) < 1.0;
        EXPECT_EQ(on, Near(At(image, int(sx), int(sy)), kGreen)) << Describe(At(image, int(sx), int(sy))) << " t " << t;
    }
}

// The striped cube's front face: a quarter of its width in from either side
// the texture coordinate is 0.25 or 0.75 (which one depends on how the cube
// lays out its face); the offset moves both by the same amount. The side
// the first frame agrees with must hold in every frame.
TEST_P(PlayerAnimationTest, TheTextureOffsetSlidesTheStripesByItsCurve)
{
    const AnimationRun* run = Run();
    ASSERT_NE(nullptr, run);
    const RGB kBlack = { 0, 0, 0 }, kWhite = { 255, 255, 255 };
    int agreeing[2] = { 0, 0 }, considered[2] = { 0, 0 }, checked = 0;
    for (int frame = kEvery; frame <= kFrames; frame += kEvery)
    {
        const double t = run->times.at(frame);
        const double offset = Repeat(Hermite(Repeat(t, 2.0), 0, 0, 0.5, 2, 1, 0.5), 1.0);
        PNGTestImage image;
        ASSERT_TRUE(ReadPNGForTest(FramePath(run->frames, frame), image));
        double sx, sy;
        Project(1.75, 2.5, -0.5, sx, sy);
        const RGB left = At(image, int(sx), int(sy));
        ASSERT_TRUE(Near(left, kBlack) || Near(left, kWhite)) << Describe(left) << " frame " << frame;
        for (int layout = 0; layout < 2; ++layout)
        {
            const double u = Repeat((layout == 0 ? 0.25 : 0.75) + offset, 1.0);
            // Too near a stripe's edge to tell.
            if (std::fabs(u - 0.5) < 0.03 || u < 0.03 || u > 0.97)
                continue;
            agreeing[layout] += Near(left, u < 0.5 ? kBlack : kWhite) ? 1 : 0;
            ++considered[layout];
        }
        ++checked;
    }
    ASSERT_EQ(kFrames / kEvery, checked);
    // One layout explains every frame (those near an edge aside), the other
    // is wrong in about half of them.
    const int layout = agreeing[0] - considered[0] >= agreeing[1] - considered[1] ? 0 : 1;
    EXPECT_EQ(considered[layout], agreeing[layout]) << agreeing[0] << "/" << considered[0] << " " << agreeing[1] << "/" << considered[1];
    EXPECT_GT(considered[layout], 15);
    EXPECT_LE(agreeing[1 - layout], considered[1 - layout] - 6);
}

TEST_P(PlayerAnimationTest, EventsArriveInTheFramesTheirTimesFallIn)
{
    const AnimationRun* run = Run();
    ASSERT_NE(nullptr, run);
    // Each event in the first Update whose time passed it.
    std::vector<std::string> expected;
    double previous = 0.0;
    for (const auto& entry : run->times)
    {
        for (int k = 0; k < 4; ++k)
            for (int which : { 1, 2 })
            {
                const double at = k * 2.0 + (which == 1 ? 0.5 : 1.5);
                if (previous < at && at <= entry.second)
                    expected.push_back(std::to_string(entry.first) + " OnLoopEvent " + std::to_string(which));
            }
        previous = entry.second;
    }
    ASSERT_EQ(4u, expected.size());
    EXPECT_EQ(expected, run->events) << run->run.Describe();
}

TEST_P(PlayerAnimationTest, CulledObjectsHoldTheirPoseWhileUnseenAndCatchUpWhenSeenAgain)
{
    const AnimationRun* run = Run();
    ASSERT_NE(nullptr, run);
    ASSERT_EQ(3u, run->culledX.size()) << run->run.Describe();
    for (const auto& culled : run->culledX)
    {
        SCOPED_TRACE(culled.first);
        int frozen = 0, caughtUp = 0;
        double heldX = -1.0;
        for (const auto& entry : culled.second)
        {
            const double t = run->times.at(entry.first);
            const double carrier = Repeat(t, 4.0);
            const double expected = Hermite(Repeat(t, 4.0), 0, 0, 0.5, 4, 2, 0.5);
            // Away from the moments the carrier leaves and comes back (a
            // frame of culling either side of them).
            if (carrier > 1.2 && carrier < 2.45)
            {
                if (heldX < 0)
                    heldX = entry.second;
                EXPECT_EQ(heldX, entry.second) << "update " << entry.first << " t " << t;
                ++frozen;
            }
            // From its first sight (it is stepped from the frame culling first sees it).
            else if ((carrier < 1.0 && t > 0.2) || carrier > 2.6)
            {
                heldX = -1.0;
                EXPECT_NEAR(expected, entry.second, 1e-4) << "update " << entry.first << " t " << t;
                ++caughtUp;
            }
        }
        EXPECT_GT(frozen, 30);
        EXPECT_GT(caughtUp, 60);
    }

    // In the frames: seen at its place before it leaves and after it is back.
    for (int frame : { 25, 85, 115 })
    {
        SCOPED_TRACE(frame);
        PNGTestImage image;
        ASSERT_TRUE(ReadPNGForTest(FramePath(run->frames, frame), image));
        const double t = run->times.at(frame);
        const Outline culled = CubeOutline(-2.5 + Hermite(Repeat(t, 4.0), 0, 0, 0.5, 4, 2, 0.5), -3.5, 0.0, 0.5, 0.0);
        const Centroid cyan = CentroidOf(image, kCyan, 0, kHeight / 2, kWidth, kHeight);
        ASSERT_GT(cyan.count, 100);
        EXPECT_NEAR(culled.x, cyan.x, 1.0);
        EXPECT_NEAR(culled.y, cyan.y, 1.0);
    }
    PNGTestImage away;
    ASSERT_TRUE(ReadPNGForTest(FramePath(run->frames, 55), away));
    EXPECT_EQ(0, CentroidOf(away, kCyan, 0, 0, kWidth, kHeight).count);
}

TEST_P(PlayerAnimationTest, AScriptSamplesAClipInsideAndBeyondItsLength)
{
    const AnimationRun* run = Run();
    ASSERT_NE(nullptr, run);
    // The reach clip loops over two seconds: 5 s samples 1 s.
    EXPECT_EQ((std::vector<std::string>{ "0.5 1", "1.5 3", "2.5 1", "5 2" }), run->sampled) << run->run.Describe();
}

INSTANTIATE_TEST_SUITE_P(BothDevices, PlayerAnimationTest, ::testing::Values("2", "1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("GLES") + (info.param[0] == '2' ? "20" : "11");
                         });

TEST(PlayerAnimationRuns, TwoRunsGiveTheSameFrames)
{
    PlayerTestFolder folder;
    AnimationRun first, second;
    RunAnimationScene(folder, "2", first);
    PlayerTestFolder other;
    RunAnimationScene(other, "2", second);
    for (int frame : { 25, 55, 115 })
    {
        std::string a, b;
        ASSERT_TRUE(ReadWholeFile(FramePath(first.frames, frame), a));
        ASSERT_TRUE(ReadWholeFile(FramePath(second.frames, frame), b));
        EXPECT_TRUE(a == b) << frame;
    }
}
// Clips a script built at run time: slid by one state until it cross-fades
// to another, raised by an additive state of a second layer, and a script
// field driven by its clip; the logged poses are the keys' and the frames
// show them.
TEST_P(PlayerAnimationTest, ClipsBuiltByScriptsPoseTheirObjectsAsTheirKeysSay)
{
    const AnimationRun* run = Run();
    ASSERT_NE(nullptr, run);
    const RGB kBlue = { 0, 0, 255 }, kOrange = { 255, 128, 0 };
    EXPECT_EQ("sway,hold,lift,swayPart", run->builtStates);
    // Sway sampled at half a second onto an object that plays nothing.
    std::istringstream sampled(run->builtSampled);
    double sampledX = 0, sampledY = 0;
    ASSERT_TRUE(sampled >> sampledX >> sampledY) << run->builtSampled;
    EXPECT_NEAR(-0.3, sampledX, 1e-5);
    EXPECT_NEAR(0.6, sampledY, 1e-5);
    ASSERT_GE(run->builtStart, 0.0) << run->run.Describe();
    ASSERT_GE(run->gaugeStart, 0.0);
    ASSERT_GT(run->fadeUpdate, 0);
    const double fadeTime = run->times.at(run->fadeUpdate);
    EXPECT_GE(fadeTime, 1.0);
    int checkedBefore = 0, checkedAfter = 0, framesChecked = 0;
    int eventUpdate = -1;
    double previous = -1;
    for (const auto& entry : run->times)
    {
        const int n = entry.first;
        const double t = entry.second;
        SCOPED_TRACE(n);
        const double local = t - run->builtStart;
        if (previous < 0.5 && local >= 0.5 && eventUpdate < 0)
            eventUpdate = n;
        previous = local;
        ASSERT_EQ(1u, run->built.count(n));
        const Point pose = run->built.at(n);
        const double y = 0.6 + 0.4 * Repeat(local, 2.0);
        double x;
        if (n < run->fadeUpdate)
        {
            x = -0.6 + 0.6 * Repeat(local, 2.0);
            ++checkedBefore;
        }
        else if (t > fadeTime + 0.5 + 1e-6)
        {
            x = 0.9;
            ++checkedAfter;
        }
        else
            continue;
        EXPECT_NEAR(x, pose.x, 1e-4);
        EXPECT_NEAR(y, pose.y, 1e-4);
        const double level = Repeat(0.5 * (t - run->gaugeStart), 2.0) / 2.0;
        ASSERT_EQ(1u, run->gauge.count(n));
        EXPECT_NEAR(level, run->gauge.at(n), 1e-4);
        if (n % kEvery != 0)
            continue;
        PNGTestImage image;
        ASSERT_TRUE(ReadPNGForTest(FramePath(run->frames, n), image));
        const Outline cube = CubeOutline(x, y, 0.0, 0.25, 0.0);
        const Centroid blue = CentroidOf(image, kBlue, 0, 0, kWidth, kHeight);
        ASSERT_GT(blue.count, 50);
        EXPECT_NEAR(cube.x, blue.x, 1.0);
        EXPECT_NEAR(cube.y, blue.y, 1.0);
        const Outline gaugeCube = CubeOutline(0.5 + level, -2.0, 0.0, 0.25, 0.0);
        const Centroid orange = CentroidOf(image, kOrange, 0, 0, kWidth, kHeight);
        ASSERT_GT(orange.count, 50);
        EXPECT_NEAR(gaugeCube.x, orange.x, 1.0);
        EXPECT_NEAR(gaugeCube.y, orange.y, 1.0);
        ++framesChecked;
    }
    EXPECT_GT(checkedBefore, 10);
    EXPECT_GT(checkedAfter, 30);
    EXPECT_GT(framesChecked, 10);
    // Sway's event at half a second, once: sway has faded out before its next loop.
    ASSERT_GT(eventUpdate, 0);
    EXPECT_EQ(std::vector<std::string>{ std::to_string(eventUpdate) + " 5" }, run->builtEvents);
}
} // namespace
