// The kit's cooking: a triangle mesh's points and triangles as they are (the
// flip flag turning each triangle), a convex mesh's hull computed from its
// points by the library's hull computer.
#include <LinearMath/btConvexHullComputer.h>

#include <cmath>
#include <cstring>

#include "Platform/Physics/CookedMesh.h"
#include "Platform/Physics/PhysicsKit.h"

namespace
{
// Stored and compared byte by byte, so unlike the dwords after it the magic doesn't depend on the
// machine's byte order.
const uint8_t kMagic[4] = { 'K', 'C', 'M', 'H' };
// The reader accepts this value alone, so a change to the layout needs a new number here or older
// data would be misread.
const uint32_t kVersion = 1;
// Points and indices are read in runs of this many values, so a count that
// lies about the bytes behind it costs no more memory than those bytes.
const uint32_t kRun = 4096;

bool FiniteTriple(const float* p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// Replaces the contents of out with count values, growing it one run at a time: 9000 values arrive
// as runs of 4096, 4096 and 808. A short read returns false and leaves out partly filled, its last
// run not holding valid data, so callers must drop it.
template<class T> bool ReadRuns(const NxStream& stream, uint64_t count, std::vector<T>& out)
{
    out.clear();
    while (out.size() < count)
    {
        const size_t run = (size_t)std::min<uint64_t>(kRun, count - out.size());
        const size_t at = out.size();
        out.resize(at + run);
        if (stream.ReadBuffer(out.data() + at, run * sizeof(T)) != run * sizeof(T))
            return false;
    }
    return true;
}

// The description's points and triangles, packed; false for a description
// that names no data, a point that is not finite or an index past the points.
bool Gather(const NxSimpleTriangleMesh& d, bool needTriangles, CookedMesh& mesh)
{
    // Triangles are demanded only when the caller needs them; if they are given anyway, they are
    // still copied and checked below.
    if (d.numVertices == 0 || d.points == nullptr || (needTriangles && (d.numTriangles == 0 || d.triangles == nullptr)))
        return false;
    // A stride of zero means tightly packed, 12 bytes for a point or a triangle. A smaller stride
    // would make neighbours overlap and is refused.
    const size_t pointStride = d.pointStrideBytes != 0 ? d.pointStrideBytes : 3 * sizeof(float);
    const size_t triangleStride = d.triangleStrideBytes != 0 ? d.triangleStrideBytes : 3 * sizeof(uint32_t);
    if (pointStride < 3 * sizeof(float) || triangleStride < 3 * sizeof(uint32_t))
        return false;
    mesh.points.resize((size_t)d.numVertices * 3);
    for (uint32_t i = 0; i < d.numVertices; ++i)
    {
        // With a stride of 16, point 2 is read from byte 32 and lands in floats 6 to 8. Copying
        // bytes rather than casting the pointer lets the source have any alignment.
        std::memcpy(&mesh.points[(size_t)i * 3], static_cast<const uint8_t*>(d.points) + i * pointStride,
                    3 * sizeof(float));
        if (!FiniteTriple(&mesh.points[(size_t)i * 3]))
            return false;
    }
    mesh.triangles.clear();
    if (d.triangles == nullptr)
        return true;
    mesh.triangles.resize((size_t)d.numTriangles * 3);
    for (uint32_t t = 0; t < d.numTriangles; ++t)
    {
        uint32_t* corners = &mesh.triangles[(size_t)t * 3];
        std::memcpy(corners, static_cast<const uint8_t*>(d.triangles) + t * triangleStride, 3 * sizeof(uint32_t));
        for (int c = 0; c < 3; ++c)
            if (corners[c] >= d.numVertices)
                return false;
    }
    return true;
}

// Swaps the last two corners of each triangle, so (0, 1, 2) becomes (0, 2, 1): the winding, and
// with it the side the normal points to, is reversed while the points stay untouched.
void Flip(CookedMesh& mesh)
{
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
        std::swap(mesh.triangles[t + 1], mesh.triangles[t + 2]);
}

// Both cooking calls build the complete mesh in memory before storing anything, so a description
// that is refused leaves the stream as it was. The class adds no state of its own, which lets one
// object serve every caller.
class KitCooking final : public NxCookingInterface
{
public:
    bool CookTriangleMesh(const NxTriangleMeshDesc& description, NxStream& stream) override
    {
        CookedMesh mesh;
        if (!Gather(description, true, mesh))
            return false;
        if (description.flags & NX_MF_FLIPNORMALS)
            Flip(mesh);
        return WriteCookedMesh(kCookedTriangleMesh, mesh, stream);
    }

    bool CookConvexMesh(const NxConvexMeshDesc& description, NxStream& stream) override
    {
        CookedMesh given;
        // Triangles are required only when the hull isn't to be computed, since then they are
        // taken as its faces.
        if (!Gather(description, (description.flags & NX_CF_COMPUTE_CONVEX) == 0, given))
            return false;
        CookedMesh hull;
        if (description.flags & NX_CF_COMPUTE_CONVEX)
        {
            btConvexHullComputer computer;
            if (computer.compute(given.points.data(), 3 * sizeof(float), (int)description.numVertices, 0.0f, 0.0f) < 0 ||
                computer.vertices.size() == 0)
                return false;
            // The library's vectors carry a fourth component; only x, y and z go into the packed
            // points.
            for (int i = 0; i < computer.vertices.size(); ++i)
                for (int c = 0; c < 3; ++c)
                    hull.points.push_back(computer.vertices[i][c]);
            // Points near the float range's end give corners beyond it.
            for (size_t i = 0; i < hull.points.size(); i += 3)
                if (!FiniteTriple(&hull.points[i]))
                    return false;
            // Each face is a fan of triangles around its first corner.
            for (int f = 0; f < computer.faces.size(); ++f)
            {
                // A face is stored as the index of one of its edges, and following the next edge
                // of the face leads round its corners back to that edge.
                const btConvexHullComputer::Edge* first = &computer.edges[computer.faces[f]];
                const int a = first->getSourceVertex();
                const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
                int b = edge->getSourceVertex();
                // For a face with corners 0, 1, 2, 3 this starts with a = 0 and b = 1, then adds
                // (0, 1, 2) and (0, 2, 3). A face of n corners gives n - 2 triangles.
                for (edge = edge->getNextEdgeOfFace(); edge != first; edge = edge->getNextEdgeOfFace())
                {
                    const int c = edge->getSourceVertex();
                    hull.triangles.insert(hull.triangles.end(), { (uint32_t)a, (uint32_t)b, (uint32_t)c });
                    b = c;
                }
            }
        }
        else
            hull = given;
        // A flat or single-point set still has a hull; it just has no faces.
        if (description.flags & NX_CF_FLIPNORMALS)
            Flip(hull);
        return WriteCookedMesh(kCookedConvexMesh, hull, stream);
    }
};

KitCooking gCooking;
} // namespace

bool WriteCookedMesh(CookedMeshKind kind, const CookedMesh& mesh, NxStream& stream)
{
    // Both arrays must hold whole triples, and both counts must fit the 32-bit header fields they
    // are narrowed to below.
    if (mesh.points.size() % 3 != 0 || mesh.triangles.size() % 3 != 0 || mesh.points.size() / 3 > 0xFFFFFFFFu ||
        mesh.triangles.size() / 3 > 0xFFFFFFFFu)
        return false;
    // The order here is the format and must match ReadCookedMesh. The header takes 20 bytes, so a
    // single triangle with three points makes 20 + 36 + 12 = 68. The first store to fail stops the
    // chain, but what was stored before it stays in the stream.
    return stream.StoreBuffer(kMagic, sizeof(kMagic)) && stream.StoreDword(kVersion) && stream.StoreDword(kind) &&
           stream.StoreDword((uint32_t)(mesh.points.size() / 3)) &&
           stream.StoreDword((uint32_t)(mesh.triangles.size() / 3)) &&
           stream.StoreBuffer(mesh.points.data(), mesh.points.size() * sizeof(float)) &&
           stream.StoreBuffer(mesh.triangles.data(), mesh.triangles.size() * sizeof(uint32_t));
}

// The stream must stand at the magic. A failure may leave the read position advanced and the mesh
// partly filled, so its contents count only when this returns true.
bool ReadCookedMesh(const NxStream& stream, CookedMeshKind kind, CookedMesh& mesh)
{
    uint8_t magic[4];
    if (stream.ReadBuffer(magic, sizeof(magic)) != sizeof(magic) || std::memcmp(magic, kMagic, sizeof(magic)) != 0)
        return false;
    uint32_t header[4];
    if (stream.ReadBuffer(header, sizeof(header)) != sizeof(header))
        return false;
    const uint32_t version = header[0], storedKind = header[1], pointCount = header[2], triangleCount = header[3];
    if (version != kVersion || storedKind != (uint32_t)kind || pointCount == 0)
        return false;
    // A convex mesh may have no triangles, because cooking writes hulls without faces.
    if (kind == kCookedTriangleMesh && triangleCount == 0)
        return false;
    // The product is taken in 64 bits: a count of 1431655766 times 3 would wrap to 2 in 32 bits
    // and pass as a tiny mesh.
    if (!ReadRuns(stream, (uint64_t)pointCount * 3, mesh.points) ||
        !ReadRuns(stream, (uint64_t)triangleCount * 3, mesh.triangles))
        return false;
    for (size_t i = 0; i < mesh.points.size(); i += 3)
        if (!FiniteTriple(&mesh.points[i]))
            return false;
    // Checked once here so that code using the mesh can index the points without testing again.
    for (uint32_t index : mesh.triangles)
        if (index >= pointCount)
            return false;
    return true;
}

NxCookingInterface* NxGetCookingLib(uint32_t sdkVersion)
{
    // The caller gets a pointer to the shared object, which it must not delete, or null when its
    // version differs.
    return sdkVersion == NX_PHYSICS_SDK_VERSION ? &gCooking : nullptr;
}
