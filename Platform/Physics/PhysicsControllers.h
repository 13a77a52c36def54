#pragma once
// The kit's character controllers: upright capsules moved by displacement
// through a scene, sliding along what they hit, climbing steps up to their
// step offset and slopes up to their slope limit, reporting each shape they
// touch. A controller manager makes and releases them; each controller owns
// a kinematic capsule actor in its scene (moved with it, so it pushes bodies
// and is found by queries like any actor).
//
// Positions are the capsule's centre in double precision. The unfiltered
// position is where the last move or setPosition left the capsule; the
// filtered one follows it by each move's sharpness (1: at once) and is
// where the capsule's actor is moved to.
//
// A move runs three passes, each a number of capsule sweeps kept a skin
// width off what they touch: up by the step offset plus the displacement's
// rise, sideways (sliding, at most four sweeps), down by the step offset
// plus the fall. A pass ends when the motion left is below the minimum
// distance. A surface whose normal's up part is below the slope limit is a
// wall. Sweeps see the shapes of the groups in the active-groups mask (bit n:
// group n) and skip triggers, the controller's own actor and controllers
// without collision.
#include <cstdint>

#include "Platform/Physics/PhysicsScene.h"

struct NxExtendedVec3
{
    double x = 0.0, y = 0.0, z = 0.0;
    NxExtendedVec3() {}
    NxExtendedVec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
};

enum NxControllerType
{
    NX_CONTROLLER_BOX = 0,
    NX_CONTROLLER_CAPSULE = 1,
};

enum NxHeightFieldAxis
{
    NX_X = 0,
    NX_Y = 1,
    NX_Z = 2,
};

enum NxCapsuleClimbingMode
{
    CLIMB_EASY = 0,
    CLIMB_CONSTRAINED = 1,
};

enum NxCCTInteractionFlag
{
    NXIF_INTERACTION_INCLUDE = 0,
    NXIF_INTERACTION_EXCLUDE = 1,
    NXIF_INTERACTION_USE_FILTER = 2,
};

enum NxControllerFlag
{
    NXCC_COLLISION_SIDES = 1,
    NXCC_COLLISION_UP = 2,
    NXCC_COLLISION_DOWN = 4,
};

enum NxControllerAction
{
    NX_ACTION_NONE = 0,
    NX_ACTION_PUSH = 1,
};

class NxController;

// One touched shape: where (in doubles), its normal, and the move's
// direction and length.
struct NxControllerShapeHit
{
    NxController* controller = nullptr;
    NxShape* shape = nullptr;
    NxExtendedVec3 worldPos;
    NxVec3 worldNormal;
    uint32_t id = 0;
    NxVec3 dir;
    float length = 0.0f;
};

struct NxControllersHit
{
    NxController* controller = nullptr;
    NxController* other = nullptr;
};

class NxUserControllerHitReport
{
public:
    virtual ~NxUserControllerHitReport() {}
    virtual NxControllerAction onShapeHit(const NxControllerShapeHit& hit) = 0;
    virtual NxControllerAction onControllerHit(const NxControllersHit& hit) = 0;
};

struct NxControllerDesc
{
    NxExtendedVec3 position;
    NxHeightFieldAxis upDirection = NX_Y;
    // The cosine of the steepest walkable slope.
    float slopeLimit = 0.707f;
    float skinWidth = 0.1f;
    float stepOffset = 0.5f;
    NxUserControllerHitReport* callback = nullptr;
    uint32_t interactionFlag = NXIF_INTERACTION_INCLUDE;
    void* userData = nullptr;
    const NxControllerType type;

    virtual ~NxControllerDesc() {}
    // A finite position, a slope limit in 0..1, a non-negative step offset
    // and skin width; only y as up.
    virtual bool isValid() const;

protected:
    explicit NxControllerDesc(NxControllerType t) : type(t) {}
};

struct NxCapsuleControllerDesc : NxControllerDesc
{
    float radius = 0.0f;
    // The cylinder between the caps.
    float height = 0.0f;
    NxCapsuleClimbingMode climbingMode = CLIMB_EASY;

    NxCapsuleControllerDesc() : NxControllerDesc(NX_CONTROLLER_CAPSULE) {}
    // Also: a radius and height above zero.
    bool isValid() const override;
};

class NxController
{
public:
    void* userData = nullptr;
    virtual ~NxController() {}
    // A displacement that is not finite moves nothing and leaves the flags 0.
    virtual void move(const NxVec3& displacement, uint32_t activeGroups, float minDistance, uint32_t& collisionFlags,
                      float sharpness = 1.0f) = 0;
    // A teleport: both positions and the actor, at once.
    virtual bool setPosition(const NxExtendedVec3& position) = 0;
    virtual const NxExtendedVec3& getPosition() const = 0;
    virtual const NxExtendedVec3& getFilteredPosition() const = 0;
    virtual const NxExtendedVec3& getDebugPosition() const = 0;
    virtual NxActor* getActor() const = 0;
    virtual void setStepOffset(float offset) = 0;
    virtual float getStepOffset() const = 0;
    // Without collision the controller's actor collides with nothing and
    // other controllers' sweeps pass through it.
    virtual void setCollision(bool enabled) = 0;
    virtual void setInteraction(NxCCTInteractionFlag flag) = 0;
    virtual NxCCTInteractionFlag getInteraction() const = 0;
    virtual NxControllerType getType() const = 0;
    // The scene changed under the controller: nothing is cached here.
    virtual void reportSceneChanged() = 0;
    // Capsule sweeps the last move made.
    virtual uint32_t getSweepCount() const = 0;
};

class NxCapsuleController : public NxController
{
public:
    virtual bool setRadius(float radius) = 0;
    virtual float getRadius() const = 0;
    virtual bool setHeight(float height) = 0;
    virtual float getHeight() const = 0;
    virtual void setClimbingMode(NxCapsuleClimbingMode mode) = 0;
};

class NxControllerManager
{
public:
    virtual ~NxControllerManager() {}
    // Null for an invalid description or a scene without room for its actor.
    virtual NxController* createController(NxScene* scene, const NxControllerDesc& desc) = 0;
    virtual void releaseController(NxController& controller) = 0;
    virtual uint32_t getNbControllers() const = 0;
    virtual NxController* getController(uint32_t index) = 0;
    virtual void purgeControllers() = 0;
    // Moves each controller's actor to its filtered position.
    virtual void updateControllers() = 0;
};

// The allocator takes the memory of the manager and its controllers.
NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator);
void NxReleaseControllerManager(NxControllerManager* manager);
