// Projectiles and their pool in the script host, frame by frame on the game
// clock (Tests/Managed/Game/ProjectileProbe.cs): every kind's speed, damage,
// speed factor, lifetime and flight against the test's own model in normal
// and fast mode, reuse of a retired shot, the objects made over many shots,
// the pause, and the free lists.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
// Checks the shots fired by the game's scripts against a second calculation made here in C++.
// Probe methods are called by name with text arguments and answer in text, which is split into
// numbers or compared whole. The flight test runs the scripts for a frame, advances its own model
// by the same step and compares the two by index, so fired shots and table rows must keep one
// order. The other flight tests follow single shots or counts to values worked out by hand. Each
// test on the frame clock resets the time and makes a pool before it fires.
const bool gEnvironment = AddGameScriptTestEnvironment();

std::string Probe(const char* method, const std::string& argument = std::string())
{
    return CallGameScript("ProjectileProbe", method, argument);
}

// One row per line of the answer, split at white space; an empty answer gives no rows. std::stof
// throws on a word that is not a number, so an answer holding a message instead of numbers fails
// the test.
std::vector<std::vector<float>> Rows(const std::string& text)
{
    std::vector<std::vector<float>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream in(line);
        std::vector<float> row;
        std::string word;
        while (in >> word)
            row.push_back(std::stof(word));
        rows.push_back(row);
    }
    return rows;
}

struct Kind
{
    int kind;
    float lifetime;  // 0: none
    // The speed at firing. A dash raises the model's own copy, never this one.
    float speed;
    int damage;
    bool fastFactor;  // the factor doubles in fast mode
    char flight;      // 's' straight, 'h' homing, 'd' lift-off and dash
};

// The shot values are the unit balance's; kinds 19 and 20 take its speed
// values (8).
const Kind kKinds[] = {
    { 3, 0, 50, 2, false, 's' },      { 4, 0, 50, 12, false, 's' },     { 5, 0, 25, 25, false, 's' },
    { 6, 0, 25, 275, false, 's' },    { 11, 0.1f, 25, 2, false, 's' },  { 12, 0.1f, 25, 12, false, 's' },
    { 13, 0.1f, 25, 52, false, 's' }, { 14, 0.1f, 25, 225, false, 's' }, { 15, 0.1f, 25, 675, false, 's' },
    { 16, 0.24f, 25, 25, false, 's' }, { 17, 0.24f, 25, 275, false, 's' }, { 18, 0.24f, 25, 1650, false, 's' },
    { 19, 3.0f, 8, 3000, true, 'd' }, { 20, 3.0f, 8, 7500, true, 'd' },  { 21, 4.0f, 8, 67, true, 'h' },
    { 22, 4.0f, 8, 733, true, 'h' },  { 23, 4.0f, 8, 4400, true, 'h' },  { 24, 4.0f, 15, 150, true, 'h' },
    { 25, 4.0f, 15, 600, true, 'h' }, { 26, 0.5f, 25, 1, false, 's' },  { 27, 0.5f, 25, 2, false, 's' },
    { 28, 0.5f, 25, 3, false, 's' },
};

// The state the test expects of one shot. The defaults are a shot at the origin flying along +x,
// towards (100, 0, 0); a straight shot keeps that direction for its whole life. The speed has to
// be set from the shot's row before the first step.
struct Model
{
    bool active = true;
    float x = 0, y = 0, z = 0;
    float age = 0, charge = 0, speed = 0;
    float dx = 1, dy = 0, dz = 0;
    // The direction for the dash, renewed on every climbing frame and fixed from then on.
    float ax = 0, ay = 0, az = 0;
};

// One frame of a shot aimed at (100, 0, 0).
void Step(const Kind& k, float factor, Model& m)
{
    // A retired shot stays at its parking place, so it can still be compared on every later frame.
    if (!m.active)
        return;
    const float dt = (float)kFrameStep;
    // Sums are made in double and rounded to float when stored, here and below, so that the
    // rounding is part of the model.
    m.age = (float)((double)m.age + dt);
    // Strictly greater: at 16 frames of 1/32 s the age is exactly 0.5, and a shot with that
    // lifetime still flies. The check comes before the flight, so the retiring frame parks the
    // shot and does not move it.
    if (k.lifetime > 0 && m.age > k.lifetime)
    {
        m.active = false;
        m.x = m.y = m.z = 99;
        return;
    }
    if (k.flight == 'h')
    {
        // The direction is taken anew from the current place, so a shot that passes its aim turns
        // back. In fast mode kinds 24 and 25 move 2 * 15 / 32 = 0.9375 a frame: 99.375 after 106
        // frames, 100.3125 after 107. They step over the aim, and the length never becomes 0.
        const double tx = 100.0 - m.x, ty = -m.y, tz = -m.z;
        const double l = std::sqrt(tx * tx + ty * ty + tz * tz);
        m.dx = (float)(tx / l), m.dy = (float)(ty / l), m.dz = (float)(tz / l);
    }
    else if (k.flight == 'd')
    {
        m.charge = (float)((double)m.charge + dt);
        if (m.charge < (float)(0.6f / (double)factor))
        {
            // The climb's direction is 1.1 long, not 1, so kind 19 in normal mode climbs 8 * 1.1 /
            // 32 = 0.275 a frame.
            m.dx = 0, m.dy = 0, m.dz = -1.1f;
            const double tx = 100.0 - m.x, ty = -m.y, tz = -m.z;
            const double l = std::sqrt(tx * tx + ty * ty + tz * tz);
            m.ax = (float)(tx / l), m.ay = (float)(ty / l), m.az = (float)(tz / l);
        }
        else
        {
            // Raised before the move, so the first dash frame already flies at 8 * 1.1 = 8.8.
            m.speed = (float)((double)m.speed * 1.1f);
            m.dx = m.ax, m.dy = m.ay, m.dz = m.az;
        }
    }
    const float d = (float)((double)(float)((double)factor * m.speed) * dt);
    m.x += m.dx * d;
    m.y += m.dy * d;
    m.z += m.dz * d;
}

class ProjectileFlightTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(ProjectileFlightTest, EveryKindsSpeedDamageFactorLifetimeAndFlightFollowItsRow)
{
    const bool fast = GetParam();
    ResetScriptTime();
    ASSERT_EQ("", Probe("MakePool", fast ? "1" : "0"));
    const std::vector<std::vector<float>> fired = Rows(Probe("FireEveryKind"));
    const size_t count = sizeof kKinds / sizeof kKinds[0];
    ASSERT_EQ(count, fired.size());
    std::vector<Model> models(count);
    // 0 stands for a shot that has not retired.
    std::vector<int> retiredFrame(count, 0);
    for (size_t i = 0; i < count; ++i)
    {
        const Kind& k = kKinds[i];
        SCOPED_TRACE("kind " + std::to_string(k.kind));
        ASSERT_EQ(5u, fired[i].size());
        EXPECT_EQ(k.kind, (int)fired[i][0]);
        EXPECT_EQ(k.speed, fired[i][1]);
        EXPECT_EQ(k.damage, (int)fired[i][2]);
        EXPECT_EQ(k.fastFactor && fast ? 2.0f : 1.0f, fired[i][3]);
        // Kind 13's copies keep their prefab's renderer off; the others are
        // switched on.
        EXPECT_EQ(k.kind == 13 ? 0.0f : 1.0f, fired[i][4]);
        models[i].speed = k.speed;
    }
    // 132 frames go past the longest lifetime, which ends on frame 129.
    for (int frame = 1; frame <= 132; ++frame)
    {
        RunFrame();
        const std::vector<std::vector<float>> states = Rows(Probe("ShotStates"));
        ASSERT_EQ(count, states.size());
        for (size_t i = 0; i < count; ++i)
        {
            const Kind& k = kKinds[i];
            const float factor = k.fastFactor && fast ? 2.0f : 1.0f;
            Step(k, factor, models[i]);
            const Model& m = models[i];
            if (!m.active && retiredFrame[i] == 0)
                retiredFrame[i] = frame;
            const std::vector<float>& s = states[i];
            ASSERT_EQ(4u, s.size());
            EXPECT_EQ(m.active ? 1.0f : 0.0f, s[0]) << "kind " << k.kind << " frame " << frame;
            // The tolerance grows with the distance, as float rounding does: at x = 12.5 it is
            // 0.00135. y needs no share, since it stays 0 in flight and the parking place has x
            // and z as large.
            const float scale = 1e-4f * (1.0f + std::fabs(m.x) + std::fabs(m.z));
            EXPECT_NEAR(m.x, s[1], scale) << "kind " << k.kind << " frame " << frame;
            EXPECT_NEAR(m.y, s[2], scale) << "kind " << k.kind << " frame " << frame;
            EXPECT_NEAR(m.z, s[3], scale) << "kind " << k.kind << " frame " << frame;
        }
    }
    // The first frame whose age passes the lifetime: 0.1 s on the 4th frame
    // of 1/32 s, 0.24 s on the 8th, 0.5 s on the 17th, 3 s on the 97th, 4 s
    // on the 129th; kinds without one outlast the run.
    for (size_t i = 0; i < count; ++i)
    {
        const Kind& k = kKinds[i];
        // Kinds without a lifetime expect 0, the value that retiredFrame starts with.
        const int expected = k.lifetime == 0 ? 0 : (int)std::floor(k.lifetime * 32) + 1;
        EXPECT_EQ(expected, retiredFrame[i]) << "kind " << k.kind;
    }
    Probe("TearDown");
}

INSTANTIATE_TEST_SUITE_P(NormalAndFast, ProjectileFlightTest, ::testing::Values(false, true));

// Kinds 19 and 20 climb along -z for 0.6 s (0.3 s fast), 19 or 10 frames
// of 1/32 s, then dash towards their aim, 10% faster every frame.
TEST(ProjectileTest, LiftOffThenDashTimedInBothModes)
{
    for (bool fast : { false, true })
    {
        SCOPED_TRACE(fast ? "fast" : "normal");
        ResetScriptTime();
        ASSERT_EQ("", Probe("MakePool", fast ? "1" : "0"));
        const std::string id = Probe("FireOne", "20 0 0 0");
        // The answer starts with the shot's id, which the later state queries take.
        const std::string shot = id.substr(0, id.find(' '));
        int climbing = 0;
        float lastX = 0, lastStep = 0;
        for (int frame = 1; frame <= 30; ++frame)
        {
            RunFrame();
            const std::vector<std::vector<float>> s = Rows(Probe("ShotState", shot));
            ASSERT_EQ(7u, s[0].size());
            const float x = s[0][3];
            // The climb has no x part, so x is exactly 0 until the dash begins.
            if (x == 0)
            {
                ++climbing;
                continue;
            }
            const float stepX = x - lastX;
            // The first dash frame has no earlier step to compare with. Later ones can be compared
            // by x alone, because the dash keeps one direction.
            if (lastStep > 0)
            {
                EXPECT_NEAR(1.1f, stepX / lastStep, 1e-3f) << "frame " << frame;
            }
            lastStep = stepX;
            lastX = x;
        }
        // The climb lasts while the charge is below its limit: 19/32 = 0.59375 is below 0.6 and
        // 20/32 is not; in fast mode 9/32 = 0.28125 is below 0.3 and 10/32 is not.
        EXPECT_EQ(fast ? 9 : 19, climbing);
        Probe("TearDown");
    }
}

TEST(ProjectileTest, ARetiredShotIsParkedSwitchedOffAndReusedByTheNextFireOfItsKindAtTheNewPlace)
{
    ResetScriptTime();
    ASSERT_EQ("", Probe("MakePool", "0"));
    const std::string first = Probe("FireOne", "12 0 0 0");
    const std::string id = first.substr(0, first.find(' '));
    EXPECT_EQ(id + " 1", first);
    RunFrames(3);
    // Age 3/32 = 0.09375 is still within 0.1. Only the three leading switches are compared, as the
    // shot has moved.
    EXPECT_EQ("1 1 1", Probe("ShotState", id).substr(0, 5));
    RunFrame();
    // Age 0.125 > 0.1: parked, its renderer and the one below switched off,
    // listed free once.
    EXPECT_EQ("0 0 0 99 99 99 1", Probe("ShotState", id));
    // Another kind makes its own.
    EXPECT_NE(id, Probe("FireOne", "11 0 0 0").substr(0, id.size()));
    EXPECT_EQ(id + " 2", Probe("FireOne", "12 5 5 0"));
    // The last number is back to 0: a shot in flight is no longer listed free.
    EXPECT_EQ("1 1 0 5 5 0 0", Probe("ShotState", id));
    Probe("TearDown");
}

TEST(ProjectileTest, OverAThousandShotsNoMoreObjectsAreMadeThanWereEverInFlightAtOnce)
{
    ResetScriptTime();
    ASSERT_EQ("", Probe("MakePool", "0"));
    int mostInFlight = 0, objects = 0;
    for (int shot = 0; shot < 1000; ++shot)
    {
        const std::string fired = Probe("FireOne", shot % 2 ? "11 0 0 0" : "11 0 1 0");
        ASSERT_NE("none", fired);
        std::istringstream in(Probe("InFlight"));
        int flying = 0;
        in >> flying >> objects;
        // Read after each shot and before the frame that may retire some, so the peak is not
        // missed.
        mostInFlight = std::max(mostInFlight, flying);
        // Three shots a frame, each retired on its 4th frame, leave at most four groups, 12 shots,
        // in flight.
        if (shot % 3 == 2)
            RunFrame();
    }
    EXPECT_LE(objects, mostInFlight);
    // Keeps the comparison above from passing on a run where hardly any shots overlapped.
    EXPECT_GE(objects, 9);
    Probe("TearDown");
}

TEST(ProjectileTest, NothingAgesOrMovesWhilePausedAndAHomingShotKeepsItsDirectionWhenItsTargetIsGone)
{
    ResetScriptTime();
    ASSERT_EQ("", Probe("MakePool", "0"));
    const std::string fired = Probe("FireOne", "21 0 0 0");
    const std::string id = fired.substr(0, fired.find(' '));
    Probe("MoveTarget", "0 10");
    Probe("Pause", "1");
    // 200 frames are 6.25 s, longer than the 4 s lifetime of kind 21, so a shot that aged during
    // the pause would be gone.
    RunFrames(200);
    EXPECT_EQ("1 1 1 0 0 0 0", Probe("ShotState", id));
    Probe("Pause", "0");
    RunFrame();
    // Homing on (0, 10): up by 8 units a second.
    std::vector<std::vector<float>> s = Rows(Probe("ShotState", id));
    EXPECT_NEAR(0.0f, s[0][3], 1e-6f);
    EXPECT_NEAR(0.25f, s[0][4], 1e-6f);
    Probe("MoveTarget", "gone");
    RunFrames(2);
    s = Rows(Probe("ShotState", id));
    EXPECT_NEAR(0.0f, s[0][3], 1e-6f);
    // 0.25 from the homing frame and two more frames of 0.25 in the kept direction.
    EXPECT_NEAR(0.75f, s[0][4], 1e-5f);
    Probe("TearDown");
}

TEST(ProjectilePoolTest, ADoubleReturnOnlyIfAbsentIsListedOnceAndCodesOutsideTheKindsHaveNoList)
{
    EXPECT_EQ("", CallGameScript("ProjectileProbe", "ReturnsListAnObjectOnceWhenAskedOnlyIfAbsent"));
}

TEST(ProjectilePoolTest, FiringAKindWithoutPrefabOrListLogsAnErrorAndGivesNone)
{
    // Has to exist before the call, whose errors it counts.
    LogCapture log;
    EXPECT_EQ("", CallGameScript("ProjectileProbe", "AKindWithoutPrefabOrListIsRefusedWithNone"));
    EXPECT_EQ(3u, log.CountContaining("ProjectilePool: no projectile of kind"));
}
}
