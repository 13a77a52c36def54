#pragma once
// Which triangles of a list share an edge: for each face its three vertex
// references and, per edge, the neighbouring face across it.
#include <cstdint>

#include "Runtime/Filters/Mesh/ScratchArray.h"

enum
{
    kNoAdjacentFace = 0xFFFFFFFFu,
    kAdjacentFaceMask = 0x3FFFFFFFu,
};

// Edge 0 is (r0, r1), edge 1 (r0, r2), edge 2 (r1, r2). A link is
// kNoAdjacentFace or the neighbour's face number in its low 30 bits with the
// number of the shared edge in the neighbour in its top 2 bits.
struct AdjacentFace
{
    uint32_t vertexRef[3];
    uint32_t link[3];

    bool HasNeighbour(int edge) const { return link[edge] != kNoAdjacentFace; }
    // 0-3 linked edges.
    int GetConnectivity() const { return (int)HasNeighbour(0) + (int)HasNeighbour(1) + (int)HasNeighbour(2); }
    // The edge number of (a, b) in either order; -1 when the face has no such edge.
    int FindEdge(uint32_t a, uint32_t b) const;
    // The reference that is neither a nor b (the last one when every
    // reference is one of them).
    uint32_t OppositeVertex(uint32_t a, uint32_t b) const;
};

struct FaceEdge
{
    uint32_t ref0;  // the smaller reference
    uint32_t ref1;  // the larger
    uint32_t faceNumber;
};

class TriangleAdjacency
{
public:
    TriangleAdjacency() : m_FaceCount(0) {}

    // From faceCount triples of indices. False when an edge is shared by
    // more than two faces, when a face lacks an edge it was filed under, or
    // when memory runs out.
    bool Init(uint32_t faceCount, const uint32_t* indices);
    bool Init(uint32_t faceCount, const uint16_t* indices);

    uint32_t GetFaceCount() const { return m_FaceCount; }
    const AdjacentFace& GetFace(uint32_t face) const { return m_Faces[face]; }

private:
    template<class Index> bool InitFromIndices(uint32_t faceCount, const Index* indices);
    void AddFace(uint32_t face, uint32_t a, uint32_t b, uint32_t c);
    bool CreateLinks();
    bool LinkFaces(uint32_t firstFace, uint32_t secondFace, uint32_t ref0, uint32_t ref1);

    uint32_t m_FaceCount;
    ScratchArray<AdjacentFace> m_Faces;
    // Three a face; released once the links are built.
    ScratchArray<FaceEdge> m_Edges;
};
