// The kit's joints over Bullet. Each joint is up to two library
// constraints between the same bodies: a six-axis constraint for locked
// axes and hard limits, and rows of our own for what the library lacks
// (motors with free spin, springs, drives with force limits, soft limits,
// the elliptical swing cone, distances). Both take actor[1] (or the world)
// as their first body, so that angles and positions are actor[0]'s frame
// against actor[1]'s.
#include "Platform/Physics/BulletKitParts.h"

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
const char kJointFile[] = "Platform/Physics/BulletJoints.cpp";
const float kPi = 3.14159265f;
// The part of a hard limit's error corrected per step.
const float kLimitErp = 0.2f;
// A joint's rows pull against each other through the bodies' lever arms:
// they take more of the solver's rounds than contacts do.
const int kJointIterations = 16;

bool Finite(float v)
{
    return std::isfinite(v);
}

bool Finite(const NxVec3& v)
{
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}

// The squared length is compared, so vectors shorter than about 1e-6 count as zero. FrameOf
// divides by the axis's length and relies on this test having passed.
bool NonZero(const NxVec3& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z > 1e-12f;
}

btVector3 Bt(const NxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

btQuaternion Bt(const NxQuat& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}

bool ValidSoft(const NxJointLimitSoftDesc& l)
{
    // NaN and infinity both fail isfinite, so a spring that gets through can be used in
    // AddSpring's divisions without further tests.
    return Finite(l.value) && Finite(l.restitution) && l.restitution >= 0 && l.restitution <= 1 &&
           Finite(l.spring) && l.spring >= 0 && Finite(l.damping) && l.damping >= 0;
}

bool ValidDrive(const NxJointDriveDesc& d)
{
    // Only the two lowest bits of driveType may be set. The force limit may be infinite, unlike
    // the spring and damping, because AddSpring reads a very large limit as no cap at all.
    return (d.driveType & ~3u) == 0 && Finite(d.spring) && d.spring >= 0 && Finite(d.damping) && d.damping >= 0 &&
           !std::isnan(d.forceLimit) && d.forceLimit >= 0;
}

bool ValidMotion(uint32_t m)
{
    return m <= NX_D6JOINT_MOTION_FREE;
}

// The joint frame in its actor: x the axis, y the normal made orthogonal.
btTransform FrameOf(const NxVec3& anchor, const NxVec3& axis, const NxVec3& normal)
{
    // Gram-Schmidt: the normal loses its part along the axis. With axis (1,0,0) and normal (1,1,0)
    // the dot product is 1, y becomes (0,1,0) and z comes out as (0,0,1).
    btVector3 x = Bt(axis).normalized();
    btVector3 y = Bt(normal);
    y -= x * x.dot(y);
    // A normal parallel to the axis leaves nothing to normalize. btPlaneSpace1 then picks some
    // perpendicular direction for y; its z is dropped, as the cross product below makes one that
    // keeps the frame right-handed.
    if (y.length2() < 1e-10f)
    {
        btVector3 z;
        btPlaneSpace1(x, y, z);
    }
    y.normalize();
    const btVector3 z = x.cross(y);
    // The matrix constructor takes its numbers row by row, so x, y and z end up as the columns.
    // The rest of the code depends on that when it calls getColumn(0) for the joint axis and
    // getColumn(1) and getColumn(2) for the swing axes.
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, Bt(anchor));
}

// Twist about x and the swing that follows it: q = swing * twist.
void SwingTwist(const btQuaternion& q, btQuaternion& swing, float& twist)
{
    // Keeping only x and w projects the rotation onto turns about x. Both are zero when the swing
    // is a half turn; the twist is then undefined and is taken as none.
    btQuaternion t(q.x(), 0, 0, q.w());
    if (t.length2() < 1e-12f)
        t = btQuaternion(0, 0, 0, 1);
    t.normalize();
    // Taking the twist out on the right leaves a swing whose x part is zero, so its rotation
    // vector lies in the y-z plane, which is what the cone in AddD6Rows needs.
    swing = q * t.inverse();
    twist = 2.0f * std::atan2(t.x(), t.w());
    // Doubling the half angle gives a range of two full turns, which is folded back into -pi to
    // pi. A half angle of 170 degrees gives 340, which becomes -20.
    if (twist > kPi)
        twist -= 2 * kPi;
    if (twist < -kPi)
        twist += 2 * kPi;
}

// A rotation's vector: axis times angle, the short way round.
btVector3 RotationVector(btQuaternion q)
{
    // q and -q are the same rotation. Choosing the one with w at or above 0 keeps the angle at pi
    // or less.
    if (q.w() < 0)
        q = -q;
    const btVector3 v(q.x(), q.y(), q.z());
    const float s = v.length();
    // For tiny angles the sine of the half angle equals the half angle, so twice the vector part
    // is the answer. The general formula would divide by zero here.
    if (s < 1e-9f)
        return v * 2.0f;
    return v * (2.0f * std::atan2(s, q.w()) / s);
}

class KitJoint;

// One row of the constraint: the rate of a coordinate of actor[0]'s frame
// against actor[1]'s. Impulses along it are bounded by low and high.
struct Row
{
    // These are the factors for the linear and angular velocities of the two bodies; Rate sums the
    // four products to get the coordinate's rate of change.
    btVector3 lin0, ang0, lin1, ang1;
    // This is the rate the solver should bring the coordinate to, in units per second, and not a
    // distance. Whoever fills it has already divided by the time step.
    float error = 0.0f;
    float cfm = 0.0f;
    float low = -SIMD_INFINITY;
    float high = SIMD_INFINITY;
};

// The rows of our own, prepared before each step.
class OwnRows final : public btTypedConstraint
{
public:
    OwnRows(btRigidBody& first, btRigidBody& second) : btTypedConstraint(GEAR_CONSTRAINT_TYPE, first, second) {}
    // The row count given here must match what getInfo2 writes. Both read m_Rows, so the list may
    // only change between steps, which is why BeforeStep does all the filling. An empty list is
    // fine and gives the solver nothing to do.
    void getInfo1(btConstraintInfo1* info) override
    {
        info->m_numConstraintRows = static_cast<int>(m_Rows.size());
        info->nub = 0;
    }
    void getInfo2(btConstraintInfo2* info) override
    {
        // The library's first body is actor[1]; its second actor[0].
        for (size_t i = 0; i < m_Rows.size(); ++i)
        {
            const Row& r = m_Rows[i];
            // The solver's arrays hold one row every rowskip numbers, so row i begins at i *
            // rowskip and its x, y and z follow on from there.
            const int o = static_cast<int>(i) * info->rowskip;
            for (int k = 0; k < 3; ++k)
            {
                // The sides are crossed over on purpose: index 1 of a Row is actor[1], which is
                // the library's first body. Swapping them would turn each impulse against the
                // wrong body.
                info->m_J1linearAxis[o + k] = r.lin1[k];
                info->m_J1angularAxis[o + k] = r.ang1[k];
                info->m_J2linearAxis[o + k] = r.lin0[k];
                info->m_J2angularAxis[o + k] = r.ang0[k];
            }
            info->m_constraintError[o] = r.error;
            info->cfm[o] = r.cfm;
            info->m_lowerLimit[o] = r.low;
            info->m_upperLimit[o] = r.high;
        }
    }
    // The base class demands these two. Nothing is kept through them, since the rows carry their
    // own mixing and bounds and are rebuilt for each step.
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

    std::vector<Row> m_Rows;
};

class KitJointSet;

// One class stands behind all three joint interfaces, and m_Type decides which description is in
// use. The set drives it: Bind puts the constraints in the world, BeforeStep writes the rows, the
// library solves, AfterStep tests for breaking and Project repairs drift. Setters only change the
// stored description; the rows pick the change up at the next step, while locked axes need
// Configure.
class KitJoint final : public NxRevoluteJoint, public NxD6Joint, public NxDistanceJoint
{
public:
    KitJoint(KitJointSet& set, const NxJointDesc& desc);
    // The world holds plain pointers to the constraints this object owns, so they have to be taken
    // out before the members are destroyed.
    ~KitJoint() override { Unbind(); }

    NxJointType getType() const override { return m_Type; }
    NxJointState getState() const override { return m_State; }
    NxScene& getScene() const override;
    void getActors(NxActor** a, NxActor** b) const override
    {
        if (a != nullptr)
            *a = m_Actor[0];
        if (b != nullptr)
            *b = m_Actor[1];
    }
    void setBreakable(float maxForce, float maxTorque) override;
    void getBreakable(float& maxForce, float& maxTorque) const override
    {
        maxForce = Base().maxForce;
        maxTorque = Base().maxTorque;
    }
    // The object inherits all three interfaces, so a cast would succeed for each; these calls
    // answer by m_Type and give null for the two it does not act as.
    NxRevoluteJoint* isRevoluteJoint() override { return m_Type == NX_JOINT_REVOLUTE ? this : nullptr; }
    NxD6Joint* isD6Joint() override { return m_Type == NX_JOINT_D6 ? this : nullptr; }
    NxDistanceJoint* isDistanceJoint() override { return m_Type == NX_JOINT_DISTANCE ? this : nullptr; }

    // Revolute
    void loadFromDesc(const NxRevoluteJointDesc& desc) override { Load(desc); }
    void saveToDesc(NxRevoluteJointDesc& desc) override { Save(desc, m_Revolute); }
    // The setters change one part of a copy and send the whole through Load, so the same
    // validation covers them and a refused value leaves the joint as it was. The flags are not
    // touched: limits set while NX_RJF_LIMIT_ENABLED is off are stored but have no effect.
    void setLimits(const NxJointLimitPairDesc& limits) override
    {
        NxRevoluteJointDesc d = m_Revolute;
        d.limit = limits;
        Load(d);
    }
    // The stored limits are written out in either case; the return value tells whether they are
    // enabled.
    bool getLimits(NxJointLimitPairDesc& limits) override
    {
        limits = m_Revolute.limit;
        return (m_Revolute.flags & NX_RJF_LIMIT_ENABLED) != 0;
    }
    void setMotor(const NxMotorDesc& motor) override
    {
        NxRevoluteJointDesc d = m_Revolute;
        d.motor = motor;
        Load(d);
    }
    bool getMotor(NxMotorDesc& motor) override
    {
        motor = m_Revolute.motor;
        return (m_Revolute.flags & NX_RJF_MOTOR_ENABLED) != 0;
    }
    void setSpring(const NxSpringDesc& spring) override
    {
        NxRevoluteJointDesc d = m_Revolute;
        d.spring = spring;
        Load(d);
    }
    bool getSpring(NxSpringDesc& spring) override
    {
        spring = m_Revolute.spring;
        return (m_Revolute.flags & NX_RJF_SPRING_ENABLED) != 0;
    }
    void setFlags(uint32_t flags) override
    {
        NxRevoluteJointDesc d = m_Revolute;
        d.flags = flags;
        Load(d);
    }
    uint32_t getFlags() override { return m_Revolute.flags; }
    float getAngle() override;
    float getVelocity() override;

    // Six-axis
    void loadFromDesc(const NxD6JointDesc& desc) override { Load(desc); }
    void saveToDesc(NxD6JointDesc& desc) override { Save(desc, m_D6); }
    // A value that is not finite is ignored without a report. The comma joins the store and the
    // wake under the one condition. No Configure is needed, since AddD6Rows reads the target
    // afresh each step.
    void setDrivePosition(const NxVec3& p) override
    {
        if (Finite(p))
            m_D6.drivePosition = p, Wake();
    }
    void setDriveOrientation(const NxQuat& q) override
    {
        // The quaternion need not be of unit length, because AddD6Rows normalizes it. One close to
        // zero has no direction to normalize and is ignored.
        const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        if (std::isfinite(n) && n > 1e-12f)
            m_D6.driveOrientation = q, Wake();
    }
    void setDriveLinearVelocity(const NxVec3& v) override
    {
        if (Finite(v))
            m_D6.driveLinearVelocity = v, Wake();
    }
    void setDriveAngularVelocity(const NxVec3& v) override
    {
        if (Finite(v))
            m_D6.driveAngularVelocity = v, Wake();
    }

    // Distance
    void loadFromDesc(const NxDistanceJointDesc& desc) override { Load(desc); }
    void saveToDesc(NxDistanceJointDesc& desc) override { Save(desc, m_Distance); }

    // --- the set's
    bool Bind();
    void Unbind();
    void BeforeStep(float dt);
    // True when the joint broke in this step.
    bool AfterStep(float dt);
    void Project();
    void ActorGone(NxActor& actor);

    KitJointSet& m_Set;
    NxJointType m_Type;
    // Bind sets this to simulating and Unbind takes it back to unbound. AfterStep sets it to
    // broken, which is final: Load returns at once for such a joint and ActorGone keeps the state.
    NxJointState m_State = NX_JS_UNBOUND;
    // The actors the joint is bound to, not owned. A null entry next to a real one stands for the
    // world; ActorGone clears an entry when its actor goes away.
    NxActor* m_Actor[2] = { nullptr, nullptr };
    // Of these three only the one that m_Type names is filled from a description; Base picks it
    // out.
    NxRevoluteJointDesc m_Revolute;
    NxD6JointDesc m_D6;
    NxDistanceJointDesc m_Distance;
    // Written by AfterStep when the joint breaks and handed to the user's onJointBreak later, in
    // ReportBreaks.
    float m_BreakImpulse = 0.0f;

private:
    const NxJointDesc& Base() const
    {
        return m_Type == NX_JOINT_REVOLUTE ? static_cast<const NxJointDesc&>(m_Revolute)
               : m_Type == NX_JOINT_D6     ? static_cast<const NxJointDesc&>(m_D6)
                                           : static_cast<const NxJointDesc&>(m_Distance);
    }
    // Dropping const is allowed here because this overload is only reached on a joint that is not
    // const itself.
    NxJointDesc& Base() { return const_cast<NxJointDesc&>(static_cast<const KitJoint*>(this)->Base()); }
    template <class Desc> void Load(const Desc& desc);
    void Assign(const NxRevoluteJointDesc& d) { m_Revolute = d; }
    void Assign(const NxD6JointDesc& d) { m_D6 = d; }
    void Assign(const NxDistanceJointDesc& d) { m_Distance = d; }
    template <class Desc> void Save(Desc& out, const Desc& kept)
    {
        // The actors are taken from m_Actor so that the saved description names those the joint is
        // really bound to.
        out = kept;
        out.actor[0] = m_Actor[0];
        out.actor[1] = m_Actor[1];
    }
    btRigidBody& Body(int i) const
    {
        return m_Actor[i] != nullptr ? kitparts::ActorBody(*m_Actor[i]) : WorldBody();
    }
    // Actor frame i in its body (the world for no actor).
    btTransform FrameInBody(int i) const;
    btRigidBody& WorldBody() const;
    btTransform WorldFrame(int i) const { return Body(i).getWorldTransform() * m_InBody[i]; }
    void Configure();
    void Wake();
    void AddRevoluteRows(float dt, const btTransform& w0, const btTransform& w1);
    void AddD6Rows(float dt, const btTransform& w0, const btTransform& w1);
    void AddDistanceRows(float dt, const btTransform& w0, const btTransform& w1);
    // Rows of a coordinate: a linear one along u at the two anchors, an
    // angular one about u.
    Row LinearRow(const btVector3& u, const btTransform& w0, const btTransform& w1) const;
    Row AngularRow(const btVector3& u) const;
    // A bound on the row's coordinate, the row pointing towards it: gap is
    // how far inside it the coordinate is (negative: past it). Hard bounds
    // let the coordinate reach the bound in this step and no further (a
    // fast approach bounces with the restitution); with a spring the bound
    // pulls back once passed.
    void AddBound(Row row, float gap, float dt, const NxJointLimitSoftDesc& l);
    // Both ends of a range on a coordinate x along the row.
    void AddRange(const Row& row, float x, float low, float high, float dt, const NxJointLimitSoftDesc& lowLimit,
                  const NxJointLimitSoftDesc& highLimit);
    // A spring k and damper d pulling the coordinate c to 0 and its rate to
    // targetRate, with impulses capped by forceLimit.
    void AddSpring(Row row, float c, float k, float d, float targetRate, float forceLimit, float dt);
    // The row's J M^-1 J^T: how fast an impulse along it changes its rate.
    float Response(const Row& row) const;
    float Rate(const Row& row) const;

    // Null for distance joints, which have no locked axes, and for joints that are not bound.
    // m_Rows exists for each bound joint.
    std::unique_ptr<btGeneric6DofSpring2Constraint> m_Lock;
    std::unique_ptr<OwnRows> m_Rows;
    // The constraints keep the addresses of these two and the solver writes through them, so they
    // are members of the joint and not locals of Bind.
    btJointFeedback m_LockFeedback;
    btJointFeedback m_RowsFeedback;
    // The joint's two frames as seen from each body's centre of mass frame. BeforeStep compares
    // them with fresh ones and replaces them when they differ.
    btTransform m_InBody[2];
};

// The set owns its joints: Create hands out a plain pointer, and Release or the set's destructor
// deletes it. Each step calls BeforeStep, then AfterStep, and the breaks found there wait in
// m_Broken until ReportBreaks.
class KitJointSet final : public kitparts::JointSet
{
public:
    // The world side of joints with one actor: a body of the set's own, so
    // that no library-wide body keeps references (and allocations) from
    // one kit to the next.
    explicit KitJointSet(NxScene& scene)
        : m_Scene(scene), m_World(std::make_unique<btRigidBody>(0.0f, nullptr, nullptr))
    {
    }
    // The joints go before the world body, because their constraints refer to it. Each joint's
    // destructor also reaches for the scene's dynamics world, so that must still exist when the
    // set is destroyed.
    ~KitJointSet() override
    {
        for (KitJoint* j : m_Joints)
            delete j;
        m_Joints.clear();
        m_World.reset();
    }
    NxJoint* Create(const NxJointDesc& desc) override;
    void Release(NxJoint& joint) override
    {
        // A joint this set does not hold is ignored, so nothing is deleted twice while the pointer
        // is no longer listed.
        auto it = std::find(m_Joints.begin(), m_Joints.end(), &joint);
        if (it == m_Joints.end())
            return;
        KitJoint* j = *it;
        m_Joints.erase(it);
        // A joint can be released after it broke but before the break was reported. Without this
        // the list would keep a pointer to a deleted joint.
        m_Broken.erase(std::remove(m_Broken.begin(), m_Broken.end(), j), m_Broken.end());
        delete j;
    }
    uint32_t Count() const override { return static_cast<uint32_t>(m_Joints.size()); }
    void BeforeStep(float dt) override
    {
        for (KitJoint* j : m_Joints)
            if (j->m_State == NX_JS_SIMULATING)
                j->BeforeStep(dt);
    }
    void AfterStep(float dt) override
    {
        // Breaks are tested for all joints before any is projected, because projection moves
        // bodies and the break test reads their poses. A joint that breaks here is no longer
        // simulating and so is left out of the second loop.
        for (KitJoint* j : m_Joints)
            if (j->m_State == NX_JS_SIMULATING && j->AfterStep(dt))
                m_Broken.push_back(j);
        for (KitJoint* j : m_Joints)
            if (j->m_State == NX_JS_SIMULATING)
                j->Project();
    }
    void ReportBreaks(NxUserNotify* notify) override
    {
        // The user's callback may release joints, which edits m_Broken. Working on a swapped-out
        // list keeps the loop's iterator good.
        std::vector<KitJoint*> broken;
        broken.swap(m_Broken);
        for (KitJoint* j : broken)
        {
            // An earlier callback may have released this joint. The search compares pointers only
            // and does not touch the object, so it can be done before the joint is known to be
            // alive.
            if (std::find(m_Joints.begin(), m_Joints.end(), j) == m_Joints.end())
                continue;
            // Returning true from the callback asks for the joint to be released. Otherwise, or
            // with no callback, it stays in the set in its broken state.
            if (notify != nullptr && notify->onJointBreak(j->m_BreakImpulse, *j))
                Release(*j);
        }
    }
    void ActorGone(NxActor& actor) override
    {
        for (KitJoint* j : m_Joints)
            j->ActorGone(actor);
    }
    void Error(const char* message, int line) const
    {
        kitparts::SceneError(m_Scene, NXE_INVALID_PARAMETER, message, kJointFile, line);
    }

    NxScene& m_Scene;
    std::unique_ptr<btRigidBody> m_World;
    std::vector<KitJoint*> m_Joints;
    std::vector<KitJoint*> m_Broken;
};

btRigidBody& KitJoint::WorldBody() const
{
    return *m_Set.m_World;
}

// The casts rely on desc.type telling the truth about the object. Create lets only three types
// through, so the default branch is the distance joint.
KitJoint::KitJoint(KitJointSet& set, const NxJointDesc& desc) : m_Set(set), m_Type(desc.type)
{
    switch (desc.type)
    {
    case NX_JOINT_REVOLUTE:
        m_Revolute = static_cast<const NxRevoluteJointDesc&>(desc);
        break;
    case NX_JOINT_D6:
        m_D6 = static_cast<const NxD6JointDesc&>(desc);
        break;
    default:
        m_Distance = static_cast<const NxDistanceJointDesc&>(desc);
        break;
    }
    userData = desc.userData;
    Bind();
}

NxScene& KitJoint::getScene() const
{
    return m_Set.m_Scene;
}

void KitJoint::setBreakable(float maxForce, float maxTorque)
{
    // Writing the tests as "not above 0" also catches NaN, for which every comparison is false.
    // The new values count from the next AfterStep on.
    if (!(maxForce > 0) || !(maxTorque > 0))
    {
        m_Set.Error("NxJoint::setBreakable: the force and torque must be above 0", __LINE__);
        return;
    }
    Base().maxForce = maxForce;
    Base().maxTorque = maxTorque;
}

template <class Desc> void KitJoint::Load(const Desc& desc)
{
    // A broken joint ignores new settings silently. The checks below run before Assign, so a
    // refused description changes nothing.
    if (m_State == NX_JS_BROKEN)
        return;
    if (desc.type != m_Type)
    {
        m_Set.Error("NxJoint::loadFromDesc: the description is of another joint type", __LINE__);
        return;
    }
    if (!desc.isValid())
    {
        m_Set.Error("NxJoint::loadFromDesc: the joint description is not valid; the joint keeps its settings",
                    __LINE__);
        return;
    }
    for (NxActor* a : desc.actor)
        if (a != nullptr && &a->getScene() != &m_Set.m_Scene)
        {
            m_Set.Error("NxJoint::loadFromDesc: an actor is of another scene", __LINE__);
            return;
        }
    const bool sameActors = desc.actor[0] == m_Actor[0] && desc.actor[1] == m_Actor[1];
    Assign(desc);
    // A null userData in the description keeps the pointer the joint already has instead of
    // clearing it.
    if (desc.userData != nullptr)
        userData = desc.userData;
    // With the same actors the constraints can stay in the world. The anchors and axes may be new,
    // so the frames are worked out again, and the bodies are woken because sleeping ones would not
    // react to the change.
    if (sameActors && m_State == NX_JS_SIMULATING)
    {
        m_InBody[0] = FrameInBody(0);
        m_InBody[1] = FrameInBody(1);
        if (m_Lock)
            m_Lock->setFrames(m_InBody[1], m_InBody[0]);
        Configure();
        Wake();
    }
    else
    {
        // Other actors mean other bodies, and a constraint is tied to its bodies from
        // construction. Both constraints are therefore dropped and built anew; Bind takes the
        // actors from the description just assigned.
        Unbind();
        Bind();
    }
}

// Descriptions give the anchor in the actor's space, while the library places a body by its centre
// of mass. With the mass centre at (0,1,0), unrotated, an anchor at (0,3,0) becomes (0,2,0). For a
// missing actor the anchor is already in world space, and the world body sits at the origin.
btTransform KitJoint::FrameInBody(int i) const
{
    const NxJointDesc& d = Base();
    const btTransform frame = FrameOf(d.localAnchor[i], d.localAxis[i], d.localNormal[i]);
    if (m_Actor[i] == nullptr)
        return frame;
    btTransform massLocal;
    kitparts::ActorMassLocal(*m_Actor[i], massLocal);
    return massLocal.inverse() * frame;
}

bool KitJoint::Bind()
{
    const NxJointDesc& d = Base();
    m_Actor[0] = d.actor[0];
    m_Actor[1] = d.actor[1];
    // One missing actor means a joint to the world; with both missing there is nothing to hold,
    // and the joint stays unbound.
    if (m_Actor[0] == nullptr && m_Actor[1] == nullptr)
    {
        m_State = NX_JS_UNBOUND;
        return false;
    }
    m_InBody[0] = FrameInBody(0);
    m_InBody[1] = FrameInBody(1);
    btDiscreteDynamicsWorld& world = kitparts::SceneWorld(m_Set.m_Scene);
    if (m_Type != NX_JOINT_DISTANCE)
    {
        m_Lock = std::make_unique<btGeneric6DofSpring2Constraint>(Body(1), Body(0), m_InBody[1], m_InBody[0], RO_XYZ);
        m_Lock->setJointFeedback(&m_LockFeedback);
        m_Lock->enableFeedback(true);
        m_Lock->setOverrideNumSolverIterations(kJointIterations);
    }
    m_Rows = std::make_unique<OwnRows>(Body(1), Body(0));
    m_Rows->setJointFeedback(&m_RowsFeedback);
    // AfterStep adds up the forces reported for both constraints, so feedback is asked for on each
    // of them.
    m_Rows->enableFeedback(true);
    m_Rows->setOverrideNumSolverIterations(kJointIterations);
    Configure();
    // The second argument turns collisions between the two bodies off, hence the test for a
    // cleared flag. Both constraints get the same answer.
    if (m_Lock)
        world.addConstraint(m_Lock.get(), (d.jointFlags & NX_JF_COLLISION_ENABLED) == 0);
    world.addConstraint(m_Rows.get(), (d.jointFlags & NX_JF_COLLISION_ENABLED) == 0);
    m_State = NX_JS_SIMULATING;
    Wake();
    return true;
}

void KitJoint::Unbind()
{
    // This can be called on a joint that is already unbound, where both pointers are null. Removal
    // must come before reset, or the world would be left with pointers to freed constraints. The
    // actors and the description are kept.
    btDiscreteDynamicsWorld& world = kitparts::SceneWorld(m_Set.m_Scene);
    if (m_Lock)
        world.removeConstraint(m_Lock.get());
    if (m_Rows)
        world.removeConstraint(m_Rows.get());
    m_Lock.reset();
    m_Rows.reset();
    // Only a simulating joint becomes unbound, so that a broken one stays broken through later
    // calls.
    if (m_State == NX_JS_SIMULATING)
        m_State = NX_JS_UNBOUND;
}

void KitJoint::ActorGone(NxActor& actor)
{
    if (m_Actor[0] != &actor && m_Actor[1] != &actor)
        return;
    const bool broken = m_State == NX_JS_BROKEN;
    // Taking the constraints out touches both bodies, so the actor's body must still exist when
    // this is called.
    Unbind();
    for (int i = 0; i < 2; ++i)
        if (m_Actor[i] == &actor)
        {
            m_Actor[i] = nullptr;
            // The description's copy goes too. The setters start from that copy, and Load would
            // otherwise read a pointer to an actor that is gone.
            Base().actor[i] = nullptr;
        }
    m_State = broken ? NX_JS_BROKEN : NX_JS_UNBOUND;
}

// Changed targets and settings have no effect on sleeping bodies, so the joint wakes whichever of
// its actors is simulated.
void KitJoint::Wake()
{
    for (NxActor* a : m_Actor)
        if (a != nullptr && kitparts::ActorSimulated(*a))
            a->wakeUp(0.4f);
}

// The six-axis constraint: locked axes and hard limits.
void KitJoint::Configure()
{
    if (!m_Lock)
        return;
    btGeneric6DofSpring2Constraint& c = *m_Lock;
    // The library reads equal limits as locked and a lower limit above the upper one as free,
    // hence 0, 0 and 1, -1. Indices 0 to 2 are the linear axes, 3 the twist and 4 and 5 the
    // swings.
    const auto axis = [&](int index, uint32_t motion, float low, float high) {
        if (motion == NX_D6JOINT_MOTION_LOCKED)
            c.setLimit(index, 0, 0);
        else if (motion == NX_D6JOINT_MOTION_LIMITED)
            c.setLimit(index, low, high);
        else
            c.setLimit(index, 1, -1);
    };
    if (m_Type == NX_JOINT_REVOLUTE)
    {
        for (int i = 0; i < 3; ++i)
            axis(i, NX_D6JOINT_MOTION_LOCKED, 0, 0);
        // The hinge axis is left free here. Its limits, motor and spring are rows that
        // AddRevoluteRows writes.
        axis(3, NX_D6JOINT_MOTION_FREE, 0, 0);
        axis(4, NX_D6JOINT_MOTION_LOCKED, 0, 0);
        axis(5, NX_D6JOINT_MOTION_LOCKED, 0, 0);
        return;
    }
    const NxD6JointDesc& d = m_D6;
    // Limited linear axes and soft twist limits are rows of our own.
    const uint32_t linear[3] = { d.xMotion, d.yMotion, d.zMotion };
    // A limited axis is passed on as free: AddD6Rows bounds it with rows, and a second limit here
    // would act on the same coordinate.
    for (int i = 0; i < 3; ++i)
        axis(i, linear[i] == NX_D6JOINT_MOTION_LOCKED ? NX_D6JOINT_MOTION_LOCKED : NX_D6JOINT_MOTION_FREE, 0, 0);
    axis(3, d.twistMotion == NX_D6JOINT_MOTION_LOCKED ? NX_D6JOINT_MOTION_LOCKED : NX_D6JOINT_MOTION_FREE, 0, 0);
    // Swings: locked ones here, limited ones by the cone.
    axis(4, d.swing1Motion == NX_D6JOINT_MOTION_LOCKED ? NX_D6JOINT_MOTION_LOCKED : NX_D6JOINT_MOTION_FREE, 0, 0);
    axis(5, d.swing2Motion == NX_D6JOINT_MOTION_LOCKED ? NX_D6JOINT_MOTION_LOCKED : NX_D6JOINT_MOTION_FREE, 0, 0);
}

Row KitJoint::LinearRow(const btVector3& u, const btTransform& w0, const btTransform& w1) const
{
    Row r;
    // The rate of an anchor along u is v·u + w·(r × u), with r the arm from the centre of mass.
    // For r = (0,1,0) and u = (1,0,0) the angular part is (0,0,-1): a spin of 1 about z moves that
    // anchor at -1 along u. Actor[1]'s side has the opposite sign, which makes the row the
    // difference of the two.
    const btVector3 r0 = w0.getOrigin() - Body(0).getCenterOfMassPosition();
    const btVector3 r1 = w1.getOrigin() - Body(1).getCenterOfMassPosition();
    r.lin0 = u;
    r.ang0 = r0.cross(u);
    r.lin1 = -u;
    r.ang1 = -r1.cross(u);
    return r;
}

Row KitJoint::AngularRow(const btVector3& u) const
{
    Row r;
    // With no linear parts an impulse along this row changes the spins only and pushes neither
    // body.
    r.lin0 = r.lin1 = btVector3(0, 0, 0);
    r.ang0 = u;
    r.ang1 = -u;
    return r;
}

float KitJoint::Response(const Row& r) const
{
    const btRigidBody& b0 = Body(0);
    const btRigidBody& b1 = Body(1);
    // A body that cannot move has zero inverse mass and inertia and adds nothing. For a 2 kg body
    // pulled through its centre against the world the result is 0.5: one unit of impulse changes
    // the rate by 0.5.
    return b0.getInvMass() * r.lin0.length2() + r.ang0.dot(b0.getInvInertiaTensorWorld() * r.ang0) +
           b1.getInvMass() * r.lin1.length2() + r.ang1.dot(b1.getInvInertiaTensorWorld() * r.ang1);
}

float KitJoint::Rate(const Row& r) const
{
    const btRigidBody& b0 = Body(0);
    const btRigidBody& b1 = Body(1);
    // Positive means the coordinate is growing. The velocities are those the bodies have now,
    // before the solver has run.
    return r.lin0.dot(b0.getLinearVelocity()) + r.ang0.dot(b0.getAngularVelocity()) +
           r.lin1.dot(b1.getLinearVelocity()) + r.ang1.dot(b1.getAngularVelocity());
}

void KitJoint::AddBound(Row row, float gap, float dt, const NxJointLimitSoftDesc& l)
{
    // Positive when the coordinate heads for the bound. At 10 units per second and a step of 1/60
    // the test below reaches 2 * 10 / 60 = 0.33: a gap of 0.4 gets no row, one of 0.2 does. The
    // doubling leaves room for speed gained during the step. A bound that is switched off has an
    // enormous gap and also ends here.
    const float closing = Rate(row);
    // Far inside and not coming: nothing to do this step.
    if (gap > std::max(0.05f, 2.0f * std::fabs(closing) * dt))
        return;
    if (l.spring > 0)
    {
        // A springy bound does nothing until it has been passed; inside the range the coordinate
        // moves freely.
        if (gap >= 0)
            return;
        // AddSpring may decide to add no row. Without comparing the sizes, the test below could
        // look at, and remove, a row that belongs to something else.
        const size_t before = m_Rows->m_Rows.size();
        AddSpring(row, -gap, l.spring, l.damping, 0.0f, NX_MAX_REAL, dt);
        // It only pulls back.
        if (m_Rows->m_Rows.size() > before && m_Rows->m_Rows.back().low > 0)
            m_Rows->m_Rows.pop_back();
        return;
    }
    // Inside the bound the target is the rate that just reaches it in this step: a gap of 0.1 at
    // dt = 0.02 allows 5 per second. Past it by 0.1 the target is 0.2 * -0.1 / 0.02 = -1 per
    // second, which takes back a fifth of the error.
    float target = gap >= 0 ? gap / dt : kLimitErp * gap / dt;
    // The bounce needs an approach faster than 0.1, so that a joint resting on its limit does not
    // jitter, and one that would cross the bound in this step. Closing at 4 with a restitution of
    // 0.5 gives a target of -2.
    if (l.restitution > 0 && closing > 0.1f && closing * dt > gap)
        target = std::min(target, -l.restitution * closing);
    row.error = target;
    row.low = -SIMD_INFINITY;
    // Impulses may only push away from the bound. A coordinate slower than the target would need a
    // positive impulse to reach it, so it is left alone; the row works as "no faster than target".
    row.high = 0;
    m_Rows->m_Rows.push_back(row);
}

void KitJoint::AddRange(const Row& row, float x, float low, float high, float dt,
                        const NxJointLimitSoftDesc& lowLimit, const NxJointLimitSoftDesc& highLimit)
{
    // The lower end is treated as an upper bound on the negated coordinate, which is why the whole
    // row is turned round for it. For x = 0.2 in a range from -1 to 0.5 the gaps are 0.3 and 1.2.
    AddBound(row, high - x, dt, highLimit);
    Row back = row;
    back.lin0 = -back.lin0;
    back.ang0 = -back.ang0;
    back.lin1 = -back.lin1;
    back.ang1 = -back.ang1;
    AddBound(back, x - low, dt, lowLimit);
}

void KitJoint::AddSpring(Row row, float c, float k, float d, float targetRate, float forceLimit, float dt)
{
    // With neither spring nor damper the denominator below would be zero. Drives whose type bits
    // are both off arrive here with two zeros and add no row.
    if (!(k > 0) && !(d > 0))
        return;
    const float response = Response(row);
    // Neither body can be moved along this row, so no impulse would change anything.
    if (!(response > 0))
        return;
    // The implicit spring's impulse for this step, from the row's rate and
    // response as they are before the step: P (A + g) = e - v with
    // g = 1 / (dt (dt k + d)) and e = (d vt - k c) / (dt k + d). The row
    // applies exactly that impulse (the library's mixing term cannot).
    const float denom = dt * k + d;
    // With dt = 0.01, k = 1000 and d = 10 the denominator is 20 and the compliance 5. For c = 0.1
    // and no target rate the wanted rate is -5; a 1 kg body at rest has a response of 1, so the
    // impulse is -5 / 6, about -0.83.
    const float compliance = 1.0f / (dt * denom);
    const float wanted = (d * targetRate - k * c) / denom;
    float impulse = (wanted - Rate(row)) / (response + compliance);
    // Forces become impulses by multiplying with the step. A limit of NX_MAX_REAL or more means no
    // limit.
    const float cap = forceLimit >= NX_MAX_REAL ? SIMD_INFINITY : forceLimit * dt;
    impulse = std::max(-cap, std::min(cap, impulse));
    // Extreme settings can overflow to infinity or NaN, which would spread into the bodies'
    // velocities. Such a row is left out for this step.
    if (!std::isfinite(impulse))
        return;
    // A drive still pushing keeps its bodies awake.
    if (std::fabs(impulse) > 1e-5f * dt)
        Wake();
    row.error = 0.0f;
    // With equal bounds the solver can only settle on this one value, whatever the error says. The
    // impulse is thus fixed before the solve and does not adapt to the other rows.
    row.low = row.high = impulse;
    m_Rows->m_Rows.push_back(row);
}

void KitJoint::BeforeStep(float dt)
{
    // A body's mass frame may have moved since the frames were placed.
    for (int i = 0; i < 2; ++i)
    {
        const btTransform inBody = FrameInBody(i);
        if (!(inBody.getOrigin() == m_InBody[i].getOrigin()) || !(inBody.getBasis() == m_InBody[i].getBasis()))
        {
            m_InBody[i] = inBody;
            if (m_Lock)
                m_Lock->setFrames(m_InBody[1], m_InBody[0]);
        }
    }
    // AfterStep sums these two, so last step's numbers must not survive into a step where the
    // library does not write them.
    m_LockFeedback = btJointFeedback();
    m_RowsFeedback = btJointFeedback();
    // Nothing carries over between steps: the rows are made from the present poses, velocities and
    // settings each time.
    m_Rows->m_Rows.clear();
    const btTransform w0 = WorldFrame(0);
    const btTransform w1 = WorldFrame(1);
    if (m_Type == NX_JOINT_REVOLUTE)
        AddRevoluteRows(dt, w0, w1);
    else if (m_Type == NX_JOINT_D6)
        AddD6Rows(dt, w0, w1);
    else
        AddDistanceRows(dt, w0, w1);
}

float KitJoint::getAngle()
{
    if (m_State != NX_JS_SIMULATING)
        return 0.0f;
    // Frame 0 seen from frame 1. The twist lies between -pi and pi, so the angle jumps from one
    // end to the other as the hinge passes a half turn.
    const btQuaternion rel = WorldFrame(1).getRotation().inverse() * WorldFrame(0).getRotation();
    btQuaternion swing;
    float twist;
    SwingTwist(rel, swing, twist);
    return twist;
}

float KitJoint::getVelocity()
{
    if (m_State != NX_JS_SIMULATING)
        return 0.0f;
    const btVector3 axis = WorldFrame(1).getBasis().getColumn(0);
    // Actor[0]'s spin less actor[1]'s about the shared axis, the same sense in which getAngle
    // grows.
    return (Body(0).getAngularVelocity() - Body(1).getAngularVelocity()).dot(axis);
}

void KitJoint::AddRevoluteRows(float dt, const btTransform& w0, const btTransform& w1)
{
    const NxRevoluteJointDesc& d = m_Revolute;
    const btVector3 axis = w1.getBasis().getColumn(0);
    const float angle = getAngle();
    if (d.flags & NX_RJF_LIMIT_ENABLED)
    {
        // AddRange works with the soft kind of limit, so the restitutions are copied into two of
        // those while the angles themselves are passed separately.
        NxJointLimitSoftDesc low, high;
        low.restitution = d.limit.low.restitution;
        high.restitution = d.limit.high.restitution;
        AddRange(AngularRow(axis), angle, d.limit.low.value, d.limit.high.value, dt, low, high);
    }
    (void)w0;
    if (d.flags & NX_RJF_MOTOR_ENABLED)
    {
        Row row = AngularRow(axis);
        // The motor is a row that aims at a relative spin. Its strength is bounded by the cap: a
        // maxForce of 10 at dt = 0.02 allows an impulse of 0.2 either way.
        row.error = d.motor.velTarget;
        const float cap = d.motor.maxForce * dt;
        row.low = -cap;
        row.high = cap;
        // Free spin: it only ever pushes towards the target's direction.
        if (d.motor.freeSpin)
        {
            // With a target of 5 the lower bound becomes 0, so a hinge already turning at 8 is not
            // braked; without free spin it would be slowed to 5.
            if (d.motor.velTarget >= 0)
                row.low = 0;
            else
                row.high = 0;
        }
        m_Rows->m_Rows.push_back(row);
    }
    if (d.flags & NX_RJF_SPRING_ENABLED)
        AddSpring(AngularRow(axis), angle - d.spring.targetValue, d.spring.spring, d.spring.damper, 0.0f,
                  NX_MAX_REAL, dt);
}

void KitJoint::AddD6Rows(float dt, const btTransform& w0, const btTransform& w1)
{
    const NxD6JointDesc& d = m_D6;
    const btMatrix3x3& b1 = w1.getBasis();
    // Positions are measured from actor[1]'s anchor along actor[1]'s axes, and the same axes serve
    // the limits and the drives.
    const btVector3 offset = w0.getOrigin() - w1.getOrigin();
    const uint32_t motion[3] = { d.xMotion, d.yMotion, d.zMotion };
    const NxJointDriveDesc* drives[3] = { &d.xDrive, &d.yDrive, &d.zDrive };
    const float targetPos[3] = { d.drivePosition.x, d.drivePosition.y, d.drivePosition.z };
    const float targetVel[3] = { d.driveLinearVelocity.x, d.driveLinearVelocity.y, d.driveLinearVelocity.z };
    for (int i = 0; i < 3; ++i)
    {
        const btVector3 u = b1.getColumn(i);
        const float x = offset.dot(u);
        if (motion[i] == NX_D6JOINT_MOTION_LIMITED)
            AddRange(LinearRow(u, w0, w1), x, -d.linearLimit.value, d.linearLimit.value, dt, d.linearLimit,
                     d.linearLimit);
        // Limited and free axes can both be driven; a locked one is held by the six-axis
        // constraint, and a drive would only work against it.
        if (motion[i] != NX_D6JOINT_MOTION_LOCKED)
        {
            const NxJointDriveDesc& drive = *drives[i];
            // The type bits choose which halves of the drive count: the spring pulls to the target
            // position, the damping to the target velocity. A half that is off is passed as zero.
            const float k = (drive.driveType & NX_D6JOINT_DRIVE_POSITION) ? drive.spring : 0.0f;
            const float c = (drive.driveType & NX_D6JOINT_DRIVE_VELOCITY) ? drive.damping : 0.0f;
            AddSpring(LinearRow(u, w0, w1), x - targetPos[i], k, c,
                      (drive.driveType & NX_D6JOINT_DRIVE_VELOCITY) ? targetVel[i] : 0.0f, drive.forceLimit, dt);
        }
    }

    const btQuaternion rel = w1.getRotation().inverse() * w0.getRotation();
    btQuaternion swing;
    float twist;
    SwingTwist(rel, swing, twist);
    // A limited twist, hard or springy, gets its bounds from the rows below, as Configure leaves
    // that axis free. AddBound tells the two kinds apart by the limit's spring.
    const btVector3 twistAxis = b1.getColumn(0);

    // Twist limits that give are ours; hard ones the six-axis constraint's.
    if (d.twistMotion == NX_D6JOINT_MOTION_LIMITED)
        AddRange(AngularRow(twistAxis), twist, d.twistLimit.low.value, d.twistLimit.high.value, dt, d.twistLimit.low,
                 d.twistLimit.high);

    // Swings: the cone over both limited ones, or one limited alone.
    const btVector3 s = RotationVector(swing);
    const bool limited1 = d.swing1Motion == NX_D6JOINT_MOTION_LIMITED;
    const bool limited2 = d.swing2Motion == NX_D6JOINT_MOTION_LIMITED;
    if (limited1 && limited2)
    {
        const float sy = s.y(), sz = s.z();
        // The swing is a pair of angles about y and z, and this is its total angle. Close to zero
        // it has no direction to measure the cone along, and no row is made.
        const float len = std::sqrt(sy * sy + sz * sz);
        if (len > 1e-6f)
        {
            const float cy = sy / len, cz = sz / len;
            // The floor keeps a limit of 0 from causing a division by zero below; the cone then
            // closes to a ten-thousandth of a radian.
            const float a = std::max(d.swing1Limit.value, 1e-4f), b = std::max(d.swing2Limit.value, 1e-4f);
            // The ellipse's radius in the direction of the swing. With limits 0.6 and 0.3, a swing
            // purely about y may reach 0.6, while a diagonal one (cy = cz = 0.707) may reach about
            // 0.38.
            const float radius = 1.0f / std::sqrt((cy / a) * (cy / a) + (cz / b) * (cz / b));
            const btVector3 u = (b1.getColumn(1) * cy + b1.getColumn(2) * cz).normalized();
            // The allowed angle blends both limits, but spring, damping and restitution come whole
            // from the limit whose axis has the larger share of the swing.
            const NxJointLimitSoftDesc& l = (std::fabs(cy) >= std::fabs(cz)) ? d.swing1Limit : d.swing2Limit;
            // The row points outwards along the present swing, so one bound is enough where a
            // plain axis needs two.
            AddBound(AngularRow(u), radius - len, dt, l);
        }
    }
    else
    {
        // With a single limited swing its own component is held between -value and value. The
        // index k serves both the frame's column and the rotation vector's component.
        for (int k = 1; k <= 2; ++k)
        {
            if ((k == 1 ? !limited1 : !limited2))
                continue;
            const NxJointLimitSoftDesc& l = k == 1 ? d.swing1Limit : d.swing2Limit;
            AddRange(AngularRow(b1.getColumn(k)), s[k], -l.value, l.value, dt, l, l);
        }
    }

    // Angular drives towards the target orientation (in actor[1]'s frame).
    const btQuaternion target = w1.getRotation() * Bt(d.driveOrientation).normalized();
    // The turn from the target to the present orientation, in world axes. It is zero on target, so
    // the springs below pull each of its components to zero.
    const btVector3 error = RotationVector(w0.getRotation() * target.inverse());
    const btVector3 wantedRate = b1 * Bt(d.driveAngularVelocity);
    const bool slerp = (d.flags & NX_D6JOINT_SLERP_DRIVE) != 0;
    for (int i = 0; i < 3; ++i)
    {
        // In slerp mode one drive acts on all three axes. Otherwise the twist has its own and the
        // two swings share swingDrive.
        const NxJointDriveDesc& drive = slerp ? d.slerpDrive : i == 0 ? d.twistDrive : d.swingDrive;
        const uint32_t m = i == 0 ? d.twistMotion : i == 1 ? d.swing1Motion : d.swing2Motion;
        if (m == NX_D6JOINT_MOTION_LOCKED)
            continue;
        const btVector3 u = b1.getColumn(i);
        const float k = (drive.driveType & NX_D6JOINT_DRIVE_POSITION) ? drive.spring : 0.0f;
        const float c = (drive.driveType & NX_D6JOINT_DRIVE_VELOCITY) ? drive.damping : 0.0f;
        AddSpring(AngularRow(u), error.dot(u), k, c,
                  (drive.driveType & NX_D6JOINT_DRIVE_VELOCITY) ? wantedRate.dot(u) : 0.0f, drive.forceLimit, dt);
    }
}

void KitJoint::AddDistanceRows(float dt, const btTransform& w0, const btTransform& w1)
{
    const NxDistanceJointDesc& d = m_Distance;
    const btVector3 line = w0.getOrigin() - w1.getOrigin();
    const float length = line.length();
    // When the anchors coincide there is no direction to push along, so the joint adds no rows for
    // this step.
    if (length < 1e-6f)
        return;
    const btVector3 u = line / length;
    NxJointLimitSoftDesc bound;
    // With the spring flag both ends of the range give way and pull back once passed; without it
    // the bound's spring fields keep their defaults.
    if (d.flags & NX_DJF_SPRING_ENABLED)
    {
        bound.spring = d.spring.spring;
        bound.damping = d.spring.damper;
    }
    const Row row = LinearRow(u, w0, w1);
    // An end that is not enabled is placed out at SIMD_INFINITY. Its gap is then so large that
    // AddBound returns without adding a row.
    const float low = (d.flags & NX_DJF_MIN_DISTANCE_ENABLED) ? d.minDistance : -SIMD_INFINITY;
    const float high = (d.flags & NX_DJF_MAX_DISTANCE_ENABLED) ? d.maxDistance : SIMD_INFINITY;
    AddRange(row, length, low, high, dt, bound, bound);
}

bool KitJoint::AfterStep(float dt)
{
    const NxJointDesc& d = Base();
    // Joints that cannot break skip the arithmetic.
    if (d.maxForce >= NX_MAX_REAL && d.maxTorque >= NX_MAX_REAL)
        return false;
    // Actor[0]'s side of both constraints, the torque taken about the anchor.
    const btVector3 force = m_LockFeedback.m_appliedForceBodyB + m_RowsFeedback.m_appliedForceBodyB;
    // The library reports torque about the centre of mass, which includes the leverage of the
    // force itself. A force of (0,10,0) on an arm of (2,0,0) contributes (0,0,20); taking r0 ×
    // force away leaves only what the joint resists as torque.
    const btVector3 r0 = WorldFrame(0).getOrigin() - Body(0).getCenterOfMassPosition();
    const btVector3 torque =
        m_LockFeedback.m_appliedTorqueBodyB + m_RowsFeedback.m_appliedTorqueBodyB - r0.cross(force);
    const float f = force.length();
    const float t = torque.length();
    if (f <= d.maxForce && t <= d.maxTorque)
        return false;
    // Exceeding either limit breaks the joint. The reported value is the force times the step, or
    // the torque times the step when only the torque was too great: 500 at dt = 0.02 gives 10.
    m_BreakImpulse = (f > d.maxForce ? f : t) * dt;
    // The order matters: Unbind turns a simulating joint into an unbound one, so the broken state
    // has to be set after it.
    Unbind();
    m_State = NX_JS_BROKEN;
    return true;
}

// The solver leaves small errors on locked axes which can add up under load. When they exceed the
// joint's tolerances, this moves one body straight back into place and removes the velocity that
// was widening the gap.
void KitJoint::Project()
{
    uint32_t mode;
    float distance, angle;
    bool linearLocked[3] = { true, true, true };
    // In the order twist, swing1, swing2. These starting values suit the hinge, which turns about
    // its axis only; a six-axis joint overwrites them from its motions.
    bool angularLocked[3] = { false, true, true };
    if (m_Type == NX_JOINT_REVOLUTE)
    {
        mode = m_Revolute.projectionMode;
        distance = m_Revolute.projectionDistance;
        angle = m_Revolute.projectionAngle;
    }
    else if (m_Type == NX_JOINT_D6)
    {
        mode = m_D6.projectionMode;
        distance = m_D6.projectionDistance;
        angle = m_D6.projectionAngle;
        const uint32_t lin[3] = { m_D6.xMotion, m_D6.yMotion, m_D6.zMotion };
        const uint32_t ang[3] = { m_D6.twistMotion, m_D6.swing1Motion, m_D6.swing2Motion };
        for (int i = 0; i < 3; ++i)
        {
            linearLocked[i] = lin[i] == NX_D6JOINT_MOTION_LOCKED;
            angularLocked[i] = ang[i] == NX_D6JOINT_MOTION_LOCKED;
        }
    }
    else
        return;
    if (mode == NX_JPM_NONE)
        return;
    // The body moved back: actor[0]'s, or actor[1]'s when actor[0] is not simulated.
    int moved = 0;
    // Only a simulated body may be moved. If neither side is one, the joint is left as it is.
    if (m_Actor[0] == nullptr || !kitparts::ActorSimulated(*m_Actor[0]))
        moved = 1;
    if (m_Actor[moved] == nullptr || !kitparts::ActorSimulated(*m_Actor[moved]))
        return;
    btRigidBody& body = Body(moved);
    btRigidBody& other = Body(1 - moved);
    const btTransform w0 = WorldFrame(0);
    const btTransform w1 = WorldFrame(1);
    const btMatrix3x3& b1 = w1.getBasis();
    // Collects the way from actor[0]'s anchor to actor[1]'s, but only along locked axes, so travel
    // along a free or limited axis is not undone.
    btVector3 error(0, 0, 0);
    for (int i = 0; i < 3; ++i)
        if (linearLocked[i])
            error += b1.getColumn(i) * (w1.getOrigin() - w0.getOrigin()).dot(b1.getColumn(i));
    if (error.length() > distance)
    {
        // The error leads from actor[0] to actor[1], so it is reversed when actor[1] is the one to
        // move. Once over the tolerance the whole error is taken away, not just the excess.
        const btVector3 shift = moved == 0 ? error : -error;
        btTransform t = body.getWorldTransform();
        t.setOrigin(t.getOrigin() + shift);
        body.setWorldTransform(t);
        // The library interpolates poses from this second transform, so it has to follow the jump
        // as well.
        body.setInterpolationWorldTransform(t);
        const btVector3 n = shift.normalized();
        // The part of the relative velocity along the shift is cancelled, so the body does not
        // drift straight off again; motion across it is kept.
        const btVector3 rel = body.getLinearVelocity() - other.getLinearVelocity();
        body.setLinearVelocity(body.getLinearVelocity() - n * rel.dot(n));
    }
    // Angles are corrected in this one mode only, and only when both swings are locked.
    if (mode != NX_JPM_POINT_MINDIST || !angularLocked[1] || !angularLocked[2])
        return;
    const btQuaternion rel = w1.getRotation().inverse() * w0.getRotation();
    btQuaternion swing;
    float twist;
    SwingTwist(rel, swing, twist);
    // The part of the relative rotation over locked axes, in actor[1]'s frame.
    const btQuaternion wrong = angularLocked[0] ? rel : swing;
    const btVector3 v = RotationVector(wrong);
    // The rotation vector's length is the angle of the error. The fix undoes that rotation as seen
    // from actor[1]'s frame: where only the swing is wrong, w1 * swing * twist becomes w1 * twist,
    // so a hinge keeps its angle.
    if (v.length() <= angle)
        return;
    // Turn the moved body about the anchor so that the wrong part goes.
    const btQuaternion fixWorld = w1.getRotation() * (moved == 0 ? wrong.inverse() : wrong) * w1.getRotation().inverse();
    const btVector3 pivot = moved == 0 ? w0.getOrigin() : w1.getOrigin();
    btTransform t = body.getWorldTransform();
    t.setOrigin(pivot + quatRotate(fixWorld, t.getOrigin() - pivot));
    t.setRotation((fixWorld * t.getRotation()).normalized());
    body.setWorldTransform(t);
    body.setInterpolationWorldTransform(t);
    // v is in actor[1]'s frame and has to be turned into world axes before it is set against the
    // bodies' spins.
    const btVector3 n = (b1 * v).normalized();
    const btVector3 relW = body.getAngularVelocity() - other.getAngularVelocity();
    body.setAngularVelocity(body.getAngularVelocity() - n * relW.dot(n));
}

NxJoint* KitJointSet::Create(const NxJointDesc& desc)
{
    // The type is checked first because the constructor casts the description by it and treats
    // whatever it does not recognize as a distance joint.
    if (desc.type != NX_JOINT_REVOLUTE && desc.type != NX_JOINT_D6 && desc.type != NX_JOINT_DISTANCE)
    {
        Error("NxScene::createJoint: this kit makes no joint of that type", __LINE__);
        return nullptr;
    }
    if (!desc.isValid())
    {
        Error("NxScene::createJoint: the joint description is not valid", __LINE__);
        return nullptr;
    }
    for (NxActor* a : desc.actor)
        if (a != nullptr && &a->getScene() != &m_Scene)
        {
            Error("NxScene::createJoint: an actor is of another scene", __LINE__);
            return nullptr;
        }
    // The constructor binds the joint and wakes its actors, so the joint takes part from the next
    // step on. The set keeps ownership of the returned pointer.
    KitJoint* joint = new KitJoint(*this, desc);
    m_Joints.push_back(joint);
    return joint;
}
}

// ------------------------------------------------------------ descriptors

bool NxJointDesc::isValid() const
{
    if (actor[0] == nullptr && actor[1] == nullptr)
        return false;
    // A body cannot be joined to itself, and one null actor means the world.
    if (actor[0] == actor[1])
        return false;
    // One side must move.
    const bool moves0 = actor[0] != nullptr && actor[0]->isDynamic();
    const bool moves1 = actor[1] != nullptr && actor[1]->isDynamic();
    if (!moves0 && !moves1)
        return false;
    // Both sides are checked, the world's included, since a frame is built from each. A normal
    // parallel to the axis passes; FrameOf finds a replacement.
    for (int i = 0; i < 2; ++i)
        if (!Finite(localAnchor[i]) || !Finite(localAxis[i]) || !Finite(localNormal[i]) || !NonZero(localAxis[i]) ||
            !NonZero(localNormal[i]))
            return false;
    // Infinite limits are allowed and mean a joint that does not break; zero is refused, as it
    // would break at the first load.
    return !std::isnan(maxForce) && maxForce > 0 && !std::isnan(maxTorque) && maxTorque > 0;
}

bool NxRevoluteJointDesc::isValid() const
{
    const auto limitOk = [](const NxJointLimitDesc& l) {
        return Finite(l.value) && Finite(l.restitution) && l.restitution >= 0 && l.restitution <= 1 &&
               Finite(l.hardness) && l.hardness >= 0;
    };
    // The low limit may equal the high one but not lie above it: the two bounds would then push
    // against each other without end.
    return NxJointDesc::isValid() && limitOk(limit.low) && limitOk(limit.high) && limit.low.value <= limit.high.value &&
           !std::isnan(motor.velTarget) && Finite(motor.maxForce) && motor.maxForce >= 0 && Finite(spring.spring) &&
           spring.spring >= 0 && Finite(spring.damper) && spring.damper >= 0 && Finite(spring.targetValue) &&
           projectionMode <= NX_JPM_LINEAR_MINDIST && Finite(projectionDistance) && projectionDistance >= 0 &&
           Finite(projectionAngle) && projectionAngle >= 0;
}

bool NxD6JointDesc::isValid() const
{
    if (!NxJointDesc::isValid())
        return false;
    const uint32_t motions[6] = { xMotion, yMotion, zMotion, swing1Motion, swing2Motion, twistMotion };
    for (uint32_t m : motions)
        if (!ValidMotion(m))
            return false;
    const NxJointLimitSoftDesc* limits[5] = { &linearLimit, &swing1Limit, &swing2Limit, &twistLimit.low,
                                              &twistLimit.high };
    // Limits and drives are checked even on axes that do not use them, so a motion can be changed
    // later without meeting a bad number.
    for (const NxJointLimitSoftDesc* l : limits)
        if (!ValidSoft(*l))
            return false;
    const NxJointDriveDesc* drives[6] = { &xDrive, &yDrive, &zDrive, &swingDrive, &twistDrive, &slerpDrive };
    for (const NxJointDriveDesc* d : drives)
        if (!ValidDrive(*d))
            return false;
    if (!Finite(drivePosition) || !Finite(driveLinearVelocity) || !Finite(driveAngularVelocity))
        return false;
    const float q = driveOrientation.x * driveOrientation.x + driveOrientation.y * driveOrientation.y +
                    driveOrientation.z * driveOrientation.z + driveOrientation.w * driveOrientation.w;
    if (!std::isfinite(q) || q < 1e-12f)
        return false;
    if (projectionMode > NX_JPM_LINEAR_MINDIST || !Finite(projectionDistance) || projectionDistance < 0 ||
        !Finite(projectionAngle) || projectionAngle < 0 || !Finite(gearRatio))
        return false;
    // The linear range runs from -value to value, and a negative value would turn its ends round.
    // This is refused whether or not a linear axis is limited.
    if (linearLimit.value < 0)
        return false;
    // The rules over the angular motions.
    if ((flags & NX_D6JOINT_SLERP_DRIVE) && (swing1Motion == NX_D6JOINT_MOTION_LOCKED ||
                                              swing2Motion == NX_D6JOINT_MOTION_LOCKED ||
                                              twistMotion == NX_D6JOINT_MOTION_LOCKED))
        return false;
    // The float nearest to pi, which kPi also rounds to, so a limit of exactly that value passes.
    const float pi = 3.14159274f;
    if (swing1Motion == NX_D6JOINT_MOTION_LIMITED && (swing1Limit.value < 0 || swing1Limit.value > pi))
        return false;
    if (swing2Motion == NX_D6JOINT_MOTION_LIMITED && (swing2Limit.value < 0 || swing2Limit.value > pi))
        return false;
    // SwingTwist returns a twist between -pi and pi, so a limit outside that range could not be
    // reached.
    if (twistMotion == NX_D6JOINT_MOTION_LIMITED &&
        (twistLimit.low.value < -pi || twistLimit.high.value > pi || twistLimit.low.value > twistLimit.high.value))
        return false;
    // Next to a free swing the limited one may open a quarter turn at most: 1.5 passes and 1.6 is
    // refused. The same holds with the two swings exchanged.
    if (swing1Motion == NX_D6JOINT_MOTION_LIMITED && swing2Motion == NX_D6JOINT_MOTION_FREE &&
        swing1Limit.value > pi / 2)
        return false;
    if (swing2Motion == NX_D6JOINT_MOTION_LIMITED && swing1Motion == NX_D6JOINT_MOTION_FREE &&
        swing2Limit.value > pi / 2)
        return false;
    return true;
}

bool NxDistanceJointDesc::isValid() const
{
    // Both distances must be finite and not negative even when their flags are off. Only the three
    // lowest flag bits may be set.
    return NxJointDesc::isValid() && Finite(maxDistance) && maxDistance >= 0 && Finite(minDistance) &&
           minDistance >= 0 && Finite(spring.spring) && spring.spring >= 0 && Finite(spring.damper) &&
           spring.damper >= 0 && flags <= 7;
}

namespace kitparts
{
std::unique_ptr<JointSet> MakeJointSet(NxScene& scene)
{
    // The caller owns the set. The set keeps a reference to the scene, so the scene has to outlive
    // it.
    return std::make_unique<KitJointSet>(scene);
}
}
