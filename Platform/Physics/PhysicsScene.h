#pragma once
// The kit's world: scenes of actors, an actor's body and shapes, materials,
// their descriptors, the kit's parameters, and the report interfaces the
// engine implements. No library type shows here: the library lives in the
// kit's sources.
//
// Choices of this kit the engine does not rely on:
// - Poses are rigid: a pose's rotation part is taken as a rotation.
// - Damping scales a velocity by max(0, 1 - damping x step) each step.
// - Static friction, the anisotropy direction and its two frictions are
//   kept with the material and read back; contacts use the dynamic friction.
// - Cone friction (actor flag 32) is kept and read back; the solver's
//   friction model does not change with it.
// - A shape pair counts as touching while one of its contact points lies
//   within the skin width (parameter 1); a trigger pair overlaps while a
//   point lies within zero.
#include <cstddef>
#include <cstdint>
#include <vector>

struct NxVec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    NxVec3() {}
    NxVec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
};

// Rotation as x, y, z, w; the identity by default.
struct NxQuat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    NxQuat() {}
    NxQuat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
};

// Row-major 3x3 rotation; the identity by default.
struct NxMat33
{
    float m[3][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
};

// Rotation then translation.
struct NxMat34
{
    NxMat33 M;
    NxVec3 t;
};

struct NxBounds3
{
    NxVec3 min, max;
};

NxMat33 NxMat33FromQuat(const NxQuat& q);
NxQuat NxQuatFromMat33(const NxMat33& m);

enum NxErrorCode
{
    NXE_NO_ERROR = 0,
    NXE_INVALID_PARAMETER = 1,
    NXE_INVALID_OPERATION = 2,
    NXE_OUT_OF_MEMORY = 3,
    NXE_INTERNAL_ERROR = 4,
    NXE_ASSERTION = 107,
    NXE_DB_INFO = 205,
    NXE_DB_WARNING = 206,
    NXE_DB_PRINT = 208,
};

enum NxAssertResponse
{
    NX_AR_CONTINUE = 0,
    NX_AR_IGNORE = 1,
    NX_AR_BREAKPOINT = 2,
};

// Kit parameters by number; any number below NX_PARAMS_NUM_VALUES is kept
// and read back, the named ones also act.
typedef uint32_t NxParameter;
enum : uint32_t
{
    NX_PENALTY_FORCE = 0,
    NX_SKIN_WIDTH = 1,
    NX_DEFAULT_SLEEP_LIN_VEL_SQUARED = 2,
    NX_DEFAULT_SLEEP_ANG_VEL_SQUARED = 3,
    NX_BOUNCE_THRESHOLD = 4,
    NX_DYN_FRICT_SCALING = 5,
    NX_STA_FRICT_SCALING = 6,
    NX_MAX_ANGULAR_VELOCITY = 7,
    NX_CONTINUOUS_CD = 8,
    NX_CCD_EPSILON = 73,
    NX_PARAMS_NUM_VALUES = 128,
};

enum NxForceMode
{
    NX_FORCE = 0,
    NX_IMPULSE = 1,
    NX_VELOCITY_CHANGE = 2,
    NX_SMOOTH_IMPULSE = 3,
    NX_SMOOTH_VELOCITY_CHANGE = 4,
    NX_ACCELERATION = 5,
};

enum NxBodyFlag
{
    NX_BF_DISABLE_GRAVITY = 1,
    NX_BF_FROZEN_POS_X = 2,
    NX_BF_FROZEN_POS_Y = 4,
    NX_BF_FROZEN_POS_Z = 8,
    NX_BF_FROZEN_ROT_X = 16,
    NX_BF_FROZEN_ROT_Y = 32,
    NX_BF_FROZEN_ROT_Z = 64,
    NX_BF_KINEMATIC = 128,
};

enum NxActorFlag
{
    NX_AF_DISABLE_COLLISION = 1,
    NX_AF_FORCE_CONE_FRICTION = 32,
};

enum NxShapeFlag
{
    NX_TRIGGER_ON_ENTER = 1,
    NX_TRIGGER_ON_LEAVE = 2,
    NX_TRIGGER_ON_STAY = 4,
    NX_TRIGGER_ENABLE = 7,
    NX_SF_DISABLE_RAYCASTING = 0x40,
    NX_SF_DYNAMIC_DYNAMIC_CCD = 0x2000,
};
typedef uint32_t NxTriggerFlag;

enum NxContactPairFlag
{
    NX_IGNORE_PAIR = 1,
    NX_NOTIFY_ON_START_TOUCH = 2,
    NX_NOTIFY_ON_END_TOUCH = 4,
    NX_NOTIFY_ON_TOUCH = 8,
};

// Shapes of a contact stream's pair that were released before the report.
enum NxShapePairStreamFlags
{
    NX_SF_IS_INVALID_FIRST = 8,
    NX_SF_IS_INVALID_SECOND = 16,
};

enum NxCombineMode
{
    NX_CM_AVERAGE = 0,
    NX_CM_MIN = 1,
    NX_CM_MULTIPLY = 2,
    NX_CM_MAX = 3,
};

enum NxMaterialFlag
{
    NX_MF_ANISOTROPIC = 1,
    NX_MF_DISABLE_FRICTION = 0x10,
};

enum NxShapeType
{
    NX_SHAPE_SPHERE = 1,
    NX_SHAPE_BOX = 2,
    NX_SHAPE_CAPSULE = 3,
    NX_SHAPE_CONVEX = 5,
    NX_SHAPE_MESH = 6,
    NX_SHAPE_HEIGHTFIELD = 7,
};

// A mesh shape's flags: contacts with a triangle mesh are bent to the
// triangles' faces where two triangles meet, so spheres roll across seams.
enum NxMeshShapeFlag
{
    NX_MESH_SMOOTH_SPHERE_COLLISIONS = 1,
};

// A capsule's flags: a swept capsule is a probe along its segment; it adds
// no mass to its actor.
enum NxCapsuleShapeFlag
{
    NX_SWEPT_SHAPE = 1,
};

enum NxSceneFlags
{
    NX_SF_DISABLE_SCENE_MUTEX = 1,
    NX_SF_SIMULATE_SEPARATE_THREAD = 4,
};

enum NxTimeStepMethod
{
    NX_TIMESTEP_FIXED = 0,
    NX_TIMESTEP_VARIABLE = 1,
};

enum NxSimulationStatus
{
    NX_RIGID_BODY_FINISHED = 1,
};

class NxActor;
class NxShape;
class NxScene;

// ------------------------------------------------------------ queries

// Which actors' shapes a query looks at.
enum NxShapesType
{
    NX_STATIC_SHAPES = 1,
    NX_DYNAMIC_SHAPES = 2,
    NX_ALL_SHAPES = 3,
};

// Sweep flags: static and dynamic shapes, and every hit rather than the
// closest.
enum NxSweepFlags
{
    NX_SF_STATICS = 1,
    NX_SF_DYNAMICS = 2,
    NX_SF_ALL_HITS = 8,
};

// A world ray: origin and unit direction.
struct NxRay
{
    NxVec3 orig, dir;
    NxRay() {}
    NxRay(const NxVec3& origin, const NxVec3& direction) : orig(origin), dir(direction) {}
};

struct NxSphere
{
    NxVec3 center;
    float radius = 0.0f;
    NxSphere() {}
    NxSphere(const NxVec3& c, float r) : center(c), radius(r) {}
};

// The segment p0-p1 swollen by the radius.
struct NxCapsule
{
    NxVec3 p0, p1;
    float radius = 0.0f;
    NxCapsule() {}
    NxCapsule(const NxVec3& a, const NxVec3& b, float r) : p0(a), p1(b), radius(r) {}
};

// A ray's hit: the face ID is the triangle's index in a triangle mesh (0 for
// primitives), u and v the hit's barycentric place in that triangle.
struct NxRaycastHit
{
    NxShape* shape = nullptr;
    NxVec3 worldImpact;
    NxVec3 worldNormal;
    uint32_t faceID = 0;
    float distance = 0.0f;
    float u = 0.0f, v = 0.0f;
    uint16_t materialIndex = 0;
};

// A sweep's hit: t is the fraction of the motion travelled.
struct NxSweepQueryHit
{
    float t = 0.0f;
    NxShape* hitShape = nullptr;
    NxShape* sweepShape = nullptr;
    void* userData = nullptr;
    uint32_t faceID = 0;
    NxVec3 point;
    NxVec3 normal;
};

class NxUserRaycastReport
{
public:
    virtual ~NxUserRaycastReport() {}
    // False stops the query.
    virtual bool onHit(const NxRaycastHit& hit) = 0;
};

template <class T> class NxUserEntityReport
{
public:
    virtual ~NxUserEntityReport() {}
    // A batch of entities; false stops the query.
    virtual bool onEvent(uint32_t count, T* entities) = 0;
};
class NxMaterial;
class NxJoint;
struct NxJointDesc;

// A closed triangle mesh that stands for a fast body's shape in its
// continuous collision sweep.
class NxCCDSkeleton
{
public:
    virtual ~NxCCDSkeleton() {}
};

typedef uint16_t NxCollisionGroup;
typedef uint16_t NxMaterialIndex;
typedef uint16_t NxActorGroup;

// ------------------------------------------------------------ callbacks

class NxUserOutputStream
{
public:
    virtual ~NxUserOutputStream() {}
    virtual void reportError(NxErrorCode code, const char* message, const char* file, int line) = 0;
    virtual NxAssertResponse reportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void print(const char* message) = 0;
};

class NxUserAllocator
{
public:
    virtual ~NxUserAllocator() {}
    virtual void* mallocDEBUG(size_t size, const char* fileName, int line) = 0;
    virtual void* mallocDEBUG(size_t size, const char* fileName, int line, const char* className, int type) = 0;
    virtual void* malloc(size_t size) = 0;
    virtual void* malloc(size_t size, int type) = 0;
    virtual void* realloc(void* memory, size_t size) = 0;
    virtual void free(void* memory) = 0;
};

class NxUserTriggerReport
{
public:
    virtual ~NxUserTriggerReport() {}
    virtual void onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status) = 0;
};

// One touching shape pair of a contact report: its shapes (null when
// released, flagged in shapeFlags), its patches with their normals (the
// direction that pushes the first actor away from the second) and points.
struct NxContactPatch
{
    NxVec3 normal;
    std::vector<NxVec3> points;
    std::vector<float> separations;
};

struct NxContactShapePair
{
    NxShape* shapes[2] = { nullptr, nullptr };
    uint32_t shapeFlags = 0;
    std::vector<NxContactPatch> patches;
};

typedef const std::vector<NxContactShapePair>* NxConstContactStream;

class NxContactStreamIterator
{
public:
    explicit NxContactStreamIterator(NxConstContactStream stream) : m_Stream(stream) {}
    bool goNextPair();
    NxShape* getShape(int index) const;
    uint32_t getShapeFlags() const;
    uint32_t getNumPatches() const;
    bool goNextPatch();
    const NxVec3& getPatchNormal() const;
    uint32_t getNumPoints() const;
    bool goNextPoint();
    const NxVec3& getPoint() const;
    float getSeparation() const;

private:
    NxConstContactStream m_Stream;
    long m_Pair = -1;
    long m_Patch = -1;
    long m_Point = -1;
};

struct NxContactPair
{
    NxActor* actors[2] = { nullptr, nullptr };
    NxConstContactStream stream = nullptr;
    NxVec3 sumNormalForce;
    NxVec3 sumFrictionForce;
    bool isDeletedActor[2] = { false, false };
};

class NxUserContactReport
{
public:
    virtual ~NxUserContactReport() {}
    virtual void onContactNotify(NxContactPair& pair, uint32_t events) = 0;
};

class NxUserNotify
{
public:
    virtual ~NxUserNotify() {}
    // True lets the kit release the broken joint itself.
    virtual bool onJointBreak(float breakingImpulse, NxJoint& brokenJoint) = 0;
    virtual void onWake(NxActor** actors, uint32_t count) = 0;
    virtual void onSleep(NxActor** actors, uint32_t count) = 0;
};

// ------------------------------------------------------------ descriptors

struct NxMaterialDesc
{
    float dynamicFriction;
    float staticFriction;
    float restitution;
    float dynamicFrictionV;
    float staticFrictionV;
    NxVec3 dirOfAnisotropy;
    uint32_t flags;
    uint32_t frictionCombineMode;
    uint32_t restitutionCombineMode;

    NxMaterialDesc() { setToDefault(); }
    void setToDefault();
    // Finite frictions at or above 0, restitution in [0, 1], a unit
    // anisotropy direction when the flag is set.
    bool isValid() const;
};

struct NxShapeDesc
{
    NxShapeType type;
    NxMat34 localPose;
    uint32_t shapeFlags = 0;
    NxCollisionGroup group = 0;
    NxMaterialIndex materialIndex = 0;
    void* userData = nullptr;
    NxCCDSkeleton* ccdSkeleton = nullptr;

    virtual ~NxShapeDesc() {}
    // A finite pose with a rotation part and a positive, finite size.
    virtual bool isValid() const;

protected:
    explicit NxShapeDesc(NxShapeType shapeType) : type(shapeType) {}
};

struct NxBoxShapeDesc : NxShapeDesc
{
    // Half extents.
    NxVec3 dimensions;
    NxBoxShapeDesc() : NxShapeDesc(NX_SHAPE_BOX) {}
    bool isValid() const override;
};

struct NxSphereShapeDesc : NxShapeDesc
{
    float radius = 1.0f;
    NxSphereShapeDesc() : NxShapeDesc(NX_SHAPE_SPHERE) {}
    bool isValid() const override;
};

// Along the shape's y axis; height is the cylinder part between the caps.
struct NxCapsuleShapeDesc : NxShapeDesc
{
    float radius = 1.0f;
    float height = 1.0f;
    uint32_t flags = 0;
    NxCapsuleShapeDesc() : NxShapeDesc(NX_SHAPE_CAPSULE) {}
    bool isValid() const override;
};

class NxConvexMesh;
class NxTriangleMesh;

// A kit convex mesh made by the SDK; the mesh outlives its shapes.
struct NxConvexShapeDesc : NxShapeDesc
{
    NxConvexMesh* meshData = nullptr;
    uint32_t meshFlags = 0;
    NxConvexShapeDesc() : NxShapeDesc(NX_SHAPE_CONVEX) {}
    bool isValid() const override;
};

// A kit triangle mesh made by the SDK. On a dynamic actor it collides with
// convex shapes, not with other triangle meshes, and weighs as its bounds.
struct NxTriangleMeshShapeDesc : NxShapeDesc
{
    NxTriangleMesh* meshData = nullptr;
    uint32_t meshFlags = 0;
    uint32_t meshPagingMode = 0;
    NxTriangleMeshShapeDesc() : NxShapeDesc(NX_SHAPE_MESH) {}
    bool isValid() const override;
};

class NxHeightField;

// A kit height field made by the SDK: sample (row, column) stands at
// (row x rowScale, height x heightScale, column x columnScale) in the shape,
// rows along its x axis and columns along z. Static actors only. The kit
// makes no holes: the hole material and the samples' materials are kept
// with the field and never cut the surface.
struct NxHeightFieldShapeDesc : NxShapeDesc
{
    NxHeightField* heightField = nullptr;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;
    // The bits above the samples' seven of their material index.
    NxMaterialIndex materialIndexHighBits = 0;
    NxMaterialIndex holeMaterial = 0;
    // NX_MESH_SMOOTH_SPHERE_COLLISIONS is kept and read back.
    uint32_t meshFlags = 0;
    NxHeightFieldShapeDesc() : NxShapeDesc(NX_SHAPE_HEIGHTFIELD) {}
    // A field and positive, finite scales.
    bool isValid() const override;
};

struct NxBodyDesc
{
    // The mass frame in the actor: centre of mass and principal axes.
    NxMat34 massLocalPose;
    NxVec3 massSpaceInertia;
    float mass;
    NxVec3 linearVelocity;
    NxVec3 angularVelocity;
    float wakeUpCounter;
    float linearDamping;
    float angularDamping;
    float maxAngularVelocity;
    // Negative: the scene's default (parameters 2 and 3).
    float sleepLinearVelocity;
    float sleepAngularVelocity;
    uint32_t solverIterationCount;
    uint32_t flags;

    NxBodyDesc() { setToDefault(); }
    void setToDefault();
    // A positive, finite mass and inertia (or all zero, filled from the
    // shapes), finite velocities and damping at or above 0.
    bool isValid() const;
};

struct NxActorDesc
{
    std::vector<const NxShapeDesc*> shapes;
    // Null: a static actor.
    const NxBodyDesc* body = nullptr;
    // Used with a body whose mass and inertia are zero.
    float density = 0.0f;
    NxMat34 globalPose;
    uint32_t flags = 0;
    NxActorGroup group = 0;
    void* userData = nullptr;

    void setToDefault() { *this = NxActorDesc(); }
    // Valid shapes, a finite pose, and a static actor at least one shape.
    bool isValid() const;
};

struct NxSceneDesc
{
    NxVec3 gravity;
    float maxTimestep = 1.0f / 60.0f;
    uint32_t maxIter = 8;
    NxTimeStepMethod timeStepMethod = NX_TIMESTEP_FIXED;
    uint32_t flags = NX_SF_SIMULATE_SEPARATE_THREAD | NX_SF_DISABLE_SCENE_MUTEX;
};

// ------------------------------------------------------------ objects

class NxMaterial
{
public:
    void* userData = nullptr;
    virtual ~NxMaterial() {}
    virtual NxMaterialIndex getMaterialIndex() = 0;
    virtual void loadFromDesc(const NxMaterialDesc& description) = 0;
    virtual void saveToDesc(NxMaterialDesc& description) const = 0;
    virtual void setDynamicFriction(float value) = 0;
    virtual float getDynamicFriction() const = 0;
    virtual void setStaticFriction(float value) = 0;
    virtual float getStaticFriction() const = 0;
    virtual void setRestitution(float value) = 0;
    virtual float getRestitution() const = 0;
    virtual void setDynamicFrictionV(float value) = 0;
    virtual float getDynamicFrictionV() const = 0;
    virtual void setStaticFrictionV(float value) = 0;
    virtual float getStaticFrictionV() const = 0;
    virtual void setDirOfAnisotropy(const NxVec3& direction) = 0;
    virtual NxVec3 getDirOfAnisotropy() const = 0;
    virtual void setFlags(uint32_t flags) = 0;
    virtual uint32_t getFlags() const = 0;
    virtual void setFrictionCombineMode(NxCombineMode mode) = 0;
    virtual NxCombineMode getFrictionCombineMode() const = 0;
    virtual void setRestitutionCombineMode(NxCombineMode mode) = 0;
    virtual NxCombineMode getRestitutionCombineMode() const = 0;
};

class NxShape
{
public:
    void* userData = nullptr;
    virtual ~NxShape() {}
    virtual NxActor& getActor() const = 0;
    virtual NxShapeType getType() const = 0;
    virtual void setLocalPose(const NxMat34& pose) = 0;
    virtual NxMat34 getLocalPose() const = 0;
    virtual void setGlobalPose(const NxMat34& pose) = 0;
    virtual NxMat34 getGlobalPose() const = 0;
    virtual void setGroup(NxCollisionGroup group) = 0;
    virtual NxCollisionGroup getGroup() const = 0;
    virtual void setMaterial(NxMaterialIndex index) = 0;
    virtual NxMaterialIndex getMaterial() const = 0;
    virtual void setFlag(NxShapeFlag flag, bool value) = 0;
    virtual bool getFlag(NxShapeFlag flag) const = 0;
    virtual uint32_t getFlags() const = 0;
    virtual void getWorldBounds(NxBounds3& bounds) const = 0;
    virtual NxCCDSkeleton* getCCDSkeleton() const = 0;
    virtual void setCCDSkeleton(NxCCDSkeleton* skeleton) = 0;
    // Box half extents, sphere radius, capsule radius and cylinder height.
    virtual void setDimensions(const NxVec3& halfExtents) = 0;
    virtual NxVec3 getDimensions() const = 0;
    virtual void setRadius(float radius) = 0;
    virtual float getRadius() const = 0;
    virtual void setHeight(float height) = 0;
    virtual float getHeight() const = 0;
    // A mesh shape's kit mesh and mesh flags (null and 0 for the others).
    virtual NxConvexMesh* getConvexMesh() const { return nullptr; }
    virtual NxTriangleMesh* getTriangleMesh() const { return nullptr; }
    virtual uint32_t getMeshFlags() const { return 0; }
    // A height-field shape's field (null for the others).
    virtual NxHeightField* getHeightField() const { return nullptr; }

    // This shape alone, whatever its flags and group; firstHit takes any
    // hit rather than the closest.
    virtual bool raycast(const NxRay& worldRay, float maxDist, uint32_t hintFlags, NxRaycastHit& hit,
                         bool firstHit) const = 0;
    // The exact test: the shape and the sphere share a point.
    virtual bool checkOverlapSphere(const NxSphere& sphere) const = 0;
};

class NxActor
{
public:
    void* userData = nullptr;
    virtual ~NxActor() {}
    virtual NxScene& getScene() const = 0;

    virtual uint32_t getNbShapes() const = 0;
    virtual NxShape* const* getShapes() const = 0;
    // Null (and an error report) for an invalid description.
    virtual NxShape* createShape(const NxShapeDesc& description) = 0;
    virtual void releaseShape(NxShape& shape) = 0;

    virtual bool isDynamic() const = 0;
    virtual void setGroup(NxActorGroup group) = 0;
    virtual NxActorGroup getGroup() const = 0;
    virtual void raiseActorFlag(NxActorFlag flag) = 0;
    virtual void clearActorFlag(NxActorFlag flag) = 0;
    virtual bool readActorFlag(NxActorFlag flag) const = 0;

    // The actor's own frame (not its mass frame).
    virtual void setGlobalPose(const NxMat34& pose) = 0;
    virtual void setGlobalPosition(const NxVec3& position) = 0;
    virtual void setGlobalOrientation(const NxMat33& orientation) = 0;
    virtual void setGlobalOrientationQuat(const NxQuat& orientation) = 0;
    virtual NxMat34 getGlobalPose() const = 0;
    virtual NxVec3 getGlobalPosition() const = 0;
    virtual NxMat33 getGlobalOrientation() const = 0;
    virtual NxQuat getGlobalOrientationQuat() const = 0;
    // Kinematic bodies only: reached during the next step.
    virtual void moveGlobalPose(const NxMat34& pose) = 0;
    virtual void moveGlobalPosition(const NxVec3& position) = 0;
    virtual void moveGlobalOrientation(const NxMat33& orientation) = 0;
    virtual void moveGlobalOrientationQuat(const NxQuat& orientation) = 0;

    // The body; a static actor ignores these and answers zeros.
    virtual void raiseBodyFlag(NxBodyFlag flag) = 0;
    virtual void clearBodyFlag(NxBodyFlag flag) = 0;
    virtual bool readBodyFlag(NxBodyFlag flag) const = 0;
    virtual bool saveBodyToDesc(NxBodyDesc& description) const = 0;
    virtual void setMass(float mass) = 0;
    virtual float getMass() const = 0;
    virtual void setMassSpaceInertiaTensor(const NxVec3& inertia) = 0;
    virtual NxVec3 getMassSpaceInertiaTensor() const = 0;
    virtual void setCMassOffsetLocalPosition(const NxVec3& position) = 0;
    virtual void setCMassOffsetLocalOrientation(const NxMat33& orientation) = 0;
    virtual NxVec3 getCMassLocalPosition() const = 0;
    virtual NxMat33 getCMassLocalOrientation() const = 0;
    virtual NxVec3 getCMassGlobalPosition() const = 0;
    // Mass, centre and inertia from the solid shapes: each shape's share of
    // totalMass by volume when totalMass > 0, else density x volume.
    virtual bool updateMassFromShapes(float density, float totalMass) = 0;
    virtual void setLinearVelocity(const NxVec3& velocity) = 0;
    virtual NxVec3 getLinearVelocity() const = 0;
    virtual void setAngularVelocity(const NxVec3& velocity) = 0;
    virtual NxVec3 getAngularVelocity() const = 0;
    virtual void setLinearDamping(float damping) = 0;
    virtual float getLinearDamping() const = 0;
    virtual void setAngularDamping(float damping) = 0;
    virtual float getAngularDamping() const = 0;
    virtual void setMaxAngularVelocity(float velocity) = 0;
    virtual float getMaxAngularVelocity() const = 0;
    virtual void setSolverIterationCount(uint32_t count) = 0;
    virtual uint32_t getSolverIterationCount() const = 0;
    virtual void setSleepLinearVelocity(float velocity) = 0;
    virtual float getSleepLinearVelocity() const = 0;
    virtual void setSleepAngularVelocity(float velocity) = 0;
    virtual float getSleepAngularVelocity() const = 0;
    virtual NxVec3 getPointVelocity(const NxVec3& worldPoint) const = 0;
    virtual NxVec3 getLocalPointVelocity(const NxVec3& localPoint) const = 0;
    virtual bool isSleeping() const = 0;
    virtual void putToSleep() = 0;
    virtual void wakeUp(float wakeCounter) = 0;

    virtual void addForce(const NxVec3& force, NxForceMode mode, bool wakeUp) = 0;
    virtual void addLocalForce(const NxVec3& force, NxForceMode mode, bool wakeUp) = 0;
    virtual void addTorque(const NxVec3& torque, NxForceMode mode, bool wakeUp) = 0;
    virtual void addLocalTorque(const NxVec3& torque, NxForceMode mode, bool wakeUp) = 0;
    virtual void addForceAtPos(const NxVec3& force, const NxVec3& position, NxForceMode mode, bool wakeUp) = 0;
    virtual void addForceAtLocalPos(const NxVec3& force, const NxVec3& position, NxForceMode mode, bool wakeUp) = 0;
    virtual void addLocalForceAtPos(const NxVec3& force, const NxVec3& position, NxForceMode mode, bool wakeUp) = 0;
    virtual void addLocalForceAtLocalPos(const NxVec3& force, const NxVec3& position, NxForceMode mode,
                                         bool wakeUp) = 0;

    // Every shape of the actor moved along motion; the actor's own shapes
    // are never hit. Answers the number of hits written to hits.
    virtual uint32_t linearSweep(const NxVec3& motion, uint32_t flags, void* userData, uint32_t maxHits,
                                 NxSweepQueryHit* hits, void* callback) = 0;
};

class NxScene
{
public:
    void* userData = nullptr;
    virtual ~NxScene() {}

    // Null (and an error report) for an invalid description.
    virtual NxActor* createActor(const NxActorDesc& description) = 0;
    virtual void releaseActor(NxActor& actor) = 0;
    virtual uint32_t getNbActors() const = 0;
    virtual uint32_t getNbStaticShapes() const = 0;
    virtual uint32_t getNbDynamicShapes() const = 0;
    // Joints (Platform/Physics/PhysicsJoints.h): null (and an error report)
    // for an invalid descriptor. A released actor leaves its joints unbound.
    virtual NxJoint* createJoint(const NxJointDesc& description) = 0;
    virtual void releaseJoint(NxJoint& joint) = 0;
    virtual uint32_t getNbJoints() const = 0;

    // Index 0 exists from the start and is the default of every shape.
    virtual NxMaterial* createMaterial(const NxMaterialDesc& description) = 0;
    virtual void releaseMaterial(NxMaterial& material) = 0;
    virtual NxMaterial* getMaterialFromIndex(NxMaterialIndex index) = 0;
    virtual uint32_t getNbMaterials() const = 0;

    virtual void setGravity(const NxVec3& gravity) = 0;
    virtual void getGravity(NxVec3& gravity) const = 0;
    virtual void setTiming(float maxTimestep, uint32_t maxIter, NxTimeStepMethod method) = 0;

    virtual void setActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2, uint32_t flags) = 0;
    virtual uint32_t getActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2) const = 0;
    // Groups 0-31; every pair collides by default.
    virtual void setGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2, bool enable) = 0;
    virtual bool getGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2) const = 0;
    virtual void setShapePairFlags(NxShape& shape1, NxShape& shape2, uint32_t flags) = 0;
    virtual uint32_t getShapePairFlags(NxShape& shape1, NxShape& shape2) const = 0;

    virtual void setUserTriggerReport(NxUserTriggerReport* report) = 0;
    virtual NxUserTriggerReport* getUserTriggerReport() const = 0;
    virtual void setUserContactReport(NxUserContactReport* report) = 0;
    virtual NxUserContactReport* getUserContactReport() const = 0;
    virtual void setUserNotify(NxUserNotify* notify) = 0;
    virtual NxUserNotify* getUserNotify() const = 0;

    // One step of elapsedTime (0: collision detection and reports only);
    // fetchResults hands the step's reports to the installed report
    // objects on the calling thread.
    // Queries. activeGroups: bit n selects shapes of group n. Rays skip
    // shapes with the disable-raycasting flag; sweeps and overlaps do not.
    // Non-finite inputs, or a negative radius or distance, find nothing.
    virtual NxShape* raycastClosestShape(const NxRay& worldRay, NxShapesType shapeType, NxRaycastHit& hit,
                                         uint32_t activeGroups, float maxDist, uint32_t hintFlags) const = 0;
    virtual bool raycastAnyShape(const NxRay& worldRay, NxShapesType shapeType, uint32_t activeGroups,
                                 float maxDist) const = 0;
    // Hits in the library's traversal order; answers their number.
    virtual uint32_t raycastAllShapes(const NxRay& worldRay, NxUserRaycastReport& report, NxShapesType shapeType,
                                      uint32_t activeGroups, float maxDist, uint32_t hintFlags) const = 0;
    // Coarse candidates: shapes whose world bounds meet the sphere's. They go
    // to shapes (up to maxShapes) or, with a report, to it in batches.
    virtual uint32_t overlapSphereShapes(const NxSphere& sphere, NxShapesType shapeType, uint32_t maxShapes,
                                         NxShape** shapes, NxUserEntityReport<NxShape*>* report,
                                         uint32_t activeGroups) = 0;
    virtual bool checkOverlapSphere(const NxSphere& sphere, NxShapesType shapeType, uint32_t activeGroups) = 0;
    virtual bool checkOverlapCapsule(const NxCapsule& capsule, NxShapesType shapeType, uint32_t activeGroups) = 0;
    virtual uint32_t linearCapsuleSweep(const NxCapsule& capsule, const NxVec3& motion, uint32_t flags,
                                        void* userData, uint32_t maxHits, NxSweepQueryHit* hits, void* callback,
                                        uint32_t activeGroups) = 0;

    virtual void simulate(float elapsedTime) = 0;
    virtual bool flushStream() = 0;
    virtual bool fetchResults(NxSimulationStatus status, bool block) = 0;
    virtual void flushCaches() = 0;
};
