#pragma once
// The physics kit as the engine calls it: the SDK object with its scenes,
// actors, shapes and materials (Platform/Physics/PhysicsScene.h), the
// meshes it makes and releases, the cooking interface that turns triangle
// data into the kit's mesh streams, and the stream the two exchange. The
// physics integration creates the kit (NxCreatePhysicsSDK) and installs
// it; until then there is none, and callers make no kit objects.
#include <cstddef>
#include <cstdint>

#include "Platform/Physics/PhysicsScene.h"

// A sequential byte stream the kit writes cooked data into and reads it
// from, values in the machine's byte order.
class NxStream
{
public:
    virtual ~NxStream() {}
    // A read that the stream cannot satisfy whole copies nothing and answers
    // 0 (else the size); typed reads then answer 0.
    virtual size_t ReadBuffer(void* data, size_t size) const = 0;
    virtual uint8_t ReadByte() const = 0;
    virtual uint16_t ReadWord() const = 0;
    virtual uint32_t ReadDword() const = 0;
    virtual float ReadFloat() const = 0;
    virtual double ReadDouble() const = 0;
    // False, and nothing stored, when the stream cannot take the bytes.
    virtual bool StoreBuffer(const void* data, size_t size) = 0;
    virtual bool StoreByte(uint8_t value) = 0;
    virtual bool StoreWord(uint16_t value) = 0;
    virtual bool StoreDword(uint32_t value) = 0;
    virtual bool StoreFloat(float value) = 0;
    virtual bool StoreDouble(double value) = 0;
};

// The kit's meshes; the SDK makes and releases them.
class NxConvexMesh
{
public:
    virtual ~NxConvexMesh() {}
};

class NxTriangleMesh
{
public:
    virtual ~NxTriangleMesh() {}
};

enum NxMeshFlags
{
    // Triangles wind the other way.
    NX_MF_FLIPNORMALS = 1,
};

enum NxConvexFlags
{
    NX_CF_FLIPNORMALS = 1,
    // The hull is computed from the points; the triangles only suggest it.
    NX_CF_COMPUTE_CONVEX = 4,
};

// Points and 32-bit index triples, as both kinds of cooking take them.
struct NxSimpleTriangleMesh
{
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStrideBytes = 0;
    uint32_t triangleStrideBytes = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;
};

struct NxConvexMeshDesc : NxSimpleTriangleMesh
{
};

// The rest of a triangle mesh's description keeps the kit's defaults.
struct NxTriangleMeshDesc : NxSimpleTriangleMesh
{
    uint32_t materialIndexStride = 0;
    const void* materialIndices = nullptr;
    int32_t heightFieldVerticalAxis = 0;
    float heightFieldVerticalExtent = 0.0f;
    float convexEdgeThreshold = 0.001f;
};

// One sample of a height field: its signed height, the material index of
// its cell's first triangle in bits 0-6 of the next byte with the
// tessellation flag in bit 7 (set: the cell splits along the diagonal from
// this sample to the one a row and a column on), and the second
// triangle's material in bits 0-6 of the last byte.
struct NxHeightFieldSample
{
    int16_t height = 0;
    uint8_t materialIndex0AndTessFlag = 0;
    uint8_t materialIndex1AndUnused = 0;
};
static_assert(sizeof(NxHeightFieldSample) == 4, "a height-field sample is four bytes");

enum NxHeightFieldFormat
{
    NX_HF_S16_TM = 1,
};

enum
{
    NX_HF_TESSFLAG = 0x80,
};

// Rows by columns of samples, row after row (the column fastest), each
// sampleStride bytes apart. The kit takes the samples' heights and the
// first sample's tessellation flag, which splits every cell the same way.
struct NxHeightFieldDesc
{
    uint32_t nbRows = 0;
    uint32_t nbColumns = 0;
    uint32_t format = NX_HF_S16_TM;
    uint32_t sampleStride = 4;
    const void* samples = nullptr;
    float convexEdgeThreshold = 0.0f;
    float verticalExtent = 0.0f;
    float thickness = 0.0f;
    uint32_t flags = 0;
    // At least 2 x 2 samples in format 1, four bytes apart or more.
    bool isValid() const;
};

// The kit's height field; the SDK makes and releases it. Shapes made on it
// keep its heights until they go, and see every later load and update.
class NxHeightField
{
public:
    virtual ~NxHeightField() {}
    // Takes the description's samples (copied); false, and the field
    // unchanged, for an invalid description.
    virtual bool loadFromDesc(const NxHeightFieldDesc& description) = 0;
    virtual uint32_t getNbRows() const = 0;
    virtual uint32_t getNbColumns() const = 0;
    // The sample at (row, column); an all-zero sample outside the field.
    virtual NxHeightFieldSample getSample(uint32_t row, uint32_t column) const = 0;
    // Replaces rowCount rows of columnCount samples from (startRow,
    // startColumn) in place, the source's rows rowStrideBytes apart; false,
    // and nothing changed, for a rectangle outside the field or a stride
    // shorter than a row.
    virtual bool updateSamples(uint32_t startRow, uint32_t startColumn, uint32_t rowCount, uint32_t columnCount,
                               uint32_t rowStrideBytes, const void* samples) = 0;
};

class NxCookingInterface
{
public:
    virtual ~NxCookingInterface() {}
    // The kit's answer: whether the description was cooked into the stream.
    virtual bool CookConvexMesh(const NxConvexMeshDesc& description, NxStream& stream) = 0;
    virtual bool CookTriangleMesh(const NxTriangleMeshDesc& description, NxStream& stream) = 0;
};

class NxPhysicsSDK
{
public:
    virtual ~NxPhysicsSDK() {}
    // Null when the stream holds no mesh the kit can make.
    virtual NxConvexMesh* createConvexMesh(const NxStream& stream) = 0;
    virtual NxTriangleMesh* createTriangleMesh(const NxStream& stream) = 0;
    virtual void releaseConvexMesh(NxConvexMesh& mesh) = 0;
    virtual void releaseTriangleMesh(NxTriangleMesh& mesh) = 0;
    // The meshes made and not yet released.
    virtual uint32_t getNbConvexMeshes() const { return 0; }
    virtual uint32_t getNbTriangleMeshes() const { return 0; }
    // Null (and an error report) for an invalid description.
    virtual NxHeightField* createHeightField(const NxHeightFieldDesc& description)
    {
        (void)description;
        return nullptr;
    }
    virtual void releaseHeightField(NxHeightField& field) { (void)field; }
    virtual uint32_t getNbHeightFields() const { return 0; }

    // Scenes, parameters and skeletons. A kit that only makes meshes (a
    // test's recording kit) makes no scene and keeps no parameters.
    virtual NxScene* createScene(const NxSceneDesc& description)
    {
        (void)description;
        return nullptr;
    }
    virtual void releaseScene(NxScene& scene) { (void)scene; }
    // Parameters by number (NxParameter); false and an error report for an
    // unknown number or a value that is not finite.
    virtual bool setParameter(NxParameter parameter, float value)
    {
        (void)parameter;
        (void)value;
        return false;
    }
    virtual float getParameter(NxParameter parameter) const
    {
        (void)parameter;
        return 0.0f;
    }
    // A closed triangle mesh the body's continuous collision sweeps; null
    // for a description without points or triangles.
    virtual NxCCDSkeleton* createCCDSkeleton(const NxSimpleTriangleMesh& mesh)
    {
        (void)mesh;
        return nullptr;
    }
    virtual void releaseCCDSkeleton(NxCCDSkeleton& skeleton) { (void)skeleton; }
    virtual NxUserOutputStream* getOutputStream() const { return nullptr; }
    // Ends the kit made by NxCreatePhysicsSDK (every scene must be released first).
    virtual void release() {}
};

// The kit's SDK description: seven words the engine passes as they are.
struct NxPhysicsSDKDesc
{
    uint32_t hwPageSize = 65536;
    uint32_t hwPageMax = 256;
    uint32_t hwConvexMax = 2048;
    uint32_t cookerThreadMask = 0;
    uint32_t flags = 0x80000000u;
    uint32_t reserved0 = 128;
    uint32_t reserved1 = 0xFFFFFFFFu;
};

const uint32_t NX_PHYSICS_SDK_VERSION = 0x02080300u;

// The Bullet kit: null (and an error report) for another version. The
// allocator takes the kit's allocations; the output stream hears its errors.
NxPhysicsSDK* NxCreatePhysicsSDK(uint32_t sdkVersion, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                                 const NxPhysicsSDKDesc& description, uint32_t* errorCode);

// The kit's cooking: a mesh description into a stream that the SDK's mesh
// creation reads back. It keeps no state, so the loading thread may cook
// while the main thread creates. Null for another version.
NxCookingInterface* NxGetCookingLib(uint32_t sdkVersion);

// The kit the physics integration made, or null while physics is not
// loaded. The cooking interface may be asked from the loading thread.
NxPhysicsSDK* GetPhysicsSDK();
NxCookingInterface* GetCookingInterface();
// The physics integration installs its kit (or null) on the main thread
// while no mesh is being loaded.
void SetPhysicsKit(NxPhysicsSDK* sdk, NxCookingInterface* cooking);
