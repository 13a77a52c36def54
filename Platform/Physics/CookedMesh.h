#pragma once
// The kit's own cooked-mesh format, written by its cooking and read back by
// its mesh creation: a magic and a version, the kind, the point and
// triangle counts, the points (three floats each) and the triangles (three
// 32-bit indices each), all in the machine's byte order.
#include <cstdint>
#include <vector>

class NxStream;

enum CookedMeshKind
{
    kCookedTriangleMesh = 1,
    // The points are the hull's corners, the triangles its faces.
    kCookedConvexMesh = 2,
};

struct CookedMesh
{
    std::vector<float> points;
    std::vector<uint32_t> triangles;
};

bool WriteCookedMesh(CookedMeshKind kind, const CookedMesh& mesh, NxStream& stream);
// False for anything but a whole mesh of the kind: a wrong magic, version or
// kind, counts beyond the bytes there, an index at or past the point count,
// a point that is not finite, or no triangle. Reads never pass the stream's
// end, and memory grows only with the bytes actually read.
bool ReadCookedMesh(const NxStream& stream, CookedMeshKind kind, CookedMesh& mesh);
