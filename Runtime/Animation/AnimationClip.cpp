/*
 * Edits, measures, crops and converts the curves and events of a clip. SetCurve, ClearCurves and
 * AddEvent change the records and finish a change with NotifyModified, which drops the cached time
 * span and calls the installed hook with the clip's users. GetRange works the span out again when
 * next asked. CropToFrameRange does neither, and EnsureQuaternionContinuity calls only the hook,
 * so after a crop the caller has to call NotifyModified to get both. The two compression methods
 * translate the rotation curves to and from the stored form while the clip is being transferred.
 */
#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(AnimationClip, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)

AnimationClip::ModifiedHook AnimationClip::ms_ModifiedHook = nullptr;

namespace
{
// An inverted span, so the first real minimum and maximum replace it without a special case. It
// also marks the cache as stale, which no span with a start at or before its end can be mistaken
// for.
const std::pair<float, float> kRangeNotComputed(std::numeric_limits<float>::infinity(),
                                                -std::numeric_limits<float>::infinity());

bool StartsWith(const std::string& text, const char* prefix)
{
    // compare clamps the length to the text, so a text shorter than the prefix simply compares
    // unequal.
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

template<class Record>
typename std::vector<Record>::iterator FindByPath(std::vector<Record>& records, const std::string& path)
{
    return std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.path == path; });
}

template<class Curve>
void Encapsulate(std::pair<float, float>& range, const Curve& curve)
{
    const std::pair<float, float> curveRange = curve.GetRange();
    range.first = std::min(range.first, curveRange.first);
    range.second = std::max(range.second, curveRange.second);
}

// Cuts every curve of the records to the frames; records left without keys
// go, the others clamp at both ends and take the loop key when asked.
template<class Record, class AfterLoopKey>
void CropRecords(std::vector<Record>& records, int firstFrame, int lastFrame, bool addLoopFrame, float sampleRate,
                 AfterLoopKey afterLoopKey)
{
    for (size_t i = 0; i < records.size();)
    {
        auto& curve = records[i].curve;
        if (!CutCurveToFrames(curve, firstFrame, lastFrame, sampleRate))
        {
            // The next record moves into index i, so the loop continues without advancing.
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        curve.SetPreInfinity(AnimationCurve::kWrapOnce);
        curve.SetPostInfinity(AnimationCurve::kWrapOnce);
        if (addLoopFrame)
        {
            // The cut curve starts at 0, so the loop key lies one frame past the last kept one:
            // frames 10 to 20 give 11 frames and a key at frame 11.
            AddLoopFrame(curve, lastFrame - firstFrame + 1, sampleRate);
            // Runs after the loop key exists, because the rotation version adjusts the sign of
            // that key.
            afterLoopKey(curve);
        }
        ++i;
    }
}
} // namespace

AnimationClip::AnimationClip(BaseAllocator* allocator, int mode)
    : NamedObject(allocator, mode)
    , m_SampleRate(60.0f)
    , m_Compressed(false)
    , m_WrapMode(0)
    , m_CachedRange(0.0f, 0.0f)
    , m_Bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
{
}

AnimationClip::~AnimationClip()
{
    // The states hear that the clip goes (the hook empties the list).
    if (ms_ModifiedHook != nullptr)
        ms_ModifiedHook(nullptr, m_AnimationStates);
}

void AnimationClip::PostLoad(int)
{
    NotifyModified();
}

void AnimationClip::Reset()
{
    Super::Reset();
    m_SampleRate = 60.0f;
    m_Compressed = false;
    m_WrapMode = 0;
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_Events.clear();
    m_Bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void AnimationClip::SetModifiedHook(ModifiedHook hook)
{
    ms_ModifiedHook = hook;
}

void AnimationClip::NotifyModified()
{
    // Marked before the hook runs, so a hook that asks for the range gets a new one rather than
    // the old.
    m_CachedRange = kRangeNotComputed;
    if (ms_ModifiedHook != nullptr)
        ms_ModifiedHook(this, m_AnimationStates);
}

std::pair<float, float> AnimationClip::GetRange()
{
    // Either end differing from the marker means a span is cached, and that includes the (0, 0)
    // set by the constructor.
    if (m_CachedRange.first != kRangeNotComputed.first || m_CachedRange.second != kRangeNotComputed.second)
        return m_CachedRange;
    std::pair<float, float> range = kRangeNotComputed;
    for (const QuaternionCurve& record : m_RotationCurves)
        Encapsulate(range, record.curve);
    for (const Vector3Curve& record : m_PositionCurves)
        Encapsulate(range, record.curve);
    for (const Vector3Curve& record : m_ScaleCurves)
        Encapsulate(range, record.curve);
    for (const FloatCurve& record : m_FloatCurves)
        Encapsulate(range, record.curve);
    // Reading only the first and last event relies on the list being sorted by time, which
    // AddEvent keeps up; code that edits the list through GetEvents has to keep that order too.
    // With curves spanning 0.5 to 2 and a last event at 3, the result is 0.5 to 3.
    if (!m_Events.empty())
    {
        range.first = std::min(range.first, m_Events.front().time);
        range.second = std::max(range.second, m_Events.back().time);
    }
    // Still the marker, so nothing contributed a time; a span of one second stands in for it and
    // is cached like any other.
    if (range == kRangeNotComputed)
        range = std::make_pair(0.0f, 1.0f);
    m_CachedRange = range;
    return range;
}

// Shared by the three compound curve kinds. A removal takes the whole record of the path and so
// accepts only the bare property name, while an assignment needs a component suffix and replaces
// that one component.
template<class Record>
void AnimationClip::SetTransformCurve(std::vector<Record>& records, const TransformCurveNames& names, const std::string& path,
                                      const std::string& attribute, const AnimationCurve* curve)
{
    typename std::vector<Record>::iterator found = FindByPath(records, path);
    if (curve == nullptr)
    {
        // "m_LocalPosition" passes, but "m_LocalPosition.x" is refused, because x, y and z share
        // one curve and cannot be taken out singly.
        if (attribute != names.fieldName && attribute != names.scriptName)
        {
            ErrorStringObject(std::string("Can't remove individual ") + names.removalNoun + " " + attribute +
                                  " you must remove the entire animation curve with " + names.fieldName + ".",
                              this);
            return;
        }
        if (found == records.end())
            return;
        records.erase(found);
        NotifyModified();
        return;
    }

    if (found == records.end())
    {
        records.push_back(Record());
        records.back().path = path;
        // Taken again after push_back, which may have moved the records and left the earlier
        // iterator dangling.
        found = records.end() - 1;
    }
    // The last character names the component: x, y, z and, for rotations, w.
    static const char kComponentNames[] = "xyzw";
    const char last = attribute.empty() ? '\0' : attribute.back();
    // strchr also matches the terminating zero, so an empty attribute is kept away from it;
    // otherwise it would yield index 4.
    const char* component = last == '\0' ? nullptr : std::strchr(kComponentNames, last);
    const int index = component == nullptr ? -1 : static_cast<int>(component - kComponentNames);
    // The component count rejects w for positions and scales: "localPosition.w" gives index 3,
    // which is not below 3, while "localRotation.w" is accepted because rotations have 4.
    if (index >= 0 && index < names.components)
        SetCompoundCurveComponent(*curve, index, found->curve);
    else
        ErrorStringObject("Can't assign curve because " + attribute + " is not a valid Transform property.", this);
    NotifyModified();
}

void AnimationClip::SetCurve(const std::string& path, int classID, const MonoScriptPPtr& script, const std::string& attribute,
                             const AnimationCurve* curve)
{
    static const TransformCurveNames kRotation = { "m_LocalRotation", "localRotation", "animation rotation curve", 4 };
    static const TransformCurveNames kPosition = { "m_LocalPosition", "localPosition", "position animation curve", 3 };
    static const TransformCurveNames kScale = { "m_LocalScale", "localScale", "scale animation curve", 3 };

    if (classID == -1)
    {
        ErrorStringObject("Can't assign curve because the type does not inherit from Component.", this);
        return;
    }
    if (classID == ClassID(Transform))
    {
        // Only the prefix selects the compound curve here; SetTransformCurve judges the rest of
        // the name. A Transform attribute that matches none of the three properties falls through
        // and is kept as a float curve.
        if (StartsWith(attribute, kRotation.fieldName) || StartsWith(attribute, kRotation.scriptName))
            return SetTransformCurve(m_RotationCurves, kRotation, path, attribute, curve);
        if (StartsWith(attribute, kPosition.fieldName) || StartsWith(attribute, kPosition.scriptName))
            return SetTransformCurve(m_PositionCurves, kPosition, path, attribute, curve);
        if (StartsWith(attribute, kScale.fieldName) || StartsWith(attribute, kScale.scriptName))
            return SetTransformCurve(m_ScaleCurves, kScale, path, attribute, curve);
    }

    // All four parts of the identity must match, so the same attribute on two scripts at one path
    // stays two separate curves.
    FloatCurves::iterator found = std::find_if(m_FloatCurves.begin(), m_FloatCurves.end(), [&](const FloatCurve& r) {
        return r.classID == classID && r.path == path && r.attribute == attribute && r.script == script;
    });
    if (curve == nullptr)
    {
        if (found == m_FloatCurves.end())
            return;
        m_FloatCurves.erase(found);
        NotifyModified();
        return;
    }
    if (found == m_FloatCurves.end())
    {
        m_FloatCurves.push_back(FloatCurve());
        found = m_FloatCurves.end() - 1;
        found->path = path;
        found->attribute = attribute;
        found->classID = classID;
        found->script = script;
    }
    // An existing record keeps its hash, since its path, attribute, class and script are
    // unchanged; a new one starts with hash 0.
    found->curve = *curve;
    found->curve.InvalidateCache();
    NotifyModified();
}

void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    NotifyModified();
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    // lower_bound finds the first event not earlier than the new one. With events at 1, 2, 2 and
    // 3, another at 2 goes to index 1, ahead of both equals.
    const Events::iterator before = std::lower_bound(
        m_Events.begin(), m_Events.end(), event.time, [](const AnimationEvent& e, float time) { return e.time < time; });
    m_Events.insert(before, event);
    NotifyModified();
}

void AnimationClip::EnsureQuaternionContinuity()
{
    // Only key values are touched, not their times, so the cached range stays valid and
    // NotifyModified is not needed.
    for (QuaternionCurve& record : m_RotationCurves)
        EnsureRotationContinuity(record.curve);
    if (ms_ModifiedHook != nullptr)
        ms_ModifiedHook(this, m_AnimationStates);
}

void AnimationClip::CropToFrameRange(int firstFrame, int lastFrame, bool addLoopFrame)
{
    if (firstFrame > lastFrame)
        std::swap(firstFrame, lastFrame);
    CropRecords(m_RotationCurves, firstFrame, lastFrame, addLoopFrame, m_SampleRate,
                [](AnimationCurveQuat& curve) { FixLoopRotationSign(curve); });
    CropRecords(m_PositionCurves, firstFrame, lastFrame, addLoopFrame, m_SampleRate, [](AnimationCurveVec3&) {});
    CropRecords(m_ScaleCurves, firstFrame, lastFrame, addLoopFrame, m_SampleRate, [](AnimationCurveVec3&) {});
    CropRecords(m_FloatCurves, firstFrame, lastFrame, addLoopFrame, m_SampleRate, [](AnimationCurve&) {});
}

void AnimationClip::CompressRotationCurves(CompressedQuaternionCurves& compressed) const
{
    compressed.clear();
    compressed.resize(m_RotationCurves.size());
    bool reported = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const AnimationCurveQuat& curve = m_RotationCurves[i].curve;
        // One message per call is enough, however many curves start early. The curve is compressed
        // all the same.
        if (!reported && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001f)
        {
            LogMessageString(FormatString("Animation Clip %s contains negative time keys. This may cause your animation to "
                                          "look wrong, as negative time keys are not supported in compressed animation clips!",
                                          GetName()),
                             0, ZORVA_SOURCE_FILE, __LINE__, kLogModeLog, GetInstanceID(), 0);
            reported = true;
        }
        compressed[i].CompressQuaternionCurve(m_RotationCurves[i]);
    }
}

void AnimationClip::DecompressRotationCurves(const CompressedQuaternionCurves& compressed)
{
    // Decoded in place: records the clip already has keep their key memory.
    m_RotationCurves.resize(compressed.size());
    size_t kept = 0;
    for (const CompressedAnimationCurve& record : compressed)
    {
        QuaternionCurve& curve = m_RotationCurves[kept];
        // The record may be a reused one whose hash belongs to its former path, so it is cleared
        // to have the binding computed anew.
        curve.hash = 0;
        // A refused record leaves kept where it is, so the next one decodes over the same slot. If
        // the second of three is refused, the third lands in slot 1 and the final resize trims the
        // list to 2.
        if (record.DecompressQuaternionCurve(curve))
            ++kept;
    }
    m_RotationCurves.resize(kept);
}
