// A placed unit's range with real triggers (Tests/Managed/Game/
// TargetingProbe.cs): the range is a trigger sphere, the enemies carry a
// box and a kinematic body and are moved by the test; one physics step
// follows each frame, so the stay message comes once a frame. What the
// targeting holds after each step: its target and queue, the last shot
// time and the shots launched, the beams and the turret.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

std::string Probe(const char* method, const std::string& argument = std::string())
{
    return CallGameScript("TargetingProbe", method, argument);
}

GameObject& ObjectOf(const std::string& id)
{
    GameObject* go = dynamic_cast<GameObject*>(Object::FindInstanceInMemory(std::stoi(id)));
    EXPECT_NE(nullptr, go) << id;
    return *go;
}

struct State
{
    std::string target, queue;
    float last = 0, interval = 0;
    int shots = 0;
    std::string beams;
    float axisX = 0, axisY = 0;
};

State Read()
{
    std::istringstream in(Probe("State"));
    State s;
    in >> s.target >> s.queue >> s.last >> s.interval >> s.shots >> s.beams >> s.axisX >> s.axisY;
    EXPECT_FALSE(in.fail());
    return s;
}

class UnitTargetingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterBoardTags();
        ASSERT_NE(nullptr, GetPhysicsSDKIfKit());
        if (GetPhysicsManagerPtr() == nullptr)
        {
            PhysicsManager* physics = Object::Produce<PhysicsManager>();
            physics->Reset();
            SetManagerInContext(ManagerContext::kPhysicsManager, physics);
        }
        GetPhysicsManager().Reset();
        GetPhysicsManager().PostLoad(0);
        ResetScriptTime();
    }
    void TearDown() override
    {
        Probe("TearDown");
        GetPhysicsManager().Reset();
        GetPhysicsManager().WorldCleared();
    }

    // The unit of that kind at the origin, its range a trigger of radius 3.
    void Build(int kind)
    {
        const std::string built = Probe("Build", std::to_string(kind));
        std::istringstream ids(built);
        std::string range, unit;
        ids >> range >> unit;
        ASSERT_TRUE(!ids.fail() && range.find_first_not_of("0123456789-") == std::string::npos) << built;
        SphereCollider* sphere = ObjectOf(range).QueryComponent<SphereCollider>();
        ASSERT_NE(nullptr, sphere);
        sphere->SetIsTrigger(true);
        sphere->SetRadius(3);
    }

    // An enemy of that route code, parked far off the range.
    void Enemy(const char* name, int routeCode)
    {
        GameObject& enemy = ObjectOf(Probe("Enemy", std::string(name) + " " + std::to_string(routeCode) + " 40 0"));
        std::string error;
        ASSERT_NE(nullptr, AddComponentByName(enemy, "BoxCollider", &error)) << error;
        ASSERT_NE(nullptr, AddComponentByName(enemy, "Rigidbody", &error)) << error;
        enemy.QueryComponent<Rigidbody>()->SetIsKinematic(true);
        enemy.QueryComponent<Rigidbody>()->SetUseGravity(false);
        m_Enemies.push_back({ name, &enemy });
    }

    void Move(const char* name, float x, float y)
    {
        for (auto& e : m_Enemies)
            if (e.first == name)
            {
                e.second->QueryComponent<Transform>()->SetPosition(Vector3f(x, y, 0));
                e.second->QueryComponent<Rigidbody>()->SetPosition(Vector3f(x, y, 0));
            }
    }

    // One frame, then its physics step; the state after both.
    State Frame()
    {
        RunFrame();
        GetPhysicsManager().FixedStep();
        return Read();
    }

    std::vector<std::pair<std::string, GameObject*>> m_Enemies;
};

TEST(UnitTargetingRulesTest, EachAttackClassHitsItsRouteCodesOnly)
{
    // Class A and C hit route A, class B and C hit route B; nothing hits C.
    EXPECT_EQ("0 0 1\n0 1 0\n0 2 0\n"
              "1 0 0\n1 1 1\n1 2 0\n"
              "2 0 1\n2 1 1\n2 2 0",
              CallGameScript("TargetingProbe", "CanHitTable", ""));
}

TEST_F(UnitTargetingTest, TheRangeTurnsTranslucentAndKnowsItsUnit)
{
    Build(11);
    Frame();
    EXPECT_EQ("0.2 0.4 0.6 0.25 unit", Probe("RangeColour"));
}

// Enemies queue in the order they enter; the first target draws a shot at
// once, later shots wait the interval the fire routine set, counted from
// the last shot; a target that leaves is replaced by the oldest queued one
// on the next stay step.
TEST_F(UnitTargetingTest, EnemiesQueueInEntryOrderTheFirstShotComesAtOnceAndTheNextAfterTheInterval)
{
    Build(21);
    Enemy("A", 0);
    Enemy("B", 1);
    Enemy("C", 0);
    State s = Frame();
    EXPECT_EQ("none", s.target);
    EXPECT_EQ(0.0f, s.last);
    Move("A", 1, 0);
    s = Frame();
    const float first = s.last;
    EXPECT_EQ("A", s.target);
    EXPECT_EQ("-", s.queue);
    EXPECT_EQ(1, s.shots) << "the first shot at once";
    EXPECT_EQ(ProbeFloats(CallGameScript("BoardScriptTests", "Now", ""))[0], first) << "now";
    // Kind 21's shot time.
    EXPECT_EQ(4.0f, s.interval);
    Move("B", 0, 1);
    Frame();
    Move("C", -1, 0);
    s = Frame();
    EXPECT_EQ("A", s.target);
    EXPECT_EQ("B,C", s.queue);
    int shots = 0;
    float second = 0;
    for (int frame = 0; frame < 200 && second == 0; ++frame)
    {
        s = Frame();
        shots += s.shots;
        if (s.last != first)
            second = s.last;
    }
    EXPECT_EQ(1, shots);
    // The elapsed time as the targeting rounds it.
    EXPECT_GE((float)((double)second - first), 4.0f);
    EXPECT_LT((double)second - first, 4.0 + 1.5 * kFrameStep);
    // A leaves: no target until the next stay step takes B, the oldest.
    Move("A", 40, 0);
    s = Frame();
    EXPECT_EQ("B", s.target);
    EXPECT_EQ("C", s.queue);
    EXPECT_EQ(0, s.shots) << "B waits for the interval";
    Move("B", 40, 0);
    Move("C", 40, 0);
    s = Frame();
    EXPECT_EQ("none", s.target);
    EXPECT_EQ("-", s.queue);
}

// The first shot's fire routine sets the kind's shot time as the interval,
// halved in fast play.
TEST_F(UnitTargetingTest, TheFirstShotSetsTheKindsIntervalHalvedInFastPlay)
{
    const struct
    {
        int kind;
        bool fast;
        float interval;
    } rows[] = { { 11, false, 0.4f }, { 11, true, 0.2f }, { 21, false, 4.0f }, { 21, true, 2.0f }, { 24, false, 1.5f } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.kind) + (row.fast ? " fast" : ""));
        Build(row.kind);
        m_Enemies.clear();
        Probe("Fast", row.fast ? "1" : "0");
        Enemy("A", row.kind == 24 ? 1 : 0);
        Frame();
        Move("A", 1, 0);
        const State s = Frame();
        EXPECT_EQ(1, s.shots);
        EXPECT_EQ(row.interval, s.interval);
        Probe("TearDown");
    }
}

TEST_F(UnitTargetingTest, AnAirOnlyUnitLetsGroundEnemiesPass)
{
    Build(24);
    Enemy("Walker", 0);
    Enemy("Flyer", 1);
    Move("Walker", 1, 0);
    State s = Frame();
    s = Frame();
    EXPECT_EQ("none", s.target);
    EXPECT_EQ("-", s.queue);
    EXPECT_EQ(0.0f, s.last);
    Move("Flyer", 0, 1);
    s = Frame();
    EXPECT_EQ("Flyer", s.target);
    EXPECT_EQ(1, s.shots);
}

// While paused each stay step moves the last shot time on, so the first
// shot after the pause comes a whole interval after its end.
TEST_F(UnitTargetingTest, APauseMovesTheLastShotTimeOnAndTheNextShotComesAnIntervalAfterIt)
{
    Build(11);
    Enemy("A", 0);
    Move("A", 1, 0);
    State s = Frame();
    ASSERT_EQ(1, s.shots);
    const float interval = s.interval;
    EXPECT_EQ(0.4f, interval);
    Frame();
    Probe("Pause", "1");
    float held = 0;
    for (int frame = 0; frame < 64; ++frame)
    {
        s = Frame();
        EXPECT_EQ(0, s.shots) << "paused";
        EXPECT_GT(s.last, held);
        held = s.last;
    }
    Probe("Pause", "0");
    int framesToShot = 0;
    for (int frame = 1; frame < 64 && framesToShot == 0; ++frame)
        if (Frame().shots == 1)
            framesToShot = frame;
    // 0.4 s is 12.8 frames: the 13th after the last paused step.
    EXPECT_EQ(13, framesToShot);
}

TEST_F(UnitTargetingTest, ADestroyedTargetIsReplacedOnTheNextStayStep)
{
    Build(11);
    Enemy("A", 0);
    Enemy("B", 0);
    Move("A", 1, 0);
    Frame();
    Move("B", -1, 0);
    State s = Frame();
    ASSERT_EQ("A", s.target);
    ASSERT_EQ("B", s.queue);
    Probe("Destroy", "A");
    s = Frame();
    s = Frame();
    EXPECT_EQ("B", s.target);
    EXPECT_EQ("-", s.queue);
}

// The turret follows its target, except for kinds 19 and 20; only kinds 14
// and 15 show their beams, while an enemy waits, and hide them when it
// leaves and during a pause.
TEST_F(UnitTargetingTest, TurretsTurnExceptKinds19And20AndOnlyKinds14And15ShowTheirBeams)
{
    const struct
    {
        int kind;
        bool turns;
        bool beam;
    } rows[] = { { 11, true, false }, { 14, true, true }, { 15, true, true }, { 16, true, false },
                 { 19, false, false }, { 20, false, false } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.kind);
        Build(row.kind);
        m_Enemies.clear();
        Enemy("A", 0);
        Frame();
        Move("A", 0, 2);
        State s = Frame();
        s = Frame();
        EXPECT_EQ("A", s.target);
        if (row.turns)
        {
            EXPECT_NEAR(0.0f, s.axisX, 1e-5f);
            EXPECT_NEAR(1.0f, s.axisY, 1e-5f);
        }
        else
        {
            EXPECT_EQ(1.0f, s.axisX);
            EXPECT_EQ(0.0f, s.axisY);
        }
        EXPECT_EQ(row.beam ? "1" : "-", s.beams);
        Probe("Pause", "1");
        s = Frame();
        EXPECT_EQ(row.beam ? "0" : "-", s.beams) << "paused";
        Probe("Pause", "0");
        Move("A", 40, 0);
        s = Frame();
        EXPECT_EQ("none", s.target);
        EXPECT_EQ(row.beam ? "0" : "-", s.beams) << "left";
        Probe("TearDown");
    }
}

// A projectile flying into a wave unit's trigger: the enter message hurts
// the unit by the projectile's damage and retires the projectile at once,
// so it hits once however long the two overlap.
TEST_F(UnitTargetingTest, AProjectileEnteringAWaveUnitsTriggerHurtsItOnceAndIsRetired)
{
    Build(11);
    GameObject& walker = ObjectOf(Probe("Walker", "Target 100 6 0"));
    std::string error;
    ASSERT_NE(nullptr, AddComponentByName(walker, "BoxCollider", &error)) << error;
    ASSERT_NE(nullptr, AddComponentByName(walker, "Rigidbody", &error)) << error;
    walker.QueryComponent<BoxCollider>()->SetIsTrigger(true);
    walker.QueryComponent<Rigidbody>()->SetIsKinematic(true);
    walker.QueryComponent<Rigidbody>()->SetUseGravity(false);
    Frame();
    GameObject& shot = ObjectOf(Probe("Shoot", "3"));
    ASSERT_NE(nullptr, shot.QueryComponent<BoxCollider>());
    EXPECT_TRUE(shot.QueryComponent<BoxCollider>()->GetEnabled()) << "switched on when fired";
    // Kind 3 flies 50 units a second: past x = 6 within 8 frames.
    std::string state;
    for (int frame = 0; frame < 8; ++frame)
        state = (Frame(), Probe("HitState", "Target"));
    std::istringstream in(state);
    int health = 0, active = 1;
    float x = 0;
    in >> health >> active >> x;
    ASSERT_FALSE(in.fail()) << state;
    EXPECT_EQ(100 - std::stoi(CallGameScript("TargetingProbe", "DamageOf", "3")), health) << state;
    EXPECT_EQ(0, active) << "retired on its first touch";
    EXPECT_EQ(99.0f, x) << "parked";
    EXPECT_FALSE(shot.QueryComponent<BoxCollider>()->GetEnabled()) << "switched off when retired";
}
}
