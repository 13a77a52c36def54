// The effect scripts in the script host: TimedDestruction's delay, children
// and time scale, EmissionWindow's seeded times, its emit flag frame by
// frame and its material draw (Tests/Managed/Game/EffectScriptProbe.cs
// reads and sets their fields).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Random/Random.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

// Keeps track of what a test creates, so that cleaning up works although the scripts under test
// destroy some of the objects themselves.
class EffectScriptTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetScriptTime(); }
    void TearDown() override
    {
        // Done here and not in the test alone, since a test that stops early could otherwise leave
        // game time standing still for the next one.
        GetTimeManager().SetTimeScale(1.0f);
        // The scripts destroyed some of them already.
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (m_Objects[i] != nullptr && Exists(m_IDs[i]))
                DestroyTestGameObject(m_Objects[i]);
        // Materials go after the objects whose renderers may still use them.
        for (Zorva::Material* material : m_Materials)
            DestroySingleObject(material);
        TakeGameTrace();
    }
    // Stores the instance ID beside the pointer, at the same index. Once a script has destroyed
    // the object the pointer must not be followed, and the ID is what still tells whether it
    // exists.
    GameObject& NewObject(const char* name)
    {
        m_Objects.push_back(NewActiveGameObject(name));
        m_IDs.push_back(m_Objects.back()->GetInstanceID());
        return *m_Objects.back();
    }
    // The effect script and the probe after it.
    MonoBehaviour* AddWithProbe(GameObject& object, const char* script)
    {
        // The returned component is the probe, not the script under test, because tests reach the
        // script's fields through the probe.
        AddTestScript(object, script);
        return AddTestScript(object, "EffectScriptProbe");
    }
    // A lookup by number, so it can be asked about an object that is already gone.
    static bool Exists(int instanceID) { return Object::FindInstanceInMemory(instanceID) != nullptr; }
    static double Now() { return GetTimeManager().GetCurTime(); }

    // Grows in step with m_IDs; TearDown pairs the two by index.
    std::vector<GameObject*> m_Objects;
    std::vector<int> m_IDs;
    std::vector<Zorva::Material*> m_Materials;
};

// ---------------------------------------------------------------- timed destruction

TEST_F(EffectScriptTest, ATimedObjectGoesAtTheEndOfTheFrameOfItsDelayedCall)
{
    // -1 means that the delay is left as constructed, which is 1 second; 0.25 and 0 are written
    // through the probe.
    for (double delay : { -1.0, 0.25, 0.0 })
    {
        SCOPED_TRACE("delay " + std::to_string(delay));
        ResetScriptTime();
        GameObject& timed = NewObject("Timed");
        const int id = timed.GetInstanceID();
        MonoBehaviour* probe = AddWithProbe(timed, "TimedDestruction");
        EXPECT_EQ(std::vector<double>({ 1.0, 0 }), CallScriptProbe(*probe, "TimedFields", {})) << "the construction values";
        if (delay >= 0)
            CallScriptProbe(*probe, "TimedFields", { delay, 0 });
        const double due = delay >= 0 ? delay : 1.0;
        // Start runs in the first frame; the call is due `due` seconds later.
        RunFrame();
        // Taken after the frame in which Start ran, so it is the time the delay counts from.
        const double started = Now();
        // With no delay the object is already gone after its first frame, so there is no waiting
        // to observe.
        if (due == 0)
        {
            EXPECT_FALSE(Exists(id)) << "the next delayed-call pass is in the start-up's own frame";
            continue;
        }
        // The limit of 100 frames ends the loop if the object is never destroyed; the check after
        // it then fails.
        for (int frame = 0; frame < 100 && Exists(id); ++frame)
        {
            // Checked before each further frame: an object that still exists must not have reached
            // its time yet.
            ASSERT_LT(Now(), started + due) << "alive past its time";
            RunFrame();
        }
        EXPECT_FALSE(Exists(id));
        EXPECT_GE(Now(), started + due);
        // Together with the line before, this pins the end to a single frame: not before the delay
        // is over, and less than one frame step after it.
        EXPECT_LT(Now(), started + due + kFrameStep) << "gone in the first frame at its time";
    }
}

// Runs the same three-level family twice, with detaching on and off, to show that the children
// survive in the first case and go with their parent in the second.
TEST_F(EffectScriptTest, DetachedChildrenStayAtTheirWorldPositionsAtTheTopLevel)
{
    for (bool detach : { true, false })
    {
        SCOPED_TRACE(detach ? "detached" : "kept");
        ResetScriptTime();
        GameObject& parent = NewObject("Parent");
        GameObject& child = NewObject("Child");
        GameObject& grandchild = NewObject("Grandchild");
        const int parentID = parent.GetInstanceID(), childID = child.GetInstanceID(),
                  grandchildID = grandchild.GetInstanceID();
        Transform& parentTransform = *parent.QueryComponent<Transform>();
        Transform& childTransform = *child.QueryComponent<Transform>();
        Transform& grandchildTransform = *grandchild.QueryComponent<Transform>();
        parentTransform.SetPosition(Vector3f(1, 2, 3));
        parentTransform.SetLocalScale(Vector3f(2, 2, 2));
        childTransform.SetParent(&parentTransform, false);
        childTransform.SetLocalPosition(Vector3f(1, 0, -1));
        grandchildTransform.SetParent(&childTransform, false);
        grandchildTransform.SetLocalPosition(Vector3f(0, 1, 0));
        // Read before the parent is destroyed, as these world positions are what detaching has to
        // preserve.
        const Vector3f childAt = childTransform.GetPosition(), grandchildAt = grandchildTransform.GetPosition();
        // Parent position plus scale times local position: (1 + 2 * 1, 2 + 2 * 0, 3 + 2 * -1) =
        // (3, 2, 1).
        ASSERT_EQ(Vector3f(3, 2, 1), childAt);

        MonoBehaviour* probe = AddWithProbe(parent, "TimedDestruction");
        // A delay of 0 makes the single frame below enough.
        CallScriptProbe(*probe, "TimedFields", { 0, detach ? 1.0 : 0.0 });
        RunFrame();
        ASSERT_FALSE(Exists(parentID));
        EXPECT_EQ(detach, Exists(childID));
        EXPECT_EQ(detach, Exists(grandchildID));
        // In the kept case the children are destroyed too, so their transforms must not be touched
        // any more.
        if (!detach)
            continue;
        EXPECT_EQ(nullptr, childTransform.GetParent());
        EXPECT_EQ(childAt, childTransform.GetPosition());
        EXPECT_EQ(&childTransform, grandchildTransform.GetParent()) << "only the direct children are detached";
        EXPECT_EQ(grandchildAt, grandchildTransform.GetPosition());
    }
}

TEST_F(EffectScriptTest, ATimeScaleOf0KeepsTheTimedObject)
{
    GameObject& timed = NewObject("Timed");
    const int id = timed.GetInstanceID();
    MonoBehaviour* probe = AddWithProbe(timed, "TimedDestruction");
    CallScriptProbe(*probe, "TimedFields", { 0.1, 0 });
    // Start has to run while time still moves, so that the delayed call is pending when the scale
    // drops to 0.
    RunFrame();
    GetTimeManager().SetTimeScale(0.0f);
    // Many frames pass, yet game time does not, so the delay of 0.1 is not reached.
    RunFrames(200);
    EXPECT_TRUE(Exists(id));
    GetTimeManager().SetTimeScale(1.0f);
    RunFrames(5);
    EXPECT_FALSE(Exists(id)) << "game time on again reaches the delay";
}

// ---------------------------------------------------------------- emission window

class EmissionWindowTest : public EffectScriptTest
{
protected:
    // An object with an emitter whose flag is `emitting`, a renderer, the
    // emission window and its probe, and the two materials.
    MonoBehaviour* NewWindow(bool emitting)
    {
        GameObject& object = NewObject("Sparks");
        m_Emitter = Object::Produce<EllipsoidParticleEmitter>();
        object.AddComponentInternal(m_Emitter);
        // Set before the scripts are added, because the emission window takes over the flag it
        // finds at start-up.
        m_Emitter->SetEmit(emitting);
        MeshRenderer* renderer = Object::Produce<MeshRenderer>();
        renderer->Reset();
        object.AddComponentInternal(renderer);
        m_Renderer = renderer;
        for (const char* name : { "First", "Second" })
        {
            // Recorded in m_Materials so that TearDown destroys them.
            m_Materials.push_back(Object::Produce<Zorva::Material>());
            m_Materials.back()->SetName(name);
        }
        MonoBehaviour* probe = AddWithProbe(object, "EmissionWindow");
        // Hands the materials to the script before the first frame, in which Start makes its
        // choice.
        CallScriptProbe(*probe, "UseMaterials", {});
        return probe;
    }
    // The seed, then the first frame (Start draws the three values).
    void StartSeeded(MonoBehaviour& probe, int seed)
    {
        // The seed comes right before the frame, so the draws in Start are the first three after
        // it. Anything random placed in between would shift them.
        CallScriptProbe(probe, "SetSeed", { (double)seed });
        RunFrame();
    }

    EllipsoidParticleEmitter* m_Emitter = nullptr;
    Renderer* m_Renderer = nullptr;
};

// Repeats the script's draws with an XorshiftRandom of the same seed and computes the expected
// times from them.
TEST_F(EmissionWindowTest, StartAndStopTimesComeFromTheFirstTwoDrawsBetweenTheDelays)
{
    const struct
    {
        // The cases cover equal limits and limits in reverse order, such as 3 to 1, as well as
        // ordinary ranges.
        float minStart, maxStart, minStop, maxStop;
        int seed;
    } cases[] = {
        { 0, 0, 10, 10, 7 }, { 1, 3, 4, 9, 12345 }, { 3, 1, 2, 0.5f, 99 }, { 0.5f, 0.5f, 0.25f, 6, 2024 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        ResetScriptTime();
        MonoBehaviour* probe = NewWindow(true);
        // The probe answers the fields as they were before it writes the new ones, which is why
        // the construction values can be checked from this call.
        const std::vector<double> before = CallScriptProbe(*probe, "WindowFields", { c.minStart, c.maxStart, c.minStop, c.maxStop });
        ASSERT_EQ(9u, before.size());
        EXPECT_EQ(std::vector<double>({ 1, 2, 0, 0, 10, 10 }), std::vector<double>(before.begin(), before.begin() + 6))
            << "the construction values and the materials given";
        StartSeeded(*probe, c.seed);
        const float now = (float)Now();
        XorshiftRandom draws((uint32_t)c.seed);
        const float r1 = draws.GetFloat(), r2 = draws.GetFloat();
        // Float arithmetic in the script's order, as the results are compared exactly. A draw of
        // 0.25 between 1 and 3 gives 1.5 seconds after now; with the limits reversed it gives 2.5,
        // so the result still lies between them.
        const float start = r1 * (c.maxStart - c.minStart) + c.minStart + now;
        const float stop = r2 * (c.maxStop - c.minStop) + c.minStop + now;
        const std::vector<double> after = CallScriptProbe(*probe, "WindowFields", {});
        EXPECT_EQ(start, (float)after[6]);
        EXPECT_EQ(stop, (float)after[7]);
        EXPECT_EQ(1, after[8]) << "the emit flag as found";
        // Between the two delays from start-up, whichever is the larger.
        EXPECT_GE(after[6], now + std::min(c.minStart, c.maxStart) - 1e-5);
        EXPECT_LE(after[6], now + std::max(c.minStart, c.maxStart) + 1e-5);
        // Removes the window before the next case builds its own. TearDown skips it later because
        // its ID is no longer found.
        DestroyTestGameObject(m_Objects.back());
    }
}

// Compares the emit flag with the rule after each of 40 frames instead of just looking at the two
// changes.
TEST_F(EmissionWindowTest, TheFlagIsRestoredAfterTheStartAndOffAfterTheStopTheStopWinning)
{
    const struct
    {
        // Each case has equal lower and upper limits, so the seed has no influence on the times.
        const char* what;
        float minStart, maxStart, minStop, maxStop;
        bool emitting;
    } cases[] = {
        { "a window", 0.2f, 0.2f, 0.5f, 0.5f, true },
        { "the defaults", 0, 0, 10, 10, true },
        { "stop before start", 0.5f, 0.5f, 0.2f, 0.2f, true },
        { "off at start-up", 0.1f, 0.1f, 0.5f, 0.5f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetScriptTime();
        MonoBehaviour* probe = NewWindow(c.emitting);
        CallScriptProbe(*probe, "WindowFields", { c.minStart, c.maxStart, c.minStop, c.maxStop });
        StartSeeded(*probe, 5);
        const std::vector<double> fields = CallScriptProbe(*probe, "WindowFields", {});
        const float start = (float)fields[6], stop = (float)fields[7];
        EXPECT_FALSE(m_Emitter->IsEmitting()) << "off in the start-up's frame";
        bool wasOn = false;
        for (int frame = 0; frame < 40; ++frame)
        {
            RunFrame();
            const float now = (float)Now();
            // Both comparisons are strict: at exactly the start time the flag is still off, and at
            // exactly the stop time still on. A flag that was off at start-up stays off, and when
            // the stop comes first there is no moment at which both conditions hold.
            const bool expected = c.emitting && now > start && !(now > stop);
            EXPECT_EQ(expected, m_Emitter->IsEmitting()) << "at " << now;
            wasOn = wasOn || m_Emitter->IsEmitting();
        }
        // Makes sure that the flag really was on at some point when a window exists, and at no
        // point when there is none.
        EXPECT_EQ(c.emitting && start < stop, wasOn);
        DestroyTestGameObject(m_Objects.back());
    }
}

TEST_F(EmissionWindowTest, TheThirdDrawAboveOneHalfChoosesTheFirstMaterialAndTheRestTheSecond)
{
    // Seeds whose third draw is the generator's nearest value above 0.5
    // (2^22 of its 23-bit steps) and nearest below it; 0.5 itself lies
    // between two steps.
    const struct
    {
        // The seeds lie on either side of the limit: a third draw of 0.50000006 must pick material
        // 1, and 0.49999994 material 2.
        int seed;
        float draw;
        double material;
    } cases[] = { { 12345531, 0.50000006f, 1 }, { 13465828, 0.49999994f, 2 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        XorshiftRandom draws((uint32_t)c.seed);
        // Two draws are passed over, as Start uses them for the start and stop times.
        draws.GetFloat();
        draws.GetFloat();
        // Checks the premise of the case: if the generator changed, these seeds would no longer
        // test the limit.
        ASSERT_EQ(c.draw, draws.GetFloat());
        ResetScriptTime();
        MonoBehaviour* probe = NewWindow(true);
        StartSeeded(*probe, c.seed);
        EXPECT_EQ(std::vector<double>({ c.material }), CallScriptProbe(*probe, "RendererMaterial", {}));
        DestroyTestGameObject(m_Objects.back());
    }
}

// The object gets the script alone, without an emitter or a probe. The failure must arrive as a
// logged exception, and it may be logged more than once.
TEST_F(EmissionWindowTest, WithoutAnEmitterTheFirstUseFailsAndIsLogged)
{
    GameObject& object = NewObject("NoEmitter");
    AddTestScript(object, "EmissionWindow");
    // Created before the frames run, so that a message from the very first one is caught.
    LogCapture log;
    RunFrames(2);
    EXPECT_GE(log.CountContaining("NullReferenceException"), 1u);
}
} // namespace
