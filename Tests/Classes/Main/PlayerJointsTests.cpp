// Joints, a character controller and wheels in the real player at 50 fixed
// steps a second, on both graphics devices (PhysicsJointsScene.bundle.txt):
// the door held at its hinge's limit, the chain at rest, the controller on
// its landing, the car turning, the shelf's joint broken once; the frames
// show each where its logged pose puts it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerIMGUITestSupport.h"

namespace
{
const char kPrefix[] = "PlayerJoints: ";
// Kept equal to the "320x480" passed to the player in RunJointsScene; Project also turns poses
// into pixels with these two numbers.
const int kWidth = 320, kHeight = 480;
const int kFrames = 150;
// The last compared frame follows kFrames, and so does the halfway frame (75 of 150) that the test
// of identical runs reads.
const int kEarlyFrame = 20, kLastFrame = kFrames;

// One logged position and rotation; bits joins the seven hexadecimal words as logged, so two runs
// can be compared exactly instead of within a tolerance.
struct Pose
{
    float x, y, z, qx, qy, qz, qw;
    std::string bits;
};

// What RunJointsScene sorts out of one run's log. The inherited frames folder doubles as the
// success mark: RunOncePerDevice clears it after a fatal failure and then hands out null.
struct JointsRun : IMGUISceneRun
{
    std::vector<std::string> logged;
    // Object name, then step number, to pose. The inner maps are ordered, so begin() is the first
    // logged step and rbegin() the last.
    std::map<std::string, std::map<int, Pose>> steps;
    // The same by frame number, for comparing with the picture presented in that frame.
    std::map<std::string, std::map<int, Pose>> framePoses;
    std::map<int, float> hinge;
    std::vector<std::string> breaks;
    std::vector<std::string> walks;
    std::vector<std::string> hits;
    std::map<int, std::string> wheels;
};

// Reads the log's hexadecimal words back without decimal rounding: "3f800000" gives exactly 1.0.
// std::stoul throws when the word does not start as a number.
float FromBits(const std::string& hex)
{
    const uint32_t bits = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// "step N name... X Y Z QX QY QZ QW": the name may hold blanks.
bool ParsePose(const std::string& line, const char* kind, int& index, std::string& name, Pose& pose)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    // Leaves index, name and pose untouched for another kind of line, so the caller can try the
    // next kind with the same variables.
    if (word != kind)
        return false;
    in >> index;
    std::vector<std::string> words;
    while (in >> word)
        words.push_back(word);
    // Seven numbers and at least one word of name.
    if (words.size() < 8)
        return false;
    name.clear();
    // Everything before the last seven words is the name: "Link 1" and its pose make nine words,
    // so words 0 and 1 are joined again with a blank.
    for (size_t i = 0; i + 7 < words.size(); ++i)
        name += (name.empty() ? "" : " ") + words[i];
    const size_t at = words.size() - 7;
    float* fields[] = { &pose.x, &pose.y, &pose.z, &pose.qx, &pose.qy, &pose.qz, &pose.qw };
    pose.bits.clear();
    for (size_t i = 0; i < 7; ++i)
    {
        *fields[i] = FromBits(words[at + i]);
        pose.bits += words[at + i];
    }
    return true;
}

// Builds the bundle, runs the player and sorts its log into out. The ASSERTs only leave this
// function; the caller learns of a failure from HasFatalFailure.
void RunJointsScene(const PlayerTestFolder& folder, const std::string& key, JointsRun& out)
{
    // The first character picks the device and the whole key names the folders, so "2" and "2b"
    // are two separate runs on the same device.
    const std::string api = key.substr(0, 1);
    const std::string bundle = folder.Sub("Bundle" + key);
    ASSERT_EQ("", BuildPlayerBundle({ "PortraitPlayer.bundle.txt", "SettingsManagers.bundle.txt", "Managers.bundle.txt",
                                      "../../../Content/DefaultResources.bundle.txt", "PhysicsJointsScene.bundle.txt" },
                                    bundle));
    out.frames = folder.Sub("Frames" + key);
    out.run = RunPlayer({ "--bundle", bundle, "--home", folder.Sub("Home" + key), "--gl-api", api, "--screen",
                          "320x480", "--frames", std::to_string(kFrames), "--frames-out", out.frames });
    // Checked before the exit code, which means something only for a process that exited.
    ASSERT_TRUE(out.run.exited) << out.run.Describe();
    ASSERT_EQ(0, out.run.exitCode) << out.run.Describe();
    out.logged = LoggedAfterPrefix(out.run, kPrefix);
    for (const std::string& line : out.logged)
    {
        int index = 0;
        std::string name;
        Pose pose;
        // Lines that fit none of these kinds are dropped here without a failure, but they stay in
        // out.logged and still count when two runs are compared.
        if (ParsePose(line, "step", index, name, pose))
            out.steps[name][index] = pose;
        else if (ParsePose(line, "frame", index, name, pose))
            out.framePoses[name][index] = pose;
        else if (line.compare(0, 6, "hinge ") == 0)
        {
            std::istringstream in(line.substr(6));
            std::string bits;
            in >> index >> bits;
            out.hinge[index] = FromBits(bits);
        }
        else if (line.compare(0, 6, "break ") == 0)
            out.breaks.push_back(line.substr(6));
        else if (line.compare(0, 5, "walk ") == 0)
            out.walks.push_back(line.substr(5));
        else if (line.compare(0, 4, "hit ") == 0)
            out.hits.push_back(line.substr(4));
        else if (line.compare(0, 7, "wheels ") == 0)
        {
            std::istringstream in(line.substr(7));
            std::string touching;
            in >> index >> touching;
            out.wheels[index] = touching;
        }
    }
}

class PlayerJointsTest : public ::testing::TestWithParam<const char*>
{
protected:
    // The tests share one run per key, made by whichever asks first. A suffix forces another run
    // on the same device. A failed run is not repeated: later callers get null too, so each test
    // checks the pointer first.
    const JointsRun* Run(const std::string& suffix = "")
    {
        return RunOncePerDevice<JointsRun>(GetParam() + suffix, RunJointsScene);
    }
};

// The pose at the highest logged step. A name that was never logged makes at() throw, which fails
// the test.
const Pose& Last(const JointsRun& run, const std::string& name)
{
    return run.steps.at(name).rbegin()->second;
}

TEST_P(PlayerJointsTest, TheDoorIsPushedOpenAndHeldAtItsHingesLimit)
{
    const JointsRun* run = Run();
    ASSERT_NE(nullptr, run);
    ASSERT_FALSE(run->hinge.empty()) << run->run.Describe();
    EXPECT_NEAR(0.0f, run->hinge.begin()->second, 1.0f);
    EXPECT_NEAR(45.0f, run->hinge.rbegin()->second, 1.5f);
    float widest = 0;
    // Looks at every logged angle, since a swing past the limit that came back would not show in
    // the last one.
    for (const auto& h : run->hinge)
        widest = std::max(widest, h.second);
    EXPECT_LT(widest, 47.0f) << "the limit holds";
    // The pusher stands against the held door.
    EXPECT_LT(Last(*run, "Pusher").x, -2.3f);
}

TEST_P(PlayerJointsTest, TheChainIsKnockedAndComesBackToRestHanging)
{
    const JointsRun* run = Run();
    ASSERT_NE(nullptr, run);
    const char* links[] = { "Link 1", "Link 2", "Link 3" };
    float swung = 0;
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(links[i]);
        const std::map<int, Pose>& poses = run->steps.at(links[i]);
        for (const auto& p : poses)
        {
            // A NaN would otherwise go unnoticed here: std::max keeps swung when the comparison
            // with NaN is false.
            ASSERT_TRUE(std::isfinite(p.second.x) && std::isfinite(p.second.y));
            swung = std::max(swung, std::fabs(p.second.x));
        }
        const Pose& last = poses.rbegin()->second;
        // Hanging below the anchor, one link length each.
        EXPECT_NEAR(0.0f, last.x, 0.1f);
        // Heights 4.2, 3.4 and 2.6 for the three links.
        EXPECT_NEAR(4.2f - 0.8f * i, last.y, 0.1f);
        // At rest over the last steps.
        const Pose& earlier = std::prev(poses.end(), 20)->second;
        // The twentieth pose from the end, so at least twenty must have been logged for each link.
        EXPECT_NEAR(earlier.x, last.x, 0.01f);
        EXPECT_NEAR(earlier.y, last.y, 0.01f);
    }
    EXPECT_GT(swung, 0.02f) << "the ball knocked the chain";
}

TEST_P(PlayerJointsTest, TheControllerClimbsOntoTheLandingAndStopsAtTheSteepSlope)
{
    const JointsRun* run = Run();
    ASSERT_NE(nullptr, run);
    ASSERT_FALSE(run->walks.empty());
    const Pose& last = Last(*run, "Walker");
    // On the landing: feet at -3.8, the centre a half height and the skin above.
    EXPECT_NEAR(-3.8f + 1.0f + 0.08f, last.y, 0.03f);
    // Bounded on both sides: it has to get far enough along x and also to stop.
    EXPECT_GT(last.x, 1.5f);
    EXPECT_LT(last.x, 2.6f);
    EXPECT_NE(std::string::npos, run->walks.back().find("grounded=True")) << run->walks.back();
    bool slope = false, step = false;
    for (const std::string& h : run->hits)
    {
        // The blanks on both sides match the name as a whole word, so it must not be the last word
        // of the logged line.
        slope = slope || h.find(" Slope ") != std::string::npos;
        step = step || h.find(" Step ") != std::string::npos;
    }
    EXPECT_TRUE(slope);
    EXPECT_TRUE(step);
}

TEST_P(PlayerJointsTest, TheCarDrivesOffOnItsWheelsAndTurns)
{
    const JointsRun* run = Run();
    ASSERT_NE(nullptr, run);
    ASSERT_FALSE(run->wheels.empty());
    EXPECT_EQ("FFFF", run->wheels.rbegin()->second) << "all four on the floor";
    // Compared with the first logged pose, so the checks do not depend on where the scene places
    // the car.
    const Pose& first = run->steps.at("Car").begin()->second;
    const Pose& last = Last(*run, "Car");
    EXPECT_GT(last.z - first.z, 0.5f) << "driven forward";
    // For a turn about y, qy is the sine of half the angle, so 0.05 is a little under 6 degrees.
    // The sign is dropped because a quaternion and its negative are the same rotation.
    EXPECT_GT(std::fabs(last.qy), 0.05f) << "turned about y";
    EXPECT_GT(last.x - first.x, 0.1f) << "to the right";
}

TEST_P(PlayerJointsTest, TheLoadBreaksTheShelfsJointOnceAndTheShelfFalls)
{
    const JointsRun* run = Run();
    ASSERT_NE(nullptr, run);
    // None would mean that the joint held, two that the break was reported twice.
    ASSERT_EQ(1u, run->breaks.size()) << run->run.Describe();
    std::istringstream in(run->breaks[0]);
    int step = 0;
    std::string name, impulse, joints;
    in >> step >> name >> impulse >> joints;
    EXPECT_EQ("Shelf", name);
    EXPECT_GT(FromBits(impulse), 0.0f);
    EXPECT_EQ("joints=1", joints) << "told while the joint still stands";
    // Gone at the next step: the shelf falls to the floor.
    const std::map<int, Pose>& shelf = run->steps.at("Shelf");
    // At the step of the break itself the shelf is still in its place; only its last pose is down.
    EXPECT_NEAR(1.0f, shelf.at(step).y, 0.05f);
    EXPECT_LT(shelf.rbegin()->second.y, -3.0f);
}

// The pixel, from the top left, of a world point seen by a camera at (0, 0, -10) looking along +z
// with a vertical field of view of 60 degrees. The origin lands on (160, 240) and (1, 1, 0) on
// (202, 198). z must stay above -10, where depth reaches zero.
void Project(float x, float y, float z, int& screenX, int& screenY)
{
    const double tanHalf = std::tan(30.0 * 3.14159265358979 / 180.0);
    const double depth = 10.0 + z;
    // Evaluated from the left in doubles; kWidth / kHeight on its own would be an integer division
    // giving 0.
    screenX = int(std::lround((1.0 + x / (depth * tanHalf * kWidth / kHeight)) * kWidth / 2.0));
    screenY = int(std::lround((1.0 - y / (depth * tanHalf)) * kHeight / 2.0));
}

// The keys must be the names as logged, blanks included, because they look up framePoses.
const std::map<std::string, RGB> kColours = {
    { "Door", { 255, 0, 0 } },     { "Pusher", { 255, 128, 0 } }, { "Link 1", { 0, 255, 0 } },
    { "Link 2", { 0, 255, 0 } },   { "Link 3", { 0, 255, 0 } },   { "Walker", { 255, 255, 0 } },
    { "Car", { 255, 0, 255 } },    { "Shelf", { 0, 255, 255 } },
};

TEST_P(PlayerJointsTest, TheFramesShowEachPartWhereItsLoggedPoseIs)
{
    const JointsRun* run = Run();
    ASSERT_NE(nullptr, run);
    for (int frame : { kEarlyFrame, kLastFrame })
    {
        SCOPED_TRACE(frame);
        const PNGTestImage image = LoggedFrameImage(*run, frame);
        ASSERT_EQ(kWidth, image.width);
        for (const auto& part : kColours)
        {
            SCOPED_TRACE(part.first);
            // Fallen, the shelf lies under its load.
            if (part.first == "Shelf" && frame == kLastFrame)
                continue;
            const auto& poses = run->framePoses.at(part.first);
            const auto pose = poses.find(frame);
            ASSERT_NE(poses.end(), pose);
            int sx, sy;
            Project(pose->second.x, pose->second.y, pose->second.z, sx, sy);
            const RGB seen = At(image, sx, sy);
            // 40 a channel still tells the door from the pusher, whose greens are 128 apart. A
            // point outside the picture reads as -1s and cannot pass, as each of these colours has
            // a channel at 255.
            EXPECT_TRUE(Near(seen, part.second, { 40, 40, 40 })) << Describe(seen) << " at " << sx << "," << sy;
        }
    }
}

TEST_P(PlayerJointsTest, TwoRunsOnOneDeviceGiveIdenticalLogsAndFrames)
{
    const JointsRun* first = Run();
    const JointsRun* second = Run("b");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(first->logged, second->logged);
    for (int frame : { kEarlyFrame, kLastFrame / 2, kLastFrame })
    {
        std::ifstream a(FramePath(first->frames, frame), std::ios::binary), b(FramePath(second->frames, frame), std::ios::binary);
        const std::string bytesA((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
        const std::string bytesB((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
        // Two files that could not be opened would both read as empty and compare equal.
        ASSERT_FALSE(bytesA.empty());
        EXPECT_TRUE(bytesA == bytesB) << frame;
    }
}

TEST_P(PlayerJointsTest, BothDevicesShowTheSameFramesWithinThree)
{
    if (std::string(GetParam()) != "1")
        GTEST_SKIP() << "compared once, from the ES 1.1 run";
    const JointsRun* es11 = Run();
    // The same key as the other parameter's tests use, so that run is shared if it exists and made
    // here if not.
    const JointsRun* es20 = RunOncePerDevice<JointsRun>("2", RunJointsScene);
    ASSERT_NE(nullptr, es11);
    ASSERT_NE(nullptr, es20);
    // The simulation must not depend on the graphics device, so the car's pose is compared bit for
    // bit; only the pixels get a tolerance.
    EXPECT_EQ(Last(*es11, "Car").bits, Last(*es20, "Car").bits);
    for (int frame : { kEarlyFrame, kLastFrame })
    {
        const PNGTestImage a = LoggedFrameImage(*es11, frame), b = LoggedFrameImage(*es20, frame);
        ASSERT_EQ(a.width, b.width);
        // The largest channel difference is gathered first, so a bad frame reports one failure
        // rather than one for each of its pixels.
        int worst = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
            {
                const RGB p = At(a, x, y), q = At(b, x, y);
                worst = std::max({ worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b) });
            }
        EXPECT_LE(worst, 3) << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, PlayerJointsTest, ::testing::Values("2", "1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Gives "GLES20" and "GLES11": GoogleTest does not accept dots or
                             // blanks in these names.
                             return std::string("GLES") + (info.param[0] == '2' ? "20" : "11");
                         });
} // namespace
