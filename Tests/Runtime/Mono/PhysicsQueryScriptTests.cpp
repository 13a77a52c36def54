#include <gtest/gtest.h>

#include <algorithm>
#include <malloc.h>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/PhysicsSceneFixture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// How far up the box that only unlimited rays reach lies.
const float kFarUp = 1e7f;

enum Kind { kRay, kRayAll, kLine, kOverlap, kSweep, kSweepAll, kCheckSphere, kCheckCapsule };

// The probe's overloads in its order: what each is and which trailing
// arguments it takes.
struct Form
{
    const char* name;
    Kind kind;
    bool distance;
    bool mask;
    bool record;
};

const Form kForms[] = {
    { "Raycast(o,d)", kRay, false, false, false },
    { "Raycast(o,d,dist)", kRay, true, false, false },
    { "Raycast(o,d,dist,mask)", kRay, true, true, false },
    { "Raycast(o,d,hit)", kRay, false, false, true },
    { "Raycast(o,d,hit,dist)", kRay, true, false, true },
    { "Raycast(o,d,hit,dist,mask)", kRay, true, true, true },
    { "Raycast(ray)", kRay, false, false, false },
    { "Raycast(ray,dist)", kRay, true, false, false },
    { "Raycast(ray,dist,mask)", kRay, true, true, false },
    { "Raycast(ray,hit)", kRay, false, false, true },
    { "Raycast(ray,hit,dist)", kRay, true, false, true },
    { "Raycast(ray,hit,dist,mask)", kRay, true, true, true },
    { "RaycastAll(ray)", kRayAll, false, false, false },
    { "RaycastAll(ray,dist)", kRayAll, true, false, false },
    { "RaycastAll(ray,dist,mask)", kRayAll, true, true, false },
    { "RaycastAll(o,d,dist,mask)", kRayAll, true, true, false },
    { "RaycastAll(o,d,dist)", kRayAll, true, false, false },
    { "RaycastAll(o,d)", kRayAll, false, false, false },
    { "Linecast(s,e)", kLine, false, false, false },
    { "Linecast(s,e,mask)", kLine, false, true, false },
    { "Linecast(s,e,hit)", kLine, false, false, true },
    { "Linecast(s,e,hit,mask)", kLine, false, true, true },
    { "OverlapSphere(p,r,mask)", kOverlap, false, true, false },
    { "OverlapSphere(p,r)", kOverlap, false, false, false },
    { "CapsuleCast(p,p,r,d)", kSweep, false, false, false },
    { "CapsuleCast(p,p,r,d,dist)", kSweep, true, false, false },
    { "CapsuleCast(p,p,r,d,dist,mask)", kSweep, true, true, false },
    { "CapsuleCast(p,p,r,d,hit)", kSweep, false, false, true },
    { "CapsuleCast(p,p,r,d,hit,dist)", kSweep, true, false, true },
    { "CapsuleCast(p,p,r,d,hit,dist,mask)", kSweep, true, true, true },
    { "SphereCast(o,r,d,hit)", kSweep, false, false, true },
    { "SphereCast(o,r,d,hit,dist)", kSweep, true, false, true },
    { "SphereCast(o,r,d,hit,dist,mask)", kSweep, true, true, true },
    { "SphereCast(ray,r)", kSweep, false, false, false },
    { "SphereCast(ray,r,dist)", kSweep, true, false, false },
    { "SphereCast(ray,r,dist,mask)", kSweep, true, true, false },
    { "SphereCast(ray,r,hit)", kSweep, false, false, true },
    { "SphereCast(ray,r,hit,dist)", kSweep, true, false, true },
    { "SphereCast(ray,r,hit,dist,mask)", kSweep, true, true, true },
    { "CapsuleCastAll(p,p,r,d,dist,mask)", kSweepAll, true, true, false },
    { "CapsuleCastAll(p,p,r,d,dist)", kSweepAll, true, false, false },
    { "CapsuleCastAll(p,p,r,d)", kSweepAll, false, false, false },
    { "SphereCastAll(o,r,d,dist,mask)", kSweepAll, true, true, false },
    { "SphereCastAll(o,r,d,dist)", kSweepAll, true, false, false },
    { "SphereCastAll(o,r,d)", kSweepAll, false, false, false },
    { "SphereCastAll(ray,r,dist,mask)", kSweepAll, true, true, false },
    { "SphereCastAll(ray,r,dist)", kSweepAll, true, false, false },
    { "SphereCastAll(ray,r)", kSweepAll, false, false, false },
    { "CheckSphere(p,r,mask)", kCheckSphere, false, true, false },
    { "CheckSphere(p,r)", kCheckSphere, false, false, false },
    { "CheckCapsule(s,e,r,mask)", kCheckCapsule, false, true, false },
    { "CheckCapsule(s,e,r)", kCheckCapsule, false, false, false },
};
const int kFormCount = sizeof kForms / sizeof kForms[0];

// One query's inputs. A line runs from the origin to origin + direction
// times the line length; a capsule cast's second point is its first (so it
// is the sphere cast); a capsule check lies from the origin 0.1 up.
struct Query
{
    double origin[3];
    double direction[3];
    double radius;
    double distance;
    double mask;
    double lineLength;
};

struct Answer
{
    std::vector<double> values;
    std::string trace;
};

Answer Ask(int form, const Query& q)
{
    const Kind kind = kForms[form].kind;
    std::vector<double> a = { (double)form, q.origin[0], q.origin[1], q.origin[2] };
    for (int i = 0; i < 3; ++i)
    {
        double d = q.direction[i];
        if (kind == kLine)
            d = q.origin[i] + q.direction[i] * q.lineLength;
        else if (kind == kCheckCapsule)
            d = q.origin[i] + (i == 1 ? 0.1 : 0.0);
        a.push_back(d);
    }
    a.insert(a.end(), { q.radius, q.distance, q.mask, q.origin[0], q.origin[1], q.origin[2] });
    Answer answer;
    answer.values = CallProbe("PhysicsQueryProbe", "Ask", a);
    answer.trace = TakeTrace();
    return answer;
}

// The names of an all-hits answer in a fixed order.
std::string Sorted(const std::string& names)
{
    std::vector<std::string> parts;
    std::stringstream in(names);
    std::string part;
    while (std::getline(in, part, ','))
        parts.push_back(part);
    std::sort(parts.begin(), parts.end());
    std::string joined;
    for (const std::string& p : parts)
        joined += (joined.empty() ? "" : ",") + p;
    return joined;
}

// "Near" (layer 2) and "Behind" on the x axis, "Far" far up, "Mid" and
// "Distant" 5 x 10^5 and 2 x 10^6 along z, "Marker" below for the probe's
// marked records.
class PhysicsQueryScriptTest : public PhysicsSceneScriptTest
{
protected:
    void SetUp() override
    {
        PhysicsSceneScriptTest::SetUp();
        ASSERT_EQ((std::vector<double>{ (double)kFormCount }), CallProbe("PhysicsQueryProbe", "FormCount", {}));
        Make("Near", Vector3f(5, 0, 0), { "BoxCollider" }).SetLayer(2);
        Make("Behind", Vector3f(10, 0, 0), { "BoxCollider" });
        for (const auto& far : { std::make_pair("Far", Vector3f(0, kFarUp, 0)), std::make_pair("Mid", Vector3f(0, 0, 5e5f)),
                                 std::make_pair("Distant", Vector3f(0, 0, 2e6f)) })
            Make(far.first, far.second, { "BoxCollider" }).QueryComponent<BoxCollider>()->SetSize(Vector3f(10, 10, 10));
        Make("Marker", Vector3f(0, -45, 0), { "BoxCollider" });
        TakeTrace();
    }
};

// What a form answers: hit or not, the single hit's collider, the set of
// all hits' names.
struct Expected
{
    bool hit;
    std::string names; // single: the collider; arrays: sorted names
    double distance;   // the single or nearest hit's, when hit
};

void Check(int form, const Answer& answer, const Expected& expected, double tolerance)
{
    const Form& f = kForms[form];
    SCOPED_TRACE(f.name);
    ASSERT_FALSE(answer.values.empty());
    switch (f.kind)
    {
        case kRayAll:
        case kSweepAll:
        {
            const size_t count = expected.names.empty() ? 0 : std::count(expected.names.begin(), expected.names.end(), ',') + 1;
            EXPECT_EQ((double)count, answer.values[0]);
            EXPECT_EQ(expected.names, Sorted(answer.trace));
            if (count > 0 && answer.values.size() > 1)
            {
                EXPECT_NEAR(expected.distance, *std::min_element(answer.values.begin() + 1, answer.values.end()),
                            tolerance);
            }
            break;
        }
        case kOverlap:
            EXPECT_EQ(expected.names, Sorted(answer.trace));
            break;
        default:
            EXPECT_EQ(expected.hit ? 1.0 : 0.0, answer.values[0]);
            if (!f.record)
            {
                EXPECT_EQ("-", answer.trace);
                break;
            }
            ASSERT_EQ(11u, answer.values.size());
            EXPECT_EQ(expected.hit ? expected.names : "null", answer.trace);
            if (expected.hit)
            {
                EXPECT_NEAR(expected.distance, answer.values[1], tolerance);
            }
            // A miss touches nothing but the collider.
            EXPECT_EQ(expected.hit ? 0.0 : 1.0, answer.values[10]);
            break;
    }
}

TEST_F(PhysicsQueryScriptTest, EveryOverloadFillsItsDefaultDistanceAndMask)
{
    const double radius = 0.25;
    // Along x with an explicit short reach and every layer: the forms with a
    // mask see the layer-2 box first; the others see only the box behind.
    // Any direction length works: the distances are along the unit one. A
    // float's squared length overflows from about 1.8e19 on: those directions
    // are measured in double, by a script's Ray as by the vector forms.
    for (double length : { 0.5, 1.0, 1e20, 3e38, (double)std::nextafter(1e-5f, 1.0f) })
    {
        SCOPED_TRACE(length);
        const Query q = { { 0, 0, 0 }, { length, 0, 0 }, radius, 100, -1, 100 / length };
        for (int form = 0; form < kFormCount; ++form)
        {
            const Form& f = kForms[form];
            if (f.kind == kOverlap || f.kind == kCheckSphere || f.kind == kCheckCapsule)
                continue;
            const bool sweep = f.kind == kSweep || f.kind == kSweepAll;
            const double shrink = sweep ? radius : 0.0;
            Expected e;
            e.hit = true;
            if (f.kind == kRayAll || f.kind == kSweepAll)
                e.names = f.mask ? "Behind,Near" : "Behind";
            else
                e.names = f.mask ? "Near" : "Behind";
            e.distance = (f.mask ? 4.5 : 9.5) - shrink;
            Check(form, Ask(form, q), e, sweep ? 0.02 : 1e-4);
        }
    }
    // Along x with a reach of 7 and every layer: the forms with a mask find
    // the layer-2 box at 4.5; those with a reach but no mask stop short of
    // the box behind, at 9.5; those with neither find the box behind.
    const Query shortReach = { { 0, 0, 0 }, { 1, 0, 0 }, radius, 7, -1, 7 };
    for (int form = 0; form < kFormCount; ++form)
    {
        const Form& f = kForms[form];
        if (f.kind == kOverlap || f.kind == kCheckSphere || f.kind == kCheckCapsule)
            continue;
        const bool sweep = f.kind == kSweep || f.kind == kSweepAll;
        const bool limited = f.distance || f.kind == kLine;
        Expected e = { true, f.mask ? "Near" : "Behind", (f.mask ? 4.5 : 9.5) - (sweep ? radius : 0.0) };
        if (!f.mask && limited)
            e = { false, "", 0 };
        Check(form, Ask(form, shortReach), e, sweep ? 0.02 : 1e-4);
    }
    // Far up: only the forms without a distance reach it.
    const Query up = { { 0, 0, 0 }, { 0, 1, 0 }, radius, 100, -1, 100 };
    for (int form = 0; form < kFormCount; ++form)
    {
        const Form& f = kForms[form];
        if (f.kind != kRay && f.kind != kRayAll && f.kind != kLine)
            continue;
        const bool reaches = !f.distance && f.kind != kLine;
        // A float's spacing at 10^7 is 1.
        Check(form, Ask(form, up), { reaches, reaches ? "Far" : "", kFarUp - 5.0 }, 1.0);
    }
    // Along z: an unlimited sweep reaches 10^6, so it finds the box at
    // 5 x 10^5 and not the one at 2 x 10^6; rays find both.
    for (double reach : { 1e5, 3e6 })
    {
        SCOPED_TRACE(reach);
        const Query along = { { 0, 0, 0 }, { 0, 0, 1 }, radius, reach, -1, 1 };
        for (int form = 0; form < kFormCount; ++form)
        {
            const Form& f = kForms[form];
            const bool sweep = f.kind == kSweep || f.kind == kSweepAll;
            if (f.kind != kRay && f.kind != kRayAll && !sweep)
                continue;
            const bool sees = !f.distance || reach > 1e6;
            Expected e = { sees, sees ? "Mid" : "", 5e5 - 5 - (sweep ? radius : 0.0) };
            if (f.kind == kRayAll && sees)
                e.names = f.distance && reach < 2e6 ? "Mid" : "Distant,Mid";
            if (f.kind == kSweepAll && sees)
                e.names = f.distance ? "Distant,Mid" : "Mid";
            Check(form, Ask(form, along), e, 1.0);
        }
    }
}

// The same scene's colliders stay in the kit while the context holds no
// physics manager, as in a bundle that has none.
class PhysicsQueryWithoutManagerTest : public PhysicsQueryScriptTest
{
protected:
    void SetUp() override
    {
        PhysicsQueryScriptTest::SetUp();
        m_Kept = GetPhysicsManagerPtr();
        SetManagerInContext(ManagerContext::kPhysicsManager, nullptr);
    }

    void TearDown() override
    {
        SetManagerInContext(ManagerContext::kPhysicsManager, m_Kept);
        PhysicsQueryScriptTest::TearDown();
    }

    PhysicsManager* m_Kept = nullptr;
};

TEST_F(PhysicsQueryWithoutManagerTest, EveryFormFindsNothingAndLogsNothing)
{
    // Through the boxes on the x axis, and a point inside the layer-2 one.
    const Query along = { { 0, 0, 0 }, { 1, 0, 0 }, 0.25, 100, -1, 100 };
    const Query inside = { { 5, 0, 0 }, { 0, 0, 0 }, 1, 0, -1, 0 };
    LogCapture log;
    for (int form = 0; form < kFormCount; ++form)
    {
        const Form& f = kForms[form];
        const bool point = f.kind == kOverlap || f.kind == kCheckSphere || f.kind == kCheckCapsule;
        Check(form, Ask(form, point ? inside : along), { false, "", 0 }, 0);
    }
    EXPECT_EQ(0u, log.Count());
}

TEST_F(PhysicsQueryScriptTest, OverlapsFindEveryLayerByDefaultAndChecksSkipLayerTwo)
{
    for (double mask : { -1.0, -5.0 })
    {
        SCOPED_TRACE(mask);
        const Query q = { { 5, 0, 0 }, { 0, 0, 0 }, 1, 0, mask, 0 };
        for (int form = 0; form < kFormCount; ++form)
        {
            const Form& f = kForms[form];
            if (f.kind != kOverlap && f.kind != kCheckSphere && f.kind != kCheckCapsule)
                continue;
            // Overlaps without a mask take every layer; checks skip layer 2.
            const bool sees = f.mask ? mask == -1.0 : f.kind == kOverlap;
            Check(form, Ask(form, q), { sees, sees ? "Near" : "", 0 }, 0);
        }
    }
}

TEST_F(PhysicsQueryScriptTest, RayAndVectorFormsAndSphereAndOnePointCapsuleCastsAgreeExactly)
{
    const Query q = { { 0, 0.125f, -0.25f }, { 0.75, 0, 0 }, 0.3, 50, -5, 50 };
    std::vector<double> rays;
    std::vector<double> sweeps;
    for (int form = 0; form < kFormCount; ++form)
    {
        const Form& f = kForms[form];
        if (!f.record || (f.kind != kRay && f.kind != kSweep))
            continue;
        const Answer answer = Ask(form, q);
        ASSERT_EQ(11u, answer.values.size()) << f.name;
        EXPECT_EQ("Behind", answer.trace) << f.name;
        (f.kind == kRay ? rays : sweeps).push_back(answer.values[1]);
    }
    ASSERT_EQ(6u, rays.size());
    ASSERT_EQ(9u, sweeps.size());
    for (double d : rays)
        EXPECT_EQ(rays[0], d);
    for (double d : sweeps)
        EXPECT_EQ(sweeps[0], d);
    EXPECT_NEAR(9.5, rays[0], 1e-5);
    EXPECT_LT(sweeps[0], rays[0]);
}

TEST_F(PhysicsQueryScriptTest, BadInputsFindNothingTouchNoRecordAndLogNothing)
{
    const double nan = kNaN;
    const double tiny = (double)1e-5f;
    struct Bad
    {
        const char* what;
        Query query;
        bool directed; // only the queries that take a direction (and lines)
        bool ranged;   // only the queries that take a distance
        bool round;    // only the queries that take a radius
    };
    const Bad cases[] = {
        { "zero direction", { { 0, 0, 0 }, { 0, 0, 0 }, 0.25, 100, -1, 1 }, true, false, false },
        { "direction 1e-5", { { 0, 0, 0 }, { tiny, 0, 0 }, 0.25, 100, -1, 1 }, true, false, false },
        { "NaN direction", { { 0, 0, 0 }, { nan, 0, 0 }, 0.25, 100, -1, 1 }, true, false, false },
        { "NaN beside", { { 0, 0, 0 }, { 1, nan, 0 }, 0.25, 100, -1, 1 }, true, false, false },
        { "NaN last", { { 0, 0, 0 }, { 1, 0, nan }, 0.25, 100, -1, 1 }, true, false, false },
        { "infinite direction", { { 0, 0, 0 }, { kInf, 0, 0 }, 0.25, 100, -1, 1 }, true, false, false },
        { "infinite beside", { { 0, 0, 0 }, { 1, 0, -kInf }, 0.25, 100, -1, 1 }, true, false, false },
        { "NaN distance", { { 0, 0, 0 }, { 1, 0, 0 }, 0.25, nan, -1, 100 }, false, true, false },
        { "negative distance", { { 0, 0, 0 }, { 1, 0, 0 }, 0.25, -1, -1, 100 }, false, true, false },
        { "-infinite distance", { { 0, 0, 0 }, { 1, 0, 0 }, 0.25, -kInf, -1, 100 }, false, true, false },
        { "zero distance", { { 0, 0, 0 }, { 1, 0, 0 }, 0.25, 0, -1, 100 }, false, true, false },
        { "NaN radius", { { 4.8, 0, 0 }, { 1, 0, 0 }, nan, 100, -1, 100 }, false, false, true },
        { "negative radius", { { 4.8, 0, 0 }, { 1, 0, 0 }, -1, 100, -1, 100 }, false, false, true },
        { "infinite radius", { { 4.8, 0, 0 }, { 1, 0, 0 }, kInf, 100, -1, 100 }, false, false, true },
        { "NaN point", { { nan, 0, 0 }, { 1, 0, 0 }, 1, 100, -1, 100 }, false, false, false },
        { "infinite point", { { 0, -kInf, 0 }, { 0, 1, 0 }, 1, 100, -1, 100 }, false, false, false },
    };
    LogCapture log;
    for (const Bad& bad : cases)
    {
        SCOPED_TRACE(bad.what);
        for (int form = 0; form < kFormCount; ++form)
        {
            const Form& f = kForms[form];
            const bool directed = f.kind == kRay || f.kind == kRayAll || f.kind == kSweep || f.kind == kSweepAll ||
                                  f.kind == kLine;
            const bool round = f.kind == kSweep || f.kind == kSweepAll || f.kind == kOverlap ||
                               f.kind == kCheckSphere || f.kind == kCheckCapsule;
            if ((bad.directed && !directed) || (bad.ranged && !f.distance) || (bad.round && !round))
                continue;
            Check(form, Ask(form, bad.query), { false, "", 0 }, 0);
        }
    }
    EXPECT_EQ(0u, log.Count()) << log.ConsoleText();
}

TEST_F(PhysicsQueryScriptTest, SingleAnswerQueriesLeaveTheScriptHeapAlone)
{
    const int n = 10000;
    const std::vector<double> heap = CallProbe("PhysicsQueryProbe", "SingleAnswerHeap", { (double)n });
    ASSERT_EQ(3u, heap.size());
    // Five of the seven queries hit (the first round of one included): the
    // ray, line and sweeps along x reach the box behind, the sphere check
    // the layer-2 box with every layer asked; the upward ray and the
    // capsule check find nothing.
    EXPECT_EQ(5.0 * (n + 1), heap[2]);
    // 70,000 queries: a byte each would show, and so would a collection.
    EXPECT_EQ(0, heap[0]);
    EXPECT_GT(32 * 1024, heap[1]);
}

TEST_F(PhysicsQueryScriptTest, AllHitsQueriesReuseTheEnginesResultsOnceTheyHaveGrown)
{
    for (int i = 0; i < 150; ++i)
        Make("Row", Vector3f(0, 200, 3.0f * (i + 1)), { "BoxCollider" });
    // Every reach from none of the boxes to all of them, thirteen times.
    const int n = 2000;
    for (int kind = 0; kind < 4; ++kind)
    {
        SCOPED_TRACE(kind);
        // The first round grows the engine's result vectors to 150.
        const std::vector<double> first = CallProbe("PhysicsQueryProbe", "AllHitsLoop", { (double)n, (double)kind });
        const size_t before = mallinfo2().uordblks;
        const std::vector<double> second = CallProbe("PhysicsQueryProbe", "AllHitsLoop", { (double)n, (double)kind });
        const size_t after = mallinfo2().uordblks;
        EXPECT_EQ(first, second);
        // From none to all of the boxes: 0 to 150 hits, about 75 a query.
        EXPECT_LT(60.0 * n, second[0]);
        EXPECT_GT(90.0 * n, second[0]);
        EXPECT_GT(before + 64 * 1024, after) << "the native heap grew by " << (long long)(after - before);
    }
}

TEST_F(PhysicsQueryScriptTest, AllHitsOfARayAreEveryBoxButSweepsStopAtTheirBuffer)
{
    for (int i = 0; i < 200; ++i)
        Make("Row", Vector3f(0, 100, 3.0f * (i + 1)), { "BoxCollider" });
    struct Case
    {
        int form;
        double count;
    };
    const Case cases[] = { { 17, 200 }, { 12, 200 }, { 41, 128 }, { 44, 128 }, { 47, 128 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(kForms[c.form].name);
        const Query q = { { 0, 100, 0 }, { 0, 0, 1 }, 0.25, kInf, -1, 1 };
        const Answer answer = Ask(c.form, q);
        EXPECT_EQ(c.count, answer.values[0]);
    }
}
} // namespace
