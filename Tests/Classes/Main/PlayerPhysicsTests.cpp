// Bodies falling, colliding and coming to rest in the real player at 50
// fixed steps a second, on both graphics devices (PhysicsDropScene.bundle.txt):
// the messages the scripts hear, the poses they log, and the frames that
// show each body where its logged pose puts it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerIMGUITestSupport.h"

namespace
{
const char kPrefix[] = "PlayerPhysics: ";
const int kWidth = 320, kHeight = 480;
const int kFrames = 150;
// A frame while the bodies fall, and the last one, when all are at rest.
const int kFallingFrame = 12, kLastFrame = kFrames;

struct Pose
{
    float x, y, z;
    std::string bits;
};

struct PhysicsRun : IMGUISceneRun
{
    std::vector<std::string> logged;
    // name -> poses by fixed step (from 1) and by frame.
    std::map<std::string, std::map<int, Pose>> steps;
    std::map<std::string, std::map<int, Pose>> framePoses;
    std::vector<std::string> messages;
    // "N name other=... rb=... contacts=N this=... rv=X Y Z", as a stay handler read its Collision.
    std::vector<std::string> collisions;
};

// "step N name... X Y Z QX QY QZ QW": the name may hold blanks.
bool ParsePose(const std::string& line, const char* kind, int& index, std::string& name, Pose& pose)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word != kind)
        return false;
    in >> index;
    std::vector<std::string> words;
    while (in >> word)
        words.push_back(word);
    if (words.size() < 8)
        return false;
    name.clear();
    for (size_t i = 0; i + 7 < words.size(); ++i)
        name += (name.empty() ? "" : " ") + words[i];
    const size_t at = words.size() - 7;
    pose.x = FloatFromBits(words[at]);
    pose.y = FloatFromBits(words[at + 1]);
    pose.z = FloatFromBits(words[at + 2]);
    pose.bits.clear();
    for (size_t i = at; i < words.size(); ++i)
        pose.bits += words[i];
    return true;
}

void RunDropScene(const PlayerTestFolder& folder, const std::string& key, PhysicsRun& out)
{
    // The key is the device, with a trailing "b" for a second run of it.
    RunPortraitScene(folder, "PhysicsDropScene.bundle.txt", key, kFrames, "", out);
    if (::testing::Test::HasFatalFailure())
        return;
    out.logged = LoggedAfterPrefix(out.run, kPrefix);
    for (const std::string& line : out.logged)
    {
        int index = 0;
        std::string name;
        Pose pose;
        if (ParsePose(line, "step", index, name, pose))
            out.steps[name][index] = pose;
        else if (ParsePose(line, "frame", index, name, pose))
            out.framePoses[name][index] = pose;
        else if (line.compare(0, 8, "message ") == 0)
            out.messages.push_back(line.substr(8));
        else if (line.compare(0, 10, "collision ") == 0)
            out.collisions.push_back(line.substr(10));
    }
}

class PlayerPhysicsTest : public ::testing::TestWithParam<const char*>
{
protected:
    const PhysicsRun* Run(const std::string& suffix = "")
    {
        return RunOncePerDevice<PhysicsRun>(GetParam() + suffix, RunDropScene);
    }
};

const char* const kBodies[] = { "Stack Low", "Stack High", "Dropped", "Bouncy", "Dull", "Capsule", "Held", "Smooth" };

// "N name message": the messages a body heard, with their steps.
std::vector<std::pair<int, std::string>> HeardBy(const PhysicsRun& run, const std::string& name)
{
    std::vector<std::pair<int, std::string>> out;
    for (const std::string& m : run.messages)
    {
        std::istringstream in(m);
        int step = 0;
        in >> step;
        std::string rest;
        std::getline(in, rest);
        rest = rest.substr(1);
        if (rest.compare(0, name.size() + 1, name + " ") == 0)
            out.push_back({ step, rest.substr(name.size() + 1) });
    }
    return out;
}

TEST_P(PlayerPhysicsTest, TheTriggerIsEnteredOnceStayedInAndLeftBothSidesTold)
{
    const PhysicsRun* run = Run();
    ASSERT_NE(nullptr, run);
    const auto dropped = HeardBy(*run, "Dropped");
    const auto volume = HeardBy(*run, "Volume");
    std::vector<std::string> droppedTriggers, volumeTriggers;
    for (const auto& m : dropped)
        if (m.second.compare(0, 9, "OnTrigger") == 0)
            droppedTriggers.push_back(m.second);
    for (const auto& m : volume)
        volumeTriggers.push_back(m.second);
    ASSERT_GE(droppedTriggers.size(), 3u) << run->run.Describe();
    EXPECT_EQ("OnTriggerEnter Volume", droppedTriggers.front());
    EXPECT_EQ("OnTriggerExit Volume", droppedTriggers.back());
    for (size_t i = 1; i + 1 < droppedTriggers.size(); ++i)
        EXPECT_EQ("OnTriggerStay Volume", droppedTriggers[i]);
    ASSERT_EQ(droppedTriggers.size(), volumeTriggers.size());
    EXPECT_EQ("OnTriggerEnter Dropped", volumeTriggers.front());
    EXPECT_EQ("OnTriggerExit Dropped", volumeTriggers.back());
    // The trigger itself is told before the body, in the same step.
    EXPECT_EQ(volume.front().first, dropped.front().first);
}

TEST_P(PlayerPhysicsTest, LandingsAreEnteredOnceAndStayIsToldOnlyWhereAHandlerAsks)
{
    const PhysicsRun* run = Run();
    ASSERT_NE(nullptr, run);
    for (const char* body : { "Dropped", "Dull", "Capsule", "Smooth" })
    {
        SCOPED_TRACE(body);
        int enters = 0, stays = 0;
        for (const auto& m : HeardBy(*run, body))
        {
            enters += m.second == "OnCollisionEnter" ? 1 : 0;
            stays += m.second == "OnCollisionStay" ? 1 : 0;
        }
        EXPECT_GE(enters, 1);
        EXPECT_EQ(std::string(body) == "Dull" ? true : false, stays > 0) << run->run.Describe();
    }
    // The bouncy sphere leaves the floor after its first landing.
    int exits = 0;
    for (const auto& m : HeardBy(*run, "Bouncy"))
        exits += m.second == "OnCollisionExit" ? 1 : 0;
    EXPECT_GE(exits, 1);
    // The held box never touches anything.
    EXPECT_TRUE(HeardBy(*run, "Held").empty());
    EXPECT_EQ(std::string::npos, run->run.out.find("Exception")) << run->run.Describe();
}

TEST_P(PlayerPhysicsTest, AStayHandlerWithAParameterReadsTheFloorSideOfEachStep)
{
    const PhysicsRun* run = Run();
    ASSERT_NE(nullptr, run);
    std::vector<int> stays;
    for (const auto& m : HeardBy(*run, "Dull"))
        if (m.second == "OnCollisionStay")
            stays.push_back(m.first);
    ASSERT_FALSE(stays.empty()) << run->run.Describe();
    // One Collision per stay, in the same steps, each naming the other
    // object (the static floor, or the bouncy sphere beside it with its
    // body) and listing the sphere's own collider in every contact.
    ASSERT_EQ(stays.size(), run->collisions.size());
    int floorStays = 0;
    for (size_t i = 0; i < stays.size(); ++i)
    {
        SCOPED_TRACE(run->collisions[i]);
        std::istringstream in(run->collisions[i]);
        int step = 0;
        std::string name, other, rb, contacts, own;
        in >> step >> name >> other >> rb >> contacts >> own;
        EXPECT_EQ(stays[i], step);
        EXPECT_EQ("Dull", name);
        if (other == "other=Floor")
        {
            ++floorStays;
            EXPECT_EQ("rb=null", rb);
        }
        else
        {
            EXPECT_EQ("other=Bouncy", other);
            EXPECT_EQ("rb=Bouncy", rb);
        }
        EXPECT_EQ("this=own", own);
        EXPECT_EQ(0u, contacts.find("contacts="));
        EXPECT_NE("contacts=0", contacts);
    }
    EXPECT_LT(0, floorStays);
}

TEST_P(PlayerPhysicsTest, EveryBodyComesToRestWithFinitePosesAndTheBouncyOneBouncesHigher)
{
    const PhysicsRun* run = Run();
    ASSERT_NE(nullptr, run);
    for (const char* body : kBodies)
    {
        SCOPED_TRACE(body);
        const auto found = run->steps.find(body);
        ASSERT_NE(run->steps.end(), found) << run->run.Describe();
        const std::map<int, Pose>& poses = found->second;
        ASSERT_GT(poses.size(), 150u);
        for (const auto& p : poses)
            ASSERT_TRUE(std::isfinite(p.second.x) && std::isfinite(p.second.y) && std::isfinite(p.second.z));
        // At rest: the same bits over the last 20 steps.
        const std::string& last = poses.rbegin()->second.bits;
        int same = 0;
        for (auto it = poses.rbegin(); it != poses.rend() && it->second.bits == last; ++it)
            ++same;
        std::string tail;
        for (auto it = poses.rbegin(); it != poses.rend() && std::distance(poses.rbegin(), it) < 4; ++it)
            tail += " (" + std::to_string(it->second.x) + ", " + std::to_string(it->second.y) + ", " +
                    std::to_string(it->second.z) + ")";
        EXPECT_GE(same, 20) << "last poses" << tail;
        // Resting on the floor (top at y = -4) or, for the held box, where it started.
        const float y = poses.rbegin()->second.y;
        if (std::string(body) == "Held")
            EXPECT_EQ(1.5f, y);
        else
            EXPECT_LT(y, -2.0f);
    }
    auto peakAfterLanding = [&](const char* name) {
        float lowest = 1e9f, peak = -1e9f;
        bool rising = false;
        for (const auto& p : run->steps.at(name))
        {
            if (!rising && p.second.y <= lowest)
                lowest = p.second.y;
            else
                rising = true;
            if (rising)
                peak = std::max(peak, p.second.y);
        }
        return peak - lowest;
    };
    // Dropped 2 onto the floor: e^2 x 2 = 0.72 for the bouncy one.
    EXPECT_GT(peakAfterLanding("Bouncy"), 0.4f);
    EXPECT_LT(peakAfterLanding("Dull"), 0.2f);
}

// Where a world point lands in GUI coordinates: the camera at (0, 0, -10)
// looking down +z, 60 degrees of vertical view, the portrait screen.
void Project(float x, float y, float z, int& screenX, int& screenY)
{
    const double tanHalf = std::tan(30.0 * 3.14159265358979 / 180.0);
    const double depth = 10.0 + z;
    screenX = int(std::lround((1.0 + x / (depth * tanHalf * kWidth / kHeight)) * kWidth / 2.0));
    screenY = int(std::lround((1.0 - y / (depth * tanHalf)) * kHeight / 2.0));
}

RGB AtWorld(const PNGTestImage& image, float x, float y, float z)
{
    int sx, sy;
    Project(x, y, z, sx, sy);
    return At(image, sx, sy);
}

const std::map<std::string, RGB> kColours = {
    { "Stack Low", { 255, 0, 0 } }, { "Stack High", { 255, 0, 0 } }, { "Dropped", { 255, 128, 0 } },
    { "Bouncy", { 0, 255, 0 } },    { "Dull", { 0, 0, 255 } },        { "Capsule", { 255, 255, 0 } },
    { "Held", { 255, 0, 255 } },    { "Smooth", { 0, 255, 255 } },
};
const RGB kGrey = { 128, 128, 128 };

TEST_P(PlayerPhysicsTest, TheFramesShowEachBodyWhereItsLoggedPoseIsAndTheFloorBelow)
{
    const PhysicsRun* run = Run();
    ASSERT_NE(nullptr, run);
    for (int frame : { kFallingFrame, kLastFrame })
    {
        SCOPED_TRACE(frame);
        const PNGTestImage image = LoggedFrameImage(*run, frame);
        ASSERT_EQ(kWidth, image.width);
        for (const auto& body : kColours)
        {
            SCOPED_TRACE(body.first);
            const auto& poses = run->framePoses.at(body.first);
            const auto pose = poses.find(frame);
            ASSERT_NE(poses.end(), pose);
            const RGB seen = AtWorld(image, pose->second.x, pose->second.y, pose->second.z);
            EXPECT_TRUE(Near(seen, body.second, { 40, 40, 40 })) << Describe(seen);
        }
        // The floor under the first-landed bodies.
        for (float x : { -3.0f, -0.6f, 1.3f })
            EXPECT_TRUE(Near(AtWorld(image, x, -4.4f, 0), kGrey, { 40, 40, 40 })) << Describe(AtWorld(image, x, -4.4f, 0));
    }
}

TEST_P(PlayerPhysicsTest, TwoRunsOnOneDeviceGiveIdenticalPoseLogsAndFrames)
{
    const PhysicsRun* first = Run();
    const PhysicsRun* second = Run("b");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(first->logged, second->logged);
    for (int frame : { kFallingFrame, kLastFrame / 2, kLastFrame })
    {
        std::ifstream a(FramePath(first->frames, frame), std::ios::binary), b(FramePath(second->frames, frame), std::ios::binary);
        const std::string bytesA((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
        const std::string bytesB((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytesA.empty());
        EXPECT_TRUE(bytesA == bytesB) << frame;
    }
}

TEST_P(PlayerPhysicsTest, BothDevicesShowTheSameFramesWithinThree)
{
    if (std::string(GetParam()) != "1")
        GTEST_SKIP() << "compared once, from the ES 1.1 run";
    const PhysicsRun* es11 = Run();
    const PhysicsRun* es20 = RunOncePerDevice<PhysicsRun>("2", RunDropScene);
    ASSERT_NE(nullptr, es11);
    ASSERT_NE(nullptr, es20);
    EXPECT_EQ(es11->steps.at("Dropped").rbegin()->second.bits, es20->steps.at("Dropped").rbegin()->second.bits);
    for (int frame : { kFallingFrame, kLastFrame })
    {
        const PNGTestImage a = LoggedFrameImage(*es11, frame), b = LoggedFrameImage(*es20, frame);
        ASSERT_EQ(a.width, b.width);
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

INSTANTIATE_TEST_SUITE_P(BothDevices, PlayerPhysicsTest, ::testing::Values("2", "1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("GLES") + (info.param[0] == '2' ? "20" : "11");
                         });
} // namespace
