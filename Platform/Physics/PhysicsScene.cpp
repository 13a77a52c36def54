/*
 * Converts rotations between quaternion and matrix, walks the stream of a contact report, and
 * fills in and checks descriptors. The walk is three nested loops over pairs, patches and points:
 * each goNext call moves a cursor, and the getters read at the cursors without a range check, so a
 * getter needs the goNext calls of its level and those above to have answered true first. An
 * actor's check runs the checks of its shapes and body, and the descriptor checks share the
 * finiteness helpers.
 */
#include "Platform/Physics/PhysicsScene.h"

#include <cmath>

namespace
{
bool Finite(float v)
{
    return std::isfinite(v);
}

bool Finite(const NxVec3& v)
{
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}

bool FinitePose(const NxMat34& pose)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!Finite(pose.M.m[r][c]))
                return false;
    return Finite(pose.t);
}

// The finite test also turns away infinity, which the comparison alone would let through.
bool PositiveSize(float v)
{
    return Finite(v) && v > 0.0f;
}
} // namespace

// Expects a unit quaternion, since nothing here normalises it. The matrix acts on column vectors:
// a quarter turn about z (z = w = 0.7071) gives m[0][1] = -1 and m[1][0] = 1, which takes x to y.
NxMat33 NxMat33FromQuat(const NxQuat& q)
{
    NxMat33 m;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m.m[0][0] = 1 - 2 * (y * y + z * z);
    m.m[0][1] = 2 * (x * y - z * w);
    m.m[0][2] = 2 * (x * z + y * w);
    m.m[1][0] = 2 * (x * y + z * w);
    m.m[1][1] = 1 - 2 * (x * x + z * z);
    m.m[1][2] = 2 * (y * z - x * w);
    m.m[2][0] = 2 * (x * z - y * w);
    m.m[2][1] = 2 * (y * z + x * w);
    m.m[2][2] = 1 - 2 * (x * x + y * y);
    return m;
}

// Expects a rotation matrix. Each branch makes s four times one component and divides by it, so
// the branches exist to choose a component well away from zero.
NxQuat NxQuatFromMat33(const NxMat33& a)
{
    const auto& m = a.m;
    NxQuat q;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    // For a rotation the trace is 4w² - 1, so a positive one means w is above one half. The
    // identity has trace 3, which gives s = 4 and w = 1.
    if (trace > 0)
    {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q.w = 0.25f * s;
        q.x = (m[2][1] - m[1][2]) / s;
        q.y = (m[0][2] - m[2][0]) / s;
        q.z = (m[1][0] - m[0][1]) / s;
    }
    else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
    {
        // Here x is the largest of x, y and z. A half turn about x has the diagonal 1, -1, -1 and
        // trace -1; this gives s = 4, x = 1 and w = 0, where dividing by w would fail.
        const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2;
        q.w = (m[2][1] - m[1][2]) / s;
        q.x = 0.25f * s;
        q.y = (m[0][1] + m[1][0]) / s;
        q.z = (m[0][2] + m[2][0]) / s;
    }
    else if (m[1][1] > m[2][2])
    {
        const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2;
        q.w = (m[0][2] - m[2][0]) / s;
        q.x = (m[0][1] + m[1][0]) / s;
        q.y = 0.25f * s;
        q.z = (m[1][2] + m[2][1]) / s;
    }
    else
    {
        const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2;
        q.w = (m[1][0] - m[0][1]) / s;
        q.x = (m[0][2] + m[2][0]) / s;
        q.y = (m[1][2] + m[2][1]) / s;
        q.z = 0.25f * s;
    }
    return q;
}

// ------------------------------------------------------------ contact streams

bool NxContactStreamIterator::goNextPair()
{
    // Both inner cursors go back before the first entry, even when no pair is left; m_Pair then
    // stays on the last pair. A null stream counts as empty.
    m_Patch = -1;
    m_Point = -1;
    if (m_Stream == nullptr || m_Pair + 1 >= static_cast<long>(m_Stream->size()))
        return false;
    ++m_Pair;
    return true;
}

NxShape* NxContactStreamIterator::getShape(int index) const
{
    // Any index but 0 means the second shape.
    return (*m_Stream)[m_Pair].shapes[index == 0 ? 0 : 1];
}

uint32_t NxContactStreamIterator::getShapeFlags() const
{
    return (*m_Stream)[m_Pair].shapeFlags;
}

uint32_t NxContactStreamIterator::getNumPatches() const
{
    return static_cast<uint32_t>((*m_Stream)[m_Pair].patches.size());
}

bool NxContactStreamIterator::goNextPatch()
{
    // Without this reset the next patch would carry on from the previous patch's point index and
    // skip its first points.
    m_Point = -1;
    if (m_Patch + 1 >= static_cast<long>((*m_Stream)[m_Pair].patches.size()))
        return false;
    ++m_Patch;
    return true;
}

const NxVec3& NxContactStreamIterator::getPatchNormal() const
{
    return (*m_Stream)[m_Pair].patches[m_Patch].normal;
}

uint32_t NxContactStreamIterator::getNumPoints() const
{
    return static_cast<uint32_t>((*m_Stream)[m_Pair].patches[m_Patch].points.size());
}

bool NxContactStreamIterator::goNextPoint()
{
    if (m_Point + 1 >= static_cast<long>((*m_Stream)[m_Pair].patches[m_Patch].points.size()))
        return false;
    ++m_Point;
    return true;
}

const NxVec3& NxContactStreamIterator::getPoint() const
{
    return (*m_Stream)[m_Pair].patches[m_Patch].points[m_Point];
}

float NxContactStreamIterator::getSeparation() const
{
    // Separations run parallel to points and share the point cursor, so both lists of a patch must
    // have the same length.
    return (*m_Stream)[m_Pair].patches[m_Patch].separations[m_Point];
}

// ------------------------------------------------------------ descriptors

void NxMaterialDesc::setToDefault()
{
    dynamicFriction = 0.0f;
    staticFriction = 0.0f;
    restitution = 0.0f;
    dynamicFrictionV = 0.0f;
    staticFrictionV = 0.0f;
    dirOfAnisotropy = NxVec3(1, 0, 0);
    flags = 0;
    frictionCombineMode = NX_CM_AVERAGE;
    restitutionCombineMode = NX_CM_AVERAGE;
}

bool NxMaterialDesc::isValid() const
{
    if (!(Finite(dynamicFriction) && dynamicFriction >= 0 && Finite(staticFriction) && staticFriction >= 0))
        return false;
    if (!(Finite(dynamicFrictionV) && dynamicFrictionV >= 0 && Finite(staticFrictionV) && staticFrictionV >= 0))
        return false;
    if (!(Finite(restitution) && restitution >= 0 && restitution <= 1))
        return false;
    if (!Finite(dirOfAnisotropy))
        return false;
    if (flags & NX_MF_ANISOTROPIC)
    {
        const NxVec3& d = dirOfAnisotropy;
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // The tolerance allows for rounding: a length of 1.0005 passes, 1.01 does not. Without the
        // flag the direction need only be finite.
        if (std::fabs(length - 1.0f) > 1e-3f)
            return false;
    }
    return true;
}

bool NxShapeDesc::isValid() const
{
    // Groups stop at 31 because queries select them by one bit each in a 32-bit mask. Derived
    // descriptors call this check first, then add their own.
    return FinitePose(localPose) && group < 32;
}

bool NxBoxShapeDesc::isValid() const
{
    return NxShapeDesc::isValid() && PositiveSize(dimensions.x) && PositiveSize(dimensions.y) &&
           PositiveSize(dimensions.z);
}

bool NxSphereShapeDesc::isValid() const
{
    return NxShapeDesc::isValid() && PositiveSize(radius);
}

bool NxCapsuleShapeDesc::isValid() const
{
    return NxShapeDesc::isValid() && PositiveSize(radius) && PositiveSize(height);
}

bool NxConvexShapeDesc::isValid() const
{
    return NxShapeDesc::isValid() && meshData != nullptr;
}

bool NxTriangleMeshShapeDesc::isValid() const
{
    return NxShapeDesc::isValid() && meshData != nullptr;
}

bool NxHeightFieldShapeDesc::isValid() const
{
    return NxShapeDesc::isValid() && heightField != nullptr && PositiveSize(heightScale) && PositiveSize(rowScale) &&
           PositiveSize(columnScale);
}

void NxBodyDesc::setToDefault()
{
    massLocalPose = NxMat34();
    massSpaceInertia = NxVec3(0, 0, 0);
    // Zero mass with zero inertia asks for both to come from the shapes, so a default body passes
    // its own check but still needs an actor with shapes and a positive density.
    mass = 0.0f;
    linearVelocity = NxVec3(0, 0, 0);
    angularVelocity = NxVec3(0, 0, 0);
    wakeUpCounter = 0.4f;
    linearDamping = 0.0f;
    angularDamping = 0.05f;
    maxAngularVelocity = -1.0f;
    sleepLinearVelocity = -1.0f;
    sleepAngularVelocity = -1.0f;
    solverIterationCount = 4;
    flags = 0;
}

bool NxBodyDesc::isValid() const
{
    if (!FinitePose(massLocalPose) || !Finite(linearVelocity) || !Finite(angularVelocity))
        return false;
    if (!Finite(mass) || mass < 0 || !Finite(massSpaceInertia))
        return false;
    const bool zeroInertia = massSpaceInertia.x == 0 && massSpaceInertia.y == 0 && massSpaceInertia.z == 0;
    // Inertia such as (1, 0, 1) is neither zero nor positive, so it fails with any mass.
    const bool positiveInertia = massSpaceInertia.x > 0 && massSpaceInertia.y > 0 && massSpaceInertia.z > 0;
    // Mass and inertia are given together or both left to the shapes.
    if (!((mass > 0 && positiveInertia) || (mass == 0 && zeroInertia)))
        return false;
    if (!(Finite(linearDamping) && linearDamping >= 0 && Finite(angularDamping) && angularDamping >= 0))
        return false;
    // The maximum angular velocity and the sleep velocities may be negative, as the defaults of -1
    // are, so only finiteness is asked of them.
    if (!Finite(wakeUpCounter) || wakeUpCounter < 0 || !Finite(maxAngularVelocity) ||
        !Finite(sleepLinearVelocity) || !Finite(sleepAngularVelocity))
        return false;
    return solverIterationCount >= 1 && solverIterationCount <= 255;
}

bool NxActorDesc::isValid() const
{
    if (!FinitePose(globalPose) || !Finite(density) || density < 0)
        return false;
    for (const NxShapeDesc* shape : shapes)
        if (shape == nullptr || !shape->isValid())
            return false;
    // A static actor is nothing but its shapes, so it needs one. A body with its own mass, say 2,
    // may have none.
    if (body == nullptr)
        return !shapes.empty();
    if (!body->isValid())
        return false;
    // A body without mass takes it from its shapes' density.
    if (body->mass == 0 && (density <= 0 || shapes.empty()))
        return false;
    return true;
}
