// Wave units in the script host on a real map grid whose one-cell corridor
// turns every way (Tests/Managed/Game/WaveUnitProbe.cs), frame by frame on
// the game clock against the test's own model of the walk: segment
// progress with its carried remainder, the direction frames given to the
// quad, the walk out past the last waypoint and the escape; hits, slowing,
// deaths, re-routing, the placement test and the pause.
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
const bool gEnvironment = AddGameScriptTestEnvironment();

std::string Probe(const char* method, const std::string& argument = std::string())
{
    return CallGameScript("WaveUnitProbe", method, argument);
}

std::vector<float> Floats(const std::string& text)
{
    return ProbeFloats(text);
}

struct P2
{
    float x, y;
};

std::vector<P2> Route(const std::string& text)
{
    std::vector<P2> route;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
    {
        const size_t comma = word.find(',');
        route.push_back({ std::stof(word.substr(0, comma)), std::stof(word.substr(comma + 1)) });
    }
    return route;
}

const char* kSpawnerReport = "a unit reported done while no wave is counted";

class WaveUnitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterBoardTags();
        ResetScriptTime();
        route = Route(Probe("MakeLevel"));
    }
    void TearDown() override { Probe("TearDown"); }

    void WalkOnce(float factor);

    std::vector<P2> route;
};

// The walk as the unit does it: the frame of the last step, then a
// segment's progress; a finished segment carries its remainder into the
// next on a frame of its own.
struct Walker
{
    std::vector<P2> path;
    size_t index = 0;
    float t = 0;
    P2 from{}, to{}, step{ 0, 0 };
    P2 at{};
    P2 frame{ -99, -99 };
    float row = 0;

    void Frame(float speed, float factor)
    {
        const float dt = (float)kFrameStep;
        if (index + 1 < path.size())
        {
            from = path[index];
            to = path[index + 1];
            if (step.x > 0)
                frame = { 0, row };
            if (step.x < 0)
                frame = { 0.5f, row };
            if (step.y > 0)
                frame = { 0.75f, row };
            if (step.y < 0)
                frame = { 0.25f, row };
            Advance(speed, factor, dt);
        }
        else if (index + 1 == path.size())
        {
            from = to;
            to = { to.x + 2, to.y };
            Advance(speed, factor, dt);
        }
    }

    void Advance(float speed, float factor, float dt)
    {
        step = { to.x - from.x, to.y - from.y };
        if (t < 1)
        {
            t = (float)((double)t + (double)(float)((double)(float)((double)dt * speed) * factor));
            const float c = t > 1 ? 1 : t;
            at = { from.x + (to.x - from.x) * c, from.y + (to.y - from.y) * c };
        }
        else
        {
            t = (float)((double)t - 1);
            ++index;
        }
    }
};

TEST_F(WaveUnitTest, WalksTheRouteFrameByFrameShowsEachDirectionsFrameAndEscapesPastTheLastWaypointOnce)
{
    for (const float factor : { 1.0f, 2.0f })
    {
        SCOPED_TRACE(factor);
        if (factor != 1.0f)
        {
            Probe("TearDown");
            ResetScriptTime();
            route = Route(Probe("MakeLevel"));
            Probe("Fast", "1");
        }
        WalkOnce(factor);
    }
}

void WaveUnitTest::WalkOnce(float factor)
{
    ASSERT_EQ(38u, route.size());
    LogCapture log;
    const std::string listenersBefore = std::to_string((int)Floats(Probe("Tally"))[4]);
    ASSERT_EQ("0", Probe("MakeUnit", "1 3 5"));
    Walker model;
    model.path = route;
    model.at = route[0];
    model.to = route[0];
    model.row = 0.25f;
    int frames = 0;
    bool gone = false;
    std::vector<std::string> framesSeen;
    for (int frame = 1; frame <= 600 && !gone; ++frame)
    {
        RunFrame();
        model.Frame(3, factor);
        const std::string state = Probe("UnitState", "0");
        if (state.substr(0, 4) == "gone")
        {
            gone = true;
            EXPECT_EQ("gone 0", state);
            // The escape frame itself still drew the unit past the exit line.
            EXPECT_GE(model.at.x, 13.36f);
            break;
        }
        ++frames;
        const std::vector<float> s = Floats(state);
        ASSERT_EQ(14u, s.size()) << state;
        EXPECT_NEAR(model.at.x, s[0], 1e-4f) << "frame " << frame;
        EXPECT_NEAR(model.at.y, s[1], 1e-4f) << "frame " << frame;
        EXPECT_EQ(2.8f, s[2]);
        EXPECT_EQ((float)model.index, s[3]) << "frame " << frame;
        EXPECT_EQ(model.t, s[4]) << "frame " << frame;
        EXPECT_EQ(model.frame.x, s[5]) << "frame " << frame;
        EXPECT_EQ(model.frame.y, s[6]) << "frame " << frame;
        if (model.frame.x != -99)
        {
            // The quad shows the frame.
            EXPECT_EQ(model.frame.x, s[7]) << "frame " << frame;
            EXPECT_EQ(model.frame.y, s[8]) << "frame " << frame;
            const std::string name = std::to_string(model.frame.x);
            if (framesSeen.empty() || framesSeen.back() != name)
                framesSeen.push_back(name);
        }
        EXPECT_EQ(1.0f, s[13]) << "listed while walking";
    }
    ASSERT_TRUE(gone);
    // Right, up, left, up, right, down, right.
    EXPECT_EQ(7u, framesSeen.size());
    // Segments of 1/3 s in steps of 3/32 carry 1/32 into the next: 11 frames
    // of progress and one of carrying each at first; twice as fast, half.
    EXPECT_GT(frames, (int)(37 * 11 / factor));
    EXPECT_LT(frames, (int)(37 * 13 / factor));
    const std::vector<float> tally = Floats(Probe("Tally"));
    ASSERT_EQ(5u, tally.size());
    EXPECT_EQ(1.0f, tally[0]) << "one life lost";
    EXPECT_EQ(0.0f, tally[1]) << "no kill";
    EXPECT_EQ(0.0f, tally[2]) << "no bounty";
    EXPECT_EQ(4.0f, tally[3]) << "the quad is back in its batch";
    EXPECT_EQ(listenersBefore, std::to_string((int)tally[4])) << "off the hub";
    EXPECT_EQ(1u, log.CountContaining(kSpawnerReport)) << "the spawner is told once";
    RunFrames(3);
    EXPECT_EQ(1.0f, Floats(Probe("Tally"))[0]);
    EXPECT_EQ(1u, log.CountContaining(kSpawnerReport));
}

TEST_F(WaveUnitTest, HitsOverATable)
{
    const struct
    {
        const char* shot;  // kind name tag damage
        const char* name;
        int health;        // after
        float bar;         // health bar x scale after (from 2)
        bool slowed;
        bool retired;
    } rows[] = {
        { "12 Shot12(Clone) - 3", "untagged hitter is ignored", 10, 2, false, false },
        { "12 Shot12(Clone) Shot 3", "damage shrinks the bar", 7, 1.4f, false, true },
        { "21 FrostShot(Clone) Shot 2", "the slowing projectile slows and does no damage", 10, 2, true, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        LogCapture log;
        const std::string unit = Probe("MakeUnit", "1 3 10");
        RunFrame();
        const std::string shot = Probe("MakeShot", row.shot);
        const std::string hit = Probe("Hit", unit + " " + shot);
        EXPECT_EQ(row.retired ? "0 1" : "1 0", hit);
        const std::vector<float> s = Floats(Probe("UnitState", unit));
        ASSERT_EQ(14u, s.size());
        EXPECT_EQ((float)row.health, s[11]);
        EXPECT_NEAR(row.bar, s[12], 1e-6f);
        EXPECT_EQ(row.slowed ? 1.0f : 0.0f, s[10]);
        EXPECT_EQ(row.slowed ? 1.5f : 3.0f, s[9]) << "speed";
        EXPECT_EQ(0u, log.CountContaining(kSpawnerReport));
    }
}

TEST_F(WaveUnitTest, TwoKillingHitsInOneFramePayTheBountyOnceAndTellTheSpawnerOnce)
{
    LogCapture log;
    const std::string unit = Probe("MakeUnit", "1 3 4");
    RunFrame();
    const std::string a = Probe("MakeShot", "12 Shot12(Clone) Shot 5");
    const std::string b = Probe("MakeShot", "12 Shot12(Clone) Shot 5");
    EXPECT_EQ("0 1", Probe("Hit", unit + " " + a));
    // The unit is only destroyed at the frame's end: the second hit still
    // arrives, is retired, and pays nothing more.
    EXPECT_EQ("0 2", Probe("Hit", unit + " " + b));
    RunFrame();
    EXPECT_EQ("gone 0", Probe("UnitState", unit));
    const std::vector<float> tally = Floats(Probe("Tally"));
    EXPECT_EQ(0.0f, tally[0]);
    EXPECT_EQ(1.0f, tally[1]);
    EXPECT_EQ(60.0f, tally[2]) << "type 1's bounty";
    EXPECT_EQ(4.0f, tally[3]);
    EXPECT_EQ(1u, log.CountContaining(kSpawnerReport));
}

TEST_F(WaveUnitTest, ASlowedUnitRecoversAfterOneAndAQuarterTimesTheSlowingTimeAndASecondSlowingHitIsIgnored)
{
    const std::string unit = Probe("MakeUnit", "1 3 10");
    RunFrame();
    ASSERT_EQ("0 1", Probe("Hit", unit + " " + Probe("MakeShot", "21 FrostShot(Clone) Shot 1")));
    // 1 s of slowing: recovered once 1.25 s have been counted.
    for (int frame = 1; frame <= 45; ++frame)
    {
        RunFrame();
        if (frame == 10)
            Probe("Hit", unit + " " + Probe("MakeShot", "21 FrostShot(Clone) Shot 9"));
        const std::vector<float> s = Floats(Probe("UnitState", unit));
        const bool slowed = frame < 40;
        EXPECT_EQ(slowed ? 1.0f : 0.0f, s[10]) << "frame " << frame;
        EXPECT_EQ(slowed ? 1.5f : 3.0f, s[9]) << "frame " << frame;
    }
}

TEST_F(WaveUnitTest, ABoardChangeReroutesOnlyWithMoreThanTwoSegmentsAheadAfterTheCurrentSegment)
{
    const std::string unit = Probe("MakeUnit", "1 3 10");
    RunFrames(3);
    // A board change that leaves the corridor as it is.
    Probe("BoardChanged");
    RunFrame();
    std::vector<float> r = Floats(Probe("Route", unit));
    // The new route from the segment's end; the index goes to 0 once the
    // segment ends.
    EXPECT_EQ(1.0f, r[1]);
    EXPECT_EQ(1.0f, r[2]) << "pending";
    for (int i = 0; i < 20 && Floats(Probe("Route", unit))[2] == 1; ++i)
        RunFrame();
    r = Floats(Probe("Route", unit));
    EXPECT_EQ(0.0f, r[2]);
    EXPECT_EQ(0.0f, r[1]) << "the new route from its start";
    EXPECT_EQ(37.0f, r[0]) << "one waypoint less from the next cell";
}

// On its last two segments a unit keeps its route through a board change.
TEST_F(WaveUnitTest, ABoardChangeDuringTheLastTwoSegmentsLeavesTheRouteAlone)
{
    const std::string unit = Probe("MakeUnit", "1 12 10");
    RunFrame();
    std::vector<float> r = Floats(Probe("Route", unit));
    ASSERT_EQ(38.0f, r[0]);
    for (int frame = 0; frame < 2000 && r[1] < r[0] - 3; ++frame)
    {
        RunFrame();
        r = Floats(Probe("Route", unit));
    }
    ASSERT_EQ(r[0] - 3, r[1]) << "three segments ahead";
    for (int frame = 0; frame < 200 && r[1] < r[0] - 2; ++frame)
    {
        RunFrame();
        r = Floats(Probe("Route", unit));
    }
    ASSERT_EQ(r[0] - 2, r[1]);
    Probe("BoardChanged");
    RunFrame();
    const std::vector<float> after = Floats(Probe("Route", unit));
    EXPECT_EQ(r[0], after[0]) << "the same route";
    EXPECT_EQ(0.0f, after[2]) << "no new route pending";
}

TEST_F(WaveUnitTest, ARouteThatCannotBeFoundKeepsTheOldOne)
{
    const std::string unit = Probe("MakeUnit", "1 3 10");
    RunFrames(3);
    // Closing the corridor ahead leaves no route from the unit's cell.
    Probe("Block", "19 3");
    Probe("BoardChanged");
    RunFrame();
    const std::vector<float> r = Floats(Probe("Route", unit));
    EXPECT_EQ(38.0f, r[0]);
    EXPECT_EQ(0.0f, r[1]);
    EXPECT_EQ(0.0f, r[2]) << "no new route pending";
    RunFrames(20);
    EXPECT_NE("gone", Probe("UnitState", unit).substr(0, 4)) << "it keeps walking";
}

TEST_F(WaveUnitTest, PlacementsThatWouldTrapAWalkingUnitAreRefused)
{
    Probe("MakeUnit", "1 3 10");
    RunFrames(2);
    // Any corridor cell ahead closes the only route; a wall cell does not.
    EXPECT_EQ("no", Probe("CanPlace", "10 3"));
    EXPECT_EQ("no", Probe("CanPlace", "6 8"));
    EXPECT_EQ("yes", Probe("CanPlace", "12 12"));
    // The corridor is open again after each test.
    EXPECT_EQ("no", Probe("CanPlace", "10 3"));
    RunFrames(5);
    EXPECT_NE("gone", Probe("UnitState", "0").substr(0, 4));
}

// A level's scene taken down with units on the board (a level lost, or
// left for the menu) takes them out of the live units: kept, they would
// hold that level for the rest of the run and trap the next level's routes.
TEST_F(WaveUnitTest, UnitsTakenDownWithTheirLevelAreNoLongerLiveInTheNext)
{
    const std::string unit = Probe("MakeUnit", "1 3 10");
    RunFrames(2);
    ASSERT_EQ("1", Probe("UnitState", unit).substr(Probe("UnitState", unit).rfind(' ') + 1)) << "listed while it walks";
    EXPECT_EQ("0", Probe("TakeDownLevel"));
    route = Route(Probe("MakeLevel"));
    // No unit walks the new level's corridor yet.
    EXPECT_EQ("yes", Probe("CanPlace", "10 3"));
}

TEST_F(WaveUnitTest, NothingMovesWhilePaused)
{
    const std::string unit = Probe("MakeUnit", "1 3 10");
    RunFrames(4);
    const std::string before = Probe("UnitState", unit);
    Probe("Pause", "1");
    RunFrames(50);
    EXPECT_EQ(before, Probe("UnitState", unit));
    Probe("Pause", "0");
    RunFrame();
    EXPECT_NE(before, Probe("UnitState", unit));
}

// A hit that leaves the unit alive shows the small effect where the
// projectile is; a kill pays the bounty, tells the spawner and, only for
// the five named projectiles, shows the large effect at the sprite.
TEST_F(WaveUnitTest, HitsAndKillsShowTheirEffectsAndOnlyTheNamedProjectilesKillWithTheLargeOne)
{
    const struct
    {
        const char* shot;  // kind name tag damage
        bool kills;
        bool large;
    } rows[] = {
        { "12 Shot12(Clone) Shot 3", false, false }, { "12 Shot12(Clone) Shot 12", true, false },
        { "19 Shot19(Clone) Shot 12", true, true },  { "20 Shot20(Clone) Shot 12", true, true },
        { "23 Shot23(Clone) Shot 12", true, true },  { "25 Shot25(Clone) Shot 12", true, true },
        { "15 Shot15(Clone) Shot 12", true, true },  { "24 Shot24(Clone) Shot 12", true, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.shot);
        Probe("TearDown");
        ResetScriptTime();
        route = Route(Probe("MakeLevel"));
        LogCapture log;
        const std::string unit = Probe("MakeUnit", "1 3 10");
        RunFrames(3);
        const std::string sprite = Probe("SpriteAt", unit);
        const float listeners = Floats(Probe("Tally"))[4];
        EXPECT_EQ("- -", Probe("Effects"));
        Probe("Hit", unit + " " + Probe("MakeShot", row.shot));
        const std::string effects = Probe("Effects");
        if (!row.kills)
        {
            EXPECT_EQ("1.5,2.5,0 -", effects);
            EXPECT_EQ(0u, log.CountContaining(kSpawnerReport));
            continue;
        }
        EXPECT_EQ(std::string("- ") + (row.large ? sprite : "-"), effects);
        RunFrame();
        EXPECT_EQ("gone 0", Probe("UnitState", unit));
        const std::vector<float> tally = Floats(Probe("Tally"));
        EXPECT_EQ(0.0f, tally[0]);
        EXPECT_EQ(1.0f, tally[1]);
        EXPECT_EQ(60.0f, tally[2]);
        EXPECT_EQ(4.0f, tally[3]) << "the quad is back in its batch";
        EXPECT_EQ(listeners - 1, tally[4]) << "off the hub";
        EXPECT_EQ(1u, log.CountContaining(kSpawnerReport));
    }
}

// A board whose effect pool is switched off (its pools are filled only
// when it starts) shows nothing, and hits still hurt and retire.
TEST_F(WaveUnitTest, WithTheEffectPoolSwitchedOffHitsAndKillsShowNothingAndStillRetireTheirProjectiles)
{
    Probe("EffectsOff");
    LogCapture log;
    const std::string unit = Probe("MakeUnit", "1 3 10");
    RunFrames(2);
    EXPECT_EQ("0 1", Probe("Hit", unit + " " + Probe("MakeShot", "12 Shot12(Clone) Shot 3")));
    EXPECT_EQ(7.0f, Floats(Probe("UnitState", unit))[11]);
    EXPECT_EQ("0 1", Probe("Hit", unit + " " + Probe("MakeShot", "19 Shot19(Clone) Shot 12"))) << "the kind's own list";
    RunFrame();
    EXPECT_EQ("gone 0", Probe("UnitState", unit));
    EXPECT_EQ("- -", Probe("Effects"));
    EXPECT_EQ(0u, log.CountContaining("Exception"));
}

// Air units fly along their own right axis at their speed times the speed
// factor; slowing projectiles and board changes leave them alone; past the
// exit line they cost a life.
TEST_F(WaveUnitTest, AirUnitsFlyAlongTheirRightAxisUntouchedBySlowingAndBoardChanges)
{
    for (const float factor : { 1.0f, 2.0f })
    {
        SCOPED_TRACE(factor);
        Probe("TearDown");
        ResetScriptTime();
        route = Route(Probe("MakeLevel"));
        Probe("Fast", factor == 2.0f ? "1" : "0");
        LogCapture log;
        const std::string unit = Probe("MakeUnit", "10 4 10");
        float x = Floats(Probe("UnitState", unit))[0];
        const float y = Floats(Probe("UnitState", unit))[1];
        std::string firstOffset;
        bool gone = false;
        for (int frame = 1; frame <= 500 && !gone; ++frame)
        {
            if (frame == 5)
            {
                EXPECT_EQ('0', Probe("Hit", unit + " " + Probe("MakeShot", "21 FrostShot(Clone) Shot 3"))[0]) << "retired";
                Probe("BoardChanged");
            }
            RunFrame();
            if (frame == 1)
                firstOffset = Probe("SpriteOffset", unit);
            const std::string state = Probe("UnitState", unit);
            if (state.substr(0, 4) == "gone")
            {
                gone = true;
                EXPECT_GE(x + (float)((double)(float)(kFrameStep * 4) * factor), 13.36f);
                break;
            }
            x = (float)((double)x + (double)(float)((double)(float)(kFrameStep * 4) * factor));
            const std::vector<float> s = Floats(state);
            EXPECT_NEAR(x, s[0], 1e-4f) << "frame " << frame;
            EXPECT_EQ(y, s[1]) << "frame " << frame;
            EXPECT_EQ(4.0f, s[9]) << "never slowed";
            EXPECT_EQ(0.0f, s[10]);
            EXPECT_EQ(0.0f, s[13]) << "air units are not listed";
            EXPECT_EQ(0.0f, Floats(Probe("Route", unit))[2]) << "no new route";
        }
        EXPECT_TRUE(gone);
        EXPECT_EQ(0u, log.CountContaining("Exception"));
        EXPECT_EQ("0.5 0.5", firstOffset) << "type 10's fixed frame on the sprite's material";
        EXPECT_EQ(1.0f, Floats(Probe("Tally"))[0]) << "one life";
        EXPECT_EQ(1u, log.CountContaining(kSpawnerReport));
    }
}

// A ground unit that finds no route at its start is logged and counted as
// done at once: no life lost, no bounty, its wave can still end.
TEST_F(WaveUnitTest, AGroundUnitWithoutARouteIsLoggedAndCountedDoneWithoutALifeOrABounty)
{
    LogCapture log;
    const std::string unit = Probe("MakeUnit", "4 3 10 lost");
    RunFrames(2);
    EXPECT_EQ(1u, log.CountContaining("WaveUnit: no route for a unit of type 4"));
    EXPECT_EQ("gone 0", Probe("UnitState", unit));
    const std::vector<float> tally = Floats(Probe("Tally"));
    EXPECT_EQ(0.0f, tally[0]);
    EXPECT_EQ(0.0f, tally[1]);
    EXPECT_EQ(0.0f, tally[2]);
    EXPECT_EQ(1u, log.CountContaining(kSpawnerReport));
    RunFrames(3);
    EXPECT_EQ(1u, log.CountContaining(kSpawnerReport));
}

// A unit whose angle about y reads exactly 180 is turned to (0, 0, 180 -
// its angle about z): the same pose without the flip. Other poses stay.
TEST_F(WaveUnitTest, AHalfTurnAboutYIsMendedIntoATurnAboutZ)
{
    const struct
    {
        const char* set;  // euler angles given
        float x, y, z;    // read after a frame
    } rows[] = {
        { "0 -180 0", 0, 0, 180 },   // read back as (0, 180, 0)
        { "180 0 0", 0, 0, 0 },      // read back as (0, 180, 180)
        { "0 0 30", 0, 0, 30 },
        { "20 0 0", 20, 0, 0 },
    };
    const std::string unit = Probe("MakeUnit", "1 3 10");
    RunFrame();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.set);
        Probe("Angles", unit + " " + row.set);
        RunFrame();
        const std::vector<float> e = Floats(Probe("Angles", unit));
        ASSERT_EQ(3u, e.size());
        EXPECT_NEAR(row.x, e[0], 1e-3f);
        EXPECT_NEAR(row.y, e[1], 1e-3f);
        EXPECT_NEAR(row.z, e[2], 1e-3f);
    }
}
}
