/*
 * Finds, for each triangle of an index list, the triangle on the other side of each of its edges.
 * Both Init overloads run one template, which files three edges per face, sorts them so that equal
 * ones lie side by side, and links the two faces of each pair. The edge array is needed only
 * during that work; the faces and their links stay.
 */
#include "Runtime/Filters/Mesh/TriangleAdjacency.h"

#include <algorithm>

#include "Runtime/Filters/Mesh/RankSorter.h"

int AdjacentFace::FindEdge(uint32_t a, uint32_t b) const
{
    const uint32_t r0 = vertexRef[0], r1 = vertexRef[1], r2 = vertexRef[2];
    // The tests run in edge order, so a face with repeated references gives the lowest edge number
    // that matches.
    if ((r0 == a && r1 == b) || (r0 == b && r1 == a))
        return 0;
    if ((r0 == a && r2 == b) || (r0 == b && r2 == a))
        return 1;
    if ((r1 == a && r2 == b) || (r1 == b && r2 == a))
        return 2;
    return -1;
}

uint32_t AdjacentFace::OppositeVertex(uint32_t a, uint32_t b) const
{
    if (vertexRef[0] != a && vertexRef[0] != b)
        return vertexRef[0];
    if (vertexRef[1] != a && vertexRef[1] != b)
        return vertexRef[1];
    return vertexRef[2];
}

bool TriangleAdjacency::Init(uint32_t faceCount, const uint32_t* indices)
{
    return InitFromIndices(faceCount, indices);
}

bool TriangleAdjacency::Init(uint32_t faceCount, const uint16_t* indices)
{
    return InitFromIndices(faceCount, indices);
}

template<class Index>
bool TriangleAdjacency::InitFromIndices(uint32_t faceCount, const Index* indices)
{
    // Face numbers live in the links' low 30 bits.
    if (faceCount > kAdjacentFaceMask)
        return false;
    if (!m_Faces.Allocate(faceCount) || !m_Edges.Allocate(size_t(faceCount) * 3))
        return false;
    m_FaceCount = faceCount;
    for (uint32_t f = 0; f < faceCount; ++f)
        AddFace(f, indices[f * 3], indices[f * 3 + 1], indices[f * 3 + 2]);
    const bool linked = CreateLinks();
    m_Edges.Release();
    return linked;
}

void TriangleAdjacency::AddFace(uint32_t face, uint32_t a, uint32_t b, uint32_t c)
{
    AdjacentFace& f = m_Faces[face];
    f.vertexRef[0] = a;
    f.vertexRef[1] = b;
    f.vertexRef[2] = c;
    f.link[0] = f.link[1] = f.link[2] = kNoAdjacentFace;
    FaceEdge* edges = &m_Edges[size_t(face) * 3];
    // With the smaller index first, two faces that run along an edge in opposite directions file
    // the same pair.
    edges[0] = { std::min(a, b), std::max(a, b), face };
    edges[1] = { std::min(a, c), std::max(a, c), face };
    edges[2] = { std::min(b, c), std::max(b, c), face };
}

bool TriangleAdjacency::CreateLinks()
{
    const uint32_t edgeCount = (uint32_t)m_Edges.size();
    if (edgeCount == 0)
        return true;
    // Three chained sorts over the edge records' fields: the edges end
    // ordered by larger reference, then smaller reference, then face.
    RankSorter sorter;
    const FaceEdge* edges = m_Edges.data();
    // Signed comparison puts references from 0x80000000 up first, which makes no difference here:
    // the grouping below needs equal pairs side by side, not a particular order.
    if (!sorter.Sort(&edges->faceNumber, edgeCount, true, sizeof(FaceEdge)) ||
        !sorter.Sort(&edges->ref0, edgeCount, true, sizeof(FaceEdge)) ||
        !sorter.Sort(&edges->ref1, edgeCount, true, sizeof(FaceEdge)))
        return false;
    const uint32_t* sorted = sorter.GetRanks();

    // Groups of equal (smaller, larger) pairs: one face leaves the edge
    // open, two are linked, a third is more than a manifold allows.
    uint32_t i = 0;
    while (i < edgeCount)
    {
        const FaceEdge& first = edges[sorted[i]];
        uint32_t groupEnd = i + 1;
        while (groupEnd < edgeCount && edges[sorted[groupEnd]].ref0 == first.ref0 && edges[sorted[groupEnd]].ref1 == first.ref1)
            ++groupEnd;
        const uint32_t groupSize = groupEnd - i;
        if (groupSize > 2)
            return false;
        if (groupSize == 2 && !LinkFaces(first.faceNumber, edges[sorted[i + 1]].faceNumber, first.ref0, first.ref1))
            return false;
        i = groupEnd;
    }
    return true;
}

bool TriangleAdjacency::LinkFaces(uint32_t firstFace, uint32_t secondFace, uint32_t ref0, uint32_t ref1)
{
    AdjacentFace& first = m_Faces[firstFace];
    AdjacentFace& second = m_Faces[secondFace];
    const int firstEdge = first.FindEdge(ref0, ref1);
    const int secondEdge = second.FindEdge(ref0, ref1);
    if (firstEdge < 0 || secondEdge < 0)
        return false;
    // For faces 0 = (0, 1, 2) and 1 = (2, 1, 3) the shared edge (1, 2) is edge 2 of the first and
    // edge 0 of the second, so face 0 gets link[2] = 1 and face 1 gets link[0] = 0x80000000. An
    // edge number is at most 2, so the top two bits are never both set and a link cannot equal
    // kNoAdjacentFace.
    first.link[firstEdge] = secondFace | (uint32_t(secondEdge) << 30);
    second.link[secondEdge] = firstFace | (uint32_t(firstEdge) << 30);
    return true;
}
