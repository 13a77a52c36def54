/*
 * Keeps a tree of local positions, rotations and scales and answers world queries by walking the
 * father links up to the root. Setters that notify write the local values and send a change
 * message down the tree, which drops the cached world matrices on its way;
 * CalculateLocalToWorldMatrix fills them again on demand. Scale kinds are bit flags, combined
 * along the father chain, that tell where scale can be left out of the maths. A father link and
 * the father's child list must agree: CheckConsistency repairs both, and the message and cache
 * walks skip children whose father is another transform.
 */
#include "Runtime/Graphics/Transform.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Transform, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Transform)

namespace
{
const float kScaleEpsilon = 0.0001f;
const float kSafeInverseEpsilon = 0.00001f;
// Compared with a squared length, so it refuses axes shorter than about 0.0032.
const float kAxisEpsilon = 0.00001f;
const float kDegreesToRadians = 0.017453294f;
const float kRadiansToDegrees = 57.295776f;
// Deeper FindChildByPath recursions answer null.
const int kMaxFindDepth = 2000;
// The cache fill works from a fixed stack of this many transforms.
const int kMaxCacheChain = 31;

// Counts nested FindChildByPath calls, including those reached through FindActiveTransformByPath,
// so a path that returns to the roots is still held to the same limit.
int gFindChildByPathDepth = 0;

void LogTransformError(const char* message, const Object& context, int line)
{
    LogMessage(message, 0, ZORVA_SOURCE_FILE, line, kLogModeError, context.GetInstanceID(), 0);
}

bool ApproximatelyEqual(float a, float b)
{
    return std::fabs(a - b) < kScaleEpsilon;
}

// A factor this close to zero gives 0 instead of a huge or infinite inverse, so a flattened axis
// maps back to 0: 0.5 gives 2, 0.000001 gives 0.
float SafeInverse(float s)
{
    return std::fabs(s) > kSafeInverseEpsilon ? 1.0f / s : 0.0f;
}

Vector3f InverseSafe(const Vector3f& s)
{
    return Vector3f(SafeInverse(s.x), SafeInverse(s.y), SafeInverse(s.z));
}

Matrix3x3f Multiply(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f result = a;
    result.MultiplyInPlace(b);
    return result;
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result;
    MultiplyMatrices4x4(&a, &b, &result);
    return result;
}

Matrix3x3f ScaleMatrix(const Vector3f& scale)
{
    Matrix3x3f m;
    m.SetScale(scale);
    return m;
}

Vector3f Diagonal(const Matrix3x3f& m)
{
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// The destructor lowers the count on each way out of FindChildByPath, the refusal for depth
// included, so a finished search leaves the counter as it found it.
struct FindDepthGuard
{
    FindDepthGuard() { ++gFindChildByPathDepth; }
    ~FindDepthGuard() { --gFindChildByPathDepth; }
};

// Length of the first path segment: up to "/" or the end.
size_t SegmentLength(const char* path)
{
    const char* slash = std::strchr(path, '/');
    return slash ? (size_t)(slash - path) : std::strlen(path);
}

// The segment is not terminated, so the name must end exactly where the segment does: for the path
// "arm/hand" the name "arm" matches and "army" fails on its fourth character. Reading name[length]
// stays inside the name, because the comparison has already matched that many characters.
bool NameEqualsSegment(const char* name, const char* segment, size_t length)
{
    return std::strncmp(name, segment, length) == 0 && name[length] == '\0';
}

Transform* FindActiveTransformInRoot(const char* path, GameObject& go, bool rootsOnly)
{
    // The whole first segment must be the name.
    const size_t length = SegmentLength(path);
    if (!NameEqualsSegment(go.GetName(), path, length))
        return nullptr;
    // A transform, and with a leading '/' one without a parent.
    Transform* transform = go.QueryComponent<Transform>();
    if (transform == nullptr || (rootsOnly && transform->GetParent() != nullptr))
        return nullptr;
    // The rest of the path is searched below it.
    const char* rest = path + length;
    // The separator is skipped, so "arm/" ends at the same transform as "arm".
    if (*rest == '/')
        ++rest;
    if (*rest == '\0')
        return transform;
    // Activity matters only for going deeper; a match that ends the path was returned above
    // without this test.
    return go.IsActive() ? transform->FindChildByPath(rest) : nullptr;
}

// A name match whose subtree lacks the rest of the path does not end the search: the next object
// in the list is tried, and the first full match wins.
Transform* FindActiveTransformInList(IntrusiveList& list, const char* path, bool rootsOnly)
{
    for (IntrusiveListNode* node = list.First(); node != list.End(); node = node->GetNext())
        if (Transform* found = FindActiveTransformInRoot(path, *GameObject::GetGameObjectOfNode(node), rootsOnly))
            return found;
    return nullptr;
}
}

// (2, 2, 2) is uniform, (1, 2, 1) non-uniform, and (-1, -1, -1) non-uniform with the mirror flag
// although its axes are equal. The mirror flag here means that some axis is not clearly positive,
// so (-1, -1, 1) carries it too; FinalizeScaleKind counts the signs later. The mirror flag always
// comes together with the non-uniform one, on which GetMatrixAndScaleKind relies.
int ComputeTransformScaleKind(const Vector3f& scale)
{
    // Most transforms have no scale at all; the tests below give the same answer.
    if (scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f)
        return Transform::kNoScaleTransform;
    const bool allEqual = ApproximatelyEqual(scale.x, scale.y) && ApproximatelyEqual(scale.x, scale.z);
    if (allEqual)
    {
        if (ApproximatelyEqual(scale.x, 1.0f))
            return Transform::kNoScaleTransform;
        if (scale.x > 0.0f)
            return Transform::kUniformScaleTransform;
        return Transform::kNonUniformScaleTransform | Transform::kOddNegativeScaleTransform;
    }
    if (scale.x > 0.0f && scale.y > 0.0f && scale.z > 0.0f)
        return Transform::kNonUniformScaleTransform;
    return Transform::kNonUniformScaleTransform | Transform::kOddNegativeScaleTransform;
}

// ---------------------------------------------------------------- life cycle

Transform::Transform(BaseAllocator* allocator, int mode)
    : Component(allocator, mode)
    , m_LocalRotation(Quaternionf::identity)
    , m_LocalPosition(Vector3f::zero)
    , m_LocalScale(Vector3f::one)
    , m_InternalTransformType(kNoScaleTransform)
    , m_Children(BaseAllocatorAdapter<ImmediatePtr<Transform> >(allocator))
    , m_Father()
    , m_CachedTransformMatrix(IdentityMatrix4x4)
    , m_CachedTransformType(kNoScaleTransform)
    , m_HasCachedTransformMatrix(false)
{
}

Transform::~Transform()
{
}

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    RecomputeTransformType();
}

void Transform::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Runs in each mode and covers the whole subtree, because a descendant's cached matrix has
    // this transform's values multiplied into it.
    InvalidateCacheRecursive();
    if ((mode & 1) == 0)
    {
        SendTransformChanged(kPositionRotationScaleChanged);
        RecomputeTransformType();
    }
}

// SendTransformChanged tests this flag on the game object, so objects without a handler for the
// change are spared the message.
int Transform::GetSupportedMessages()
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->WillHandleMessage(kOnTransformChanged) ? kSupportsTransformChanged : 0;
}

// The kind has to follow each lasting change of m_LocalScale. GetLocalMatrix and the inverse
// functions skip the scale when the kind says there is none, so an outdated kind would lose a real
// scale.
void Transform::RecomputeTransformType()
{
    m_InternalTransformType = ComputeTransformScaleKind(m_LocalScale);
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();

    // Non-finite values become zero; the rotation is normalised.
    for (int i = 0; i < 3; ++i)
    {
        m_LocalPosition[i] = FiniteOrZero(m_LocalPosition[i]);
        m_LocalScale[i] = FiniteOrZero(m_LocalScale[i]);
    }
    // Components are made finite before the length is taken, since one NaN would spread to the
    // whole normalised rotation: (NaN, 0, 0, 2) becomes (0, 0, 0, 2) and then (0, 0, 0, 1).
    m_LocalRotation = Quaternionf(FiniteOrZero(m_LocalRotation.x), FiniteOrZero(m_LocalRotation.y),
                                  FiniteOrZero(m_LocalRotation.z), FiniteOrZero(m_LocalRotation.w));
    m_LocalRotation = QuaternionNormalizeSafe(m_LocalRotation);
    RecomputeTransformType();

    // A father chain that runs in a circle is cut before anything walks it.
    BreakFatherCycle();

    // The parent lists this as its child.
    Transform* father = GetParent();
    // The father was read after the cut above, which may have detached this very transform. Adding
    // it only when it is missing keeps repeated checks from listing it twice.
    if (father != nullptr && father->FindChildIndex(this) == -1)
        father->m_Children.push_back(ImmediatePtr<Transform>(this));

    // Children that cannot be loaded, belong to another parent or are listed
    // twice go. Every erasure re-examines the same index.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i].Resolve();
        if (child == nullptr)
        {
            LogTransformError("CheckConsistency: Transform child can't be loaded", *this, __LINE__);
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        // The child's father link decides over the list: an entry that disagrees with it is
        // dropped, and the child itself is left alone.
        if (child->GetParent() != this)
        {
            LogTransformError("CheckConsistency: Transform child has another parent", *child, __LINE__);
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        // A child listed twice would be walked, and destroyed, twice.
        if (FindChildIndex(child) != (int)i)
        {
            // FindChildIndex gives the lowest index, so the first entry survives: in the list A,
            // B, A the check at index 2 finds 0 and the last entry goes.
            LogTransformError("CheckConsistency: Transform child is listed twice", *child, __LINE__);
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        ++i;
    }
}

// The start is handed down unchanged through the recursion. Testing against it alone is enough: a
// transform has one father, so a walk that follows matching father links can come back to a
// transform only by passing through its start first. A null answer tells the callers to skip the
// entry.
Transform* Transform::GetOwnedChild(size_t index, const Transform* start)
{
    // Only the child whose father is this transform belongs to it; coming
    // back to where the walk started means the fathers run in a circle.
    Transform* child = m_Children[index].Resolve();
    if (child == nullptr || child == start || child->GetParent() != this)
        return nullptr;
    return child;
}

void Transform::BreakFatherCycle()
{
    // Two walkers up the chain meet only when it runs in a circle.
    Transform* slow = GetParent();
    Transform* fast = slow ? slow->GetParent() : nullptr;
    // After k steps of the slow walker the fast one has made 2k, so in a circle the gap closes by
    // one each round until they meet. Without a circle the fast walker runs off the root; the test
    // between its two steps catches a root reached halfway.
    while (fast != nullptr && fast != slow)
    {
        slow = slow->GetParent();
        fast = fast->GetParent();
        if (fast != nullptr)
            fast = fast->GetParent();
    }
    if (fast == nullptr)
        return;

    // The first transform of the circle met on the way up from here...
    Transform* entry = this;
    // At the meeting point the slow walker is a whole number of rounds ahead of this transform, so
    // single steps bring both together at the circle's first transform. With fathers A to B, B to
    // C and C to B, a check of A meets at C, and one more step for each makes B the entry.
    while (entry != slow)
    {
        entry = entry->GetParent();
        slow = slow->GetParent();
    }
    // ...and the one whose father link leads back to it closes the circle.
    Transform* closing = entry;
    // Goes once round the circle; in the example above it stops at C, whose father is B. Cutting
    // that link leaves A below B below C, with C as the new root.
    while (closing->GetParent() != entry)
        closing = closing->GetParent();

    LogTransformError("CheckConsistency: Transform parent chain is circular; detaching the transform that closes it", *closing, __LINE__);
    // Both sides of the link go, the list entry and the father pointer, so the two stay in
    // agreement.
    const int index = entry->FindChildIndex(closing);
    if (index != -1)
        entry->m_Children.erase(entry->m_Children.begin() + index);
    closing->m_Father.SetPointer(nullptr);
}

int Transform::FindChildIndex(const Transform* child)
{
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (m_Children[i].Resolve() == child)
            return (int)i;
    return -1;
}

// ---------------------------------------------------------------- local values

Vector3f Transform::GetLocalEulerAngles() const
{
    // Normalised first, because SetLocalRotation and SetRotationUnnormalized store what they are
    // given.
    return QuaternionToEuler(QuaternionNormalizeSafe(m_LocalRotation)) * kRadiansToDegrees;
}

Matrix4x4f Transform::GetLocalMatrix() const
{
    Matrix4x4f m;
    // The kind allows a tolerance: a scale of 1.00005 on each axis counts as no scale and is left
    // out of the matrix.
    if (m_InternalTransformType == kNoScaleTransform)
        m.SetTR(m_LocalPosition, m_LocalRotation);
    else
        m.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return m;
}

// ---------------------------------------------------------------- world queries

Vector3f Transform::GetPosition() const
{
    // Each parent scales, then rotates, then shifts the position, from the nearest one up to the
    // root. A local (1, 0, 0) below an unrotated parent at (10, 0, 0) with scale 2 gives (12, 0,
    // 0). The transform's own rotation and scale play no part in its position.
    Vector3f position = m_LocalPosition;
    for (const Transform* t = GetParent(); t != nullptr; t = t->GetParent())
        position = RotateVectorByQuat(t->m_LocalRotation, Scale(position, t->m_LocalScale)) + t->m_LocalPosition;
    return position;
}

Quaternionf Transform::GetRotation() const
{
    // Each parent's rotation multiplies from the left. Scales are ignored, so a mirrored parent
    // does not show up in the result.
    Quaternionf rotation = m_LocalRotation;
    for (const Transform* t = GetParent(); t != nullptr; t = t->GetParent())
        rotation = t->m_LocalRotation * rotation;
    return rotation;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    for (const Transform* t = GetParent(); t != nullptr; t = t->GetParent())
    {
        position = RotateVectorByQuat(t->m_LocalRotation, Scale(position, t->m_LocalScale)) + t->m_LocalPosition;
        rotation = t->m_LocalRotation * rotation;
    }
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    // Unlike GetPosition, the loop starts at this transform itself, because the point lies in its
    // space and takes its scale and rotation as well.
    Vector3f result = point;
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
        result = RotateVectorByQuat(t->m_LocalRotation, Scale(result, t->m_LocalScale)) + t->m_LocalPosition;
    return result;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    // The recursion goes up first, so the root's transform is undone first and this one's last.
    // Inside each level the steps run backwards: shift, rotation, scale. With position (10, 0, 0),
    // scale 2 and no rotation or parent, (12, 0, 0) gives (1, 0, 0).
    Vector3f result = point;
    if (const Transform* father = GetParent())
        result = father->InverseTransformPoint(result);
    result -= m_LocalPosition;
    // The conjugate is the inverse only for a rotation of unit length, which is why stored
    // rotations should be normalised.
    result = RotateVectorByQuat(QuaternionConjugate(m_LocalRotation), result);
    if (m_InternalTransformType != kNoScaleTransform)
        result = Scale(result, InverseSafe(m_LocalScale));
    return result;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    // Only the rotation is applied: position and scale have no effect, and with unit rotations the
    // direction keeps its length.
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(QuaternionConjugate(GetRotation()), direction);
}

Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f local = Multiply(QuaternionToMatrix3x3(m_LocalRotation), ScaleMatrix(m_LocalScale));
    if (const Transform* father = GetParent())
        return Multiply(father->GetWorldRotationAndScale(), local);
    return local;
}

Vector3f Transform::GetWorldScaleLossy() const
{
    // Taking the world rotation out leaves the scale on the diagonal; what lies beside it is skew
    // and is dropped. An unscaled child turned 45 degrees about z below a parent scaled (2, 1, 1)
    // reports (1.5, 1.5, 1), though no such scale rebuilds its real shape.
    const Matrix3x3f inverseRotation = QuaternionToMatrix3x3(QuaternionConjugate(GetRotation()));
    return Diagonal(Multiply(inverseRotation, GetWorldRotationAndScale()));
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f m;
    // The inverse of a product is the product of the inverses in reverse order: the inverse scale
    // goes to the left of the inverse pose, and the father's inverse to the right of both. An axis
    // scaled to zero gets factor 0, so points cannot be recovered along it.
    m.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_InternalTransformType != kNoScaleTransform)
    {
        Matrix4x4f inverseScale;
        inverseScale.SetScale(InverseSafe(m_LocalScale));
        m = Multiply(inverseScale, m);
    }
    if (const Transform* father = GetParent())
        m = Multiply(m, father->GetWorldToLocalMatrix());
    return m;
}

Matrix4x4f Transform::GetWorldTRMatrix() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetTR(position, rotation);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalTRMatrix() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    // Scale is left out on purpose: WorldScaleMatrix multiplies the world matrix by this one, and
    // what remains is the scale.
    m.SetTRInverse(position, rotation);
    return m;
}

int Transform::FinalizeScaleKind(int kind) const
{
    // A chain that mixes uniform and non-uniform scales has both flags set by now; the non-uniform
    // one wins.
    if (kind & kNonUniformScaleTransform)
        kind &= ~kUniformScaleTransform;
    if (kind & kOddNegativeScaleTransform)
    {
        // Two mirrors cancel out.
        const Vector3f scale = GetWorldScaleLossy();
        // The signs are counted on the world scale, so mirrors in different levels cancel: (-1, 1,
        // 1) below an unrotated (-1, 1, 1) has no negative axis left and loses the flag, as does a
        // lone (-1, -1, 1) with two. (-1, -1, -1) has three and keeps it.
        const int negatives = (scale.x < 0.0f) + (scale.y < 0.0f) + (scale.z < 0.0f);
        if (negatives % 2 == 0)
            kind &= ~kOddNegativeScaleTransform;
    }
    return kind;
}

int Transform::GetWorldTRMatrixAndScaleKind(Matrix4x4f& matrix) const
{
    int kind = 0;
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
        kind |= t->m_InternalTransformType;
    matrix = GetWorldTRMatrix();
    return FinalizeScaleKind(kind);
}

int Transform::GetMatrixAndScaleKind(Matrix4x4f& matrix, float& uniformScale) const
{
    // The own local matrix and scale,
    int kind = m_InternalTransformType;
    // The x axis stands for all three, which holds only while the chain is uniform: scales 2 and 3
    // multiply to 6. Non-uniform chains replace the value below.
    uniformScale = m_LocalScale.x;
    matrix = GetLocalMatrix();
    // then those of each parent, up to the root.
    for (const Transform* t = GetParent(); t != nullptr; t = t->GetParent())
    {
        matrix = Multiply(t->GetLocalMatrix(), matrix);
        uniformScale *= t->m_LocalScale.x;
        kind |= t->m_InternalTransformType;
    }
    // Non-uniform chains leave the scale to the caller.
    if (kind & kNonUniformScaleTransform)
    {
        // Mirrored chains come here as well, since the mirror flag is set together with the
        // non-uniform one. The matrix then holds position and rotation without scale, and the
        // scale factor is a neutral 1.
        kind = FinalizeScaleKind(kind);
        matrix = GetWorldTRMatrix();
        uniformScale = 1.0f;
    }
    return kind;
}

// ---------------------------------------------------------------- world matrix cache

int Transform::CalculateLocalToWorldMatrix(Matrix4x4f& matrix)
{
    // A cached matrix is the answer.
    if (m_HasCachedTransformMatrix)
    {
        matrix = m_CachedTransformMatrix;
        return m_CachedTransformType;
    }

    // Otherwise the transforms up to the nearest cached one are collected,
    Transform* chain[kMaxCacheChain];
    int count = 0;
    Transform* above = this;
    while (above != nullptr && !above->m_HasCachedTransformMatrix)
    {
        // A chain of 31 uncached transforms still fits; at the 32nd the work passes to the path
        // that needs no stack.
        if (count == kMaxCacheChain)
            return GetLocalToWorldMatrixNoCachePath(matrix);
        chain[count++] = above;
        above = above->GetParent();
    }

    // and their matrices computed from the topmost collected transform down to this one.
    const Matrix4x4f* aboveMatrix = above ? &above->m_CachedTransformMatrix : nullptr;
    // The cached kind above already covers its own parents, so the kinds below only need to be
    // added to it.
    int kind = above ? above->m_CachedTransformType : 0;
    // The topmost transform was collected last, so counting down finds each parent's matrix
    // finished before its child needs it. Each transform on the way is cached too, which makes
    // later queries from its other children short.
    for (int i = count - 1; i >= 0; --i)
    {
        Transform& t = *chain[i];
        kind |= t.m_InternalTransformType;
        const Matrix4x4f local = t.GetLocalMatrix();
        if (aboveMatrix != nullptr)
            MultiplyMatrices4x4(aboveMatrix, &local, &t.m_CachedTransformMatrix);
        else
            t.m_CachedTransformMatrix = local;
        // The running kind keeps its raw flags and only the stored one is finalised, because
        // whether mirrors cancel is decided anew for each level.
        t.m_CachedTransformType = t.FinalizeScaleKind(kind);
        t.m_HasCachedTransformMatrix = true;
        aboveMatrix = &t.m_CachedTransformMatrix;
    }

    matrix = m_CachedTransformMatrix;
    return m_CachedTransformType;
}

int Transform::GetLocalToWorldMatrixNoCachePath(Matrix4x4f& matrix)
{
    // Walks up instead of down, so each parent's matrix multiplies from the left, and a cached
    // matrix stands for the rest of the chain. Only this transform's cache is filled; the parents
    // passed on the way stay uncached.
    Matrix4x4f product = GetLocalMatrix();
    int kind = m_InternalTransformType;
    for (Transform* t = GetParent(); t != nullptr; t = t->GetParent())
    {
        if (t->m_HasCachedTransformMatrix)
        {
            product = Multiply(t->m_CachedTransformMatrix, product);
            kind |= t->m_CachedTransformType;
            break;
        }
        product = Multiply(t->GetLocalMatrix(), product);
        kind |= t->m_InternalTransformType;
    }
    m_CachedTransformMatrix = product;
    m_CachedTransformType = FinalizeScaleKind(kind);
    m_HasCachedTransformMatrix = true;
    matrix = m_CachedTransformMatrix;
    return m_CachedTransformType;
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    Matrix4x4f m;
    CalculateLocalToWorldMatrix(m);
    return m;
}

namespace
{
// The world matrix with the world TR part divided out, or the identity.
int WorldScaleMatrix(Transform& transform, Matrix4x4f& matrix, int kindsWithScale)
{
    Matrix4x4f world;
    const int kind = transform.CalculateLocalToWorldMatrix(world);
    if (kind & kindsWithScale)
    {
        matrix = Multiply(transform.GetWorldToLocalTRMatrix(), world);
        // The position cancels out in theory; setting it to zero removes what rounding leaves
        // behind.
        matrix.SetPosition(Vector3f::zero);
    }
    else
        matrix = IdentityMatrix4x4;
    return kind;
}
}

int Transform::GetWorldScaleMatrix(Matrix4x4f& matrix)
{
    return WorldScaleMatrix(*this, matrix, kUniformScaleTransform | kNonUniformScaleTransform);
}

int Transform::GetWorldScaleMatrixNonUniform(Matrix4x4f& matrix)
{
    // A purely uniform chain gets the identity here, so the caller has to take its scale from
    // elsewhere; the returned kind still reports it.
    return WorldScaleMatrix(*this, matrix, kNonUniformScaleTransform);
}

void Transform::InvalidateCacheRecursive()
{
    InvalidateCacheRecursive(this);
}

// The walk must not stop at a transform without a cached matrix: after
// GetLocalToWorldMatrixNoCachePath a descendant can be cached while its parents are not.
void Transform::InvalidateCacheRecursive(const Transform* start)
{
    m_HasCachedTransformMatrix = false;
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (Transform* child = GetOwnedChild(i, start))
            child->InvalidateCacheRecursive(start);
}

// ---------------------------------------------------------------- hierarchy

Transform* Transform::GetRoot()
{
    Transform* root = this;
    while (Transform* father = root->GetParent())
        root = father;
    return root;
}

int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* t = GetParent(); t != nullptr; t = t->GetParent())
        ++depth;
    return depth;
}

bool Transform::IsChildOf(const Transform& other) const
{
    // Starts at the transform itself, so a transform counts as a child of itself.
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
        if (t == &other)
            return true;
    return false;
}

Transform* Transform::FindChildByPath(const char* path)
{
    // Paths nest no deeper than the guard allows.
    FindDepthGuard guard;
    // The guard has already counted this call, so 2000 nested calls are allowed and the next one
    // answers null.
    if (gFindChildByPathDepth > kMaxFindDepth)
        return nullptr;

    // The first segment; a leading '/' searches from the roots.
    const size_t length = SegmentLength(path);
    if (path[0] == '/')
        return FindActiveTransformByPath(path);

    // ".." is the parent.
    if (path[0] == '.' && path[1] == '.')
    {
        // Only a whole ".." segment climbs: "../arm" goes on with "arm" at the parent, or gives
        // null at a root, while "..arm" falls through and is looked up as a child's name.
        if (path[2] == '/')
        {
            Transform* father = GetParent();
            return father ? father->FindChildByPath(path + 3) : nullptr;
        }
        if (path[2] == '\0')
            return GetParent();
    }

    // A child of the segment's name; only the first child of that name is searched further.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i].Resolve();
        if (child == nullptr || !NameEqualsSegment(child->GetName(), path, length))
            continue;
        // The answer of this child is final. With two children named "arm" of which only the
        // second has a "hand", "arm/hand" gives null.
        if (path[length] == '/')
            return child->FindChildByPath(path + length + 1);
        return child;
    }

    return nullptr;
}

Transform* FindActiveTransformByPath(const char* path)
{
    // A leading '/' searches only transforms without a parent.
    bool rootsOnly = false;
    if (*path == '/')
    {
        rootsOnly = true;
        ++path;
    }
    // An empty path and a lone "/" name nothing and give null.
    if (*path == '\0')
        return nullptr;

    // Tagged game objects first, then untagged ones.
    if (Transform* found = FindActiveTransformInList(GameObject::GetActiveTaggedGameObjects(), path, rootsOnly))
        return found;
    return FindActiveTransformInList(GameObject::GetActiveUntaggedGameObjects(), path, rootsOnly);
}

void Transform::SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data)
{
    SendMessageToHierarchy(message, data, this);
}

void Transform::SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data, const Transform* start)
{
    // A script's handler may destroy this part of the hierarchy.
    const ObjectSurvivalCheck alive(*this);
    if (GameObject* go = GetGameObjectPtr())
        go->SendMessageToComponents(message, data);
    if (!alive())
        return;
    // The list is walked by index and its size read again each round, because a handler may add or
    // remove children, which would invalidate an iterator.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = GetOwnedChild(i, start))
            child->SendMessageToHierarchy(message, data, start);
        // Checked before the loop touches m_Children again, since a child's handler may have
        // destroyed this transform.
        if (!alive())
            return;
    }
}

// ---------------------------------------------------------------- setters

void Transform::SendTransformChanged(int mask)
{
    SendTransformChanged(mask, this);
}

// Goes from the top down, and each child gets the parent's mask with the position flag added,
// since a turned or scaled parent also moves its children: a rotation change here arrives below as
// rotation and position.
void Transform::SendTransformChanged(int mask, const Transform* start)
{
    // The cached matrix is stale.
    m_HasCachedTransformMatrix = false;
    // The game object's components hear of the change.
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && (go->GetSupportedMessages() & kSupportsTransformChanged))
    {
        // Taken before the message, because afterwards the members may be gone and the walk to the
        // children must not begin.
        const ObjectSurvivalCheck alive(*this);
        MessageData data;
        data.SetInt(mask);
        go->SendMessageToComponents(kOnTransformChanged, data);
        if (!alive())
            return;
    }
    // Every descendant has moved.
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (Transform* child = GetOwnedChild(i, start))
            child->SendTransformChanged(mask | kPositionChanged, start);
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    // Stored as given; the caller passes a unit rotation or uses the safe variant, because the
    // inverse functions rely on the conjugate.
    m_LocalRotation = rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalRotationSafe(const Quaternionf& rotation)
{
    m_LocalRotation = QuaternionNormalizeSafe(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotationSafe(EulerToQuaternion(degrees * kDegreesToRadians));
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    // Comes before the message, so that a handler asking for the world matrix gets one built with
    // the new kind.
    RecomputeTransformType();
    SendTransformChanged(kPositionRotationScaleChanged);
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalPosition = position;
    m_LocalRotation = QuaternionNormalizeSafe(rotation);
    m_LocalScale = scale;
    RecomputeTransformType();
    SendTransformChanged(kPositionRotationScaleChanged);
}

void Transform::SetPosition(const Vector3f& position)
{
    const Transform* father = GetParent();
    // Only the father's space matters, not this transform's own rotation or scale. World (12, 0,
    // 0) below an unrotated father at (10, 0, 0) with scale 2 is stored as (1, 0, 0).
    SetLocalPosition(father ? father->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    const Transform* father = GetParent();
    // World rotation is father times local, so the father's inverse goes on the left: with a
    // father at 30 degrees and a wanted 90 about the same axis, 60 is stored.
    const Quaternionf local = father ? QuaternionConjugate(father->GetRotation()) * rotation : rotation;
    SetLocalRotation(QuaternionNormalizeSafe(local));
}

void Transform::SetRotationUnnormalized(const Quaternionf& rotation)
{
    const Transform* father = GetParent();
    SetLocalRotation(father ? QuaternionConjugate(father->GetRotation()) * rotation : rotation);
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    const Transform* father = GetParent();
    m_LocalPosition = father ? father->InverseTransformPoint(position) : position;
}

// Sends no message and leaves cached matrices in place; SetPositionAndRotation follows it with
// SendTransformChanged, which takes care of both with a single message.
void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    const Transform* father = GetParent();
    if (father != nullptr)
    {
        m_LocalPosition = father->InverseTransformPoint(position);
        m_LocalRotation = QuaternionNormalizeSafe(QuaternionConjugate(father->GetRotation()) * rotation);
    }
    else
    {
        m_LocalPosition = position;
        m_LocalRotation = QuaternionNormalizeSafe(rotation);
    }
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationWithoutNotification(position, rotation);
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

void Transform::RotateAroundLocalAxis(const Vector3f& axis, float angle)
{
    // The axis must have unit length, as it is not normalised here. With the new factor on the
    // left it is read in the father's space, whereas RotateAroundWorldAxis puts its factor on the
    // right.
    m_LocalRotation = QuaternionNormalize(AxisAngleToQuaternion(axis, angle) * m_LocalRotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateAroundLocalAxisSafe(const Vector3f& axis, float angle)
{
    // An axis too short to normalise changes nothing and sends no message.
    if (Dot(axis, axis) > kAxisEpsilon)
        RotateAroundLocalAxis(NormalizeVector3(axis), angle);
}

void Transform::RotateAroundWorldAxis(const Vector3f& axis, float angle)
{
    Vector3f localAxis = InverseTransformDirection(axis);
    if (Dot(localAxis, localAxis) <= kAxisEpsilon)
        return;
    localAxis = NormalizeVector3(localAxis);
    // The axis-angle factor goes on the right: the axis is already local.
    m_LocalRotation = QuaternionNormalize(m_LocalRotation * AxisAngleToQuaternion(localAxis, angle));
    SendTransformChanged(kRotationChanged);
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale)
{
    // With a scale of one the product holds just the parents and the own rotation, so its inverse
    // times the wanted matrix gives the missing scale: below a father scaled 2, a wanted 6 stores
    // 3. Skew beside the diagonal is lost. The product reads m_LocalScale and not the kind, so the
    // kind can wait until the end.
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverse = GetWorldRotationAndScale();
    inverse.Invert();
    m_LocalScale = Diagonal(Multiply(inverse, worldRotationAndScale));
    RecomputeTransformType();
    SendTransformChanged(kPositionRotationScaleChanged);
}

bool Transform::SetParent(Transform* newFather, bool keepWorldPosition)
{
    // A transform cannot become its own descendant.
    for (const Transform* t = newFather; t != nullptr; t = t->GetParent())
        if (t == this)
            return false;

    // Nor may a prefab's hierarchy change.
    if (IsPrefab() || (newFather != nullptr && newFather->IsPrefab()))
    {
        LogTransformError("Setting the parent of a transform which resides in a prefab is disabled to prevent data corruption.", *this, __LINE__);
        return false;
    }

    // The world pose before the change, to keep it when asked.
    Vector3f worldPosition;
    Quaternionf worldRotation;
    // Must be read before the links change, since both queries walk the father chain.
    GetPositionAndRotation(worldPosition, worldRotation);
    const Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();

    // Re-parenting to the same father moves this to the end of its children.
    if (Transform* oldFather = GetParent())
    {
        const int index = oldFather->FindChildIndex(this);
        if (index != -1)
            oldFather->m_Children.erase(oldFather->m_Children.begin() + index);
    }
    if (newFather != nullptr)
        newFather->m_Children.push_back(ImmediatePtr<Transform>(this));
    m_Father.SetPointer(newFather);

    // The world pose kept, or the local one; either way the transform hears of its new parent.
    if (keepWorldPosition)
    {
        // The rotation comes before the scale, because SetWorldRotationAndScale works from the own
        // local rotation. Each of these setters sends its own message, so handlers can see the
        // pose half restored; the parenting message comes last.
        SetRotation(worldRotation);
        SetPosition(worldPosition);
        SetWorldRotationAndScale(worldRotationAndScale);
        SendTransformChanged(kParentingChanged);
    }
    else
        SendTransformChanged(kPositionRotationScaleChanged | kParentingChanged);

    InvalidateCacheRecursive();
    return true;
}

// Takes the transform out of its father's list and leaves its own father link as it is. The last
// child is tested first, so removing children from back to front needs neither a search nor a
// shift of the remaining entries.
void Transform::RemoveFromParent()
{
    Transform* father = GetParent();
    if (father == nullptr)
        return;
    TransformComList& siblings = father->m_Children;
    if (!siblings.empty() && siblings.back().Resolve() == this)
    {
        siblings.pop_back();
        return;
    }
    const int index = father->FindChildIndex(this);
    if (index != -1)
        siblings.erase(siblings.begin() + index);
}
