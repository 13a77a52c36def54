// The animation clip: registration, range, the modified hook, curve setting
// and removal, events, cropping, and its plain and compressed streams.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Support/HandLaidBytes.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TypeTreeWalk.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
typedef AnimationCurveQuat::Keyframe RotationKey;
typedef AnimationCurveVec3::Keyframe VectorKey;

// What the modified hook heard: the clip (null for a destruction) and
// whether it was passed the clip's own user list.
struct HookCall
{
    AnimationClip* clip;
    // The address of the list, not a copy, so a test can check identity. Once the clip is
    // destroyed this may only be compared, not followed.
    IntrusiveList* users;
};
// RecordHook is a free function with no test object at hand, so its record lives at namespace
// scope. SetUp empties it, and a test may clear it again to count from a later point.
std::vector<HookCall> gHookCalls;
void RecordHook(AnimationClip* clip, IntrusiveList& users)
{
    gHookCalls.push_back({ clip, &users });
}

// The fixture installs RecordHook before a test body runs and owns the clips that Make hands out.
// A test that destroys one of them itself has to take it out of m_Clips first, or TearDown
// destroys it a second time.
class ClipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gHookCalls.clear();
        AnimationClip::SetModifiedHook(&RecordHook);
    }
    // The clips go while the hook is still installed, so their destructions are recorded as well.
    // Those entries do no harm, because the next SetUp clears the record.
    void TearDown() override
    {
        for (AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
        AnimationClip::SetModifiedHook(nullptr);
    }
    AnimationClip* Make(const char* name = "Clip")
    {
        AnimationClip* clip = Object::Produce<AnimationClip>();
        clip->Reset();
        clip->SetName(name);
        m_Clips.push_back(clip);
        return clip;
    }
    std::vector<AnimationClip*> m_Clips;
};

// Pushes the keys in the order given; the callers here list them by rising time.
AnimationCurve Curve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.PushKey(key);
    return curve;
}

// Sets only the time and the function name. The other fields keep their defaults, which the byte
// test expects to be written as an empty string and zeros.
AnimationEvent Event(float time, const char* function)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    return event;
}

// The clip's serialised bytes. Comparing two such vectors is how the tests tell that a clip came
// through a round trip unchanged.
std::vector<uint8_t> Write(AnimationClip& clip)
{
    std::vector<uint8_t> bytes;
    WriteObjectToVector(clip, bytes);
    return bytes;
}

void AppendFloat(std::vector<uint8_t>& bytes, float value)
{
    uint32_t word;
    // Copies the bit pattern, so the float is compared exactly as stored and not converted to an
    // integer.
    std::memcpy(&word, &value, 4);
    AppendWord(bytes, word);
}

// Writes the key count and then the keys as they lie in memory. This matches the stream only while
// a key type has no padding and keeps its members in stream order; a member added to a key that is
// not written would break the byte test.
template<class Key>
void AppendKeys(std::vector<uint8_t>& bytes, const GrowableArray<Key>& keys)
{
    AppendWord(bytes, keys.size());
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(keys.data());
    bytes.insert(bytes.end(), raw, raw + keys.size() * sizeof(Key));
}

// Keys first, then the two wrap codes as they are stored in the curve. Inside this template Curve
// is the type parameter and hides the helper function of the same name.
template<class Curve>
void AppendCurve(std::vector<uint8_t>& bytes, const Curve& curve)
{
    AppendKeys(bytes, curve.m_Curve);
    AppendWord(bytes, uint32_t(curve.m_PreInfinity));
    AppendWord(bytes, uint32_t(curve.m_PostInfinity));
}

// A clip with a curve of every kind, two events and bounds.
void Fill(AnimationClip& clip)
{
    AnimationCurve x = Curve({ Keyframe(0, 0, 0, 1), Keyframe(1, 1, 1, 0) });
    // A wrap code other than the default, so that the byte test and the read-back can see it
    // arrive.
    x.SetPostInfinity(AnimationCurve::kWrapLoop);
    // The x and w components join in one rotation record for "Arm". With the position on the root
    // and the scale on "Arm/Hand", the clip ends up with one record of each Transform kind, and
    // the byte test relies on those counts.
    clip.SetCurve("Arm", ClassID(Transform), MonoScriptPPtr(), "m_LocalRotation.x", &x);
    clip.SetCurve("Arm", ClassID(Transform), MonoScriptPPtr(), "m_LocalRotation.w", &x);
    clip.SetCurve("", ClassID(Transform), MonoScriptPPtr(), "m_LocalPosition.y", &x);
    clip.SetCurve("Arm/Hand", ClassID(Transform), MonoScriptPPtr(), "m_LocalScale.z", &x);
    AnimationCurve alpha = Curve({ Keyframe(0.5f, 1, 0, 0), Keyframe(2, 0, 0, 0) });
    // These two are not Transform attributes and become float curves, in this order: index 0 has
    // no script and index 1 has script 42. The read-back and remapping tests address them by
    // index.
    clip.SetCurve("Arm", 23, MonoScriptPPtr(), "material._Color.a", &alpha);
    clip.SetCurve("", 114, MonoScriptPPtr::FromInstanceID(42), "speed", &alpha);
    // Gives the first event a distinct value in each field, so that two fields swapped in the
    // stream would show. The second event below keeps its defaults and covers the empty case.
    AnimationEvent hit = Event(0.25f, "OnHit");
    hit.data = "left";
    hit.floatParameter = 2.5f;
    hit.intParameter = 7;
    hit.messageOptions = 1;
    hit.objectReferenceParameter = PPtr<Object>::FromInstanceID(44);
    clip.AddEvent(hit);
    clip.AddEvent(Event(1.5f, "OnStep"));
    // The sample rate and wrap mode differ from the defaults of 60 and 0, so a value that was not
    // written or read cannot pass unnoticed.
    clip.SetSampleRate(30);
    clip.SetWrapMode(2);
    clip.SetBounds(AABB(Vector3f(0, 1, 0), Vector3f(2, 3, 4)));
}
} // namespace

TEST_F(ClipTest, RegisteredAsClass74WithItsDefaults)
{
    const ClassRecord* record = Object::FindClassRecord(74);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ("AnimationClip", record->className);
    // The base record is dereferenced on the next line, so the test has to stop here if there is
    // none.
    ASSERT_NE(nullptr, record->base);
    EXPECT_EQ(130, record->base->classID);
    EXPECT_NE(nullptr, record->factory);
    EXPECT_FALSE(record->isAbstract);

    AnimationClip* clip = Make();
    EXPECT_EQ(74, clip->GetClassID());
    EXPECT_EQ(60.0f, clip->GetSampleRate());
    EXPECT_FALSE(clip->GetCompressed());
    EXPECT_EQ(0, clip->GetWrapMode());
    EXPECT_EQ(Vector3f(0, 0, 0), clip->GetBounds().GetExtent());
    EXPECT_TRUE(clip->GetUsers().empty());
}

// The range is computed on demand and then kept. The test tells a clip that was never notified,
// which answers 0 to 0, from a notified clip without content, which answers 0 to 1.
TEST_F(ClipTest, RangeCoversKeysAndEvents)
{
    AnimationClip* clip = Make();
    EXPECT_EQ(std::make_pair(0.0f, 0.0f), clip->GetRange()) << "nothing has notified the clip yet";
    clip->PostLoad(3);
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), clip->GetRange()) << "no keys and no events";

    clip->AddEvent(Event(3, "OnEnd"));
    // The 0 to 1 answer is only a fallback for an empty clip: a single event at 3 gives 3 to 3,
    // not 0 to 3.
    EXPECT_EQ(std::make_pair(3.0f, 3.0f), clip->GetRange());

    AnimationClip* keyed = Make();
    const AnimationCurve curve = Curve({ Keyframe(0.5f, 0), Keyframe(2, 1) });
    keyed->SetCurve("", ClassID(Transform), MonoScriptPPtr(), "m_LocalPosition.x", &curve);
    // The start is the first key's time, 0.5, and is not pulled down to 0.
    EXPECT_EQ(std::make_pair(0.5f, 2.0f), keyed->GetRange());
    // The range is kept until the next notification.
    keyed->GetPositionCurves()[0].curve.GetKey(1).time = 5;
    // The key now lies at 5, but it was moved through the reference without a notification, so the
    // kept end of 2 is still returned.
    EXPECT_EQ(2.0f, keyed->GetRange().second);
    keyed->NotifyModified();
    EXPECT_EQ(5.0f, keyed->GetRange().second);
}

// Counts the hook calls as the clip changes. The total matters as much as the arguments: a change
// that notified twice, or not at all, would shift the later counts.
TEST_F(ClipTest, TheHookHearsEveryChangeAndTheDestruction)
{
    AnimationClip* clip = Make();
    const AnimationCurve curve = Curve({ Keyframe(0, 0), Keyframe(1, 1) });
    clip->PostLoad(4);
    clip->SetCurve("", 20, MonoScriptPPtr(), "field of view", &curve);
    clip->AddEvent(Event(0.5f, "OnStep"));
    clip->EnsureQuaternionContinuity();
    clip->ClearCurves();
    // One call for each of the five steps above: PostLoad, SetCurve, AddEvent,
    // EnsureQuaternionContinuity and ClearCurves.
    ASSERT_EQ(5u, gHookCalls.size());
    for (const HookCall& call : gHookCalls)
    {
        EXPECT_EQ(clip, call.clip);
        EXPECT_EQ(&clip->GetUsers(), call.users);
    }
    // Cropping tells nobody; continuity keeps the range.
    clip->GetRange();
    // The range was fetched just before, so 0.5 to 0.5 is kept from the only event. The crop
    // leaves the count at 5 and leaves that event in place.
    clip->CropToFrameRange(0, 10, false);
    EXPECT_EQ(5u, gHookCalls.size());
    // Moves the event behind the clip's back. The continuity call below notifies the hook, the
    // sixth call, yet the range still answers 0.5, so this notification does not drop the kept
    // range.
    clip->GetEvents()[0].time = 0.7f;
    clip->EnsureQuaternionContinuity();
    EXPECT_EQ(std::make_pair(0.5f, 0.5f), clip->GetRange());

    // The clip is destroyed by hand below, so TearDown must no longer find it.
    m_Clips.clear();
    // Taken before the destruction, because the clip cannot be asked for its list afterwards.
    IntrusiveList* users = &clip->GetUsers();
    DestroySingleObject(clip);
    // Five calls from the first part, one from the second continuity call and one from the
    // destruction.
    ASSERT_EQ(7u, gHookCalls.size());
    EXPECT_EQ(nullptr, gHookCalls.back().clip);
    EXPECT_EQ(users, gHookCalls.back().users);

    // Without a hook nothing is called.
    AnimationClip::SetModifiedHook(nullptr);
    AnimationClip* quiet = Make();
    quiet->NotifyModified();
    EXPECT_EQ(7u, gHookCalls.size());
}

// Runs a table of SetCurve sequences, a fresh clip for each, and compares the record counts per
// curve kind, the number of hook calls and the logged errors. Attributes are accepted with or
// without the "m_" prefix, and the table mixes both spellings.
TEST_F(ClipTest, SetCurveRoutesEachAttribute)
{
    struct Step
    {
        int classID;
        const char* attribute;
        // False passes a null curve, which asks SetCurve to remove instead of set.
        bool withCurve;
        const char* path;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        // The numbers of records left after the last step, not the numbers added.
        size_t rotations, positions, scales, floats;
        // A refused removal and a removal that finds nothing add no call. Setting an unknown
        // component such as m_LocalPosition.w logs an error but still makes a record and still
        // notifies, so that case expects 1.
        int notifications;
        // The expected messages in the order they are logged; an empty list means that nothing may
        // be logged.
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        { "x and w of one rotation: one record", { { 4, "m_LocalRotation.x", true, "A" }, { 4, "localRotation.w", true, "A" } }, 1, 0, 0, 0, 2, {} },
        { "one rotation component cannot be removed",
          { { 4, "m_LocalRotation.x", true, "A" }, { 4, "m_LocalRotation.x", false, "A" } }, 1, 0, 0, 0, 1,
          { "Can't remove individual animation rotation curve m_LocalRotation.x you must remove the entire animation curve with m_LocalRotation." } },
        { "the whole rotation can", { { 4, "m_LocalRotation.x", true, "A" }, { 4, "m_LocalRotation", false, "A" } }, 0, 0, 0, 0, 2, {} },
        { "removing what is not there", { { 4, "localRotation", false, "B" }, { 23, "material._Color.r", false, "B" } }, 0, 0, 0, 0, 0, {} },
        { "positions by path", { { 4, "m_LocalPosition.x", true, "A" }, { 4, "localPosition.z", true, "B" } }, 0, 2, 0, 0, 2, {} },
        { "a position has no w",
          { { 4, "m_LocalPosition.w", true, "A" } }, 0, 1, 0, 0, 1,
          { "Can't assign curve because m_LocalPosition.w is not a valid Transform property." } },
        { "localScale.q leaves an empty scale record",
          { { 4, "localScale.q", true, "A" } }, 0, 0, 1, 0, 1,
          { "Can't assign curve because localScale.q is not a valid Transform property." } },
        { "one scale component cannot be removed", { { 4, "m_LocalScale.y", true, "A" }, { 4, "localScale.y", false, "A" } }, 0, 0, 1, 0, 1,
          { "Can't remove individual scale animation curve localScale.y you must remove the entire animation curve with m_LocalScale." } },
        { "one position component cannot be removed", { { 4, "m_LocalPosition.y", false, "A" } }, 0, 0, 0, 0, 0,
          { "Can't remove individual position animation curve m_LocalPosition.y you must remove the entire animation curve with m_LocalPosition." } },
        { "a type that is no component", { { -1, "m_LocalPosition.x", true, "A" } }, 0, 0, 0, 0, 0,
          { "Can't assign curve because the type does not inherit from Component." } },
        { "float curves are replaced, then removed",
          { { 23, "material._Color.r", true, "A" }, { 23, "material._Color.r", true, "A" }, { 23, "material._Color.r", false, "A" } },
          0, 0, 0, 0, 3, {} },
        { "another Transform attribute is a float curve", { { 4, "m_Enabled", true, "A" } }, 0, 0, 0, 1, 1, {} },
        { "class, path and attribute tell float curves apart",
          { { 23, "material._Color.r", true, "A" }, { 23, "material._Color.r", true, "B" }, { 23, "material._Color.g", true, "A" },
            { 25, "material._Color.r", true, "A" } },
          0, 0, 0, 4, 4, {} },
    };
    // Ends at the value 2, so that a component which received the curve can be told from one left
    // at 0.
    const AnimationCurve curve = Curve({ Keyframe(0, 0, 0, 0), Keyframe(1, 2, 0, 0) });
    for (const Case& test : cases)
    {
        AnimationClip* clip = Make();
        // The record is shared by the cases, so it is cleared after the clip is made and before
        // the first step.
        gHookCalls.clear();
        LogCapture log;
        for (const Step& step : test.steps)
            clip->SetCurve(step.path, step.classID, MonoScriptPPtr(), step.attribute, step.withCurve ? &curve : nullptr);
        EXPECT_EQ(test.rotations, clip->GetRotationCurves().size()) << test.what;
        EXPECT_EQ(test.positions, clip->GetPositionCurves().size()) << test.what;
        EXPECT_EQ(test.scales, clip->GetScaleCurves().size()) << test.what;
        EXPECT_EQ(test.floats, clip->GetFloatCurves().size()) << test.what;
        EXPECT_EQ(size_t(test.notifications), gHookCalls.size()) << test.what;
        const std::vector<CapturedLogEntry> entries = log.Entries();
        // Has to stop the test on a mismatch, because the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(test.errors.size(), entries.size()) << test.what;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ(test.errors[i], entries[i].message) << test.what;
            EXPECT_EQ("Runtime/Animation/AnimationClip", entries[i].file) << test.what;
            EXPECT_EQ(int(kLogModeError), entries[i].mode) << test.what;
        }
    }

    // Two float curves that differ only in their script are two records;
    // the merged rotation takes the float curve's value per component.
    AnimationClip* clip = Make();
    // Class, path and attribute are the same for both calls; only the script, 2 or 4, keeps the
    // second from replacing the first.
    clip->SetCurve("", 114, MonoScriptPPtr::FromInstanceID(2), "speed", &curve);
    clip->SetCurve("", 114, MonoScriptPPtr::FromInstanceID(4), "speed", &curve);
    clip->SetCurve("A", 4, MonoScriptPPtr(), "m_LocalRotation.w", &curve);
    ASSERT_EQ(2u, clip->GetFloatCurves().size());
    EXPECT_EQ(4, clip->GetFloatCurves()[1].script.GetInstanceID());
    // Only w was set. At key 1 it holds the curve's 2, while x, which no curve was given for, is
    // 0.
    EXPECT_EQ(2.0f, clip->GetRotationCurves()[0].curve.GetKey(1).value.w);
    EXPECT_EQ(0.0f, clip->GetRotationCurves()[0].curve.GetKey(1).value.x);
    // A replaced float curve takes the keys and wrap codes it is given.
    AnimationCurve looping = Curve({ Keyframe(0, 5), Keyframe(3, 6) });
    // Set with the public wrap code; the curve stores an internal one, which is why the check
    // below compares m_PreInfinity with kInternalPingPong.
    looping.SetPreInfinity(AnimationCurve::kWrapPingPong);
    // Matches the record with script 4, so index 1 is overwritten in place and index 0 keeps its
    // curve.
    clip->SetCurve("", 114, MonoScriptPPtr::FromInstanceID(4), "speed", &looping);
    EXPECT_EQ(3.0f, clip->GetFloatCurves()[1].curve.GetKey(1).time);
    EXPECT_EQ(AnimationCurve::kInternalPingPong, clip->GetFloatCurves()[1].curve.m_PreInfinity);
}

// "third" has the time of "first" and is inserted ahead of it, so among equal times the latest
// added comes first. Code that adds several events at one time gets them back in reverse.
TEST_F(ClipTest, EventsGoInTimeOrderBeforeEqualTimes)
{
    AnimationClip* clip = Make();
    clip->AddEvent(Event(1, "first"));
    clip->AddEvent(Event(2, "second"));
    clip->AddEvent(Event(1, "third"));
    clip->AddEvent(Event(0.5f, "fourth"));
    std::vector<std::string> order;
    for (const AnimationEvent& event : clip->GetEvents())
        order.push_back(event.functionName);
    EXPECT_EQ((std::vector<std::string>{ "fourth", "third", "first", "second" }), order);
}

TEST_F(ClipTest, CroppingKeepsTheFrameRange)
{
    // A range given backwards has to crop the same way, so both orders share the expectations
    // below.
    for (bool reversed : { false, true })
    {
        AnimationClip* clip = Make();
        clip->SetSampleRate(30);
        // The value is 3 times the time, with matching slopes. At 30 frames a second, frames 10
        // and 20 lie at 1/3 s and 2/3 s, where the ramp is 1 and 2.
        const AnimationCurve ramp = Curve({ Keyframe(0, 0, 3, 3), Keyframe(1, 3, 3, 3) });
        clip->SetCurve("", 4, MonoScriptPPtr(), "m_LocalPosition.x", &ramp);
        clip->SetCurve("Arm", 4, MonoScriptPPtr(), "m_LocalRotation.w", &ramp);
        clip->SetCurve("", 23, MonoScriptPPtr(), "material._Color.a", &ramp);
        // A curve that ends before the range goes.
        const AnimationCurve early = Curve({ Keyframe(0, 1), Keyframe(0.2f, 2) });
        clip->SetCurve("Leg", 4, MonoScriptPPtr(), "m_LocalScale.x", &early);
        // A looping end set on purpose, so that the clamp found after the crop is known to come
        // from the crop.
        clip->GetPositionCurves()[0].curve.SetPostInfinity(AnimationCurve::kWrapLoop);

        if (reversed)
            clip->CropToFrameRange(20, 10, false);
        else
            clip->CropToFrameRange(10, 20, false);
        EXPECT_EQ(0u, clip->GetScaleCurves().size()) << reversed;
        ASSERT_EQ(1u, clip->GetPositionCurves().size()) << reversed;
        const AnimationCurveVec3& position = clip->GetPositionCurves()[0].curve;
        // Neither original key lies inside the range. The two keys here are made at its borders
        // and moved so that the clip starts at 0, which puts the second at 2/3 - 1/3 = 1/3 s.
        ASSERT_EQ(2, position.GetKeyCount()) << reversed;
        EXPECT_FLOAT_EQ(0.0f, position.GetKey(0).time);
        EXPECT_FLOAT_EQ(1.0f / 3, position.GetKey(1).time);
        EXPECT_FLOAT_EQ(1.0f, position.GetKey(0).value.x) << "the value at 1/3 s";
        EXPECT_FLOAT_EQ(2.0f, position.GetKey(1).value.x) << "the value at 2/3 s";
        EXPECT_EQ(AnimationCurve::kInternalClamp, position.m_PreInfinity);
        EXPECT_EQ(AnimationCurve::kInternalClamp, position.m_PostInfinity);
        EXPECT_EQ(1u, clip->GetRotationCurves().size());
        EXPECT_EQ(1u, clip->GetFloatCurves().size());
    }

    // With the loop frame: a closing key one frame on, rotations made to agree with the key before.
    AnimationClip* looped = Make();
    looped->SetSampleRate(30);
    // Adds a record straight to the list, past SetCurve, and returns its curve. The reference
    // holds only as long as the list is not changed, so the cropped curve is fetched again below.
    AnimationCurveQuat& rotation = [&]() -> AnimationCurveQuat& {
        looped->GetRotationCurves().push_back(QuaternionCurve());
        return looped->GetRotationCurves().back().curve;
    }();
    rotation.PushKey(RotationKey(0, Quaternionf(0, 0, 0, 1)));
    rotation.PushKey(RotationKey(1, Quaternionf(0, 0.6f, 0, 0.8f)));
    // Frame 29 is at 29/30 s and the loop frame adds one more at 30/30 = 1 s. The original key at
    // 1 s lies outside the range; the key found there afterwards is the closing one, which repeats
    // the start rotation.
    looped->CropToFrameRange(0, 29, true);
    const AnimationCurveQuat& cropped = looped->GetRotationCurves()[0].curve;
    // The keys are at 0, at 29/30 and at 1 s, the last being the closing key.
    ASSERT_EQ(3, cropped.GetKeyCount());
    EXPECT_FLOAT_EQ(1.0f, cropped.GetKey(2).time);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), cropped.GetKey(2).value);
}

// ---------------------------------------------------------------- streams

TEST_F(ClipTest, WrittenByteForByteAndReadBack)
{
    AnimationClip* clip = Make("Walk");
    Fill(*clip);
    const std::vector<uint8_t> bytes = Write(*clip);

    // The expected bytes are laid by hand, but take the keys from the clip's own records. The test
    // therefore pins the order, the counts and the padding of the stream, not the arithmetic that
    // merges curves.
    std::vector<uint8_t> expected;
    AppendString(expected, "Walk");
    AppendWord(expected, 0);  // m_Compressed and its padding
    AppendWord(expected, 1);
    AppendCurve(expected, clip->GetRotationCurves()[0].curve);
    AppendString(expected, "Arm");
    AppendWord(expected, 0);  // no compressed curves
    AppendWord(expected, 1);
    AppendCurve(expected, clip->GetPositionCurves()[0].curve);
    AppendString(expected, "");
    AppendWord(expected, 1);
    AppendCurve(expected, clip->GetScaleCurves()[0].curve);
    AppendString(expected, "Arm/Hand");
    AppendWord(expected, 2);
    for (const FloatCurve& record : clip->GetFloatCurves())
    {
        AppendCurve(expected, record.curve);
        AppendString(expected, record.attribute);
        AppendString(expected, record.path);
        AppendWord(expected, uint32_t(record.classID));
        // An object reference takes two words: the instance ID and, here, a zero.
        AppendWord(expected, uint32_t(record.script.GetInstanceID()));
        AppendWord(expected, 0);
    }
    AppendFloat(expected, 30);
    AppendWord(expected, 2);
    // The bounds are stored as centre (0, 1, 0) and then extent (2, 3, 4).
    for (float f : { 0.0f, 1.0f, 0.0f, 2.0f, 3.0f, 4.0f })
        AppendFloat(expected, f);
    AppendWord(expected, 2);
    AppendFloat(expected, 0.25f);
    AppendString(expected, "OnHit");
    AppendString(expected, "left");
    // The object reference comes before the numbers, although Fill sets it last: its two words,
    // then the float, the integer and the message options.
    AppendWord(expected, 44);
    AppendWord(expected, 0);
    AppendFloat(expected, 2.5f);
    AppendWord(expected, 7);
    AppendWord(expected, 1);
    AppendFloat(expected, 1.5f);
    AppendString(expected, "OnStep");
    AppendString(expected, "");
    // The event without extras: two zero words for the object reference and one each for the
    // float, the integer and the message options.
    for (int i = 0; i < 5; ++i)
        AppendWord(expected, 0);
    EXPECT_EQ(expected, bytes);

    AnimationClip* read = Make();
    std::vector<uint8_t> copy = bytes;
    ReadObjectFromVector(*read, copy);
    // Writing the clip again has to give the same bytes, which covers the fields that are not
    // checked one by one below.
    EXPECT_EQ(bytes, Write(*read));
    EXPECT_EQ(std::string("Walk"), read->GetName());
    EXPECT_EQ(2u, read->GetFloatCurves().size());
    EXPECT_EQ(42, read->GetFloatCurves()[1].script.GetInstanceID());
    // The hash is not part of the stream, so a record that was read starts with 0.
    EXPECT_EQ(0u, read->GetFloatCurves()[1].hash);
    EXPECT_EQ(44, read->GetEvents()[0].objectReferenceParameter.GetInstanceID());
    EXPECT_EQ(1, read->GetRotationCurves()[0].curve.m_PostInfinity) << "the wrap codes of component 0";
}

// Generates the tree from an empty clip and compares names, types and flags in order. The order is
// the order of the stream, so moving a field shows here as well as in the byte test.
TEST_F(ClipTest, TypeTreeNamesEveryFieldInOrder)
{
    AnimationClip* clip = Make();
    TypeTree tree;
    GenerateTypeTree(*clip, tree);
    EXPECT_EQ("AnimationClip", tree.m_Type);
    EXPECT_EQ(3, tree.m_Version);
    const std::string dump = DumpTypeTreeChildren(tree);
    std::vector<std::string> topLevel;
    // Two bits of the flag are masked out before the comparison, so the expected numbers do not
    // depend on them.
    for (const TypeTree& child : tree.m_Children)
        topLevel.push_back(child.m_Name + " " + child.m_Type + " " + std::to_string(child.m_MetaFlag & ~0xC000u));
    EXPECT_EQ((std::vector<std::string>{ "m_Name string 1", "m_Compressed bool 16", "m_RotationCurves vector 1",
                                         "m_CompressedRotationCurves vector 1", "m_PositionCurves vector 1",
                                         "m_ScaleCurves vector 1", "m_FloatCurves vector 1", "m_SampleRate float 0",
                                         "m_WrapMode int 0", "m_Bounds AABB 0", "m_Events vector 1" }),
              topLevel);
    // Paths go down by member name, and an array's elements are reached through "Array.data".
    const TypeTree* floatCurve = FindTypeTreeByPath(tree, "m_FloatCurves.Array.data");
    ASSERT_NE(nullptr, floatCurve);
    EXPECT_EQ("FloatCurve", floatCurve->m_Type);
    std::vector<std::string> fields;
    for (const TypeTree& child : floatCurve->m_Children)
        fields.push_back(child.m_Name + " " + child.m_Type);
    EXPECT_EQ((std::vector<std::string>{ "curve AnimationCurve", "attribute string", "path string", "classID int",
                                         "script PPtr<MonoScript>" }),
              fields);
    const TypeTree* curve = FindTypeTreeByPath(tree, "m_RotationCurves.Array.data.curve");
    ASSERT_NE(nullptr, curve);
    EXPECT_EQ(2, curve->m_Version);
    EXPECT_EQ("Quaternionf", FindTypeTreeByPath(tree, "m_RotationCurves.Array.data.curve.m_Curve.Array.data.value")->m_Type);
    EXPECT_EQ("Vector3f", FindTypeTreeByPath(tree, "m_ScaleCurves.Array.data.curve.m_Curve.Array.data.inSlope")->m_Type);
    // A plain rotation record ends with "path", whereas a compressed one begins with "m_Path": the
    // two kinds differ in both order and spelling.
    EXPECT_EQ("path", FindTypeTreeByPath(tree, "m_RotationCurves.Array.data")->m_Children.back().m_Name);
    EXPECT_EQ("m_Path", FindTypeTreeByPath(tree, "m_CompressedRotationCurves.Array.data")->m_Children.front().m_Name);
    EXPECT_EQ("PPtr<Object>", FindTypeTreeByPath(tree, "m_Events.Array.data.objectReferenceParameter")->m_Type);
    EXPECT_EQ("m_Extent", FindTypeTreeByPath(tree, "m_Bounds")->m_Children.back().m_Name);
    // The tree describes what the writer writes.
    Fill(*clip);
    const std::vector<uint8_t> bytes = Write(*clip);
    // The walk has to use up exactly as many bytes as were written. The tree was made before the
    // clip was filled, so it has to fit whatever number of records the stream holds.
    EXPECT_EQ(bytes.size(), WalkTypeTree(tree, bytes, nullptr));
    EXPECT_NE(std::string::npos, dump.find("m_Times PackedBitVector"));
}

// Writes three rotation curves in compressed form, reads them back and allows for the rounding.
// Positions are not compressed and come back from their plain list.
TEST_F(ClipTest, CompressedRotationCurvesRoundTrip)
{
    AnimationClip* clip = Make("Turn");
    clip->SetCompressed(true);
    for (int c = 0; c < 3; ++c)
    {
        QuaternionCurve record;
        record.path = "Bone" + std::to_string(c);
        for (int k = 0; k < 5; ++k)
        {
            const float a = 0.3f * k + c;
            // The axis (0.6, 0, 0.8) has length 1, so q is a unit rotation. For c = 2 the angle
            // runs from 2.0 to 3.2 and w is negative throughout, so the comparison by component
            // also checks that the sign is kept.
            const Quaternionf q(std::sin(a) * 0.6f, 0, std::sin(a) * 0.8f, std::cos(a));
            record.curve.PushKey(RotationKey(k * 0.25f, q, Quaternionf(0.1f * k, -0.2f, 0, 0.3f), Quaternionf(0.1f * k, -0.2f, 0, 0.3f)));
        }
        // The codes run 0, 1, 2 before and 2, 1, 0 after, so exchanging the two would show on the
        // first and the last curve.
        record.curve.m_PreInfinity = c;
        record.curve.m_PostInfinity = 2 - c;
        clip->GetRotationCurves().push_back(record);
    }
    const AnimationCurve x = Curve({ Keyframe(0, 0), Keyframe(1, 1) });
    clip->SetCurve("Bone0", 4, MonoScriptPPtr(), "m_LocalPosition.x", &x);
    const std::vector<uint8_t> bytes = Write(*clip);
    // "m_RotationCurves" is written empty: after the name and the flag.
    EXPECT_EQ(0u, ReadWord(bytes, 8 + 4));
    // "Turn" takes 8 bytes, its length and four letters, and the flag with its padding 4 more. The
    // plain count is therefore at 12 and the compressed count at 16.
    EXPECT_EQ(3u, ReadWord(bytes, 8 + 8));

    AnimationClip* read = Make();
    std::vector<uint8_t> copy = bytes;
    ReadObjectFromVector(*read, copy);
    ASSERT_EQ(3u, read->GetRotationCurves().size());
    EXPECT_EQ(1u, read->GetPositionCurves().size());
    for (int c = 0; c < 3; ++c)
    {
        const QuaternionCurve& original = clip->GetRotationCurves()[c];
        const QuaternionCurve& back = read->GetRotationCurves()[c];
        EXPECT_EQ(original.path, back.path);
        EXPECT_EQ(c, back.curve.m_PreInfinity);
        EXPECT_EQ(2 - c, back.curve.m_PostInfinity);
        ASSERT_EQ(5, back.curve.GetKeyCount());
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_NEAR(original.curve.GetKey(k).time, back.curve.GetKey(k).time, 0.01f);
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_NEAR(original.curve.GetKey(k).value[i], back.curve.GetKey(k).value[i], 0.005f);
                // The allowance works out at about 0.0112, over twice that for the values: the
                // slopes come back more coarsely.
                EXPECT_NEAR(original.curve.GetKey(k).inSlope[i], back.curve.GetKey(k).inSlope[i], 0.7f / 63 * 1.01f);
            }
        }
    }

    // Copying a compressed clip passes its rotations through the compressed form.
    AnimationClip* copied = Make();
    CopySerializedState(*clip, *copied);
    // Key 1 of the first curve has an x of about 0.177, which rounding changes. The x of key 0 is
    // exactly 0 and could hide the difference.
    EXPECT_NE(clip->GetRotationCurves()[0].curve.GetKey(1).value.x, copied->GetRotationCurves()[0].curve.GetKey(1).value.x);
    // Exactly equal, not just close: copying and reading go through the same rounding and must
    // give the same result.
    EXPECT_EQ(read->GetRotationCurves()[0].curve.GetKey(1).value.x, copied->GetRotationCurves()[0].curve.GetKey(1).value.x);
}

// Two curves each have a key at -0.5 s, yet writing the clip logs a single message. It names the
// clip and is a plain log entry, not an error.
TEST_F(ClipTest, NegativeTimesAreReportedOncePerClip)
{
    AnimationClip* clip = Make("Early");
    clip->SetCompressed(true);
    for (int c = 0; c < 2; ++c)
    {
        QuaternionCurve record;
        record.curve.PushKey(RotationKey(-0.5f, Quaternionf(0, 0, 0, 1)));
        record.curve.PushKey(RotationKey(0.5f, Quaternionf(0, 0, 0, 1)));
        clip->GetRotationCurves().push_back(record);
    }
    LogCapture log;
    // Only the message matters here; the bytes are dropped.
    Write(*clip);
    const std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Animation Clip Early contains negative time keys. This may cause your animation to look wrong, as negative "
              "time keys are not supported in compressed animation clips!",
              entries[0].message);
    EXPECT_EQ(int(kLogModeLog), entries[0].mode);
    EXPECT_EQ(clip->GetInstanceID(), entries[0].instanceID);
    EXPECT_EQ("Runtime/Animation/AnimationClip", entries[0].file);

    // Just before 0 is not negative enough.
    clip->GetRotationCurves()[0].curve.GetKey(0).time = -0.000005f;
    // Clears the second curve's negative time, so that the tiny one in the first curve is the only
    // one left to judge.
    clip->GetRotationCurves()[1].curve.GetKey(0).time = 0;
    log.Clear();
    Write(*clip);
    EXPECT_EQ(0u, log.Count());
}

TEST_F(ClipTest, AnUncompressedFileKeepsOnlyItsPlainCurves)
{
    // A compressed clip's bytes with the flag cleared: the compressed
    // records are read and dropped, the empty plain list is the clip's.
    AnimationClip* clip = Make("Mixed");
    clip->SetCompressed(true);
    QuaternionCurve record;
    record.path = "Spine";
    record.curve.PushKey(RotationKey(0, Quaternionf(0, 0, 0, 1)));
    clip->GetRotationCurves().push_back(record);
    const AnimationCurve x = Curve({ Keyframe(0, 0), Keyframe(1, 1) });
    clip->SetCurve("Spine", 4, MonoScriptPPtr(), "m_LocalScale.x", &x);
    std::vector<uint8_t> bytes = Write(*clip);
    // "Mixed" takes 12 bytes; the flag follows.
    ASSERT_EQ(1, bytes[12]);
    // The name is four bytes of length, five letters and three of padding, 12 in all. The check
    // above makes sure that byte 12 really is the flag before it is overwritten.
    bytes[12] = 0;

    AnimationClip* read = Make();
    // The reading clip starts with a rotation record of its own, so finding none afterwards shows
    // that the empty list replaced it.
    read->GetRotationCurves().push_back(record);
    ReadObjectFromVector(*read, bytes);
    EXPECT_FALSE(read->GetCompressed());
    EXPECT_EQ(0u, read->GetRotationCurves().size());
    // The scale list lies behind the compressed records in the stream. It only comes back right if
    // those records were read to their end, even though their content is dropped.
    EXPECT_EQ(1u, read->GetScaleCurves().size());
}

TEST_F(ClipTest, RemappingVisitsTheScriptsAndEventObjects)
{
    AnimationClip* clip = Make();
    Fill(*clip);
    const std::vector<InstanceIDRemapPair> table = { { 42, 142 }, { 44, 144 } };
    RemapObjectReferences(*clip, table, 0);
    EXPECT_EQ(142, clip->GetFloatCurves()[1].script.GetInstanceID());
    // The first float curve has no script. A null reference is not in the table and has to stay
    // null.
    EXPECT_EQ(0, clip->GetFloatCurves()[0].script.GetInstanceID());
    EXPECT_EQ(144, clip->GetEvents()[0].objectReferenceParameter.GetInstanceID());
}

// Spoils one of three compressed records and decodes them directly, without a stream. The other
// two have to survive, in order and with no gap.
TEST_F(ClipTest, UnreadableCompressedRecordsAreLeftOut)
{
    AnimationClip* source = Make();
    for (const char* path : { "Spine", "Neck", "Head" })
    {
        QuaternionCurve record;
        record.path = path;
        record.curve.PushKey(RotationKey(0, Quaternionf(0, 0, 0, 1)));
        record.curve.PushKey(RotationKey(1, Quaternionf(0, 1, 0, 0)));
        source->GetRotationCurves().push_back(record);
    }
    AnimationClip::CompressedQuaternionCurves compressed;
    source->CompressRotationCurves(compressed);
    // Changes the slope count of "Neck", the middle record, so that the one after it has to move
    // up.
    compressed[1].m_Slopes.m_NumItems = 13;

    // Decoded over curves the clip already holds.
    AnimationClip* clip = Make();
    // Four records, more than the three to be decoded, so the list has to shrink as well as be
    // overwritten.
    for (int i = 0; i < 4; ++i)
        clip->GetRotationCurves().push_back(QuaternionCurve());
    // A mark in an old record. "Head" must end with a hash of 0, so nothing left over from the
    // earlier contents may show through.
    clip->GetRotationCurves()[2].hash = 77;
    LogCapture log;
    clip->DecompressRotationCurves(compressed);
    EXPECT_EQ(1u, log.Count());
    ASSERT_EQ(2u, clip->GetRotationCurves().size());
    EXPECT_EQ("Spine", clip->GetRotationCurves()[0].path);
    EXPECT_EQ("Head", clip->GetRotationCurves()[1].path);
    EXPECT_EQ(2, clip->GetRotationCurves()[1].curve.GetKeyCount());
    EXPECT_EQ(0u, clip->GetRotationCurves()[1].hash);
}
