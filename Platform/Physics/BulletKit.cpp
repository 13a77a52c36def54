// The kit over Bullet: one dynamics world per scene, stepped once per
// simulate call on the calling thread. Every actor is a rigid body whose
// collision shape is a compound of the actor's shapes, so that an actor's
// own frame and its mass frame (where the library keeps a body) stay apart.
#include "Platform/Physics/PhysicsKit.h"
#include "Platform/Physics/BulletKitParts.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Platform/Physics/CookedMesh.h"

namespace
{
const char kKitFile[] = "Platform/Physics/BulletKit.cpp";
// A new wake counter, and the time slow bodies take to fall asleep.
const float kDefaultWakeCounter = 0.4f;

// The host's allocator, or null for the C heap. KitAlloc and KitFree look at it when they are
// called, so a block must go back while the allocator that handed it out is still in place.
NxUserAllocator* gAllocator = nullptr;

void* KitAlloc(size_t size)
{
    return gAllocator != nullptr ? gAllocator->malloc(size) : std::malloc(size);
}

void KitFree(void* memory)
{
    if (gAllocator != nullptr)
        gAllocator->free(memory);
    else
        std::free(memory);
}

// Turns away NaN and both infinities. The setters pass their input through these overloads first,
// because one NaN in a pose or a velocity would spread through the solver to the bodies it
// touches.
bool Finite(float v)
{
    return std::isfinite(v);
}

bool Finite(const NxVec3& v)
{
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}

// A quaternion must also have some length, because ToBt divides by it: (0, 0, 0, 0) is refused,
// while (0, 0, 0, 2) passes and becomes the identity once normalised.
bool Finite(const NxQuat& q)
{
    return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w) && (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w) > 0;
}

// Looks at the nine numbers one by one and not at whether they form a rotation; the pose
// conversion below takes care of small deviations.
bool Finite(const NxMat33& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!Finite(m.m[r][c]))
                return false;
    return true;
}

bool Finite(const NxMat34& m)
{
    return Finite(m.M) && Finite(m.t);
}

btVector3 ToBt(const NxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

NxVec3 ToNx(const btVector3& v)
{
    return NxVec3(v.x(), v.y(), v.z());
}

// The library's constructor takes its elements row by row, so m[r][c] keeps its place and no
// transpose is needed here or on the way back.
btMatrix3x3 ToBt(const NxMat33& m)
{
    return btMatrix3x3(m.m[0][0], m.m[0][1], m.m[0][2], m.m[1][0], m.m[1][1], m.m[1][2], m.m[2][0], m.m[2][1],
                       m.m[2][2]);
}

NxMat33 ToNx(const btMatrix3x3& b)
{
    NxMat33 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] = b[r][c];
    return m;
}

// Normalising needs a length above zero, so callers check the quaternion with Finite first.
btQuaternion ToBt(const NxQuat& q)
{
    btQuaternion b(q.x, q.y, q.z, q.w);
    return b.normalized();
}

NxQuat ToNx(const btQuaternion& q)
{
    return NxQuat(q.x(), q.y(), q.z(), q.w());
}

btTransform ToBt(const NxMat34& m)
{
    // Orthonormalised through a quaternion, so that a rotation with rounding
    // noise stays a rotation.
    btQuaternion q;
    ToBt(m.M).getRotation(q);
    return btTransform(q.normalized(), ToBt(m.t));
}

NxMat34 ToNx(const btTransform& t)
{
    NxMat34 m;
    m.M = ToNx(t.getBasis());
    m.t = ToNx(t.getOrigin());
    return m;
}

class KitSDK;
class KitScene;
class KitActor;

// ------------------------------------------------------------ materials

class KitMaterial final : public NxMaterial
{
public:
    KitMaterial(NxMaterialIndex index, const NxMaterialDesc& desc) : m_Index(index), m_Desc(desc) {}
    NxMaterialIndex getMaterialIndex() override { return m_Index; }
    void loadFromDesc(const NxMaterialDesc& desc) override { m_Desc = desc; }
    void saveToDesc(NxMaterialDesc& desc) const override { desc = m_Desc; }
    void setDynamicFriction(float v) override { m_Desc.dynamicFriction = v; }
    float getDynamicFriction() const override { return m_Desc.dynamicFriction; }
    void setStaticFriction(float v) override { m_Desc.staticFriction = v; }
    float getStaticFriction() const override { return m_Desc.staticFriction; }
    void setRestitution(float v) override { m_Desc.restitution = v; }
    float getRestitution() const override { return m_Desc.restitution; }
    void setDynamicFrictionV(float v) override { m_Desc.dynamicFrictionV = v; }
    float getDynamicFrictionV() const override { return m_Desc.dynamicFrictionV; }
    void setStaticFrictionV(float v) override { m_Desc.staticFrictionV = v; }
    float getStaticFrictionV() const override { return m_Desc.staticFrictionV; }
    void setDirOfAnisotropy(const NxVec3& d) override { m_Desc.dirOfAnisotropy = d; }
    NxVec3 getDirOfAnisotropy() const override { return m_Desc.dirOfAnisotropy; }
    void setFlags(uint32_t flags) override { m_Desc.flags = flags; }
    uint32_t getFlags() const override { return m_Desc.flags; }
    void setFrictionCombineMode(NxCombineMode mode) override { m_Desc.frictionCombineMode = mode; }
    NxCombineMode getFrictionCombineMode() const override
    {
        return static_cast<NxCombineMode>(m_Desc.frictionCombineMode);
    }
    void setRestitutionCombineMode(NxCombineMode mode) override { m_Desc.restitutionCombineMode = mode; }
    NxCombineMode getRestitutionCombineMode() const override
    {
        return static_cast<NxCombineMode>(m_Desc.restitutionCombineMode);
    }
    // GatherContacts reads the description through this on every step, so a changed friction or
    // restitution acts from the next step without touching a body or a shape.
    const NxMaterialDesc& Desc() const { return m_Desc; }

private:
    // The slot in KitScene::m_Materials. Shapes name their material by this number and hold no
    // pointer to it.
    NxMaterialIndex m_Index;
    NxMaterialDesc m_Desc;
};

// When the two materials ask for different modes, the one with the larger number decides for both.
// With 0.5 and 1.0 the average gives 0.75, the minimum 0.5 and the product 0.5; a mode without a
// case of its own gives the maximum, 1.0.
float Combine(float a, float b, uint32_t modeA, uint32_t modeB)
{
    switch (std::max(modeA, modeB))
    {
    case NX_CM_AVERAGE:
        return (a + b) * 0.5f;
    case NX_CM_MIN:
        return std::min(a, b);
    case NX_CM_MULTIPLY:
        return a * b;
    default:
        return std::max(a, b);
    }
}

// ------------------------------------------------------------ skeletons

class KitSkeleton final : public NxCCDSkeleton
{
public:
    explicit KitSkeleton(float radius) : m_Radius(radius) {}
    // The sweep's sphere: the smallest half extent of the skeleton's points.
    float m_Radius;
};

// ------------------------------------------------------------ meshes

// A created mesh's points and triangles with the library's shape over them;
// shapes share it, and it lives while the mesh or any shape holds it.
struct MeshGeometry
{
    // The index array below points into these vectors, so they must not change size once it is
    // made. The order of the members matters too: they are destroyed from the last to the first,
    // so the shape goes before the array and the array before the data.
    CookedMesh data;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btCollisionShape> shape;
    // The seams' edge angles, made when a smooth-sphere shape first asks.
    std::unique_ptr<btTriangleInfoMap> edges;

    // The triangle's corners in the mesh's frame.
    void Corners(int triangle, btVector3 out[3]) const
    {
        // Three indices make a triangle and three floats a point. Corner 1 of triangle 2 is
        // triangles[7]; if that holds 5, the corner is floats 15, 16 and 17.
        for (int c = 0; c < 3; ++c)
        {
            const float* p = &data.points[(size_t)data.triangles[(size_t)triangle * 3 + c] * 3];
            out[c] = btVector3(p[0], p[1], p[2]);
        }
    }
};

class KitTriangleMesh final : public NxTriangleMesh
{
public:
    explicit KitTriangleMesh(std::shared_ptr<MeshGeometry> geometry) : m_Geometry(std::move(geometry)) {}
    std::shared_ptr<MeshGeometry> m_Geometry;
};

class KitConvexMesh final : public NxConvexMesh
{
public:
    explicit KitConvexMesh(std::shared_ptr<MeshGeometry> geometry) : m_Geometry(std::move(geometry)) {}
    std::shared_ptr<MeshGeometry> m_Geometry;
};

// ------------------------------------------------------------ height fields

class KitShape;

// A field's samples as the kit keeps them (row after row, the column
// fastest) and its heights in the library's order: the library walks its
// grid with the first index fastest along the shape's x axis, so the row
// (world X) is fastest there, and world X stays world X. The library keeps
// a pointer to the heights and copies nothing: the field and every shape
// made on it share this record, which lives while any of them holds it.
struct HeightFieldGeometry
{
    // Both vectors below hold rows * columns entries, in different orders, and Store is what keeps
    // them in step.
    uint32_t rows = 0;
    uint32_t columns = 0;
    std::vector<NxHeightFieldSample> samples;
    std::vector<short> heights;
    // The range is in raw sample units; MakeCollisionShape multiplies it by the shape's height
    // scale, which can differ between shapes on the same field.
    short lowest = 0;
    short highest = 0;
    // The first sample's tessellation flag, which splits every cell.
    bool diagonalFromFirstSample = true;
    // The shapes whose library shapes point into the heights.
    std::set<KitShape*> shapes;

    // Writes one sample in both orders. With 3 rows and 4 columns, row 1 and column 2 go to
    // samples[1 * 4 + 2 = 6] and heights[2 * 3 + 1 = 7]. The caller keeps row and column in range
    // and calls UpdateRangeAndSplit once its writes are done.
    void Store(uint32_t row, uint32_t column, const NxHeightFieldSample& sample)
    {
        samples[(size_t)row * columns + column] = sample;
        heights[(size_t)column * rows + row] = sample.height;
    }
    // Scans the whole field again, because an overwritten sample may have been the old lowest or
    // highest. It needs at least one sample, as it reads through the iterators and samples[0]
    // without a check.
    void UpdateRangeAndSplit()
    {
        const auto range = std::minmax_element(heights.begin(), heights.end());
        lowest = *range.first;
        highest = *range.second;
        diagonalFromFirstSample = (samples[0].materialIndex0AndTessFlag & NX_HF_TESSFLAG) != 0;
    }
    // The shapes' library shapes are made again over the new heights and range.
    void RebuildShapes();
};

// The library's field with bounds a hair wider than its grid: the
// broadphase's ray test takes a ray along a box's face as a miss, and rays
// straight down at the last row or column run along the grid's faces.
class KitFieldShape final : public btHeightfieldTerrainShape
{
public:
    using btHeightfieldTerrainShape::btHeightfieldTerrainShape;
    // The padding grows with the field so that it does not vanish in rounding: 1000 units across
    // gives 0.001 + 0.0001 on that axis, and a flat axis still gets 0.0001.
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override
    {
        btHeightfieldTerrainShape::getAabb(t, aabbMin, aabbMax);
        const btVector3 pad = (aabbMax - aabbMin) * 1e-6f + btVector3(1e-4f, 1e-4f, 1e-4f);
        aabbMin -= pad;
        aabbMax += pad;
    }
};

class KitHeightField final : public NxHeightField
{
public:
    KitHeightField() : m_Geometry(std::make_shared<HeightFieldGeometry>()) {}
    bool loadFromDesc(const NxHeightFieldDesc& desc) override;
    uint32_t getNbRows() const override { return m_Geometry->rows; }
    uint32_t getNbColumns() const override { return m_Geometry->columns; }
    // A place outside the grid reads as a default sample and reports no error.
    NxHeightFieldSample getSample(uint32_t row, uint32_t column) const override
    {
        const HeightFieldGeometry& g = *m_Geometry;
        return row < g.rows && column < g.columns ? g.samples[(size_t)row * g.columns + column] : NxHeightFieldSample();
    }
    bool updateSamples(uint32_t startRow, uint32_t startColumn, uint32_t rowCount, uint32_t columnCount,
                       uint32_t rowStrideBytes, const void* samples) override;

    std::shared_ptr<HeightFieldGeometry> m_Geometry;
};

// Replaces the whole field, also when shapes already stand on it. A description that is not valid
// is turned away before anything changes, so the old samples stay.
bool KitHeightField::loadFromDesc(const NxHeightFieldDesc& desc)
{
    if (!desc.isValid())
        return false;
    HeightFieldGeometry& g = *m_Geometry;
    g.rows = desc.nbRows;
    g.columns = desc.nbColumns;
    // This may move the storage while library shapes still point at the old heights, so nothing
    // may query those shapes until RebuildShapes has run at the end.
    g.samples.assign((size_t)g.rows * g.columns, NxHeightFieldSample());
    g.heights.assign(g.samples.size(), 0);
    const uint8_t* source = static_cast<const uint8_t*>(desc.samples);
    for (uint32_t row = 0; row < g.rows; ++row)
        for (uint32_t column = 0; column < g.columns; ++column)
        {
            NxHeightFieldSample sample;
            // Copied byte by byte because the stride is the caller's and a sample need not lie on
            // an aligned address. The source is row after row with no gap beyond that stride.
            std::memcpy(&sample, source + ((size_t)row * g.columns + column) * desc.sampleStride, sizeof(sample));
            g.Store(row, column, sample);
        }
    g.UpdateRangeAndSplit();
    g.RebuildShapes();
    return true;
}

// Overwrites a rectangle of samples whose source rows lie rowStrideBytes apart. The limits are
// tested by subtraction: with 10 rows, startRow 5 and rowCount 0xFFFFFFFF, the sum would wrap to 4
// and pass, while 10 - 5 = 5 shows it is too many. On failure nothing has been written; an empty
// rectangle inside the field succeeds.
bool KitHeightField::updateSamples(uint32_t startRow, uint32_t startColumn, uint32_t rowCount, uint32_t columnCount,
                                   uint32_t rowStrideBytes, const void* samples)
{
    HeightFieldGeometry& g = *m_Geometry;
    // Compared without sums that could wrap.
    if (startRow > g.rows || rowCount > g.rows - startRow || startColumn > g.columns ||
        columnCount > g.columns - startColumn || (uint64_t)rowStrideBytes < (uint64_t)columnCount * 4 ||
        (samples == nullptr && rowCount != 0 && columnCount != 0))
        return false;
    const uint8_t* source = static_cast<const uint8_t*>(samples);
    for (uint32_t i = 0; i < rowCount; ++i)
        for (uint32_t j = 0; j < columnCount; ++j)
        {
            NxHeightFieldSample sample;
            std::memcpy(&sample, source + (size_t)i * rowStrideBytes + (size_t)j * sizeof(sample), sizeof(sample));
            g.Store(startRow + i, startColumn + j, sample);
        }
    // The shapes' bounds come from the range, which the new heights may move.
    g.UpdateRangeAndSplit();
    g.RebuildShapes();
    return true;
}

// ------------------------------------------------------------ shapes

class KitShape final : public NxShape
{
public:
    KitShape(KitActor& actor, const NxShapeDesc& desc, uint64_t sequence);
    // Leaves the field's set, which holds plain pointers: RebuildShapes would otherwise call into
    // a destroyed shape after the next change of the heights.
    ~KitShape() override
    {
        if (m_Field)
            m_Field->shapes.erase(this);
    }

    NxActor& getActor() const override;
    NxShapeType getType() const override { return m_Type; }
    void setLocalPose(const NxMat34& pose) override;
    NxMat34 getLocalPose() const override { return ToNx(m_LocalPose); }
    void setGlobalPose(const NxMat34& pose) override;
    NxMat34 getGlobalPose() const override;
    void setGroup(NxCollisionGroup group) override;
    NxCollisionGroup getGroup() const override { return m_Group; }
    // The index is not checked here. MaterialOf looks it up at contact time and falls back on the
    // default material when the slot is empty or out of range.
    void setMaterial(NxMaterialIndex index) override { m_Material = index; }
    NxMaterialIndex getMaterial() const override { return m_Material; }
    void setFlag(NxShapeFlag flag, bool value) override;
    // A mask of several bits counts as set once every bit of it is set. IsTrigger differs: one
    // trigger bit is enough for it.
    bool getFlag(NxShapeFlag flag) const override { return (m_Flags & flag) == static_cast<uint32_t>(flag); }
    uint32_t getFlags() const override { return m_Flags; }
    void getWorldBounds(NxBounds3& bounds) const override;
    NxCCDSkeleton* getCCDSkeleton() const override { return m_Skeleton; }
    void setCCDSkeleton(NxCCDSkeleton* skeleton) override { m_Skeleton = skeleton; }
    void setDimensions(const NxVec3& halfExtents) override;
    // m_Size is filled for other types as well, for instance with a mesh's half bounds, so the
    // type is tested before it is handed out as box dimensions.
    NxVec3 getDimensions() const override { return m_Type == NX_SHAPE_BOX ? m_Size : NxVec3(); }
    void setRadius(float radius) override;
    float getRadius() const override
    {
        return m_Type == NX_SHAPE_SPHERE || m_Type == NX_SHAPE_CAPSULE ? m_Size.x : 0.0f;
    }
    void setHeight(float height) override;
    float getHeight() const override { return m_Type == NX_SHAPE_CAPSULE ? m_Size.y : 0.0f; }
    NxConvexMesh* getConvexMesh() const override { return m_ConvexMesh; }
    NxTriangleMesh* getTriangleMesh() const override { return m_TriangleMesh; }
    uint32_t getMeshFlags() const override { return m_MeshFlags; }
    NxHeightField* getHeightField() const override { return m_HeightField; }

    bool raycast(const NxRay& worldRay, float maxDist, uint32_t hintFlags, NxRaycastHit& hit,
                 bool firstHit) const override;
    bool checkOverlapSphere(const NxSphere& sphere) const override;

    // One bit of the mask makes the shape a trigger, so a shape that wants leave events alone
    // still loses its contact response.
    bool IsTrigger() const { return (m_Flags & NX_TRIGGER_ENABLE) != 0; }
    // Triggers and probes carry no mass.
    bool AddsMass() const { return !IsTrigger() && (m_CapsuleFlags & NX_SWEPT_SHAPE) == 0; }
    // The library's convex shape, or null for a triangle mesh or a height field.
    const btConvexShape* Convex() const
    {
        return m_Shape->isConvex() ? static_cast<const btConvexShape*>(m_Shape.get()) : nullptr;
    }
    // Where the shape's mass sits in the actor: a mesh weighs as its bounds.
    btVector3 MassCentre() const;
    // Where the library shape stands in the world (a height field's stands
    // off the shape's own frame).
    btTransform WorldPose() const;
    // A height field's library shape made again over its field's heights.
    void RebuildFieldShape();
    // The ray start..end (in the world's axes about the shape's library
    // frame, whose rotation is basis) against a height field.
    void FieldRayHit(const btMatrix3x3& basis, const btVector3& start, const btVector3& end,
                     btCollisionWorld::RayResultCallback& result) const;
    // The library's ray test of this shape along from + dir x [0, length].
    bool RayHit(const btVector3& from, const btVector3& dir, float length, NxRaycastHit& hit) const;
    // Box: half extents; sphere: x the radius; capsule: x radius, y height;
    // a mesh: the half extents of its bounds.
    void MakeCollisionShape();
    // Volume and principal inertia per unit mass.
    float Volume() const;
    btVector3 UnitInertia() const;

    KitActor& m_Actor;
    NxShapeType m_Type;
    // A change here has to be followed by MakeCollisionShape and the actor's RebuildCompound, or
    // the library's shape no longer agrees with the size used for mass and queries.
    NxVec3 m_Size;
    // The pose in the actor's own frame, not in the mass frame; RebuildCompound converts it
    // whenever either of them moves.
    btTransform m_LocalPose;
    uint32_t m_Flags;
    NxCollisionGroup m_Group;
    NxMaterialIndex m_Material;
    NxCCDSkeleton* m_Skeleton;
    // Drawn from the scene's counter and not used twice in a scene. Pair flags and reports are
    // keyed and sorted by it, since an address may come back for a later shape and gives no stable
    // order.
    uint64_t m_Sequence;
    uint32_t m_CapsuleFlags = 0;
    uint32_t m_MeshFlags = 0;
    NxConvexMesh* m_ConvexMesh = nullptr;
    NxTriangleMesh* m_TriangleMesh = nullptr;
    // A share in the points and triangles, so the shape goes on working after its mesh has been
    // released from the SDK.
    std::shared_ptr<MeshGeometry> m_Geometry;
    // The library's shape; a mesh's is its geometry's, kept alive with it.
    std::shared_ptr<btCollisionShape> m_Shape;
    // A mesh's bounds centre in the shape's frame.
    btVector3 m_BoundsCentre = btVector3(0, 0, 0);
    // A height field, its heights and scales, and where its library shape
    // stands in the shape's frame: the library centres the grid on its
    // middle and on the middle of its height range, while sample (0, 0) at
    // height 0 lies at the shape's origin.
    NxHeightField* m_HeightField = nullptr;
    std::shared_ptr<HeightFieldGeometry> m_Field;
    float m_HeightScale = 1.0f, m_RowScale = 1.0f, m_ColumnScale = 1.0f;
    btTransform m_ShapeOffset = btTransform::getIdentity();
};

// ------------------------------------------------------------ actors

class KitActor final : public NxActor
{
public:
    KitActor(KitScene& scene, const NxActorDesc& desc, uint64_t sequence);
    ~KitActor() override;

    NxScene& getScene() const override;
    // The list that users see includes wheels, so this count can be larger than m_Shapes.size().
    uint32_t getNbShapes() const override { return static_cast<uint32_t>(m_ShapeList.size()); }
    NxShape* const* getShapes() const override { return m_ShapeList.empty() ? nullptr : m_ShapeList.data(); }
    NxShape* createShape(const NxShapeDesc& desc) override;
    void releaseShape(NxShape& shape) override;

    bool isDynamic() const override { return m_Dynamic; }
    void setGroup(NxActorGroup group) override { m_Group = group; }
    NxActorGroup getGroup() const override { return m_Group; }
    void raiseActorFlag(NxActorFlag flag) override { SetActorFlags(m_ActorFlags | flag); }
    void clearActorFlag(NxActorFlag flag) override { SetActorFlags(m_ActorFlags & ~static_cast<uint32_t>(flag)); }
    bool readActorFlag(NxActorFlag flag) const override { return (m_ActorFlags & flag) != 0; }

    void setGlobalPose(const NxMat34& pose) override;
    void setGlobalPosition(const NxVec3& position) override;
    void setGlobalOrientation(const NxMat33& orientation) override;
    void setGlobalOrientationQuat(const NxQuat& orientation) override;
    // The body stores its mass frame, so the actor's pose is worked out anew on each call and
    // follows the body after a step with nothing to update.
    NxMat34 getGlobalPose() const override { return ToNx(ActorPose()); }
    NxVec3 getGlobalPosition() const override { return ToNx(ActorPose().getOrigin()); }
    NxMat33 getGlobalOrientation() const override { return ToNx(ActorPose().getBasis()); }
    NxQuat getGlobalOrientationQuat() const override { return ToNx(ActorPose().getRotation()); }
    void moveGlobalPose(const NxMat34& pose) override;
    void moveGlobalPosition(const NxVec3& position) override;
    void moveGlobalOrientation(const NxMat33& orientation) override;
    void moveGlobalOrientationQuat(const NxQuat& orientation) override;

    void raiseBodyFlag(NxBodyFlag flag) override;
    void clearBodyFlag(NxBodyFlag flag) override;
    bool readBodyFlag(NxBodyFlag flag) const override { return m_Dynamic && (m_BodyFlags & flag) != 0; }
    bool saveBodyToDesc(NxBodyDesc& desc) const override;
    void setMass(float mass) override;
    float getMass() const override { return m_Dynamic ? m_Mass : 0.0f; }
    void setMassSpaceInertiaTensor(const NxVec3& inertia) override;
    NxVec3 getMassSpaceInertiaTensor() const override { return m_Dynamic ? m_Inertia : NxVec3(); }
    void setCMassOffsetLocalPosition(const NxVec3& position) override;
    void setCMassOffsetLocalOrientation(const NxMat33& orientation) override;
    NxVec3 getCMassLocalPosition() const override { return ToNx(m_MassLocal.getOrigin()); }
    NxMat33 getCMassLocalOrientation() const override { return ToNx(m_MassLocal.getBasis()); }
    // The library puts a body's origin at its centre of mass, so no conversion is needed.
    NxVec3 getCMassGlobalPosition() const override { return ToNx(m_Body->getWorldTransform().getOrigin()); }
    bool updateMassFromShapes(float density, float totalMass) override;
    void setLinearVelocity(const NxVec3& v) override;
    NxVec3 getLinearVelocity() const override { return m_Dynamic ? ToNx(m_Body->getLinearVelocity()) : NxVec3(); }
    void setAngularVelocity(const NxVec3& v) override;
    NxVec3 getAngularVelocity() const override
    {
        return m_Dynamic ? ToNx(m_Body->getAngularVelocity()) : NxVec3();
    }
    void setLinearDamping(float d) override;
    float getLinearDamping() const override { return m_LinearDamping; }
    void setAngularDamping(float d) override;
    float getAngularDamping() const override { return m_AngularDamping; }
    void setMaxAngularVelocity(float v) override;
    float getMaxAngularVelocity() const override { return m_MaxAngularVelocity; }
    void setSolverIterationCount(uint32_t count) override;
    uint32_t getSolverIterationCount() const override { return m_SolverIterations; }
    void setSleepLinearVelocity(float v) override;
    float getSleepLinearVelocity() const override { return m_SleepLinear; }
    void setSleepAngularVelocity(float v) override;
    float getSleepAngularVelocity() const override { return m_SleepAngular; }
    NxVec3 getPointVelocity(const NxVec3& worldPoint) const override;
    NxVec3 getLocalPointVelocity(const NxVec3& localPoint) const override;
    // Static and kinematic actors report false, even though the library may mark a static body
    // with its sleeping state.
    bool isSleeping() const override
    {
        return m_Dynamic && !IsKinematic() && m_Body->getActivationState() == ISLAND_SLEEPING;
    }
    void putToSleep() override;
    void wakeUp(float wakeCounter) override;

    void addForce(const NxVec3& f, NxForceMode mode, bool wake) override;
    void addLocalForce(const NxVec3& f, NxForceMode mode, bool wake) override;
    void addTorque(const NxVec3& t, NxForceMode mode, bool wake) override;
    void addLocalTorque(const NxVec3& t, NxForceMode mode, bool wake) override;
    void addForceAtPos(const NxVec3& f, const NxVec3& p, NxForceMode mode, bool wake) override;
    void addForceAtLocalPos(const NxVec3& f, const NxVec3& p, NxForceMode mode, bool wake) override;
    void addLocalForceAtPos(const NxVec3& f, const NxVec3& p, NxForceMode mode, bool wake) override;
    void addLocalForceAtLocalPos(const NxVec3& f, const NxVec3& p, NxForceMode mode, bool wake) override;

    uint32_t linearSweep(const NxVec3& motion, uint32_t flags, void* userData, uint32_t maxHits,
                         NxSweepQueryHit* hits, void* callback) override;

    // --- the kit's own
    bool IsKinematic() const { return m_Dynamic && (m_BodyFlags & NX_BF_KINEMATIC) != 0; }
    // True for the actors that forces and the solver may move. Forces, sleep, damping and the spin
    // limit are gated on it.
    bool IsSimulated() const { return m_Dynamic && !IsKinematic(); }
    // The body stands at actor pose * m_MassLocal, and this undoes the second factor. With a mass
    // offset of (0, 1, 0), no rotation and the body at (0, 5, 0), the actor is at (0, 4, 0).
    btTransform ActorPose() const { return m_Body->getWorldTransform() * m_MassLocal.inverse(); }
    void RebuildCompound();
    void ApplyMassToBody();
    void ApplyBodyFlags();
    void SetActorFlags(uint32_t flags);
    void AddToWorld();
    void RemoveFromWorld();
    void Teleport(const btTransform& actorPose);
    void MoveTo(const btTransform& actorPose);
    void ApplyForce(const btVector3& force, NxForceMode mode, bool wake);
    void ApplyTorque(const btVector3& torque, NxForceMode mode, bool wake);
    void ApplyForceAt(const btVector3& force, const btVector3& worldPoint, NxForceMode mode, bool wake);
    // Reports a failed condition to the SDK's output stream and hands the condition back, so that
    // a setter can test and report in one expression.
    bool Check(bool condition, const char* what) const;
    // Before and after each step of dt.
    void BeforeStep(float dt, bool continuous);
    void AfterStep();
    btMatrix3x3 WorldInverseInertia() const;

    KitScene& m_Scene;
    uint64_t m_Sequence;
    bool m_Dynamic;
    // Bits of NxBodyFlag. The frozen axes and the gravity switch reach the library through
    // ApplyBodyFlags, and the kinematic bit through ApplyMassToBody.
    uint32_t m_BodyFlags = 0;
    uint32_t m_ActorFlags = 0;
    NxActorGroup m_Group = 0;
    // The actor's mass as set or computed. It is kept while the actor is kinematic, when the
    // library's body has mass 0, so that clearing the flag can give it back.
    float m_Mass = 0.0f;
    NxVec3 m_Inertia;
    // The mass frame in the actor's frame. Whoever changes it must read ActorPose first, then move
    // the body to that pose * the new frame and rebuild the compound; otherwise the actor jumps.
    btTransform m_MassLocal = btTransform::getIdentity();
    // The two dampings are applied in BeforeStep; the library's own damping is set to 0 in the
    // constructor so that they do not act twice.
    float m_LinearDamping = 0.0f;
    float m_AngularDamping = 0.05f;
    float m_MaxAngularVelocity = 7.0f;
    uint32_t m_SolverIterations = 4;
    float m_SleepLinear = 0.15f;
    float m_SleepAngular = 0.14f;
    // The smooth impulse and turning impulse gathered since the last step. BeforeStep spreads them
    // over the step and sets them back to zero.
    btVector3 m_SmoothForce = btVector3(0, 0, 0);
    btVector3 m_SmoothTorque = btVector3(0, 0, 0);
    // The order of creation as users see it, wheels included. It owns nothing.
    std::vector<NxShape*> m_ShapeList;
    // The shapes this file makes, owned here. A place in this vector is also the child index in
    // the compound and the index written into contact points, so the two must change together.
    std::vector<std::unique_ptr<KitShape>> m_Shapes;
    std::unique_ptr<btCompoundShape> m_Compound;
    // Declared after the compound and the shapes, so it is destroyed before them and does not
    // point at a freed collision shape.
    std::unique_ptr<btRigidBody> m_Body;
    // Keeps AddToWorld and RemoveFromWorld from doing their work twice, and tells the other
    // methods whether there are broadphase bounds and pairs to refresh.
    bool m_InWorld = false;
};

// ------------------------------------------------------------ scenes

class KitScene;

// The library's world with two stages of its step replaced: contacts are filtered between
// detection and solving, and transforms are integrated with the kit's own sweep for fast bodies.
class KitWorld final : public btDiscreteDynamicsWorld
{
public:
    KitWorld(KitScene& scene, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
             btConstraintSolver* solver, btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), m_Scene(scene)
    {
    }
    // One step of dt: kinematic velocities from their targets, gravity,
    // the library's single step, forces cleared.
    void Step(float dt)
    {
        // A kinematic body's velocity is the way from its interpolation transform to its world
        // transform, divided by dt. MoveTo changes the second of these alone, and so a move
        // becomes a velocity that pushes other bodies.
        saveKinematicState(dt);
        applyGravity();
        // Inside this call the library detects contacts, then calls calculateSimulationIslands,
        // solves, and calls integrateTransforms. The two overrides below rely on that order.
        internalSingleStepSimulation(dt);
        // Forces stay on a body until they are cleared, so without this a force added once would
        // act again in the next step.
        clearForces();
    }

protected:
    void calculateSimulationIslands() override;
    void integrateTransforms(btScalar timeStep) override;

private:
    KitScene& m_Scene;
};

// Takes the place of the library's group and mask test and decides by actor. The rules that depend
// on shapes, such as collision groups and ignored pairs, are applied per contact point in
// GatherContacts.
class PairFilter final : public btOverlapFilterCallback
{
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

struct ShapeKey
{
    uint64_t a, b;
    // The first sequence decides and the second breaks a tie: (1, 9) comes before (2, 3), and (2,
    // 3) before (2, 4). DiffReports depends on this order to walk two steps side by side.
    bool operator<(const ShapeKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

// What touched in one step, flat and by creation sequences: the actor pairs
// in key order, each with its shape pairs in sequence order, each with its
// points in the order the kit found them. The arrays keep their room from
// step to step, so that resting pairs cost no allocation.
struct TouchingShapes
{
    // An entry becomes null when ForgetShape runs for a shape that was released after the step, so
    // readers of the previous step must expect that.
    KitShape* shapes[2];
    uint64_t sequences[2];
    NxVec3 normal;
    // A range in the set's points and separations, which are filled together and share their
    // indices.
    uint32_t firstPoint, pointCount;
};

struct TouchingPair
{
    // The creation sequences of the two actors, the older one first.
    ShapeKey key;
    KitActor* actors[2];
    // A range in the set's shapes. It stays right when other pairs are erased, because ForgetActor
    // removes pairs and leaves the shapes where they are.
    uint32_t firstShapes, shapeCount;
};

struct TouchingSet
{
    // Three levels joined by index ranges. A pair with firstShapes 2 and shapeCount 2 owns
    // shapes[2] and shapes[3]; if shapes[3] has firstPoint 5 and pointCount 4, its points are
    // points[5] to points[8].
    std::vector<TouchingPair> pairs;
    std::vector<TouchingShapes> shapes;
    std::vector<NxVec3> points;
    std::vector<float> separations;

    void Clear()
    {
        pairs.clear();
        shapes.clear();
        points.clear();
        separations.clear();
    }
};

// One contact point as the step's manifolds give it, before it is sorted
// into the touching set.
struct GatheredPoint
{
    ShapeKey actorKey;
    KitActor* actors[2];
    KitShape* shapes[2];
    NxVec3 normal;
    NxVec3 point;
    float separation;
    // The place in which the point was found. It breaks ties in a sort that does not keep equal
    // elements in order by itself.
    uint32_t order;
};

class KitScene final : public NxScene
{
public:
    KitScene(KitSDK& sdk, const NxSceneDesc& desc);
    ~KitScene() override;

    NxActor* createActor(const NxActorDesc& desc) override;
    void releaseActor(NxActor& actor) override;
    uint32_t getNbActors() const override { return static_cast<uint32_t>(m_Actors.size()); }
    uint32_t getNbStaticShapes() const override;
    uint32_t getNbDynamicShapes() const override;
    NxJoint* createJoint(const NxJointDesc& desc) override { return m_Joints->Create(desc); }
    void releaseJoint(NxJoint& joint) override { m_Joints->Release(joint); }
    uint32_t getNbJoints() const override { return m_Joints->Count(); }

    NxMaterial* createMaterial(const NxMaterialDesc& desc) override;
    void releaseMaterial(NxMaterial& material) override;
    // Gives null for an index past the end and also for a slot whose material was released.
    NxMaterial* getMaterialFromIndex(NxMaterialIndex index) override
    {
        return index < m_Materials.size() ? m_Materials[index].get() : nullptr;
    }
    uint32_t getNbMaterials() const override;

    void setGravity(const NxVec3& gravity) override;
    void getGravity(NxVec3& gravity) const override { gravity = ToNx(m_World->getGravity()); }
    void setTiming(float maxTimestep, uint32_t maxIter, NxTimeStepMethod method) override;

    void setActorGroupPairFlags(NxActorGroup g1, NxActorGroup g2, uint32_t flags) override;
    uint32_t getActorGroupPairFlags(NxActorGroup g1, NxActorGroup g2) const override;
    void setGroupCollisionFlag(NxCollisionGroup g1, NxCollisionGroup g2, bool enable) override;
    bool getGroupCollisionFlag(NxCollisionGroup g1, NxCollisionGroup g2) const override;
    void setShapePairFlags(NxShape& s1, NxShape& s2, uint32_t flags) override;
    uint32_t getShapePairFlags(NxShape& s1, NxShape& s2) const override;

    void setUserTriggerReport(NxUserTriggerReport* r) override { m_TriggerReport = r; }
    NxUserTriggerReport* getUserTriggerReport() const override { return m_TriggerReport; }
    void setUserContactReport(NxUserContactReport* r) override { m_ContactReport = r; }
    NxUserContactReport* getUserContactReport() const override { return m_ContactReport; }
    void setUserNotify(NxUserNotify* n) override { m_Notify = n; }
    NxUserNotify* getUserNotify() const override { return m_Notify; }

    NxShape* raycastClosestShape(const NxRay& worldRay, NxShapesType shapeType, NxRaycastHit& hit,
                                 uint32_t activeGroups, float maxDist, uint32_t hintFlags) const override;
    bool raycastAnyShape(const NxRay& worldRay, NxShapesType shapeType, uint32_t activeGroups,
                         float maxDist) const override;
    uint32_t raycastAllShapes(const NxRay& worldRay, NxUserRaycastReport& report, NxShapesType shapeType,
                              uint32_t activeGroups, float maxDist, uint32_t hintFlags) const override;
    uint32_t overlapSphereShapes(const NxSphere& sphere, NxShapesType shapeType, uint32_t maxShapes, NxShape** shapes,
                                 NxUserEntityReport<NxShape*>* report, uint32_t activeGroups) override;
    bool checkOverlapSphere(const NxSphere& sphere, NxShapesType shapeType, uint32_t activeGroups) override;
    bool checkOverlapCapsule(const NxCapsule& capsule, NxShapesType shapeType, uint32_t activeGroups) override;
    uint32_t linearCapsuleSweep(const NxCapsule& capsule, const NxVec3& motion, uint32_t flags, void* userData,
                                uint32_t maxHits, NxSweepQueryHit* hits, void* callback,
                                uint32_t activeGroups) override;

    void simulate(float elapsedTime) override;
    // There is nothing to start: simulate has finished the step by the time it returns.
    bool flushStream() override { return true; }
    bool fetchResults(NxSimulationStatus status, bool block) override;
    void flushCaches() override {}

    // --- the kit's own
    // Calls visit with each actor whose broadphase bounds the ray or the box
    // meets, in the library's traversal order, until visit answers false.
    template <class Visit> void ActorsOnRay(const btVector3& from, const btVector3& dir, float length, Visit visit) const;
    template <class Visit> void ActorsInBox(const btVector3& low, const btVector3& high, Visit visit) const;
    // Whether a convex shape at pose meets any selected shape.
    bool ConvexOverlaps(const btConvexShape& shape, const btTransform& pose, uint32_t shapeType,
                        uint32_t activeGroups) const;
    // The sweep of each (shape, pose) along motion against the selected
    // shapes of every other actor.
    uint32_t Sweep(const std::vector<std::pair<const btConvexShape*, const KitShape*>>& casts,
                   const std::vector<btTransform>& poses, const KitActor* self, const btVector3& motion,
                   uint32_t flags, void* userData, uint32_t maxHits, NxSweepQueryHit* hits,
                   uint32_t activeGroups) const;
    bool ShapesCollide(const KitShape& a, const KitShape& b) const;
    // Strips the contact points the scene's rules leave out, sets the
    // combined material of the others and notes the step's touching and
    // overlapping shape pairs.
    void GatherContacts();
    void DiffReports();
    void ForgetShape(KitShape& shape);
    void ForgetActor(KitActor& actor);
    const KitMaterial& MaterialOf(const KitShape& shape) const;
    bool Check(bool condition, const char* what) const;

    KitSDK& m_SDK;
    // The world holds plain pointers to this and the next three members. They are declared before
    // it so that they are destroyed after it.
    std::unique_ptr<btDefaultCollisionConfiguration> m_Configuration;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_Broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_Solver;
    std::unique_ptr<KitWorld> m_World;
    PairFilter m_Filter;
    // Owned through plain pointers: releaseActor and the destructor delete what is in here, and an
    // actor must leave the list before it is deleted.
    std::vector<KitActor*> m_Actors;
    // Indexed by material index. Slot 0 holds the default material for the scene's whole life, and
    // a released slot stays null until it is used again or trimmed from the end.
    std::vector<std::unique_ptr<KitMaterial>> m_Materials;
    // One word per collision group, in which bit g2 of word g1 says whether the two collide. Both
    // halves of the table are written, so a lookup in one order is enough.
    uint32_t m_GroupCollision[32];
    // Keyed with the smaller group first. A pair that is missing here has flags 0 and gets no
    // contact reports.
    std::map<std::pair<NxActorGroup, NxActorGroup>, uint32_t> m_ActorGroupPairFlags;
    // Keyed by KeyOf, so the order of the two shapes does not matter. Flags of 0 are stored as no
    // entry at all.
    std::map<ShapeKey, uint32_t> m_ShapePairFlags;
    NxUserTriggerReport* m_TriggerReport = nullptr;
    NxUserContactReport* m_ContactReport = nullptr;
    NxUserNotify* m_Notify = nullptr;
    // One counter for actors and shapes alike. Numbers are handed out upwards and not given back,
    // so a smaller number means created earlier.
    uint64_t m_NextSequence = 1;

    // This step's findings and the previous step's, by creation sequences.
    TouchingSet m_Touching;
    TouchingSet m_PreviousTouching;
    std::vector<GatheredPoint> m_GatheredPoints;
    // Keyed by the trigger's sequence and then the other shape's, in that order and not sorted
    // like the pair flags, so that the roles can be read from the key.
    std::map<ShapeKey, std::pair<KitShape*, KitShape*>> m_Overlapping;
    std::map<ShapeKey, std::pair<KitShape*, KitShape*>> m_PreviousOverlapping;
    // Set by GatherContacts and taken back by DiffReports, so one gathering is compared once.
    // Without it an empty set could be taken for the end of every touch.
    bool m_Gathered = false;

    struct PendingTrigger
    {
        KitShape* trigger;
        KitShape* other;
        NxTriggerFlag status;
    };
    struct PendingContact
    {
        KitActor* actors[2];
        std::vector<NxContactShapePair> stream;
        uint32_t events;
    };
    // Filled by DiffReports during simulate and emptied by fetchResults, so that user callbacks
    // run outside the step.
    std::vector<PendingTrigger> m_PendingTriggers;
    std::vector<PendingContact> m_PendingContacts;
    // Delivered contacts, whose streams keep their room for the next ones.
    std::vector<PendingContact> m_SpareContacts;
    PendingContact& AppendPendingContact();
    std::unique_ptr<kitparts::JointSet> m_Joints;
    std::unique_ptr<kitparts::WheelSet> m_Wheels;
};

// ------------------------------------------------------------ the SDK

class KitSDK final : public NxPhysicsSDK
{
public:
    // The two sleep parameters are squares of speeds, and actors take the root of them. The bounce
    // threshold is held as a negative speed, which simulate turns round before it gives it to the
    // solver.
    KitSDK(NxUserOutputStream* output) : m_Output(output)
    {
        std::fill(std::begin(m_Parameters), std::end(m_Parameters), 0.0f);
        m_Parameters[NX_SKIN_WIDTH] = 0.025f;
        m_Parameters[NX_DEFAULT_SLEEP_LIN_VEL_SQUARED] = 0.15f * 0.15f;
        m_Parameters[NX_DEFAULT_SLEEP_ANG_VEL_SQUARED] = 0.14f * 0.14f;
        m_Parameters[NX_BOUNCE_THRESHOLD] = -2.0f;
        m_Parameters[NX_DYN_FRICT_SCALING] = 1.0f;
        m_Parameters[NX_STA_FRICT_SCALING] = 1.0f;
        m_Parameters[NX_MAX_ANGULAR_VELOCITY] = 7.0f;
        m_Parameters[NX_CCD_EPSILON] = 0.01f;
    }
    ~KitSDK() override = default;

    NxConvexMesh* createConvexMesh(const NxStream& stream) override;
    NxTriangleMesh* createTriangleMesh(const NxStream& stream) override;
    void releaseConvexMesh(NxConvexMesh& mesh) override;
    void releaseTriangleMesh(NxTriangleMesh& mesh) override;
    uint32_t getNbConvexMeshes() const override { return (uint32_t)m_ConvexMeshes.size(); }
    uint32_t getNbTriangleMeshes() const override { return (uint32_t)m_TriangleMeshes.size(); }
    NxHeightField* createHeightField(const NxHeightFieldDesc& desc) override
    {
        auto field = std::make_unique<KitHeightField>();
        if (!field->loadFromDesc(desc))
        {
            Error(NXE_INVALID_PARAMETER, "createHeightField: the height-field description is not valid", __LINE__);
            return nullptr;
        }
        m_HeightFields.push_back(std::move(field));
        return m_HeightFields.back().get();
    }
    // The field object goes, but the shared heights stay for as long as a shape holds them, so the
    // library shapes on the field go on working.
    void releaseHeightField(NxHeightField& field) override
    {
        // Shapes made on the field keep its heights until they go; they no
        // longer name it.
        for (KitShape* shape : static_cast<KitHeightField&>(field).m_Geometry->shapes)
            ForgetField(*shape);
        m_HeightFields.erase(std::remove_if(m_HeightFields.begin(), m_HeightFields.end(),
                                            [&](const std::unique_ptr<KitHeightField>& f) { return f.get() == &field; }),
                             m_HeightFields.end());
    }
    uint32_t getNbHeightFields() const override { return (uint32_t)m_HeightFields.size(); }

    NxScene* createScene(const NxSceneDesc& desc) override
    {
        if (!Finite(desc.gravity))
        {
            Error(NXE_INVALID_PARAMETER, "createScene: gravity is not finite", __LINE__);
            return nullptr;
        }
        m_Scenes.push_back(std::make_unique<KitScene>(*this, desc));
        return m_Scenes.back().get();
    }
    // Destroys the scene with its actors, joints and wheels. A scene this SDK does not own is not
    // found and nothing happens.
    void releaseScene(NxScene& scene) override
    {
        m_Scenes.erase(std::remove_if(m_Scenes.begin(), m_Scenes.end(),
                                      [&](const std::unique_ptr<KitScene>& s) { return s.get() == &scene; }),
                       m_Scenes.end());
    }
    // When a change takes hold depends on the reader. Skin width, bounce threshold and the
    // continuous switch are read on each step; the sleep and spin defaults are read when an actor
    // is made, and the sleep ones again when a negative sleep speed is set, so existing actors
    // keep their values.
    bool setParameter(NxParameter parameter, float value) override
    {
        if (parameter >= NX_PARAMS_NUM_VALUES)
        {
            Error(NXE_INVALID_PARAMETER, "setParameter: no such parameter", __LINE__);
            return false;
        }
        if (!Finite(value))
        {
            Error(NXE_INVALID_PARAMETER, "setParameter: value is not finite", __LINE__);
            return false;
        }
        m_Parameters[parameter] = value;
        return true;
    }
    float getParameter(NxParameter parameter) const override
    {
        return parameter < NX_PARAMS_NUM_VALUES ? m_Parameters[parameter] : 0.0f;
    }
    // Reduces the mesh to one sphere radius, the smallest half extent of its bounding box. Points
    // spanning 1 x 0.2 x 2 have halves 0.5, 0.1 and 1 and give 0.1. The triangles have to be
    // present but are not read.
    NxCCDSkeleton* createCCDSkeleton(const NxSimpleTriangleMesh& mesh) override
    {
        if (mesh.numVertices == 0 || mesh.numTriangles == 0 || mesh.points == nullptr || mesh.triangles == nullptr)
        {
            Error(NXE_INVALID_PARAMETER, "createCCDSkeleton: no points or no triangles", __LINE__);
            return nullptr;
        }
        // A stride of 0 stands for packed points of three floats, which are 12 bytes.
        const size_t stride = mesh.pointStrideBytes != 0 ? mesh.pointStrideBytes : 12;
        // The box starts inside out, so the first point sets both ends.
        btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
        btVector3 high(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
        for (uint32_t i = 0; i < mesh.numVertices; ++i)
        {
            const float* p = reinterpret_cast<const float*>(static_cast<const uint8_t*>(mesh.points) + i * stride);
            const btVector3 v(p[0], p[1], p[2]);
            low.setMin(v);
            high.setMax(v);
        }
        const btVector3 half = (high - low) * 0.5f;
        // A flat mesh has a half extent of 0, and BeforeStep takes a radius of 0 to mean no
        // continuous collision, hence the small lower bound.
        const float radius = std::max(1e-4f, std::min(half.x(), std::min(half.y(), half.z())));
        m_Skeletons.push_back(std::make_unique<KitSkeleton>(radius));
        return m_Skeletons.back().get();
    }
    void releaseCCDSkeleton(NxCCDSkeleton& skeleton) override
    {
        m_Skeletons.erase(std::remove_if(m_Skeletons.begin(), m_Skeletons.end(),
                                         [&](const std::unique_ptr<KitSkeleton>& s) { return s.get() == &skeleton; }),
                          m_Skeletons.end());
    }
    NxUserOutputStream* getOutputStream() const override { return m_Output; }
    void release() override;

    void Error(NxErrorCode code, const char* message, int line) const
    {
        if (m_Output != nullptr)
            m_Output->reportError(code, message, kKitFile, line);
    }

    // Open to scenes and actors in this file, which read the values directly; writes from outside
    // go through setParameter and its checks.
    float m_Parameters[NX_PARAMS_NUM_VALUES];

private:
    NxUserOutputStream* m_Output;
    std::vector<std::unique_ptr<KitScene>> m_Scenes;
    std::vector<std::unique_ptr<KitSkeleton>> m_Skeletons;
    std::vector<std::unique_ptr<KitConvexMesh>> m_ConvexMeshes;
    std::vector<std::unique_ptr<KitTriangleMesh>> m_TriangleMeshes;
    std::vector<std::unique_ptr<KitHeightField>> m_HeightFields;
    static void ForgetField(KitShape& shape);
};

// The one living kit. The library hooks set in NxCreatePhysicsSDK are global to the process, so a
// second kit at the same time is refused.
KitSDK* gSDK = nullptr;

void KitSDK::release()
{
    // Scenes go first: their shapes hold plain pointers to skeletons, meshes and fields and shares
    // in the geometry.
    m_Scenes.clear();
    m_Skeletons.clear();
    m_ConvexMeshes.clear();
    m_TriangleMeshes.clear();
    m_HeightFields.clear();
    if (gSDK == this)
        gSDK = nullptr;
    // The object was made with new in NxCreatePhysicsSDK. The pointer must not be used after this
    // call.
    delete this;
}

// Reads the cooked points and triangles and builds the library's mesh over them in place. A stream
// that cannot be read, or one with too many points, gives null and leaves nothing registered.
NxTriangleMesh* KitSDK::createTriangleMesh(const NxStream& stream)
{
    auto geometry = std::make_shared<MeshGeometry>();
    // The library indexes points with ints.
    if (!ReadCookedMesh(stream, kCookedTriangleMesh, geometry->data) || geometry->data.points.size() / 3 > 0x7FFFFFFFu)
        return nullptr;
    CookedMesh& d = geometry->data;
    // The array is a view and not a copy: it keeps the addresses of the two vectors. That is why
    // it lives in the same record, behind one shared pointer.
    geometry->array = std::make_unique<btTriangleIndexVertexArray>(
        (int)(d.triangles.size() / 3), reinterpret_cast<int*>(d.triangles.data()), (int)(3 * sizeof(uint32_t)),
        (int)(d.points.size() / 3), d.points.data(), (int)(3 * sizeof(float)));
    // The tree is built here from the points, never read from a stream.
    geometry->shape = std::make_unique<btBvhTriangleMeshShape>(geometry->array.get(), true, true);
    m_TriangleMeshes.push_back(std::make_unique<KitTriangleMesh>(geometry));
    return m_TriangleMeshes.back().get();
}

NxConvexMesh* KitSDK::createConvexMesh(const NxStream& stream)
{
    auto geometry = std::make_shared<MeshGeometry>();
    if (!ReadCookedMesh(stream, kCookedConvexMesh, geometry->data))
        return nullptr;
    const CookedMesh& d = geometry->data;
    // The hull is built from the points alone. It is made in a local first because setMargin is
    // called on it before it is stored as the general shape type.
    auto hull = std::make_unique<btConvexHullShape>(d.points.data(), (int)(d.points.size() / 3), (int)(3 * sizeof(float)));
    // A thin margin: the hull's surface is where its points put it.
    hull->setMargin(0.001f);
    geometry->shape = std::move(hull);
    m_ConvexMeshes.push_back(std::make_unique<KitConvexMesh>(geometry));
    return m_ConvexMeshes.back().get();
}

void KitSDK::releaseTriangleMesh(NxTriangleMesh& mesh)
{
    // Shapes made on the mesh keep its geometry until they go.
    m_TriangleMeshes.erase(std::remove_if(m_TriangleMeshes.begin(), m_TriangleMeshes.end(),
                                          [&](const std::unique_ptr<KitTriangleMesh>& m) { return m.get() == &mesh; }),
                           m_TriangleMeshes.end());
}

void KitSDK::releaseConvexMesh(NxConvexMesh& mesh)
{
    m_ConvexMeshes.erase(std::remove_if(m_ConvexMeshes.begin(), m_ConvexMeshes.end(),
                                        [&](const std::unique_ptr<KitConvexMesh>& m) { return m.get() == &mesh; }),
                         m_ConvexMeshes.end());
}

// ------------------------------------------------------------ shapes

KitShape::KitShape(KitActor& actor, const NxShapeDesc& desc, uint64_t sequence)
    : m_Actor(actor)
    , m_Type(desc.type)
    , m_LocalPose(ToBt(desc.localPose))
    , m_Flags(desc.shapeFlags)
    , m_Group(desc.group)
    , m_Material(desc.materialIndex)
    , m_Skeleton(desc.ccdSkeleton)
    , m_Sequence(sequence)
{
    userData = desc.userData;
    switch (desc.type)
    {
    case NX_SHAPE_BOX:
        m_Size = static_cast<const NxBoxShapeDesc&>(desc).dimensions;
        break;
    case NX_SHAPE_SPHERE:
        m_Size = NxVec3(static_cast<const NxSphereShapeDesc&>(desc).radius, 0, 0);
        break;
    case NX_SHAPE_CAPSULE:
        m_Size = NxVec3(static_cast<const NxCapsuleShapeDesc&>(desc).radius,
                        static_cast<const NxCapsuleShapeDesc&>(desc).height, 0);
        // These flags tell a probe from a solid capsule: AddsMass looks for NX_SWEPT_SHAPE in
        // them.
        m_CapsuleFlags = static_cast<const NxCapsuleShapeDesc&>(desc).flags;
        break;
    case NX_SHAPE_CONVEX:
        m_ConvexMesh = static_cast<const NxConvexShapeDesc&>(desc).meshData;
        m_MeshFlags = static_cast<const NxConvexShapeDesc&>(desc).meshFlags;
        // Takes a share of the geometry out of the mesh, so the mesh object itself may be released
        // while this shape lives.
        m_Geometry = static_cast<KitConvexMesh*>(m_ConvexMesh)->m_Geometry;
        break;
    case NX_SHAPE_MESH:
        m_TriangleMesh = static_cast<const NxTriangleMeshShapeDesc&>(desc).meshData;
        m_MeshFlags = static_cast<const NxTriangleMeshShapeDesc&>(desc).meshFlags;
        m_Geometry = static_cast<KitTriangleMesh*>(m_TriangleMesh)->m_Geometry;
        break;
    case NX_SHAPE_HEIGHTFIELD:
    {
        const NxHeightFieldShapeDesc& field = static_cast<const NxHeightFieldShapeDesc&>(desc);
        m_HeightField = field.heightField;
        m_Field = static_cast<KitHeightField*>(field.heightField)->m_Geometry;
        // From here on a change of the field's heights reaches this shape, until the destructor
        // takes it out again.
        m_Field->shapes.insert(this);
        m_HeightScale = field.heightScale;
        m_RowScale = field.rowScale;
        m_ColumnScale = field.columnScale;
        m_MeshFlags = field.meshFlags;
        break;
    }
    }
    // Runs last because it reads the type, the size, the mesh or field and the scales set above.
    MakeCollisionShape();
}

// Makes m_Shape from the type and the sizes and touches neither the body nor the compound. A
// caller that replaces an existing shape keeps the old one alive and then calls RebuildCompound.
void KitShape::MakeCollisionShape()
{
    switch (m_Type)
    {
    case NX_SHAPE_BOX:
        // The margin set below is a fifth of the smallest half extent, up to 0.04: a half extent
        // of 0.1 gives 0.02, and from 0.2 upwards the limit applies.
        m_Shape = std::make_unique<btBoxShape>(ToBt(m_Size));
        // A thin margin keeps small boxes their size.
        m_Shape->setMargin(std::min(0.04f, 0.2f * std::min(m_Size.x, std::min(m_Size.y, m_Size.z))));
        break;
    case NX_SHAPE_SPHERE:
        m_Shape = std::make_unique<btSphereShape>(m_Size.x);
        break;
    case NX_SHAPE_CAPSULE:
        // The capsule runs along its local y axis. The height is the distance between the centres
        // of the two round ends, so the full length is height + 2 * radius.
        m_Shape = std::make_unique<btCapsuleShape>(m_Size.x, m_Size.y);
        break;
    case NX_SHAPE_CONVEX:
    case NX_SHAPE_MESH:
    {
        // Points at the geometry's shape but counts as an owner of the whole geometry record, so
        // the points, the index array and the shape stay alive together.
        m_Shape = std::shared_ptr<btCollisionShape>(m_Geometry, m_Geometry->shape.get());
        btVector3 low, high;
        // Taken at the identity pose, so that the centre and half extents are in the shape's own
        // frame and can be moved by m_LocalPose later.
        m_Shape->getAabb(btTransform::getIdentity(), low, high);
        m_BoundsCentre = (low + high) * 0.5f;
        const btVector3 half = (high - low) * 0.5f;
        // A flat mesh still weighs as a thin box.
        m_Size = NxVec3(std::max(half.x(), 1e-3f), std::max(half.y(), 1e-3f), std::max(half.z(), 1e-3f));
        // The edge data belongs to the geometry, so the first shape that wants it pays for it and
        // later shapes on the same mesh find it ready.
        if ((m_MeshFlags & NX_MESH_SMOOTH_SPHERE_COLLISIONS) && m_Type == NX_SHAPE_MESH && !m_Geometry->edges)
        {
            auto* mesh = static_cast<btBvhTriangleMeshShape*>(m_Geometry->shape.get());
            m_Geometry->edges = std::make_unique<btTriangleInfoMap>();
            // The library also hangs the map on the mesh shape here. SmoothMeshContact depends on
            // that, and the geometry keeps both alive.
            btGenerateInternalEdgeInfo(mesh, m_Geometry->edges.get());
        }
        break;
    }
    case NX_SHAPE_HEIGHTFIELD:
    {
        const HeightFieldGeometry& g = *m_Field;
        // The scaled range, widened a little so that a flat field's bounds
        // still have a thickness; the offset below makes up for its middle.
        const float low = g.lowest * m_HeightScale, high = std::max(g.highest * m_HeightScale, low + 1e-3f);
        // Rows are given as the grid's width, which the library lays along x, and columns as its
        // length along z. The shape reads the heights through the pointer, so g.heights may not
        // move while it is in use.
        auto shape = std::make_shared<KitFieldShape>((int)g.rows, (int)g.columns, g.heights.data(),
                                                                 m_HeightScale, low, high, 1, PHY_SHORT,
                                                                 g.diagonalFromFirstSample);
        shape->setLocalScaling(btVector3(m_RowScale, 1.0f, m_ColumnScale));
        m_Shape = std::move(shape);
        // The distance from sample (0, 0) at height 0 to the middle of the library's box. With 3
        // rows scaled by 2, x is 0.5 * 2 * 2 = 2; with raw heights from 0 to 100 scaled by 0.01, y
        // is 0.5 * (0 + 1) = 0.5.
        m_ShapeOffset = btTransform(btMatrix3x3::getIdentity(),
                                    btVector3(0.5f * float(g.rows - 1) * m_RowScale, 0.5f * (low + high),
                                              0.5f * float(g.columns - 1) * m_ColumnScale));
        m_BoundsCentre = m_ShapeOffset.getOrigin();
        m_Size = NxVec3(std::max(0.5f * float(g.rows - 1) * m_RowScale, 1e-3f), std::max(0.5f * (high - low), 1e-3f),
                        std::max(0.5f * float(g.columns - 1) * m_ColumnScale, 1e-3f));
        break;
    }
    }
}

void KitShape::RebuildFieldShape()
{
    // The old library shape lives until the body no longer points at it.
    const std::shared_ptr<btCollisionShape> old = std::move(m_Shape);
    MakeCollisionShape();
    m_Actor.RebuildCompound();
}

void KitSDK::ForgetField(KitShape& shape)
{
    shape.m_HeightField = nullptr;
}

void HeightFieldGeometry::RebuildShapes()
{
    // Rebuilding a shape changes its library shape and its actor's compound but not this set, so
    // it can be walked while doing so.
    for (KitShape* shape : shapes)
        shape->RebuildFieldShape();
}

// For boxes, spheres and capsules m_BoundsCentre is zero and this is the origin of the local pose.
// A mesh may lie well away from its origin, and then its bounds' centre counts.
btVector3 KitShape::MassCentre() const
{
    return m_LocalPose * m_BoundsCentre;
}

// Meshes and hulls are measured as their bounding boxes, and 8 turns three half extents into a
// full volume. A capsule of radius 0.5 and height 1 has about 0.785 of cylinder and 0.524 of ball,
// 1.309 in all.
float KitShape::Volume() const
{
    const float pi = 3.14159265358979f;
    switch (m_Type)
    {
    case NX_SHAPE_BOX:
    case NX_SHAPE_CONVEX:
    case NX_SHAPE_MESH:
    case NX_SHAPE_HEIGHTFIELD:
        return 8.0f * m_Size.x * m_Size.y * m_Size.z;
    case NX_SHAPE_SPHERE:
        return 4.0f / 3.0f * pi * m_Size.x * m_Size.x * m_Size.x;
    case NX_SHAPE_CAPSULE:
        return pi * m_Size.x * m_Size.x * m_Size.y + 4.0f / 3.0f * pi * m_Size.x * m_Size.x * m_Size.x;
    }
    return 0.0f;
}

btVector3 KitShape::UnitInertia() const
{
    switch (m_Type)
    {
    case NX_SHAPE_BOX:
    case NX_SHAPE_CONVEX:
    case NX_SHAPE_MESH:
    case NX_SHAPE_HEIGHTFIELD:
    {
        const float x2 = m_Size.x * m_Size.x, y2 = m_Size.y * m_Size.y, z2 = m_Size.z * m_Size.z;
        return btVector3(y2 + z2, x2 + z2, x2 + y2) / 3.0f;
    }
    case NX_SHAPE_SPHERE:
    {
        const float i = 0.4f * m_Size.x * m_Size.x;
        return btVector3(i, i, i);
    }
    case NX_SHAPE_CAPSULE:
    {
        // A cylinder and two half balls, in shares of the volume.
        const float pi = 3.14159265358979f;
        const float r = m_Size.x, h = m_Size.y;
        const float cylinder = pi * r * r * h, balls = 4.0f / 3.0f * pi * r * r * r;
        const float total = cylinder + balls;
        const float mc = cylinder / total, ms = balls / total;
        const float iy = mc * r * r * 0.5f + ms * 0.4f * r * r;
        // A half ball's centre of mass lies 3/8 r beyond the cylinder's end, and moving its
        // inertia there gives the h * h / 4 and 0.375 * h * r terms. With r = 1 and h = 2 the
        // shares are 0.6 and 0.4, so iy is 0.46 and ix is 0.35 + 0.86 = 1.21.
        const float ix = mc * (r * r / 4.0f + h * h / 12.0f) + ms * (0.4f * r * r + h * h / 4.0f + 0.375f * h * r);
        return btVector3(ix, iy, ix);
    }
    }
    return btVector3(1, 1, 1);
}

NxActor& KitShape::getActor() const
{
    return m_Actor;
}

// Moves the shape inside its actor. The mass and the mass frame stay as they are until they are
// set or computed again.
void KitShape::setLocalPose(const NxMat34& pose)
{
    if (!m_Actor.Check(Finite(pose), "NxShape::setLocalPose: pose is not finite"))
        return;
    m_LocalPose = ToBt(pose);
    m_Actor.RebuildCompound();
}

void KitShape::setGlobalPose(const NxMat34& pose)
{
    if (!m_Actor.Check(Finite(pose), "NxShape::setGlobalPose: pose is not finite"))
        return;
    // Solves actor pose * local pose = pose for the local pose, so the actor stays where it is and
    // the shape alone moves.
    m_LocalPose = m_Actor.ActorPose().inverse() * ToBt(pose);
    m_Actor.RebuildCompound();
}

// Leaves out m_ShapeOffset on purpose: for a height field this is the frame with sample (0, 0) at
// its origin, while WorldPose gives the library's centred frame.
NxMat34 KitShape::getGlobalPose() const
{
    return ToNx(m_Actor.ActorPose() * m_LocalPose);
}

// The limit keeps the shifts in the group tables within 32 bits. No rebuild is needed, since
// GatherContacts looks the group up in the next step.
void KitShape::setGroup(NxCollisionGroup group)
{
    if (!m_Actor.Check(group < 32, "NxShape::setGroup: groups are 0 to 31"))
        return;
    m_Group = group;
}

// Other flags, such as the one that disables ray casts, are read at the moment they matter and
// need no rebuild.
void KitShape::setFlag(NxShapeFlag flag, bool value)
{
    if (value)
        m_Flags |= flag;
    else
        m_Flags &= ~static_cast<uint32_t>(flag);
    // Trigger shapes carry no mass and no contact response.
    if (flag & NX_TRIGGER_ENABLE)
        m_Actor.RebuildCompound();
}

void KitShape::getWorldBounds(NxBounds3& bounds) const
{
    btVector3 low, high;
    m_Shape->getAabb(WorldPose(), low, high);
    bounds.min = ToNx(low);
    bounds.max = ToNx(high);
}

// Changes the box for collision and queries. The actor's mass and inertia do not follow by
// themselves; that takes a call of updateMassFromShapes.
void KitShape::setDimensions(const NxVec3& halfExtents)
{
    const bool ok = m_Type == NX_SHAPE_BOX && Finite(halfExtents) && halfExtents.x > 0 && halfExtents.y > 0 &&
                    halfExtents.z > 0;
    if (!m_Actor.Check(ok, "NxBoxShape::setDimensions: sizes must be positive and finite"))
        return;
    m_Size = halfExtents;
    // The old library shape lives until the body no longer points at it.
    const std::shared_ptr<btCollisionShape> old = std::move(m_Shape);
    MakeCollisionShape();
    m_Actor.RebuildCompound();
}

// Serves spheres and capsules, both of which keep the radius in m_Size.x. Other types, and a
// radius of 0 or less, are reported and leave the shape unchanged.
void KitShape::setRadius(float radius)
{
    const bool ok = (m_Type == NX_SHAPE_SPHERE || m_Type == NX_SHAPE_CAPSULE) && Finite(radius) && radius > 0;
    if (!m_Actor.Check(ok, "setRadius: the radius must be positive and finite"))
        return;
    m_Size.x = radius;
    // The old library shape lives until the body no longer points at it.
    const std::shared_ptr<btCollisionShape> old = std::move(m_Shape);
    MakeCollisionShape();
    m_Actor.RebuildCompound();
}

// Sets the distance between the centres of the capsule's round ends. It has to be positive; a
// capsule without height is not turned into a sphere here.
void KitShape::setHeight(float height)
{
    const bool ok = m_Type == NX_SHAPE_CAPSULE && Finite(height) && height > 0;
    if (!m_Actor.Check(ok, "NxCapsuleShape::setHeight: the height must be positive and finite"))
        return;
    m_Size.y = height;
    // The old library shape lives until the body no longer points at it.
    const std::shared_ptr<btCollisionShape> old = std::move(m_Shape);
    MakeCollisionShape();
    m_Actor.RebuildCompound();
}

// ------------------------------------------------------------ actors

KitActor::KitActor(KitScene& scene, const NxActorDesc& desc, uint64_t sequence)
    : m_Scene(scene), m_Sequence(sequence), m_Dynamic(desc.body != nullptr)
{
    userData = desc.userData;
    m_ActorFlags = desc.flags;
    m_Group = desc.group;
    const KitSDK& sdk = scene.m_SDK;
    if (desc.body != nullptr)
    {
        const NxBodyDesc& body = *desc.body;
        m_BodyFlags = body.flags;
        m_Mass = body.mass;
        m_Inertia = body.massSpaceInertia;
        m_MassLocal = ToBt(body.massLocalPose);
        m_LinearDamping = body.linearDamping;
        m_AngularDamping = body.angularDamping;
        // A negative value asks for the SDK's parameter. It is copied now, so a later setParameter
        // does not reach this actor.
        m_MaxAngularVelocity =
            body.maxAngularVelocity >= 0 ? body.maxAngularVelocity : sdk.m_Parameters[NX_MAX_ANGULAR_VELOCITY];
        // The default is stored as a square while the actor works with the speed itself: 0.0225
        // becomes 0.15. The maximum keeps a negative parameter from reaching the root.
        m_SleepLinear = body.sleepLinearVelocity >= 0
                            ? body.sleepLinearVelocity
                            : std::sqrt(std::max(0.0f, sdk.m_Parameters[NX_DEFAULT_SLEEP_LIN_VEL_SQUARED]));
        m_SleepAngular = body.sleepAngularVelocity >= 0
                             ? body.sleepAngularVelocity
                             : std::sqrt(std::max(0.0f, sdk.m_Parameters[NX_DEFAULT_SLEEP_ANG_VEL_SQUARED]));
        m_SolverIterations = body.solverIterationCount;
    }
    m_Compound = std::make_unique<btCompoundShape>();
    // The body starts without mass on an empty compound. RebuildCompound and ApplyMassToBody below
    // give it the real shape and mass before the world sees it.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, m_Compound.get());
    // Friction and restitution are worked out per contact point from the two shapes' materials in
    // GatherContacts, so the body's own values stay 0.
    info.m_friction = 0.0f;
    info.m_restitution = 0.0f;
    m_Body = std::make_unique<btRigidBody>(info);
    // Contact, query and pair filter code finds its way from a library object back to the actor
    // through this pointer.
    m_Body->setUserPointer(this);
    // Every contact point is told which of the actor's shapes it touches.
    m_Body->setCollisionFlags(m_Body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    m_Body->setDamping(0, 0);
    const btTransform pose = ToBt(desc.globalPose);
    for (const NxShapeDesc* shape : desc.shapes)
    {
        // Shapes are numbered in the order of the description, after the actor itself, whose
        // number was drawn before this constructor ran.
        m_Shapes.push_back(std::make_unique<KitShape>(*this, *shape, scene.m_NextSequence++));
        m_ShapeList.push_back(m_Shapes.back().get());
    }
    // A mass of 0 asks for one computed from the shapes and the density. That also replaces the
    // mass frame and the inertia taken from the description above.
    if (m_Dynamic && m_Mass == 0)
        updateMassFromShapes(desc.density, 0.0f);
    // Set after the mass is computed, because that may have changed m_MassLocal; placed earlier,
    // the actor would end up off its described pose.
    m_Body->setWorldTransform(pose * m_MassLocal);
    // The interpolation transform must start out equal, or a kinematic body's first step would see
    // a jump from the origin and turn it into a velocity.
    m_Body->setInterpolationWorldTransform(m_Body->getWorldTransform());
    RebuildCompound();
    ApplyMassToBody();
    if (desc.body != nullptr)
    {
        m_Body->setLinearVelocity(ToBt(desc.body->linearVelocity));
        m_Body->setAngularVelocity(ToBt(desc.body->angularVelocity));
    }
    // The body joins the world once its shape, mass and kinematic state are set, since the world
    // files a body by them when it is added.
    AddToWorld();
    if (m_Dynamic && !IsKinematic())
    {
        // A counter of 0 or less makes the actor start asleep, which also clears the velocities
        // set just above.
        if (desc.body->wakeUpCounter > 0)
            wakeUp(desc.body->wakeUpCounter);
        else
            putToSleep();
    }
}

KitActor::~KitActor()
{
    // The world holds a plain pointer to the body, so the body has to leave before the members are
    // destroyed.
    RemoveFromWorld();
}

NxScene& KitActor::getScene() const
{
    return m_Scene;
}

bool KitActor::Check(bool condition, const char* what) const
{
    if (!condition)
        m_Scene.m_SDK.Error(NXE_INVALID_PARAMETER, what, __LINE__);
    return condition;
}

void KitActor::AddToWorld()
{
    if (m_InWorld)
        return;
    m_Scene.m_World->addRigidBody(m_Body.get());
    m_InWorld = true;
    // Adding a body makes the world give it the world's gravity, so the actor's own flags go on
    // top afterwards.
    ApplyBodyFlags();
}

void KitActor::RemoveFromWorld()
{
    if (!m_InWorld)
        return;
    m_Scene.m_World->removeRigidBody(m_Body.get());
    m_InWorld = false;
}

// Has to follow a change of m_MassLocal, of a local pose, of a library shape or of the list of
// shapes. It works whether or not the body is in the world yet.
void KitActor::RebuildCompound()
{
    // The library's shape is rebuilt whole: children in the actor's shape
    // order (contacts name a shape by its child index), placed in the mass frame.
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(m_Shapes.size()));
    // A child's place in the body is the inverse of the mass frame * local pose * shape offset.
    // With the mass centre at (0, 1, 0), a shape at the actor's origin becomes a child at (0, -1,
    // 0).
    const btTransform toMass = m_MassLocal.inverse();
    for (const auto& shape : m_Shapes)
        compound->addChildShape(toMass * shape->m_LocalPose * shape->m_ShapeOffset, shape->m_Shape.get());
    // A single shape at the mass frame's origin is the body's shape itself:
    // the library then takes its own pair algorithms, not the compound's.
    bool direct = false;
    if (m_Shapes.size() == 1)
    {
        const btTransform child = toMass * m_Shapes[0]->m_LocalPose * m_Shapes[0]->m_ShapeOffset;
        const btQuaternion q = child.getRotation();
        // The origin may be off by less than 1e-6 units. The sign of w does not matter, because q
        // and -q are the same rotation, so |w| near 1 means no rotation.
        direct = child.getOrigin().length2() < 1e-12f && std::fabs(std::fabs(q.w()) - 1.0f) < 1e-7f;
    }
    m_Body->setCollisionShape(direct ? static_cast<btCollisionShape*>(m_Shapes[0]->m_Shape.get()) : compound.get());
    if (m_InWorld)
    {
        // Cached pairs hold algorithms and contact points made for the old shape and its children.
        // They are dropped here and the library makes new ones in the next detection.
        btBroadphaseProxy* proxy = m_Body->getBroadphaseHandle();
        if (proxy != nullptr)
            m_Scene.m_World->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
                proxy, m_Scene.m_Dispatcher.get());
        // The new shape may reach further than the old one. Without fresh bounds, queries between
        // steps could miss it.
        m_Scene.m_World->updateSingleAabb(m_Body.get());
    }
    // The old compound is destroyed here, after the body has taken the new shape and the cached
    // pairs are gone.
    m_Compound = std::move(compound);
}

// Brings the library's mass and its static or kinematic flags into line with m_Mass, m_Inertia and
// the actor's kind. A body that is not simulated gets mass 0, which the solver treats as
// immovable.
void KitActor::ApplyMassToBody()
{
    if (IsSimulated())
    {
        m_Body->setMassProps(m_Mass, ToBt(m_Inertia));
        m_Body->setCollisionFlags(m_Body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    else
    {
        m_Body->setMassProps(0.0f, btVector3(0, 0, 0));
        if (IsKinematic())
        {
            // A mass of 0 has just made the library mark the body as static. A kinematic body must
            // lose that mark, or its motion would not be turned into a velocity in the step.
            m_Body->setCollisionFlags((m_Body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                                      ~btCollisionObject::CF_STATIC_OBJECT);
            // Keeps a kinematic body awake while it stands still, so that a later move is noticed.
            m_Body->setActivationState(DISABLE_DEACTIVATION);
        }
    }
    // The library caches the inverse inertia in world axes, and it has to be worked out again from
    // the new values.
    m_Body->updateInertiaTensor();
}

// Passes the frozen axes and the gravity choice on to the library. It runs again after each time
// the body is added to the world.
void KitActor::ApplyBodyFlags()
{
    if (!m_Dynamic)
        return;
    const uint32_t f = m_BodyFlags;
    // A factor of 0 on a world axis cancels forces and impulses along it, and 1 lets them through.
    m_Body->setLinearFactor(btVector3(f & NX_BF_FROZEN_POS_X ? 0 : 1, f & NX_BF_FROZEN_POS_Y ? 0 : 1,
                                      f & NX_BF_FROZEN_POS_Z ? 0 : 1));
    m_Body->setAngularFactor(btVector3(f & NX_BF_FROZEN_ROT_X ? 0 : 1, f & NX_BF_FROZEN_ROT_Y ? 0 : 1,
                                       f & NX_BF_FROZEN_ROT_Z ? 0 : 1));
    if (f & NX_BF_DISABLE_GRAVITY)
    {
        m_Body->setFlags(m_Body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        // The body keeps its own gravity value, so setting the flag alone would leave the old one
        // acting.
        m_Body->setGravity(btVector3(0, 0, 0));
    }
    else
    {
        m_Body->setFlags(m_Body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        m_Body->setGravity(m_Scene.m_World->getGravity());
    }
}

void KitActor::SetActorFlags(uint32_t flags)
{
    // The exclusive or keeps the bits that differ between old and new, so other flags are stored
    // without the cost of taking the body out and putting it back.
    const bool collisionChanged = ((flags ^ m_ActorFlags) & NX_AF_DISABLE_COLLISION) != 0;
    m_ActorFlags = flags;
    if (collisionChanged && m_InWorld)
    {
        // The broadphase asks again about this actor's pairs.
        m_Scene.m_World->removeRigidBody(m_Body.get());
        m_Scene.m_World->addRigidBody(m_Body.get());
        ApplyBodyFlags();
    }
}

// Raising the kinematic flag on a simulated actor turns the body into another kind and takes the
// longer path. Other flags, or the same flag raised again, just refresh the factors and gravity.
void KitActor::raiseBodyFlag(NxBodyFlag flag)
{
    if (!m_Dynamic)
        return;
    const bool wasKinematic = IsKinematic();
    m_BodyFlags |= flag;
    if (!wasKinematic && IsKinematic())
    {
        // The world lists a body and fills in its broadphase data by its kind when it is added, so
        // the body leaves with the old kind and comes back with the new one.
        m_Scene.m_World->removeRigidBody(m_Body.get());
        m_InWorld = false;
        // From now on the velocity comes from the moves alone, so what was left from the
        // simulation is dropped.
        m_Body->setLinearVelocity(btVector3(0, 0, 0));
        m_Body->setAngularVelocity(btVector3(0, 0, 0));
        ApplyMassToBody();
        AddToWorld();
        return;
    }
    ApplyBodyFlags();
}

// The reverse of raising the flag: the body gets its kept mass back and is woken, so that gravity
// takes hold at once.
void KitActor::clearBodyFlag(NxBodyFlag flag)
{
    if (!m_Dynamic)
        return;
    const bool wasKinematic = IsKinematic();
    m_BodyFlags &= ~static_cast<uint32_t>(flag);
    if (wasKinematic && !IsKinematic())
    {
        m_Scene.m_World->removeRigidBody(m_Body.get());
        m_InWorld = false;
        // Drops a move target that has not been stepped yet, so it does not leave a difference
        // behind between the two transforms.
        m_Body->setInterpolationWorldTransform(m_Body->getWorldTransform());
        // The forced call is needed because the plain setter does not change a state of
        // DISABLE_DEACTIVATION, which the body has had since it became kinematic.
        m_Body->forceActivationState(ACTIVE_TAG);
        ApplyMassToBody();
        AddToWorld();
        wakeUp(kDefaultWakeCounter);
        return;
    }
    ApplyBodyFlags();
}

// Fills the description with the actor's current values, in a form a new actor can be made from. A
// static actor returns false and leaves the description alone.
bool KitActor::saveBodyToDesc(NxBodyDesc& desc) const
{
    if (!m_Dynamic)
        return false;
    desc.massLocalPose = ToNx(m_MassLocal);
    desc.massSpaceInertia = m_Inertia;
    desc.mass = m_Mass;
    desc.linearVelocity = getLinearVelocity();
    desc.angularVelocity = getAngularVelocity();
    // The time left is not kept, so an awake actor is saved with the full default counter.
    desc.wakeUpCounter = isSleeping() ? 0.0f : kDefaultWakeCounter;
    desc.linearDamping = m_LinearDamping;
    desc.angularDamping = m_AngularDamping;
    desc.maxAngularVelocity = m_MaxAngularVelocity;
    desc.sleepLinearVelocity = m_SleepLinear;
    desc.sleepAngularVelocity = m_SleepAngular;
    desc.solverIterationCount = m_SolverIterations;
    desc.flags = m_BodyFlags;
    return true;
}

// The inertia stays as it was; a caller who wants it to follow the mass sets it as well or calls
// updateMassFromShapes.
void KitActor::setMass(float mass)
{
    if (!m_Dynamic || !Check(Finite(mass) && mass > 0, "NxActor::setMass: the mass must be positive and finite"))
        return;
    m_Mass = mass;
    ApplyMassToBody();
}

void KitActor::setMassSpaceInertiaTensor(const NxVec3& inertia)
{
    const bool ok = Finite(inertia) && inertia.x > 0 && inertia.y > 0 && inertia.z > 0;
    if (!m_Dynamic || !Check(ok, "NxActor::setMassSpaceInertiaTensor: the inertia must be positive and finite"))
        return;
    m_Inertia = inertia;
    ApplyMassToBody();
}

// Moves the mass centre within the actor while the actor itself stays put: the pose is read with
// the old mass frame and the body placed again with the new one.
void KitActor::setCMassOffsetLocalPosition(const NxVec3& position)
{
    if (!m_Dynamic || !Check(Finite(position), "NxActor::setCMassOffsetLocalPosition: not finite"))
        return;
    const btTransform actor = ActorPose();
    m_MassLocal.setOrigin(ToBt(position));
    m_Body->setWorldTransform(actor * m_MassLocal);
    m_Body->setInterpolationWorldTransform(m_Body->getWorldTransform());
    RebuildCompound();
}

// The same as for the position, but it turns the axes along which the inertia is given.
void KitActor::setCMassOffsetLocalOrientation(const NxMat33& orientation)
{
    if (!m_Dynamic || !Check(Finite(orientation), "NxActor::setCMassOffsetLocalOrientation: not finite"))
        return;
    const btTransform actor = ActorPose();
    btQuaternion q;
    ToBt(orientation).getRotation(q);
    m_MassLocal.setRotation(q.normalized());
    m_Body->setWorldTransform(actor * m_MassLocal);
    m_Body->setInterpolationWorldTransform(m_Body->getWorldTransform());
    RebuildCompound();
}

// Computes mass, centre and principal inertia from the solid shapes. A box with halves of 0.5 at
// density 2 has volume 1, mass 2 and an inertia of 2 / 6 = 1/3 about each axis. Triggers and
// probes count for nothing, and if no volume is left the old mass stays and false is returned.
bool KitActor::updateMassFromShapes(float density, float totalMass)
{
    if (!m_Dynamic)
        return false;
    if (!Check(Finite(density) && Finite(totalMass) && density >= 0 && totalMass >= 0 && (density > 0 || totalMass > 0),
               "NxActor::updateMassFromShapes: a positive density or total mass is needed"))
        return false;
    float volume = 0.0f;
    for (const auto& shape : m_Shapes)
        if (shape->AddsMass())
            volume += shape->Volume();
    if (!Check(volume > 0, "NxActor::updateMassFromShapes: the actor has no solid shape"))
        return false;
    // A total mass takes precedence over the density: 10 over a volume of 2 gives a density of 5,
    // whatever density was passed.
    const float rho = totalMass > 0 ? totalMass / volume : density;
    float mass = 0.0f;
    btVector3 centre(0, 0, 0);
    for (const auto& shape : m_Shapes)
        if (shape->AddsMass())
        {
            const float m = rho * shape->Volume();
            mass += m;
            centre += m * shape->MassCentre();
        }
    // Turns the sum of mass * centre into the common centre. The mass is above 0 here, because
    // both the volume and the density are.
    centre /= mass;
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const auto& shape : m_Shapes)
    {
        if (!shape->AddsMass())
            continue;
        const float m = rho * shape->Volume();
        const btVector3 i = shape->UnitInertia() * m;
        const btMatrix3x3& r = shape->m_LocalPose.getBasis();
        btMatrix3x3 local(i.x(), 0, 0, 0, i.y(), 0, 0, 0, i.z());
        // Turns the shape's diagonal inertia into the actor's axes.
        btMatrix3x3 rotated = r * local * r.transpose();
        const btVector3 d = shape->MassCentre() - centre;
        const float d2 = d.length2();
        // The parallel axis rule for a shape away from the common centre. For m = 2 at d = (1, 0,
        // 0) it adds nothing about x and 2 about y and z.
        btMatrix3x3 shift(d2 - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(), d2 - d.y() * d.y(),
                          -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(), d2 - d.z() * d.z());
        for (int row = 0; row < 3; ++row)
            tensor[row] += rotated[row] + shift[row] * m;
    }
    btMatrix3x3 axes = btMatrix3x3::getIdentity();
    // The library wants a diagonal inertia, so the sum is turned onto its principal axes. The
    // rotation that does it becomes the orientation of the mass frame.
    tensor.diagonalize(axes, 1e-6f, 32);
    // Must be read while m_MassLocal is still the old one, since ActorPose uses it.
    const btTransform actor = ActorPose();
    m_Mass = mass;
    // The small floor keeps rounding from leaving a zero or negative value, which the library
    // would take as no rotation about that axis.
    m_Inertia = NxVec3(std::max(tensor[0][0], 1e-9f), std::max(tensor[1][1], 1e-9f), std::max(tensor[2][2], 1e-9f));
    btQuaternion q;
    axes.getRotation(q);
    m_MassLocal = btTransform(q.normalized(), centre);
    m_Body->setWorldTransform(actor * m_MassLocal);
    m_Body->setInterpolationWorldTransform(m_Body->getWorldTransform());
    ApplyMassToBody();
    RebuildCompound();
    return true;
}

// On a simulated actor a new velocity also wakes the body; a sleeping one would otherwise keep the
// value and not move.
void KitActor::setLinearVelocity(const NxVec3& v)
{
    if (!m_Dynamic || !Check(Finite(v), "NxActor::setLinearVelocity: not finite"))
        return;
    m_Body->setLinearVelocity(ToBt(v));
    if (IsSimulated())
        m_Body->activate(true);
}

void KitActor::setAngularVelocity(const NxVec3& v)
{
    if (!m_Dynamic || !Check(Finite(v), "NxActor::setAngularVelocity: not finite"))
        return;
    m_Body->setAngularVelocity(ToBt(v));
    if (IsSimulated())
        m_Body->activate(true);
}

// Stored in the actor and used by the next BeforeStep. A value of 0 switches the damping off.
void KitActor::setLinearDamping(float d)
{
    if (Check(Finite(d) && d >= 0, "NxActor::setLinearDamping: must be finite and at least 0"))
        m_LinearDamping = d;
}

void KitActor::setAngularDamping(float d)
{
    if (Check(Finite(d) && d >= 0, "NxActor::setAngularDamping: must be finite and at least 0"))
        m_AngularDamping = d;
}

void KitActor::setMaxAngularVelocity(float v)
{
    if (Check(Finite(v) && v > 0, "NxActor::setMaxAngularVelocity: must be positive and finite"))
        m_MaxAngularVelocity = v;
}

void KitActor::setSolverIterationCount(uint32_t count)
{
    if (Check(count >= 1 && count <= 255, "NxActor::setSolverIterationCount: must be 1 to 255"))
        m_SolverIterations = count;
}

// A negative speed goes back to the SDK's default as it is at this moment, in the same way as when
// the actor was made.
void KitActor::setSleepLinearVelocity(float v)
{
    if (!Check(Finite(v), "NxActor::setSleepLinearVelocity: not finite"))
        return;
    m_SleepLinear = v >= 0 ? v : std::sqrt(std::max(0.0f, m_Scene.m_SDK.m_Parameters[NX_DEFAULT_SLEEP_LIN_VEL_SQUARED]));
}

void KitActor::setSleepAngularVelocity(float v)
{
    if (!Check(Finite(v), "NxActor::setSleepAngularVelocity: not finite"))
        return;
    m_SleepAngular =
        v >= 0 ? v : std::sqrt(std::max(0.0f, m_Scene.m_SDK.m_Parameters[NX_DEFAULT_SLEEP_ANG_VEL_SQUARED]));
}

// Linear velocity plus angular velocity crossed with the arm from the mass centre. With linear (1,
// 0, 0), angular (0, 0, 2) and the arm (0, 1, 0), the point moves at (1 - 2, 0, 0) = (-1, 0, 0).
NxVec3 KitActor::getPointVelocity(const NxVec3& worldPoint) const
{
    if (!m_Dynamic)
        return NxVec3();
    const btVector3 rel = ToBt(worldPoint) - m_Body->getWorldTransform().getOrigin();
    return ToNx(m_Body->getVelocityInLocalPoint(rel));
}

NxVec3 KitActor::getLocalPointVelocity(const NxVec3& localPoint) const
{
    return getPointVelocity(ToNx(ActorPose() * ToBt(localPoint)));
}

// Clears the velocities as well, so that a body woken later starts from rest and does not carry on
// with its old motion.
void KitActor::putToSleep()
{
    if (!IsSimulated())
        return;
    m_Body->setLinearVelocity(btVector3(0, 0, 0));
    m_Body->setAngularVelocity(btVector3(0, 0, 0));
    m_Body->setActivationState(ISLAND_SLEEPING);
}

// A counter of 1.0 starts the library's clock at 0.4 - 1.0 = -0.6, so a slow body has a full
// second before the clock passes 0.4. A counter of 0 or less starts it at 0.4, and a slow body may
// then fall asleep in the next steps.
void KitActor::wakeUp(float wakeCounter)
{
    if (!IsSimulated())
        return;
    m_Body->forceActivationState(ACTIVE_TAG);
    // Slow bodies sleep once their deactivation time passes the kit's
    // default wake counter: starting it short of that leaves wakeCounter.
    m_Body->setDeactivationTime(kDefaultWakeCounter - std::max(0.0f, wakeCounter));
}

// Sets both transforms, so the jump counts as no motion and gives a kinematic body no velocity.
// The bounds are refreshed at once, so queries made before the next step find the actor in its new
// place.
void KitActor::Teleport(const btTransform& actorPose)
{
    const btTransform body = actorPose * m_MassLocal;
    m_Body->setWorldTransform(body);
    m_Body->setInterpolationWorldTransform(body);
    if (m_InWorld)
        m_Scene.m_World->updateSingleAabb(m_Body.get());
    if (IsSimulated())
        wakeUp(kDefaultWakeCounter);
}

void KitActor::MoveTo(const btTransform& actorPose)
{
    if (!IsKinematic())
    {
        Check(false, "NxActor::moveGlobal*: only kinematic actors move to targets");
        return;
    }
    // The step derives the velocity from where the body was to here.
    m_Body->setWorldTransform(actorPose * m_MassLocal);
}

void KitActor::setGlobalPose(const NxMat34& pose)
{
    if (Check(Finite(pose), "NxActor::setGlobalPose: pose is not finite"))
        Teleport(ToBt(pose));
}

void KitActor::setGlobalPosition(const NxVec3& position)
{
    if (!Check(Finite(position), "NxActor::setGlobalPosition: not finite"))
        return;
    // The orientation is kept by starting from the current pose and replacing its origin. The
    // other partial setters do the same with the part they leave alone.
    btTransform pose = ActorPose();
    pose.setOrigin(ToBt(position));
    Teleport(pose);
}

void KitActor::setGlobalOrientation(const NxMat33& orientation)
{
    if (!Check(Finite(orientation), "NxActor::setGlobalOrientation: not finite"))
        return;
    setGlobalOrientationQuat(NxQuatFromMat33(orientation));
}

void KitActor::setGlobalOrientationQuat(const NxQuat& orientation)
{
    if (!Check(Finite(orientation), "NxActor::setGlobalOrientationQuat: not finite"))
        return;
    btTransform pose = ActorPose();
    pose.setRotation(ToBt(orientation));
    Teleport(pose);
}

void KitActor::moveGlobalPose(const NxMat34& pose)
{
    if (Check(Finite(pose), "NxActor::moveGlobalPose: pose is not finite"))
        MoveTo(ToBt(pose));
}

void KitActor::moveGlobalPosition(const NxVec3& position)
{
    if (!Check(Finite(position), "NxActor::moveGlobalPosition: not finite"))
        return;
    // ActorPose already includes an earlier target, so a position and an orientation moved one
    // after the other before a step add up to one target.
    btTransform pose = ActorPose();
    pose.setOrigin(ToBt(position));
    MoveTo(pose);
}

void KitActor::moveGlobalOrientation(const NxMat33& orientation)
{
    if (!Check(Finite(orientation), "NxActor::moveGlobalOrientation: not finite"))
        return;
    moveGlobalOrientationQuat(NxQuatFromMat33(orientation));
}

void KitActor::moveGlobalOrientationQuat(const NxQuat& orientation)
{
    if (!Check(Finite(orientation), "NxActor::moveGlobalOrientationQuat: not finite"))
        return;
    btTransform pose = ActorPose();
    pose.setRotation(ToBt(orientation));
    MoveTo(pose);
}

btMatrix3x3 KitActor::WorldInverseInertia() const
{
    return m_Body->getInvInertiaTensorWorld();
}

// The plain modes go to the body at once, as a force over the coming step or as a change of
// velocity. The smooth modes gather in m_SmoothForce until BeforeStep. An acceleration of 3 on a
// mass of 2 becomes a force of 6.
void KitActor::ApplyForce(const btVector3& f, NxForceMode mode, bool wake)
{
    const float dtHint = 1.0f;
    (void)dtHint;
    switch (mode)
    {
    case NX_FORCE:
        m_Body->applyCentralForce(f);
        break;
    case NX_IMPULSE:
        m_Body->applyCentralImpulse(f);
        break;
    case NX_VELOCITY_CHANGE:
        // The velocity is set directly and would pass the frozen axes by, so the factor is applied
        // here by hand.
        m_Body->setLinearVelocity(m_Body->getLinearVelocity() + f * m_Body->getLinearFactor());
        break;
    case NX_SMOOTH_IMPULSE:
        m_SmoothForce += f;
        break;
    case NX_SMOOTH_VELOCITY_CHANGE:
        // A change of velocity times the mass is an impulse, so both smooth modes can share one
        // sum.
        m_SmoothForce += f * m_Mass;
        break;
    case NX_ACCELERATION:
        m_Body->applyCentralForce(f * m_Mass);
        break;
    }
    if (wake)
        wakeUp(kDefaultWakeCounter);
}

void KitActor::ApplyTorque(const btVector3& t, NxForceMode mode, bool wake)
{
    // Velocity changes and accelerations go through the world inertia.
    const btMatrix3x3 inverse = WorldInverseInertia();
    // Stays the identity when the inverse inertia cannot be inverted, so that the modes below have
    // a usable matrix in that case too.
    btMatrix3x3 inertia = btMatrix3x3::getIdentity();
    if (inverse.determinant() != 0)
        inertia = inverse.inverse();
    switch (mode)
    {
    case NX_FORCE:
        m_Body->applyTorque(t);
        break;
    case NX_IMPULSE:
        m_Body->applyTorqueImpulse(t);
        break;
    case NX_VELOCITY_CHANGE:
        m_Body->setAngularVelocity(m_Body->getAngularVelocity() + t * m_Body->getAngularFactor());
        break;
    case NX_SMOOTH_IMPULSE:
        m_SmoothTorque += t;
        break;
    case NX_SMOOTH_VELOCITY_CHANGE:
        // Angular velocity times the inertia in world axes is a turning impulse, in the same units
        // as the sum it is added to.
        m_SmoothTorque += inertia * t;
        break;
    case NX_ACCELERATION:
        m_Body->applyTorque(inertia * t);
        break;
    }
    if (wake)
        wakeUp(kDefaultWakeCounter);
}

// Forces away from the mass centre also turn the body, with a torque of arm x force. Velocity
// changes and accelerations are scaled by the mass first and then act like an impulse or a force
// at that point.
void KitActor::ApplyForceAt(const btVector3& f, const btVector3& worldPoint, NxForceMode mode, bool wake)
{
    const btVector3 rel = worldPoint - m_Body->getWorldTransform().getOrigin();
    switch (mode)
    {
    case NX_FORCE:
        m_Body->applyForce(f, rel);
        break;
    case NX_IMPULSE:
        m_Body->applyImpulse(f, rel);
        break;
    case NX_VELOCITY_CHANGE:
        m_Body->applyImpulse(f * m_Mass, rel);
        break;
    case NX_SMOOTH_IMPULSE:
        m_SmoothForce += f;
        // The arm is the one at the time of the call; the point does not follow the body if it
        // moves before the step.
        m_SmoothTorque += rel.cross(f);
        break;
    case NX_SMOOTH_VELOCITY_CHANGE:
        m_SmoothForce += f * m_Mass;
        m_SmoothTorque += rel.cross(f * m_Mass);
        break;
    case NX_ACCELERATION:
        m_Body->applyForce(f * m_Mass, rel);
        break;
    }
    if (wake)
        wakeUp(kDefaultWakeCounter);
}

// The test for a simulated actor comes first, so a force on a static or kinematic actor is ignored
// without an error, while a bad value on a simulated one is reported.
void KitActor::addForce(const NxVec3& f, NxForceMode mode, bool wake)
{
    if (IsSimulated() && Check(Finite(f) && mode <= NX_ACCELERATION, "NxActor::addForce: not finite or no such mode"))
        ApplyForce(ToBt(f), mode, wake);
}

// A direction is turned by the actor's rotation alone, without its position. The actor's axes are
// used here, not those of the mass frame.
void KitActor::addLocalForce(const NxVec3& f, NxForceMode mode, bool wake)
{
    if (IsSimulated() && Check(Finite(f) && mode <= NX_ACCELERATION, "NxActor::addLocalForce: not finite or no such mode"))
        ApplyForce(ActorPose().getBasis() * ToBt(f), mode, wake);
}

void KitActor::addTorque(const NxVec3& t, NxForceMode mode, bool wake)
{
    if (IsSimulated() && Check(Finite(t) && mode <= NX_ACCELERATION, "NxActor::addTorque: not finite or no such mode"))
        ApplyTorque(ToBt(t), mode, wake);
}

void KitActor::addLocalTorque(const NxVec3& t, NxForceMode mode, bool wake)
{
    if (IsSimulated() && Check(Finite(t) && mode <= NX_ACCELERATION, "NxActor::addLocalTorque: not finite or no such mode"))
        ApplyTorque(ActorPose().getBasis() * ToBt(t), mode, wake);
}

void KitActor::addForceAtPos(const NxVec3& f, const NxVec3& p, NxForceMode mode, bool wake)
{
    if (IsSimulated() &&
        Check(Finite(f) && Finite(p) && mode <= NX_ACCELERATION, "NxActor::addForceAtPos: not finite or no such mode"))
        ApplyForceAt(ToBt(f), ToBt(p), mode, wake);
}

// The point goes through the whole pose, rotation and position, because it is a place and not a
// direction. The force is already in world axes.
void KitActor::addForceAtLocalPos(const NxVec3& f, const NxVec3& p, NxForceMode mode, bool wake)
{
    if (IsSimulated() && Check(Finite(f) && Finite(p) && mode <= NX_ACCELERATION,
                               "NxActor::addForceAtLocalPos: not finite or no such mode"))
        ApplyForceAt(ToBt(f), ActorPose() * ToBt(p), mode, wake);
}

void KitActor::addLocalForceAtPos(const NxVec3& f, const NxVec3& p, NxForceMode mode, bool wake)
{
    if (IsSimulated() && Check(Finite(f) && Finite(p) && mode <= NX_ACCELERATION,
                               "NxActor::addLocalForceAtPos: not finite or no such mode"))
        ApplyForceAt(ActorPose().getBasis() * ToBt(f), ToBt(p), mode, wake);
}

void KitActor::addLocalForceAtLocalPos(const NxVec3& f, const NxVec3& p, NxForceMode mode, bool wake)
{
    if (IsSimulated() && Check(Finite(f) && Finite(p) && mode <= NX_ACCELERATION,
                               "NxActor::addLocalForceAtLocalPos: not finite or no such mode"))
        ApplyForceAt(ActorPose().getBasis() * ToBt(f), ActorPose() * ToBt(p), mode, wake);
}

// Adds a shape to a living actor. It joins in collision and queries at once, but the mass and the
// mass frame stay as they were.
NxShape* KitActor::createShape(const NxShapeDesc& desc)
{
    if (!Check(desc.isValid(), "NxActor::createShape: the shape description is not valid"))
        return nullptr;
    if (!Check(!(m_Dynamic && desc.type == NX_SHAPE_HEIGHTFIELD), "NxActor::createShape: height fields go on static actors only"))
        return nullptr;
    if (kitparts::IsWheelDesc(desc))
    {
        // A wheel belongs to the scene's wheel set. It enters the user's list but not m_Shapes, so
        // it is no child of the compound and contact indices are not shifted by it.
        NxShape* wheel = m_Scene.m_Wheels->Create(*this, desc);
        if (wheel != nullptr)
            m_ShapeList.push_back(wheel);
        return wheel;
    }
    m_Shapes.push_back(std::make_unique<KitShape>(*this, desc, m_Scene.m_NextSequence++));
    m_ShapeList.push_back(m_Shapes.back().get());
    RebuildCompound();
    return m_Shapes.back().get();
}

// Takes back a shape of this actor, be it one of the kit's own or a wheel. A shape that belongs to
// neither is ignored.
void KitActor::releaseShape(NxShape& shape)
{
    auto it = std::find_if(m_Shapes.begin(), m_Shapes.end(),
                           [&](const std::unique_ptr<KitShape>& s) { return s.get() == &shape; });
    if (it == m_Shapes.end())
    {
        auto listed = std::find(m_ShapeList.begin(), m_ShapeList.end(), &shape);
        if (listed != m_ShapeList.end() && m_Scene.m_Wheels->Release(shape))
            m_ShapeList.erase(listed);
        return;
    }
    // Runs while the shape is still whole, because pending reports and pair flags are found by its
    // address and its sequence.
    m_Scene.ForgetShape(**it);
    // Holds the shape until the end of the method: the body still points at its library shape
    // until RebuildCompound has replaced it.
    std::unique_ptr<KitShape> released = std::move(*it);
    m_Shapes.erase(it);
    m_ShapeList.erase(std::find(m_ShapeList.begin(), m_ShapeList.end(), &shape));
    RebuildCompound();
}

// Applies what the kit handles itself ahead of the library's step: smooth impulses, damping, sleep
// limits and the radius for continuous collision. A sleeping or unsimulated actor drops its
// gathered impulses, so that they do not burst out later.
void KitActor::BeforeStep(float dt, bool continuous)
{
    if (!IsSimulated() || m_Body->getActivationState() == ISLAND_SLEEPING)
    {
        m_SmoothForce.setZero();
        m_SmoothTorque.setZero();
        return;
    }
    if (dt > 0)
    {
        // An impulse spread over the step as a steady force: 6 over 0.02 is a force of 300, which
        // brings 300 * 0.02 = 6 by the end.
        m_Body->applyCentralForce(m_SmoothForce / dt);
        m_Body->applyTorque(m_SmoothTorque / dt);
        // A damping of 0.5 with dt 0.02 keeps 0.99 of the speed. Large values stop at 0, since a
        // negative factor would turn the motion round.
        const float linear = std::max(0.0f, 1.0f - m_LinearDamping * dt);
        const float angular = std::max(0.0f, 1.0f - m_AngularDamping * dt);
        m_Body->setLinearVelocity(m_Body->getLinearVelocity() * linear);
        m_Body->setAngularVelocity(m_Body->getAngularVelocity() * angular);
    }
    m_SmoothForce.setZero();
    m_SmoothTorque.setZero();
    m_Body->setSleepingThresholds(m_SleepLinear, m_SleepAngular);
    // The smallest skeleton radius among the solid shapes is both the sphere swept in
    // integrateTransforms and the distance a step must exceed for the sweep to happen. With no
    // skeleton, or with the feature off, it stays 0, which switches the sweep off.
    float radius = 0.0f;
    if (continuous)
        for (const auto& shape : m_Shapes)
            if (shape->m_Skeleton != nullptr && !shape->IsTrigger())
            {
                const float r = static_cast<KitSkeleton*>(shape->m_Skeleton)->m_Radius;
                radius = radius == 0.0f ? r : std::min(radius, r);
            }
    m_Body->setCcdMotionThreshold(radius);
    m_Body->setCcdSweptSphereRadius(radius);
}

// Limits the spin after the solver has had its say and keeps the axis: with a limit of 7, (0, 14,
// 0) becomes (0, 7, 0).
void KitActor::AfterStep()
{
    if (!IsSimulated())
        return;
    const btVector3 w = m_Body->getAngularVelocity();
    const float speed = w.length();
    if (speed > m_MaxAngularVelocity && speed > 0)
        m_Body->setAngularVelocity(w * (m_MaxAngularVelocity / speed));
}

// ------------------------------------------------------------ scenes

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
{
    // The pointers were stored as KitActor in the body's user pointer, so they must be cast back
    // to exactly that type.
    const auto* a = static_cast<const KitActor*>(static_cast<btCollisionObject*>(proxy0->m_clientObject)->getUserPointer());
    const auto* b = static_cast<const KitActor*>(static_cast<btCollisionObject*>(proxy1->m_clientObject)->getUserPointer());
    if (a == nullptr || b == nullptr)
        return false;
    // Two static actors have nothing to resolve. A kinematic actor passes even against a static
    // one, since one of their shapes may be a trigger.
    if (!a->m_Dynamic && !b->m_Dynamic)
        return false;
    if (a->readActorFlag(NX_AF_DISABLE_COLLISION) || b->readActorFlag(NX_AF_DISABLE_COLLISION))
        return false;
    return true;
}

KitScene::KitScene(KitSDK& sdk, const NxSceneDesc& desc) : m_SDK(sdk)
{
    m_Configuration = std::make_unique<btDefaultCollisionConfiguration>();
    m_Dispatcher = std::make_unique<btCollisionDispatcher>(m_Configuration.get());
    m_Broadphase = std::make_unique<btDbvtBroadphase>();
    m_Solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    m_World = std::make_unique<KitWorld>(*this, m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(),
                                         m_Configuration.get());
    // Set before the first actor is made, so that pairs are judged by the kit's rule from the
    // start.
    m_World->getPairCache()->setOverlapFilterCallback(&m_Filter);
    // Together with the solver's random order switched off below, this keeps pairs and constraints
    // in a repeatable order, so that equal input gives equal steps.
    m_World->getDispatchInfo().m_deterministicOverlappingPairs = true;
    m_World->getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    m_World->setGravity(ToBt(desc.gravity));
    // All bits set: at first each group collides with every other group and with itself.
    std::fill(std::begin(m_GroupCollision), std::end(m_GroupCollision), 0xFFFFFFFFu);
    // The default material takes slot 0, and MaterialOf relies on finding one there.
    m_Materials.push_back(std::make_unique<KitMaterial>(0, NxMaterialDesc()));
    m_Joints = kitparts::MakeJointSet(*this);
    m_Wheels = kitparts::MakeWheelSet(*this);
}

KitScene::~KitScene()
{
    // Joints go before their actors, and actors leave the world before it goes.
    m_Joints.reset();
    m_Wheels.reset();
    while (!m_Actors.empty())
    {
        // The actor leaves the list before it is deleted, so the list does not hold a dead pointer
        // at any moment.
        KitActor* actor = m_Actors.back();
        m_Actors.pop_back();
        delete actor;
    }
}

bool KitScene::Check(bool condition, const char* what) const
{
    if (!condition)
        m_SDK.Error(NXE_INVALID_PARAMETER, what, __LINE__);
    return condition;
}

// Makes the actor and puts it into the world straight away. A description that is not valid gives
// null and uses up no sequence number.
NxActor* KitScene::createActor(const NxActorDesc& desc)
{
    if (!Check(desc.isValid(), "NxScene::createActor: the actor description is not valid"))
        return nullptr;
    const bool dynamicField =
        desc.body != nullptr && std::any_of(desc.shapes.begin(), desc.shapes.end(), [](const NxShapeDesc* shape) {
            return shape->type == NX_SHAPE_HEIGHTFIELD;
        });
    if (!Check(!dynamicField, "NxScene::createActor: height fields go on static actors only"))
        return nullptr;
    KitActor* actor = new KitActor(*this, desc, m_NextSequence++);
    m_Actors.push_back(actor);
    return actor;
}

// Joints, wheels and reports let go of the actor while it still exists, and it is deleted last. An
// actor this scene does not hold is ignored.
void KitScene::releaseActor(NxActor& actor)
{
    auto it = std::find(m_Actors.begin(), m_Actors.end(), &actor);
    if (it == m_Actors.end())
        return;
    KitActor* kit = *it;
    m_Actors.erase(it);
    m_Joints->ActorGone(*kit);
    m_Wheels->ActorGone(*kit);
    ForgetActor(*kit);
    delete kit;
}

uint32_t KitScene::getNbStaticShapes() const
{
    uint32_t count = 0;
    for (const KitActor* actor : m_Actors)
        if (!actor->m_Dynamic)
            count += actor->getNbShapes();
    return count;
}

uint32_t KitScene::getNbDynamicShapes() const
{
    uint32_t count = 0;
    for (const KitActor* actor : m_Actors)
        if (actor->m_Dynamic)
            count += actor->getNbShapes();
    return count;
}

// A reused index also takes over the shapes that still name it: they change from the default
// material to the new one.
NxMaterial* KitScene::createMaterial(const NxMaterialDesc& desc)
{
    if (!Check(desc.isValid(), "NxScene::createMaterial: the material description is not valid"))
        return nullptr;
    // The lowest free index is taken again.
    for (size_t i = 1; i < m_Materials.size(); ++i)
        if (m_Materials[i] == nullptr)
        {
            m_Materials[i] = std::make_unique<KitMaterial>(static_cast<NxMaterialIndex>(i), desc);
            return m_Materials[i].get();
        }
    // Indices therefore stop at 0xFFFE.
    if (!Check(m_Materials.size() < 0xFFFF, "NxScene::createMaterial: no material index left"))
        return nullptr;
    m_Materials.push_back(std::make_unique<KitMaterial>(static_cast<NxMaterialIndex>(m_Materials.size()), desc));
    return m_Materials.back().get();
}

// The address is compared as well as the index, so a material from another scene cannot free this
// one's slot. Shapes that still use the index fall back on the default.
void KitScene::releaseMaterial(NxMaterial& material)
{
    const NxMaterialIndex index = material.getMaterialIndex();
    // The default material stays.
    if (index == 0 || index >= m_Materials.size() || m_Materials[index].get() != &material)
        return;
    m_Materials[index].reset();
    while (m_Materials.size() > 1 && m_Materials.back() == nullptr)
        m_Materials.pop_back();
}

uint32_t KitScene::getNbMaterials() const
{
    return static_cast<uint32_t>(std::count_if(m_Materials.begin(), m_Materials.end(),
                                               [](const std::unique_ptr<KitMaterial>& m) { return m != nullptr; }));
}

// Returns a material in every case: an index past the end and a released slot both lead to slot 0.
const KitMaterial& KitScene::MaterialOf(const KitShape& shape) const
{
    const NxMaterialIndex index = shape.m_Material;
    if (index < m_Materials.size() && m_Materials[index] != nullptr)
        return *m_Materials[index];
    return *m_Materials[0];
}

void KitScene::setGravity(const NxVec3& gravity)
{
    if (!Check(Finite(gravity), "NxScene::setGravity: gravity is not finite"))
        return;
    m_World->setGravity(ToBt(gravity));
}

void KitScene::setTiming(float maxTimestep, uint32_t maxIter, NxTimeStepMethod method)
{
    // Every simulate call is one step of the time it is given.
    (void)maxTimestep;
    (void)maxIter;
    (void)method;
}

// Storing the smaller group first makes (3, 1) and (1, 3) the same entry, here and in the getter.
void KitScene::setActorGroupPairFlags(NxActorGroup g1, NxActorGroup g2, uint32_t flags)
{
    m_ActorGroupPairFlags[{ std::min(g1, g2), std::max(g1, g2) }] = flags;
}

uint32_t KitScene::getActorGroupPairFlags(NxActorGroup g1, NxActorGroup g2) const
{
    auto it = m_ActorGroupPairFlags.find({ std::min(g1, g2), std::max(g1, g2) });
    return it != m_ActorGroupPairFlags.end() ? it->second : 0;
}

// Writes both halves of the table, or a lookup with the groups the other way round would disagree.
// If g1 equals g2, the same bit is written twice.
void KitScene::setGroupCollisionFlag(NxCollisionGroup g1, NxCollisionGroup g2, bool enable)
{
    if (!Check(g1 < 32 && g2 < 32, "NxScene::setGroupCollisionFlag: groups are 0 to 31"))
        return;
    if (enable)
    {
        m_GroupCollision[g1] |= 1u << g2;
        m_GroupCollision[g2] |= 1u << g1;
    }
    else
    {
        m_GroupCollision[g1] &= ~(1u << g2);
        m_GroupCollision[g2] &= ~(1u << g1);
    }
}

bool KitScene::getGroupCollisionFlag(NxCollisionGroup g1, NxCollisionGroup g2) const
{
    if (g1 >= 32 || g2 >= 32)
        return false;
    return (m_GroupCollision[g1] & (1u << g2)) != 0;
}

// The two sequences in rising order, so that the key is the same whichever shape is named first.
ShapeKey KeyOf(const KitShape& a, const KitShape& b)
{
    return { std::min(a.m_Sequence, b.m_Sequence), std::max(a.m_Sequence, b.m_Sequence) };
}

// Flags of 0 read the same as no entry, so erasing keeps the map down to pairs with something to
// say.
void KitScene::setShapePairFlags(NxShape& s1, NxShape& s2, uint32_t flags)
{
    const ShapeKey key = KeyOf(static_cast<KitShape&>(s1), static_cast<KitShape&>(s2));
    if (flags == 0)
        m_ShapePairFlags.erase(key);
    else
        m_ShapePairFlags[key] = flags;
}

uint32_t KitScene::getShapePairFlags(NxShape& s1, NxShape& s2) const
{
    auto it = m_ShapePairFlags.find(KeyOf(static_cast<KitShape&>(s1), static_cast<KitShape&>(s2)));
    return it != m_ShapePairFlags.end() ? it->second : 0;
}

// The shapes must pass both rules: their groups may collide, and the pair itself is not marked to
// be ignored.
bool KitScene::ShapesCollide(const KitShape& a, const KitShape& b) const
{
    if (!getGroupCollisionFlag(a.m_Group, b.m_Group))
        return false;
    auto it = m_ShapePairFlags.find(KeyOf(a, b));
    return it == m_ShapePairFlags.end() || (it->second & NX_IGNORE_PAIR) == 0;
}

// Removes the traces of a shape that is about to be destroyed. Trigger overlaps and trigger
// reports that name it go without a leave event; contacts stay, with its place set to null, so
// that the end of a touch can still be reported.
void KitScene::ForgetShape(KitShape& shape)
{
    for (auto it = m_ShapePairFlags.begin(); it != m_ShapePairFlags.end();)
        it = (it->first.a == shape.m_Sequence || it->first.b == shape.m_Sequence) ? m_ShapePairFlags.erase(it)
                                                                                  : std::next(it);
    // Pairs it touched in the last step end with it marked as released.
    for (TouchingSet* touching : { &m_PreviousTouching, &m_Touching })
        for (TouchingShapes& pair : touching->shapes)
            for (int side = 0; side < 2; ++side)
                if (pair.shapes[side] == &shape)
                    pair.shapes[side] = nullptr;
    for (auto* overlapping : { &m_PreviousOverlapping, &m_Overlapping })
        for (auto it = overlapping->begin(); it != overlapping->end();)
            it = (it->second.first == &shape || it->second.second == &shape) ? overlapping->erase(it) : std::next(it);
    m_PendingTriggers.erase(std::remove_if(m_PendingTriggers.begin(), m_PendingTriggers.end(),
                                           [&](const PendingTrigger& t) { return t.trigger == &shape || t.other == &shape; }),
                            m_PendingTriggers.end());
    for (PendingContact& contact : m_PendingContacts)
        for (NxContactShapePair& pair : contact.stream)
            for (int side = 0; side < 2; ++side)
                if (pair.shapes[side] == &shape)
                {
                    // The stream keeps its length and the other shape's data; the flag tells the
                    // report which side may no longer be used.
                    pair.shapes[side] = nullptr;
                    pair.shapeFlags |= side == 0 ? NX_SF_IS_INVALID_FIRST : NX_SF_IS_INVALID_SECOND;
                }
}

// Also removes the actor's touching pairs and waiting contact reports as a whole, because a report
// must name two living actors. Its partners therefore get no end of touch for it.
void KitScene::ForgetActor(KitActor& actor)
{
    for (const auto& shape : actor.m_Shapes)
        ForgetShape(*shape);
    for (TouchingSet* touching : { &m_PreviousTouching, &m_Touching })
        touching->pairs.erase(std::remove_if(touching->pairs.begin(), touching->pairs.end(),
                                             [&](const TouchingPair& t) { return t.actors[0] == &actor || t.actors[1] == &actor; }),
                              touching->pairs.end());
    m_PendingContacts.erase(std::remove_if(m_PendingContacts.begin(), m_PendingContacts.end(),
                                           [&](const PendingContact& c) { return c.actors[0] == &actor || c.actors[1] == &actor; }),
                            m_PendingContacts.end());
}

// Runs between detection and solving. A point removed here does not reach the solver, and a point
// kept gets its friction and bounce here. On the way it notes trigger overlaps and the contacts
// that someone wants to hear about.
void KitScene::GatherContacts()
{
    m_Touching.Clear();
    m_GatheredPoints.clear();
    m_Overlapping.clear();
    const float skin = std::max(0.0f, m_SDK.m_Parameters[NX_SKIN_WIDTH]);
    btDispatcher* dispatcher = m_World->getDispatcher();
    const int manifolds = dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        auto* a0 = static_cast<KitActor*>(manifold->getBody0()->getUserPointer());
        auto* a1 = static_cast<KitActor*>(manifold->getBody1()->getUserPointer());
        if (a0 == nullptr || a1 == nullptr)
            continue;
        // Pairs are kept with the older actor first.
        const bool swap = a1->m_Sequence < a0->m_Sequence;
        KitActor* first = swap ? a1 : a0;
        KitActor* second = swap ? a0 : a1;
        const bool solidPair = first->IsSimulated() || second->IsSimulated();
        // Walks from the last point to the first, because removing a point moves the last one into
        // its place. Walking forwards would skip the point that was moved.
        for (int p = manifold->getNumContacts() - 1; p >= 0; --p)
        {
            btManifoldPoint& point = manifold->getContactPoint(p);
            // ContactAdded stores the child index in the point; a negative index is taken as the
            // body's one shape.
            const int i0 = point.m_index0 >= 0 ? point.m_index0 : 0;
            const int i1 = point.m_index1 >= 0 ? point.m_index1 : 0;
            // The index may be out of date after shapes were released, and then the point belongs
            // to no shape that still exists.
            if (i0 >= static_cast<int>(a0->m_Shapes.size()) || i1 >= static_cast<int>(a1->m_Shapes.size()))
            {
                manifold->removeContactPoint(p);
                continue;
            }
            KitShape* s0 = a0->m_Shapes[i0].get();
            KitShape* s1 = a1->m_Shapes[i1].get();
            if (!ShapesCollide(*s0, *s1))
            {
                manifold->removeContactPoint(p);
                continue;
            }
            if (s0->IsTrigger() || s1->IsTrigger())
            {
                // A trigger reports when it really overlaps one solid shape; points a small
                // distance apart do not count, and neither do two triggers. Either way the point
                // is removed below, as triggers push nothing.
                if (s0->IsTrigger() != s1->IsTrigger() && point.getDistance() <= 0.0f)
                {
                    KitShape* trigger = s0->IsTrigger() ? s0 : s1;
                    KitShape* other = s0->IsTrigger() ? s1 : s0;
                    m_Overlapping[{ trigger->m_Sequence, other->m_Sequence }] = { trigger, other };
                }
                manifold->removeContactPoint(p);
                continue;
            }
            // Neither body can be moved, for instance two kinematic ones, so there is nothing to
            // solve or report. Triggers were dealt with before, so kinematic actors still set them
            // off.
            if (!solidPair)
            {
                manifold->removeContactPoint(p);
                continue;
            }
            const KitMaterial& m0 = MaterialOf(*s0);
            const KitMaterial& m1 = MaterialOf(*s1);
            const NxMaterialDesc& d0 = m0.Desc();
            const NxMaterialDesc& d1 = m1.Desc();
            // One material with friction disabled is enough to make the contact slide freely,
            // whatever the other one says.
            const bool frictionless = ((d0.flags | d1.flags) & NX_MF_DISABLE_FRICTION) != 0;
            point.m_combinedFriction = frictionless ? 0.0f
                                                    : Combine(d0.dynamicFriction, d1.dynamicFriction,
                                                              d0.frictionCombineMode, d1.frictionCombineMode);
            point.m_combinedRestitution =
                Combine(d0.restitution, d1.restitution, d0.restitutionCombineMode, d1.restitutionCombineMode);
            point.m_combinedRollingFriction = 0.0f;
            point.m_combinedSpinningFriction = 0.0f;
            // Only pairs whose actor groups ask for reports are followed.
            if (point.getDistance() > skin || getActorGroupPairFlags(first->m_Group, second->m_Group) == 0)
                continue;
            // Points reach this place when they are within the skin width, so a pair can count as
            // touching slightly before the surfaces meet.
            GatheredPoint gathered;
            gathered.actorKey = ShapeKey{ first->m_Sequence, second->m_Sequence };
            gathered.actors[0] = first;
            gathered.actors[1] = second;
            gathered.shapes[0] = swap ? s1 : s0;
            gathered.shapes[1] = swap ? s0 : s1;
            // The normal on body 1 points towards body 0.
            gathered.normal = ToNx(swap ? -point.m_normalWorldOnB : point.m_normalWorldOnB);
            // The middle between the two surface points, since they lie a little apart when the
            // shapes do.
            gathered.point = ToNx((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
            gathered.separation = point.getDistance();
            gathered.order = (uint32_t)m_GatheredPoints.size();
            m_GatheredPoints.push_back(gathered);
        }
    }
    // By actor pair, then shape pair (each shape's sequence is its own), then
    // in the order found; a shape pair's normal is its first point's.
    std::sort(m_GatheredPoints.begin(), m_GatheredPoints.end(), [](const GatheredPoint& x, const GatheredPoint& y) {
        if (x.actorKey.a != y.actorKey.a || x.actorKey.b != y.actorKey.b)
            return x.actorKey < y.actorKey;
        if (x.shapes[0]->m_Sequence != y.shapes[0]->m_Sequence)
            return x.shapes[0]->m_Sequence < y.shapes[0]->m_Sequence;
        if (x.shapes[1]->m_Sequence != y.shapes[1]->m_Sequence)
            return x.shapes[1]->m_Sequence < y.shapes[1]->m_Sequence;
        return x.order < y.order;
    });
    // After sorting, points of one pair lie next to each other, so a change from the previous
    // point is enough to open a new actor pair or shape pair. The counts grow as the points are
    // added.
    for (size_t i = 0; i < m_GatheredPoints.size(); ++i)
    {
        const GatheredPoint& g = m_GatheredPoints[i];
        const bool newPair = i == 0 || g.actorKey.a != m_GatheredPoints[i - 1].actorKey.a ||
                             g.actorKey.b != m_GatheredPoints[i - 1].actorKey.b;
        if (newPair)
            m_Touching.pairs.push_back(TouchingPair{ g.actorKey, { g.actors[0], g.actors[1] },
                                                     (uint32_t)m_Touching.shapes.size(), 0 });
        if (newPair || g.shapes[0] != m_GatheredPoints[i - 1].shapes[0] || g.shapes[1] != m_GatheredPoints[i - 1].shapes[1])
        {
            m_Touching.shapes.push_back(TouchingShapes{ { g.shapes[0], g.shapes[1] },
                                                        { g.shapes[0]->m_Sequence, g.shapes[1]->m_Sequence },
                                                        g.normal, (uint32_t)m_Touching.points.size(), 0 });
            ++m_Touching.pairs.back().shapeCount;
        }
        m_Touching.points.push_back(g.point);
        m_Touching.separations.push_back(g.separation);
        ++m_Touching.shapes.back().pointCount;
    }
    m_Gathered = true;
}

// Hands out an entry at the back of the queue, reused when a delivered one is spare. A reused
// entry still holds its old contents, so the caller must set every field. The reference is good
// until the next call.
KitScene::PendingContact& KitScene::AppendPendingContact()
{
    if (m_SpareContacts.empty())
        return m_PendingContacts.emplace_back();
    m_PendingContacts.push_back(std::move(m_SpareContacts.back()));
    m_SpareContacts.pop_back();
    return m_PendingContacts.back();
}

// Compares this step's findings with those of the previous step, queues the events and then makes
// this step the previous one. It has to run once after each GatherContacts.
void KitScene::DiffReports()
{
    if (!m_Gathered)
        return;
    m_Gathered = false;
    // Triggers: enter, stay and leave per (trigger shape, other shape).
    for (const auto& entry : m_Overlapping)
    {
        // Found in the previous step as well means stay, otherwise enter. The event is queued if
        // the trigger asks for that kind.
        const bool before = m_PreviousOverlapping.count(entry.first) != 0;
        const KitShape* trigger = entry.second.first;
        const NxTriggerFlag wanted = trigger->m_Flags & NX_TRIGGER_ENABLE;
        const NxTriggerFlag status = before ? NX_TRIGGER_ON_STAY : NX_TRIGGER_ON_ENTER;
        if (wanted & status)
            m_PendingTriggers.push_back({ entry.second.first, entry.second.second, status });
    }
    for (const auto& entry : m_PreviousOverlapping)
        if (m_Overlapping.count(entry.first) == 0 && (entry.second.first->m_Flags & NX_TRIGGER_ON_LEAVE))
            m_PendingTriggers.push_back({ entry.second.first, entry.second.second, NX_TRIGGER_ON_LEAVE });
    // Both loops above add to one queue and earlier steps may still be waiting in it. The stable
    // sort groups events by trigger and other shape and keeps the events of one pair in the order
    // they happened.
    std::stable_sort(m_PendingTriggers.begin(), m_PendingTriggers.end(), [](const PendingTrigger& x, const PendingTrigger& y) {
        return x.trigger->m_Sequence != y.trigger->m_Sequence ? x.trigger->m_Sequence < y.trigger->m_Sequence
                                                              : x.other->m_Sequence < y.other->m_Sequence;
    });

    // Contacts per actor pair, in key order: start, touch while touching,
    // end. Both sets are in key order, so one walk finds which pairs are new,
    // go on and have ended.
    auto flagsOf = [&](const KitActor& a, const KitActor& b) { return getActorGroupPairFlags(a.m_Group, b.m_Group); };
    // Copies one pair out of a touching set into a queued report. The copy is needed because the
    // sets are swapped and cleared before the user sees the report.
    auto report = [&](const TouchingSet& set, const TouchingPair& entry, uint32_t events, bool touching) {
        PendingContact& contact = AppendPendingContact();
        contact.actors[0] = entry.actors[0];
        contact.actors[1] = entry.actors[1];
        contact.events = events;
        contact.stream.resize(entry.shapeCount);
        for (uint32_t k = 0; k < entry.shapeCount; ++k)
        {
            const TouchingShapes& shapes = set.shapes[entry.firstShapes + k];
            NxContactShapePair& pair = contact.stream[k];
            pair.shapes[0] = shapes.shapes[0];
            pair.shapes[1] = shapes.shapes[1];
            pair.shapeFlags = 0;
            // An ended touch has no points to show. It names the shapes alone, with a flag for a
            // side that was released since, and empties patches left over from a reused stream.
            if (!touching)
            {
                pair.shapeFlags = (shapes.shapes[0] == nullptr ? NX_SF_IS_INVALID_FIRST : 0) |
                                  (shapes.shapes[1] == nullptr ? NX_SF_IS_INVALID_SECOND : 0);
                pair.patches.clear();
                continue;
            }
            // Each shape pair gives a single patch with one normal. Resizing keeps an old patch
            // and its room, and its normal, points and separations are all overwritten below.
            pair.patches.resize(1);
            NxContactPatch& patch = pair.patches[0];
            patch.normal = shapes.normal;
            patch.points.assign(set.points.begin() + shapes.firstPoint,
                                set.points.begin() + shapes.firstPoint + shapes.pointCount);
            patch.separations.assign(set.separations.begin() + shapes.firstPoint,
                                     set.separations.begin() + shapes.firstPoint + shapes.pointCount);
        }
    };
    size_t now = 0, before = 0;
    const std::vector<TouchingPair>& current = m_Touching.pairs;
    const std::vector<TouchingPair>& previous = m_PreviousTouching.pairs;
    while (now < current.size() || before < previous.size())
    {
        // Takes whichever pair has the smaller key, and the current one on a tie. With (1,2) and
        // (1,5) before and (1,2) and (3,4) now: (1,2) goes on, (1,5) has ended, and (3,4) is new.
        const bool takeNow = before == previous.size() || (now < current.size() && !(previous[before].key < current[now].key));
        if (takeNow)
        {
            const TouchingPair& entry = current[now++];
            const bool wasTouching = before < previous.size() && !(entry.key < previous[before].key);
            if (wasTouching)
                ++before;
            uint32_t events = NX_NOTIFY_ON_TOUCH;
            if (!wasTouching)
                events |= NX_NOTIFY_ON_START_TOUCH;
            // Sleeping pairs keep touching without telling.
            const bool awake = (entry.actors[0]->IsSimulated() && !entry.actors[0]->isSleeping()) ||
                               (entry.actors[1]->IsSimulated() && !entry.actors[1]->isSleeping());
            if (!awake)
                events &= ~static_cast<uint32_t>(NX_NOTIFY_ON_TOUCH);
            // Keeps the events this pair of groups asked for. If none is left, nothing is queued.
            events &= flagsOf(*entry.actors[0], *entry.actors[1]);
            if (events != 0)
                report(m_Touching, entry, events, true);
            continue;
        }
        const TouchingPair& entry = previous[before++];
        const uint32_t events = NX_NOTIFY_ON_END_TOUCH & flagsOf(*entry.actors[0], *entry.actors[1]);
        if (events != 0)
            report(m_PreviousTouching, entry, events, false);
    }

    // Exchanges the buffers instead of copying them, so the old previous set becomes the room for
    // the next step once it is cleared.
    std::swap(m_PreviousTouching, m_Touching);
    m_PreviousOverlapping.swap(m_Overlapping);
    m_Touching.Clear();
    m_Overlapping.clear();
}

// One call is one whole step: per-actor preparation, the library's step with joints and wheels,
// and then the reports, which wait for fetchResults. Bad input is reported and leaves the scene
// untouched.
void KitScene::simulate(float elapsedTime)
{
    if (!Check(Finite(elapsedTime) && elapsedTime >= 0, "NxScene::simulate: the time must be finite and at least 0"))
        return;
    const bool continuous = m_SDK.m_Parameters[NX_CONTINUOUS_CD] != 0.0f;
    uint32_t iterations = 1;
    for (KitActor* actor : m_Actors)
    {
        actor->BeforeStep(elapsedTime, continuous);
        // The solver has one iteration count for the whole world, so the highest wish among the
        // awake actors wins: 4 and 12 give 12 for all. Sleeping actors do not raise the cost.
        if (actor->IsSimulated() && !actor->isSleeping())
            iterations = std::max(iterations, actor->m_SolverIterations);
    }
    btContactSolverInfo& solver = m_World->getSolverInfo();
    solver.m_numIterations = static_cast<int>(iterations);
    // The parameter is a negative approach speed and the library wants a positive one: -2 becomes
    // 2, and impacts slower than that do not bounce.
    solver.m_restitutionVelocityThreshold = std::max(0.0f, -m_SDK.m_Parameters[NX_BOUNCE_THRESHOLD]);
    m_World->getDispatchInfo().m_useContinuous = continuous;
    if (elapsedTime > 0)
    {
        m_Joints->BeforeStep(elapsedTime);
        m_Wheels->BeforeStep(elapsedTime);
        m_World->Step(elapsedTime);
        // The spin limit is applied after the solver, since contacts and joints may have raised
        // the spin during the step.
        for (KitActor* actor : m_Actors)
            actor->AfterStep();
        m_Joints->AfterStep(elapsedTime);
    }
    else
    {
        // Time stands still: only what touches is found.
        m_World->performDiscreteCollisionDetection();
        GatherContacts();
    }
    DiffReports();
}

// Delivers what simulate has queued. The step is already complete by then, so there is nothing to
// wait for and the answer is true.
bool KitScene::fetchResults(NxSimulationStatus status, bool block)
{
    (void)status;
    (void)block;
    // Reports may release shapes and actors: each is taken off the queue first.
    std::vector<PendingTrigger> triggers;
    triggers.swap(m_PendingTriggers);
    for (size_t i = 0; i < triggers.size(); ++i)
    {
        const PendingTrigger t = triggers[i];
        if (m_TriggerReport != nullptr && t.trigger != nullptr && t.other != nullptr)
            m_TriggerReport->onTrigger(*t.trigger, *t.other, t.status);
    }
    std::vector<PendingContact> contacts;
    // The callbacks work on a local queue, so a call of simulate or a release from inside a report
    // changes the member queue and not the one being walked.
    contacts.swap(m_PendingContacts);
    for (PendingContact& c : contacts)
    {
        // Asked for each contact, because a callback may take the report away; the rest is then
        // dropped.
        if (m_ContactReport == nullptr)
            break;
        NxContactPair pair;
        pair.actors[0] = c.actors[0];
        pair.actors[1] = c.actors[1];
        pair.stream = &c.stream;
        m_ContactReport->onContactNotify(pair, c.events);
    }
    // The delivered streams keep their room for the next step's contacts.
    for (PendingContact& c : contacts)
        m_SpareContacts.push_back(std::move(c));
    contacts.clear();
    // Gives the emptied vector's room back to the queue, unless a callback has queued something
    // new in the meantime.
    if (m_PendingContacts.empty())
        m_PendingContacts.swap(contacts);
    // Breaks are told last, and the joint set decides what to do when no notify object is set.
    m_Joints->ReportBreaks(m_Notify);
    return true;
}

// The islands and the solver work from the manifolds, so the points are filtered before either of
// them looks.
void KitWorld::calculateSimulationIslands()
{
    m_Scene.GatherContacts();
    btDiscreteDynamicsWorld::calculateSimulationIslands();
}

// Continuous collision: a fast body's sphere is swept from where it is to
// where it would go, and the step stops at the first solid hit.
struct SweepResult final : btCollisionWorld::ClosestConvexResultCallback
{
    SweepResult(const KitScene& scene, KitActor& self, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), m_KitScene(scene), m_Self(self)
    {
    }
    // Leaves out the body itself, objects without an actor and actors whose collision is disabled.
    // Finer rules follow per hit shape.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        const auto* other = static_cast<const KitActor*>(object->getUserPointer());
        return other != nullptr && other != &m_Self && !other->readActorFlag(NX_AF_DISABLE_COLLISION);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const auto* other = static_cast<const KitActor*>(result.m_hitCollisionObject->getUserPointer());
        const int child = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : 0;
        if (other == nullptr || child < 0 || child >= static_cast<int>(other->m_Shapes.size()))
            return 1.0f;
        const KitShape& shape = *other->m_Shapes[child];
        if (shape.IsTrigger())
            return 1.0f;
        // The hit counts if at least one solid shape of the moving actor may collide with the
        // shape that was hit. Otherwise the sweep goes on with its closest fraction unchanged.
        bool solid = false;
        for (const auto& own : m_Self.m_Shapes)
            solid = solid || (!own->IsTrigger() && m_KitScene.ShapesCollide(*own, shape));
        if (!solid)
            return 1.0f;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    const KitScene& m_KitScene;
    KitActor& m_Self;
};

void KitWorld::integrateTransforms(btScalar timeStep)
{
    btTransform predicted;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        body->setHitFraction(1.0f);
        // Sleeping bodies stay where they are, and kinematic ones are already at their target.
        if (!body->isActive() || body->isStaticOrKinematicObject())
            continue;
        body->predictIntegratedTransform(timeStep, predicted);
        // Compared as squares, which saves a root. The threshold is the radius BeforeStep has set,
        // and 0 means no sweep for this body.
        const btScalar motion2 = (predicted.getOrigin() - body->getWorldTransform().getOrigin()).length2();
        const btScalar threshold2 = body->getCcdSquareMotionThreshold();
        if (getDispatchInfo().m_useContinuous && threshold2 != 0 && threshold2 < motion2)
        {
            auto* actor = static_cast<KitActor*>(body->getUserPointer());
            btSphereShape sphere(body->getCcdSweptSphereRadius());
            SweepResult sweep(m_Scene, *actor, body->getWorldTransform().getOrigin(), predicted.getOrigin());
            btTransform to = body->getWorldTransform();
            to.setOrigin(predicted.getOrigin());
            convexSweepTest(&sphere, body->getWorldTransform(), to, sweep);
            // A hit at fraction 0 means that the sphere already touches at the start. Stopping
            // there would hold the body in place for good, so such a contact is left to the
            // solver.
            if (sweep.hasHit() && sweep.m_closestHitFraction > 0.0f)
            {
                body->setHitFraction(sweep.m_closestHitFraction);
                // Predicted again over the shorter time, so that the rotation stops at the same
                // moment as the position. The velocity is kept.
                body->predictIntegratedTransform(timeStep * sweep.m_closestHitFraction, predicted);
            }
        }
        body->proceedToTransform(predicted);
    }
}

void* BulletAlloc(size_t size)
{
    return KitAlloc(size);
}

void BulletFree(void* memory)
{
    KitFree(memory);
}

void* BulletAlignedAlloc(size_t size, int alignment)
{
    // Over-allocated and aligned by hand, the offset kept before the block.
    const size_t extra = static_cast<size_t>(alignment) + sizeof(void*);
    uint8_t* raw = static_cast<uint8_t*>(KitAlloc(size + extra));
    if (raw == nullptr)
        return nullptr;
    // The result lies at least one pointer beyond raw and at most extra beyond it. With 8-byte
    // pointers, raw 0x1008 and alignment 16, extra is 24, the block starts at 0x1020 and raw is
    // kept at 0x1018. The alignment must be a power of two.
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + extra) & ~(static_cast<uintptr_t>(alignment) - 1);
    reinterpret_cast<void**>(aligned)[-1] = raw;
    return reinterpret_cast<void*>(aligned);
}

void BulletAlignedFree(void* memory)
{
    // The word just before the block holds the address KitAlloc returned, and that is the one to
    // free. Null is allowed and does nothing.
    if (memory != nullptr)
        KitFree(reinterpret_cast<void**>(memory)[-1]);
}
// ------------------------------------------------------------ queries

// A query's ray stays finite for the library; each shape's test is kept to
// the part of the ray inside its bounds, so long rays keep their precision.
const float kLongestRay = 1e30f;

// A distance of 0 is allowed; NaN, infinity and negative values are not. Radii are checked with
// this as well.
bool QueryDistance(float distance)
{
    return Finite(distance) && distance >= 0.0f;
}

// A unit direction, or false for a zero or non-finite one.
bool QueryDirection(const NxVec3& direction, btVector3& unit)
{
    if (!Finite(direction))
        return false;
    unit = ToBt(direction);
    const btScalar length = unit.length();
    // Written with a negation so that NaN fails too. Very large components are refused as well:
    // the square of 1e20 is beyond a float, and the length comes out infinite.
    if (!(length > 1e-12f) || !std::isfinite(length))
        return false;
    unit /= length;
    return true;
}

// The group is compared with 32 before the shift, because shifting a 32-bit value by 32 or more is
// undefined. Trigger shapes are not left out here.
bool Selected(const KitShape& shape, uint32_t shapeType, uint32_t activeGroups)
{
    const uint32_t kind = shape.m_Actor.m_Dynamic ? NX_DYNAMIC_SHAPES : NX_STATIC_SHAPES;
    return (shapeType & kind) != 0 && shape.m_Group < 32 && ((activeGroups >> shape.m_Group) & 1u) != 0;
}

// Ray casts have a switch of their own per shape; overlap tests and sweeps do not look at it.
bool RaySelected(const KitShape& shape, uint32_t shapeType, uint32_t activeGroups)
{
    return Selected(shape, shapeType, activeGroups) && (shape.m_Flags & NX_SF_DISABLE_RAYCASTING) == 0;
}

struct ClosestOnShape : btCollisionWorld::RayResultCallback
{
    btVector3 normal = btVector3(0, 0, 0);
    bool normalInWorld = true;
    // The hit triangle of a mesh, -1 for other shapes.
    int triangle = -1;
    // Keeps the nearest hit. The returned fraction tells the library how far it still has to look,
    // so farther triangles can be skipped.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        if (result.m_hitFraction < m_closestHitFraction)
        {
            m_closestHitFraction = result.m_hitFraction;
            m_collisionObject = result.m_collisionObject;
            normal = result.m_hitNormalLocal;
            normalInWorld = normalInWorldSpace;
            triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        }
        return m_closestHitFraction;
    }
};

// The barycentric place of p in the triangle: the weights of its second and
// third corners (the first weighs 1 - u - v).
void Barycentric(const btVector3 corners[3], const btVector3& p, float& u, float& v)
{
    // For corners (0,0,0), (1,0,0), (0,1,0) and p = (0.25, 0.5, 0) the products give u = 0.25 and
    // v = 0.5, which leaves 0.25 for the first corner. A triangle without area has a determinant
    // near 0 and gives 0 for both.
    const btVector3 e1 = corners[1] - corners[0], e2 = corners[2] - corners[0], d = p - corners[0];
    const float d11 = e1.dot(e1), d12 = e1.dot(e2), d22 = e2.dot(e2), d1 = d.dot(e1), d2 = d.dot(e2);
    const float det = d11 * d22 - d12 * d12;
    if (!(std::fabs(det) > 1e-30f))
    {
        u = v = 0.0f;
        return;
    }
    u = (d22 * d1 - d12 * d2) / det;
    v = (d11 * d2 - d12 * d1) / det;
}

// The library's ray walk over a height field skips the cells a ray only
// touches on the grid's far edges (a ray straight down at the last row or
// column): a ray that spans few cells takes every triangle its bounds reach
// instead, which includes those cells; a longer one walks the grid.
struct FieldRayCallback final : btTriangleRaycastCallback
{
    FieldRayCallback(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
    btVector3 normal = btVector3(0, 0, 0);
    bool hit = false;
    // The base class takes the returned value as its new limit, so a nearer triangle replaces a
    // farther one whatever order they come in.
    btScalar reportHit(const btVector3& hitNormalLocal, btScalar hitFraction, int, int) override
    {
        if (hitFraction < m_hitFraction)
        {
            hit = true;
            normal = hitNormalLocal;
            return hitFraction;
        }
        return m_hitFraction;
    }
};

void KitShape::FieldRayHit(const btMatrix3x3& basis, const btVector3& start, const btVector3& end,
                           btCollisionWorld::RayResultCallback& result) const
{
    const auto& field = static_cast<const btHeightfieldTerrainShape&>(*m_Shape);
    // The transpose of a rotation is its inverse. The ray is already relative to the shape's
    // place, so turning it is enough to bring it into the grid's frame.
    const btVector3 from = basis.transpose() * start, to = basis.transpose() * end;
    FieldRayCallback triangles(from, to);
    // The ray's length along each grid axis in cells: 6 units along x with a row scale of 2 are 3
    // cells, few enough for the direct way. A steep ray qualifies however long it is.
    const float cellsX = std::fabs(to.x() - from.x()) / m_RowScale, cellsZ = std::fabs(to.z() - from.z()) / m_ColumnScale;
    if (cellsX <= 4.0f && cellsZ <= 4.0f)
    {
        btVector3 low = from, high = from;
        low.setMin(to);
        high.setMax(to);
        field.processAllTriangles(&triangles, low, high);
    }
    else
        field.performRaycast(&triangles, from, to);
    if (!triangles.hit)
        return;
    // The normal is turned back into world axes and passed on as such, so RayHit does not turn it
    // again.
    btCollisionWorld::LocalRayResult hit(m_Actor.m_Body.get(), nullptr, basis * triangles.normal, triangles.m_hitFraction);
    result.addSingleResult(hit, true);
}

// From right to left: the library's frame within the shape, the shape within the actor, the actor
// in the world. The offset is the identity except for height fields.
btTransform KitShape::WorldPose() const
{
    return m_Actor.ActorPose() * m_LocalPose * m_ShapeOffset;
}

// First clips the ray against the shape's bounds, then casts the part that is left, slightly
// lengthened, and turns the fraction found back into a distance from the ray's start. The
// direction has to be of unit length, and hit is written on success alone.
bool KitShape::RayHit(const btVector3& from, const btVector3& dir, float length, NxRaycastHit& hit) const
{
    const btTransform pose = WorldPose();
    // The bounds, the slabs and the stretch of ray cast against the shape are
    // taken relative to the shape's own place, the ray's start in double: in
    // float, a shape millions away has bounds and a cast too coarse to hit.
    const btVector3& centre = pose.getOrigin();
    const btTransform centred(pose.getBasis(), btVector3(0, 0, 0));
    btVector3 low, high;
    m_Shape->getAabb(centred, low, high);
    double relative[3];
    for (int i = 0; i < 3; ++i)
        relative[i] = double(from[i]) - centre[i];
    // Callers may pass the largest float as a length; the limit keeps the end points of the ray
    // finite.
    const double reach = std::min(length, kLongestRay);
    double t0 = 0.0, t1 = reach;
    for (int i = 0; i < 3; ++i)
    {
        // The ray runs along this pair of planes and cannot cross them: it misses if it starts
        // outside and is otherwise not limited by them. This also avoids a division by zero.
        if (std::fabs(dir[i]) < 1e-20f)
        {
            if (relative[i] < low[i] || relative[i] > high[i])
                return false;
            continue;
        }
        // The distances at which the ray enters and leaves this pair of planes. With bounds from
        // -1 to 1, a start at -5 and direction 1 they are 4 and 6. The stretch inside all three
        // pairs is what t0 and t1 close in on.
        double a = (low[i] - relative[i]) / dir[i], b = (high[i] - relative[i]) / dir[i];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1)
            return false;
    }
    // A cast that starts or ends right on the bounds could miss a surface lying there. A stretch
    // of 1 is lengthened by 0.06 at either end, as far as the ray itself allows.
    const double pad = 0.05 + 0.01 * (t1 - t0);
    const double start = std::max(0.0, t0 - pad);
    const double end = std::min(reach, t1 + pad);
    if (!(end > start))
        return false;
    btVector3 localStart, localEnd;
    for (int i = 0; i < 3; ++i)
    {
        localStart[i] = btScalar(relative[i] + dir[i] * start);
        localEnd[i] = btScalar(relative[i] + dir[i] * end);
    }
    ClosestOnShape result;
    if (m_Type == NX_SHAPE_HEIGHTFIELD)
        FieldRayHit(centred.getBasis(), localStart, localEnd, result);
    else
        btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), localStart),
                                        btTransform(btMatrix3x3::getIdentity(), localEnd), m_Actor.m_Body.get(),
                                        m_Shape.get(), centred, result);
    if (!result.hasHit())
        return false;
    // The fraction refers to the clipped stretch, so it is scaled by its length and added to its
    // start: a start of 3.9, an end of 6.1 and a fraction of 0.5 give 5.
    const float distance = float(start + result.m_closestHitFraction * (end - start));
    if (distance > length)
        return false;
    const btVector3 impact = from + dir * distance;
    // The impact relative to the shape's place, taken from the short cast; it keeps its precision
    // far from the world's origin, and the curved normals are made from it.
    const btVector3 localImpact = localStart.lerp(localEnd, result.m_closestHitFraction);
    btVector3 normal = result.normalInWorld ? result.normal : pose.getBasis() * result.normal;
    // The library's cast leaves curved normals a little off: a sphere's and a
    // capsule's are worked out from the impact.
    if (m_Type == NX_SHAPE_SPHERE)
        normal = localImpact;
    else if (m_Type == NX_SHAPE_CAPSULE)
    {
        // The nearest point of the capsule's middle line is found by limiting the place along the
        // axis to half the height either way. The normal points from there to the impact, which
        // covers both the side and the round ends.
        const btVector3 axis = pose.getBasis().getColumn(1);
        const float along = std::max(-0.5f * m_Size.y, std::min(0.5f * m_Size.y, axis.dot(localImpact)));
        normal = localImpact - axis * along;
    }
    if (normal.length2() > 0)
        normal.normalize();
    hit.shape = const_cast<KitShape*>(this);
    hit.worldImpact = ToNx(impact);
    hit.worldNormal = ToNx(normal);
    hit.faceID = 0;
    hit.distance = distance;
    hit.u = 0.0f;
    hit.v = 0.0f;
    if (m_Type == NX_SHAPE_MESH && result.triangle >= 0 && (size_t)result.triangle < m_Geometry->data.triangles.size() / 3)
    {
        btVector3 corners[3];
        m_Geometry->Corners(result.triangle, corners);
        hit.faceID = (uint32_t)result.triangle;
        // The impact goes back into the mesh's frame, where the corners are, so that u and v can
        // be used to blend values kept at the corners.
        Barycentric(corners, pose.invXform(impact), hit.u, hit.v);
    }
    hit.materialIndex = m_Material;
    return true;
}

// The hint flags and the request for a first hit are not used: the nearest hit is found and filled
// in completely.
bool KitShape::raycast(const NxRay& worldRay, float maxDist, uint32_t, NxRaycastHit& hit, bool) const
{
    btVector3 dir;
    if (!Finite(worldRay.orig) || !QueryDirection(worldRay.dir, dir) || !QueryDistance(maxDist))
        return false;
    return RayHit(ToBt(worldRay.orig), dir, maxDist, hit);
}

// The exact test of two convex shapes: true when they share a point.
bool ConvexTouch(const btConvexShape& a, const btTransform& poseA, const btConvexShape& b, const btTransform& poseB)
{
    // GJK finds the distance of separate shapes, and the penetration solver takes over when they
    // overlap too deeply for it. Shapes that just touch, at distance 0, count as meeting.
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector detector(&a, &b, &simplex, &penetration);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = poseA;
    input.m_transformB = poseB;
    btPointCollector output;
    detector.getClosestPoints(input, output, nullptr);
    return output.m_hasResult && output.m_distance <= 0.0f;
}

// The exact test of a convex shape against any kit shape: a triangle mesh
// is tested triangle by triangle where the query's bounds meet it.
struct TouchingTriangle : btTriangleCallback
{
    const btConvexShape* query;
    btTransform queryPose, meshPose;
    bool found = false;
    void processTriangle(btVector3* corners, int, int) override
    {
        // The library's walk cannot be stopped from here, so the remaining triangles are passed
        // over cheaply once one has been found.
        if (found)
            return;
        btTriangleShape triangle(corners[0], corners[1], corners[2]);
        // Without a margin the triangle is as thin as it looks, and the query does not meet it
        // from a small distance away.
        triangle.setMargin(0.0f);
        found = ConvexTouch(*query, queryPose, triangle, meshPose);
    }
};

bool ShapeTouch(const btConvexShape& query, const btTransform& queryPose, const KitShape& shape)
{
    const btTransform pose = shape.WorldPose();
    if (const btConvexShape* convex = shape.Convex())
        return ConvexTouch(query, queryPose, *convex, pose);
    auto* concave = static_cast<const btConcaveShape*>(shape.m_Shape.get());
    TouchingTriangle touching;
    touching.query = &query;
    touching.queryPose = queryPose;
    touching.meshPose = pose;
    btVector3 low, high;
    // The bounds are taken in the mesh's own frame, because processAllTriangles compares them with
    // triangles in that frame. The triangle corners arrive there too, which is why meshPose goes
    // with them.
    query.getAabb(pose.inverse() * queryPose, low, high);
    concave->processAllTriangles(&touching, low, high);
    return touching.found;
}

bool SphereValid(const NxSphere& sphere)
{
    return Finite(sphere.center) && QueryDistance(sphere.radius);
}

bool KitShape::checkOverlapSphere(const NxSphere& sphere) const
{
    if (!SphereValid(sphere))
        return false;
    // A radius of 0 is allowed and tests a tiny ball, in effect a point.
    btSphereShape ball(std::max(sphere.radius, 1e-6f));
    return ShapeTouch(ball, btTransform(btMatrix3x3::getIdentity(), ToBt(sphere.center)), *this);
}

// Hands each broadphase proxy's actor to visit until it answers false.
// The visit is held by reference, never copied into a function object:
// a query allocates nothing.
template <class Base, class Visit> struct ActorVisitor : Base
{
    explicit ActorVisitor(Visit& v) : visit(v) {}
    Visit& visit;
    bool stopped = false;
    // Once visit has said false, further proxies are turned away here, so the visit is not called
    // again even if the library goes on with its traversal.
    bool process(const btBroadphaseProxy* proxy) override
    {
        if (stopped)
            return false;
        auto* actor = static_cast<KitActor*>(static_cast<btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
        if (actor != nullptr && !visit(*actor))
            stopped = true;
        return !stopped;
    }
};

template <class Visit>
void KitScene::ActorsOnRay(const btVector3& from, const btVector3& dir, float length, Visit visit) const
{
    ActorVisitor<btBroadphaseRayCallback, Visit> visitor(visit);
    const float reach = std::min(length, kLongestRay);
    for (int i = 0; i < 3; ++i)
    {
        // The library's box test multiplies by the inverse direction, so a zero component gets a
        // very large number in place of a division by zero. The signs tell it which side of a box
        // the ray meets first.
        visitor.m_rayDirectionInverse[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
        visitor.m_signs[i] = visitor.m_rayDirectionInverse[i] < 0.0f;
    }
    visitor.m_lambda_max = reach;
    m_Broadphase->rayTest(from, from + dir * reach, visitor);
}

// Bounds of whole actors are coarse, so visitors still have to test the shapes one by one.
template <class Visit> void KitScene::ActorsInBox(const btVector3& low, const btVector3& high, Visit visit) const
{
    ActorVisitor<btBroadphaseAabbCallback, Visit> visitor(visit);
    m_Broadphase->aabbTest(low, high, visitor);
}

// Tests the selected shapes of each actor the ray comes near and keeps the nearest hit. If two are
// equally far, the one found first stays. Without a hit, the caller's record is left unchanged.
NxShape* KitScene::raycastClosestShape(const NxRay& worldRay, NxShapesType shapeType, NxRaycastHit& hit,
                                       uint32_t activeGroups, float maxDist, uint32_t) const
{
    btVector3 dir;
    if (!Finite(worldRay.orig) || !QueryDirection(worldRay.dir, dir) || !QueryDistance(maxDist))
        return nullptr;
    const btVector3 from = ToBt(worldRay.orig);
    NxRaycastHit best;
    bool found = false;
    ActorsOnRay(from, dir, maxDist, [&](KitActor& actor) {
        for (const auto& shape : actor.m_Shapes)
        {
            NxRaycastHit candidate;
            if (RaySelected(*shape, shapeType, activeGroups) && shape->RayHit(from, dir, maxDist, candidate) &&
                (!found || candidate.distance < best.distance))
            {
                best = candidate;
                found = true;
            }
        }
        return true;
    });
    if (!found)
        return nullptr;
    hit = best;
    return best.shape;
}

bool KitScene::raycastAnyShape(const NxRay& worldRay, NxShapesType shapeType, uint32_t activeGroups,
                               float maxDist) const
{
    btVector3 dir;
    if (!Finite(worldRay.orig) || !QueryDirection(worldRay.dir, dir) || !QueryDistance(maxDist))
        return false;
    const btVector3 from = ToBt(worldRay.orig);
    bool found = false;
    ActorsOnRay(from, dir, maxDist, [&](KitActor& actor) {
        NxRaycastHit candidate;
        for (const auto& shape : actor.m_Shapes)
            if (RaySelected(*shape, shapeType, activeGroups) && shape->RayHit(from, dir, maxDist, candidate))
            {
                found = true;
                // One hit answers the question, so the visit ends here. It need not be the nearest
                // one.
                return false;
            }
        return true;
    });
    return found;
}

uint32_t KitScene::raycastAllShapes(const NxRay& worldRay, NxUserRaycastReport& report, NxShapesType shapeType,
                                    uint32_t activeGroups, float maxDist, uint32_t) const
{
    btVector3 dir;
    if (!Finite(worldRay.orig) || !QueryDirection(worldRay.dir, dir) || !QueryDistance(maxDist))
        return 0;
    const btVector3 from = ToBt(worldRay.orig);
    uint32_t count = 0;
    ActorsOnRay(from, dir, maxDist, [&](KitActor& actor) {
        for (const auto& shape : actor.m_Shapes)
        {
            NxRaycastHit hit;
            if (RaySelected(*shape, shapeType, activeGroups) && shape->RayHit(from, dir, maxDist, hit))
            {
                // The hit at which the report asks to stop is counted too. Hits come in the order
                // of the traversal and not by distance.
                ++count;
                if (!report.onHit(hit))
                    return false;
            }
        }
        return true;
    });
    return count;
}

// Finds shapes whose bounding boxes meet the sphere's box; neither the sphere nor the shapes are
// tested exactly. With a report the results go out in batches and maxShapes is not used; without
// one they fill the array and stop at maxShapes.
uint32_t KitScene::overlapSphereShapes(const NxSphere& sphere, NxShapesType shapeType, uint32_t maxShapes,
                                       NxShape** shapes, NxUserEntityReport<NxShape*>* report, uint32_t activeGroups)
{
    if (!SphereValid(sphere))
        return 0;
    const btVector3 centre = ToBt(sphere.center), reach(sphere.radius, sphere.radius, sphere.radius);
    const btVector3 low = centre - reach, high = centre + reach;
    // Candidates go to the report in batches of this size.
    const uint32_t kBatch = 64;
    NxShape* batch[kBatch];
    uint32_t inBatch = 0, count = 0;
    ActorsInBox(low, high, [&](KitActor& actor) {
        for (const auto& shape : actor.m_Shapes)
        {
            if (!Selected(*shape, shapeType, activeGroups))
                continue;
            btVector3 shapeLow, shapeHigh;
            shape->m_Shape->getAabb(shape->WorldPose(), shapeLow, shapeHigh);
            if (!TestAabbAgainstAabb2(low, high, shapeLow, shapeHigh))
                continue;
            if (report != nullptr)
            {
                batch[inBatch++] = shape.get();
                ++count;
                if (inBatch == kBatch)
                {
                    // Emptied before the call, so if the report asks to stop, the flush after the
                    // walk finds nothing left over and does not call it again.
                    inBatch = 0;
                    if (!report->onEvent(kBatch, batch))
                        return false;
                }
            }
            else if (count < maxShapes && shapes != nullptr)
                shapes[count++] = shape.get();
        }
        return true;
    });
    if (report != nullptr && inBatch > 0)
        report->onEvent(inBatch, batch);
    return count;
}

// The query's bounds pick the actors, and the exact test then decides. It ends at the first shape
// that meets the query.
bool KitScene::ConvexOverlaps(const btConvexShape& query, const btTransform& pose, uint32_t shapeType,
                              uint32_t activeGroups) const
{
    btVector3 low, high;
    query.getAabb(pose, low, high);
    bool found = false;
    ActorsInBox(low, high, [&](KitActor& actor) {
        for (const auto& shape : actor.m_Shapes)
            if (Selected(*shape, shapeType, activeGroups) && ShapeTouch(query, pose, *shape))
            {
                found = true;
                return false;
            }
        return true;
    });
    return found;
}

bool KitScene::checkOverlapSphere(const NxSphere& sphere, NxShapesType shapeType, uint32_t activeGroups)
{
    if (!SphereValid(sphere))
        return false;
    btSphereShape ball(std::max(sphere.radius, 1e-6f));
    return ConvexOverlaps(ball, btTransform(btMatrix3x3::getIdentity(), ToBt(sphere.center)), shapeType,
                          activeGroups);
}

// The library's capsule for a world capsule: along its y axis, centred on
// the segment; a sphere for a segment of no length.
std::unique_ptr<btConvexShape> CapsuleShape(const NxCapsule& capsule, btTransform& pose)
{
    // A segment from (0,0,0) to (0,0,2) gives a centre at (0,0,1), a height of 2 and a turn that
    // takes y onto z.
    const btVector3 a = ToBt(capsule.p0), b = ToBt(capsule.p1);
    const btVector3 axis = b - a;
    const float length = axis.length();
    const float radius = std::max(capsule.radius, 1e-6f);
    pose.setIdentity();
    pose.setOrigin((a + b) * 0.5f);
    if (!(length > 1e-6f))
        return std::make_unique<btSphereShape>(radius);
    btVector3 up(0, 1, 0), along = axis / length;
    // The library's function copes with opposite directions as well, so a segment pointing
    // straight down gives a proper half turn. It takes its arguments by non-const reference, hence
    // the local variables.
    pose.setRotation(shortestArcQuatNormalize2(up, along));
    return std::make_unique<btCapsuleShape>(radius, length);
}

bool CapsuleValid(const NxCapsule& capsule)
{
    return Finite(capsule.p0) && Finite(capsule.p1) && QueryDistance(capsule.radius);
}

bool KitScene::checkOverlapCapsule(const NxCapsule& capsule, NxShapesType shapeType, uint32_t activeGroups)
{
    if (!CapsuleValid(capsule))
        return false;
    btTransform pose;
    const auto shape = CapsuleShape(capsule, pose);
    return ConvexOverlaps(*shape, pose, shapeType, activeGroups);
}

struct ClosestOnSweep : btCollisionWorld::ConvexResultCallback
{
    btVector3 point = btVector3(0, 0, 0), normal = btVector3(0, 0, 0);
    int triangle = -1;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        if (result.m_hitFraction < m_closestHitFraction)
        {
            m_closestHitFraction = result.m_hitFraction;
            point = result.m_hitPointLocal;
            triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
            // The library gives the normal either in world axes or in the body's, and it is
            // brought into world axes here. The hit point needs no such step.
            normal = normalInWorldSpace ? result.m_hitNormalLocal
                                        : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                              result.m_hitNormalLocal;
        }
        return m_closestHitFraction;
    }
};

uint32_t KitScene::Sweep(const std::vector<std::pair<const btConvexShape*, const KitShape*>>& casts,
                         const std::vector<btTransform>& poses, const KitActor* self, const btVector3& motion,
                         uint32_t flags, void* userData, uint32_t maxHits, NxSweepQueryHit* hits,
                         uint32_t activeGroups) const
{
    // Without room for at least one hit there is nothing to return, and hits[0] below relies on
    // this test.
    if (hits == nullptr || maxHits == 0)
        return 0;
    // If the caller sets neither flag, no shape is selected and the answer is 0.
    const uint32_t shapeType = flags & (NX_SF_STATICS | NX_SF_DYNAMICS);
    const bool allHits = (flags & NX_SF_ALL_HITS) != 0;
    uint32_t count = 0;
    for (size_t c = 0; c < casts.size(); ++c)
    {
        const btConvexShape& cast = *casts[c].first;
        const btTransform& from = poses[c];
        const btTransform to(from.getBasis(), from.getOrigin() + motion);
        btVector3 low, high, endLow, endHigh;
        // The boxes at the start and at the end are joined into one. The cast does not turn on its
        // way, so this covers everything in between.
        cast.getAabb(from, low, high);
        cast.getAabb(to, endLow, endHigh);
        low.setMin(endLow);
        high.setMax(endHigh);
        bool full = false;
        ActorsInBox(low, high, [&](KitActor& actor) {
            if (&actor == self)
                return true;
            for (const auto& shape : actor.m_Shapes)
            {
                if (!Selected(*shape, shapeType, activeGroups))
                    continue;
                // A fresh result for each shape, so the fraction is that of this shape alone and a
                // near shape does not hide those behind it.
                ClosestOnSweep result;
                btCollisionWorld::objectQuerySingle(&cast, from, to, actor.m_Body.get(), shape->m_Shape.get(),
                                                    shape->WorldPose(), result, 0.0f);
                if (!result.hasHit())
                    continue;
                NxSweepQueryHit hit;
                // A fraction of the motion, from 0 at the start to 1 at its end, and not a length.
                hit.t = result.m_closestHitFraction;
                hit.hitShape = shape.get();
                hit.sweepShape = const_cast<KitShape*>(casts[c].second);
                hit.userData = userData;
                hit.faceID = shape->m_Type == NX_SHAPE_MESH && result.triangle >= 0 ? (uint32_t)result.triangle : 0;
                hit.point = ToNx(result.point);
                btVector3 normal = result.normal;
                if (normal.length2() > 0)
                    normal.normalize();
                hit.normal = ToNx(normal);
                // With all hits wanted, they are listed as found, unsorted, one per cast and
                // target shape, until the array is full. Otherwise hits[0] holds the earliest hit
                // over all casts, so an actor with several shapes reports the one that is stopped
                // first.
                if (allHits)
                {
                    hits[count++] = hit;
                    if (count == maxHits)
                    {
                        full = true;
                        return false;
                    }
                }
                else if (count == 0 || hit.t < hits[0].t)
                {
                    hits[0] = hit;
                    count = 1;
                }
            }
            return true;
        });
        // Returning false from the visit ends the walk for this cast alone, so the loop over the
        // casts needs its own way out.
        if (full)
            break;
    }
    return count;
}

// Casts a capsule that belongs to no actor: no actor is left out, and sweepShape is null in the
// hits.
uint32_t KitScene::linearCapsuleSweep(const NxCapsule& capsule, const NxVec3& motion, uint32_t flags, void* userData,
                                      uint32_t maxHits, NxSweepQueryHit* hits, void*, uint32_t activeGroups)
{
    if (!CapsuleValid(capsule) || !Finite(motion))
        return 0;
    btTransform pose;
    const auto shape = CapsuleShape(capsule, pose);
    return Sweep({ { shape.get(), nullptr } }, { pose }, nullptr, ToBt(motion), flags, userData, maxHits, hits,
                 activeGroups);
}

uint32_t KitActor::linearSweep(const NxVec3& motion, uint32_t flags, void* userData, uint32_t maxHits,
                               NxSweepQueryHit* hits, void*)
{
    if (!Finite(motion))
        return 0;
    std::vector<std::pair<const btConvexShape*, const KitShape*>> casts;
    std::vector<btTransform> poses;
    // A triangle mesh is not swept: only convex shapes are cast.
    for (const auto& shape : m_Shapes)
        if (const btConvexShape* convex = shape->Convex())
        {
            casts.push_back({ convex, shape.get() });
            poses.push_back(shape->WorldPose());
        }
    // The actor's own shapes are left out as targets, and no collision group is filtered out.
    return m_Scene.Sweep(casts, poses, this, ToBt(motion), flags, userData, maxHits, hits, 0xFFFFFFFFu);
}

// The actor's shape a contact's leaf belongs to: the child of the body's
// compound it lies under (a mesh's triangle is a leaf below its mesh), or
// the body's one shape.
int ChildIndex(const btCollisionObjectWrapper* leaf)
{
    // Climbs from the leaf to the body's own wrapper and remembers the one just below it. For a
    // triangle in a mesh that is child 2 of a compound, the chain is triangle, mesh, body; the
    // mesh's wrapper carries the index 2.
    const btCollisionObjectWrapper* below = nullptr;
    const btCollisionObjectWrapper* top = leaf;
    while (top->m_parent != nullptr)
    {
        below = top;
        top = top->m_parent;
    }
    // A body with one direct mesh has the triangle right below it, whose index counts triangles
    // and not shapes. The test for a compound keeps that number from being taken for a child.
    return below != nullptr && top->getCollisionShape()->isCompound() ? below->m_index : 0;
}

// A contact on a smooth-sphere mesh shape is bent to the triangle's face at
// the seams; the library's adjustment reads the mesh from the body, so only
// a mesh that is its body's whole shape is adjusted.
void SmoothMeshContact(btManifoldPoint& point, const btCollisionObjectWrapper* mesh, const btCollisionObjectWrapper* other,
                       int part, int index, int child)
{
    auto* actor = static_cast<KitActor*>(mesh->getCollisionObject()->getUserPointer());
    // The contact's leaf must be a triangle, which leaves out the other body's side and shapes of
    // other kinds.
    if (actor == nullptr || mesh->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE ||
        child >= (int)actor->m_Shapes.size())
        return;
    const KitShape& shape = *actor->m_Shapes[child];
    if (shape.m_Type != NX_SHAPE_MESH || (shape.m_MeshFlags & NX_MESH_SMOOTH_SPHERE_COLLISIONS) == 0 ||
        mesh->getCollisionObject()->getCollisionShape() != shape.m_Shape.get())
        return;
    btAdjustInternalEdgeContacts(point, mesh, other, part, index);
}

// The library calls this when it adds a contact point to a manifold. The point's two indices
// arrive as triangle numbers or the like and leave as places in the actors' m_Shapes, which is
// what GatherContacts reads.
bool ContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int part0, int index0,
                  const btCollisionObjectWrapper* wrap1, int part1, int index1)
{
    const int child0 = ChildIndex(wrap0), child1 = ChildIndex(wrap1);
    // Both sides are tried, since either may be the mesh. This comes before the indices are
    // overwritten, as the adjustment needs the triangle's part and number.
    SmoothMeshContact(point, wrap0, wrap1, part0, index0, child0);
    SmoothMeshContact(point, wrap1, wrap0, part1, index1, child1);
    point.m_index0 = child0;
    point.m_index1 = child1;
    return false;
}
} // namespace

// Makes the single kit. The error code is 0 on success, 1 for a wrong version and 2 if a kit
// already exists; on failure null is returned and the hooks are left as they are.
NxPhysicsSDK* NxCreatePhysicsSDK(uint32_t sdkVersion, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                                 const NxPhysicsSDKDesc& description, uint32_t* errorCode)
{
    (void)description;
    if (sdkVersion != NX_PHYSICS_SDK_VERSION)
    {
        if (outputStream != nullptr)
            outputStream->reportError(NXE_INVALID_PARAMETER, "NxCreatePhysicsSDK: wrong kit version", kKitFile, __LINE__);
        if (errorCode != nullptr)
            *errorCode = 1;
        return nullptr;
    }
    if (gSDK != nullptr)
    {
        if (outputStream != nullptr)
            outputStream->reportError(NXE_INVALID_OPERATION, "NxCreatePhysicsSDK: a kit exists already", kKitFile,
                                      __LINE__);
        if (errorCode != nullptr)
            *errorCode = 2;
        return nullptr;
    }
    // The library's allocations go to the allocator while a kit lives.
    gAllocator = allocator;
    // The allocation hooks are set before the kit is made, so that the library objects of its
    // scenes are taken from them and given back to them.
    btAlignedAllocSetCustom(&BulletAlloc, &BulletFree);
    btAlignedAllocSetCustomAligned(&BulletAlignedAlloc, &BulletAlignedFree);
    // The library's global sleep delay. KitActor::wakeUp counts back from the same constant, so
    // the two must stay equal.
    gDeactivationTime = kDefaultWakeCounter;
    // One callback for the whole process. It is called for bodies with the custom material flag,
    // which KitActor sets on its body.
    gContactAddedCallback = &ContactAdded;
    gSDK = new KitSDK(outputStream);
    if (errorCode != nullptr)
        *errorCode = 0;
    return gSDK;
}

// ------------------------------------------------------------ for the kit's other sources

namespace kitparts
{
// These helpers cast without a check, so they must be given actors and scenes made by this file.
btRigidBody& ActorBody(const NxActor& actor)
{
    return *static_cast<const KitActor&>(actor).m_Body;
}

// Copies the mass frame out. Other sources need it to turn a place in the actor's frame into one
// in the body's.
void ActorMassLocal(const NxActor& actor, btTransform& massLocal)
{
    massLocal = static_cast<const KitActor&>(actor).m_MassLocal;
}

bool ActorSimulated(const NxActor& actor)
{
    return static_cast<const KitActor&>(actor).IsSimulated();
}

// The index is the one found in contact points and compound children; it does not count wheels.
// Out of range gives null.
NxShape* ChildShape(const NxActor& actor, int index)
{
    const KitActor& kit = static_cast<const KitActor&>(actor);
    return index >= 0 && static_cast<size_t>(index) < kit.m_Shapes.size() ? kit.m_Shapes[index].get() : nullptr;
}

bool IsWheelDesc(const NxShapeDesc& desc)
{
    // The wheel shape's type (Platform/Physics/PhysicsWheels.h).
    return desc.type == static_cast<NxShapeType>(4);
}

// The user pointer was stored as a KitActor, so it is cast to that first and then becomes an
// NxActor. An object without an actor gives null.
NxActor* ActorOfObject(const btCollisionObject& object)
{
    return static_cast<KitActor*>(object.getUserPointer());
}

btDiscreteDynamicsWorld& SceneWorld(NxScene& scene)
{
    return *static_cast<KitScene&>(scene).m_World;
}

// Takes the file and line from the caller, so a message points at the source that found the
// problem. Without an output stream it is dropped.
void SceneError(const NxScene& scene, NxErrorCode code, const char* message, const char* file, int line)
{
    NxUserOutputStream* output = static_cast<const KitScene&>(scene).m_SDK.getOutputStream();
    if (output != nullptr)
        output->reportError(code, message, file, line);
}
}
