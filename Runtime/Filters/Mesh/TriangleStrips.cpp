/*
 * Converts between triangle lists and strips. Towards a strip, BuildTriangleStrips drives a
 * TriangleStripBuilder: Init builds the adjacency and clears the used flags, then Compute grows
 * the best strip it finds through one unused face after another, collects the strips and joins
 * them into one. The used flags carry the state between those steps, telling which faces are still
 * to be covered. Towards a list, the strip is read window by window and degenerate triangles are
 * dropped.
 */
#include "Runtime/Filters/Mesh/TriangleStrips.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Filters/Mesh/RankSorter.h"

namespace
{
template<class Index>
int CountStripTrianglesT(const Index* strip, int count)
{
    int triangles = 0;
    for (int i = 0; i + 2 < count; ++i)
    {
        const Index a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a != b && a != c && b != c)
            ++triangles;
    }
    return triangles;
}

template<class Index>
void AppendStripAsTrianglesT(const Index* strip, int count, std::vector<uint32_t>& triangles)
{
    if (count < 3)
        return;
    // The reserve may move the list's memory, so strip must not point into it.
    triangles.reserve(triangles.size() + size_t(count) * 3);
    for (int i = 0; i + 2 < count; ++i)
    {
        const uint32_t a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || a == c || b == c)
            continue;
        // The position i counts degenerate windows too, because they also turn the winding. The
        // strip 0 1 2 3 gives (0, 1, 2) and then, at i = 1, (2, 1, 3).
        if (i & 1)
        {
            triangles.push_back(b);
            triangles.push_back(a);
        }
        else
        {
            triangles.push_back(a);
            triangles.push_back(b);
        }
        triangles.push_back(c);
    }
}

// The strip builder's result chunks start at this size.
const uint32_t kFirstChunkBytes = 4096;
} // namespace

int CountStripTriangles(const uint16_t* strip, int count)
{
    return CountStripTrianglesT(strip, count);
}

int CountStripTriangles(const uint32_t* strip, int count)
{
    return CountStripTrianglesT(strip, count);
}

void AppendStripAsTriangles(const uint16_t* strip, int count, std::vector<uint32_t>& triangles)
{
    AppendStripAsTrianglesT(strip, count, triangles);
}

void AppendStripAsTriangles(const uint32_t* strip, int count, std::vector<uint32_t>& triangles)
{
    AppendStripAsTrianglesT(strip, count, triangles);
}

int BuildTriangleStrips(const uint32_t* indices, uint32_t indexCount, std::vector<uint32_t>& strip)
{
    const uint32_t faceCount = indexCount / 3;
    // Nothing to sort: the radix sorter is never asked to order zero keys.
    if (faceCount == 0)
    {
        strip.clear();
        return 1;
    }
    try
    {
        TriangleStripBuilder builder;
        if (!builder.Init(faceCount, indices) || !builder.Compute() || builder.GetJoinedStrip() == nullptr)
            return 0;
        // The copy is made while the builder is alive, and the swap comes only after it has
        // succeeded, so a failure leaves strip as it was.
        std::vector<uint32_t> result(builder.GetJoinedStrip(), builder.GetJoinedStrip() + builder.GetJoinedLength());
        strip.swap(result);
        return 1;
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
}

TriangleStripBuilder::TriangleStripBuilder()
    : m_StripCount(0)
    , m_StripLengths(kFirstChunkBytes)
    , m_StripIndices(kFirstChunkBytes)
    , m_JoinedIndices(kFirstChunkBytes)
    , m_Joined(nullptr)
    , m_JoinedLength(0)
{
}

bool TriangleStripBuilder::Init(uint32_t faceCount, const uint32_t* indices)
{
    return m_Adjacency.Init(faceCount, indices) && InitUsedFlags();
}

bool TriangleStripBuilder::Init(uint32_t faceCount, const uint16_t* indices)
{
    return m_Adjacency.Init(faceCount, indices) && InitUsedFlags();
}

bool TriangleStripBuilder::InitUsedFlags()
{
    if (!m_Used.Allocate(m_Adjacency.GetFaceCount()))
        return false;
    // The allocation does not clear its bytes, and a stray nonzero one would pass for a face
    // already covered.
    std::memset(m_Used.data(), 0, m_Used.size());
    return true;
}

// Adds the vertex opposite the edge it came in by, then leaves across the edge of the two latest
// indices. For faces (0, 1, 2) and (2, 1, 3), starting in the first with 0 and 1, it writes 0 1 2
// 3 and returns 4, two more than the faces recorded. The start face's own flag is not tested; the
// backward run in ComputeBestStrip relies on that, as its start is already marked.
uint32_t TriangleStripBuilder::TrackStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* strip,
                                          uint32_t* faces, uint8_t* used) const
{
    uint32_t length = 2;
    strip[0] = oldest;
    strip[1] = middle;
    for (;;)
    {
        const AdjacentFace& current = m_Adjacency.GetFace(face);
        const uint32_t newest = current.OppositeVertex(oldest, middle);
        strip[length++] = newest;
        *faces++ = face;
        used[face] = 1;
        const int edge = current.FindEdge(middle, newest);
        if (edge < 0 || !current.HasNeighbour(edge))
            break;
        face = current.link[edge] & kAdjacentFaceMask;
        if (used[face])
            break;
        oldest = middle;
        middle = newest;
    }
    return length;
}

uint32_t TriangleStripBuilder::ComputeBestStrip(uint32_t face, Strip& attempt, Strip& best)
{
    best.length = 0;

    const AdjacentFace& start = m_Adjacency.GetFace(face);
    const uint32_t a = start.vertexRef[0], b = start.vertexRef[1], c = start.vertexRef[2];
    // Each pair keeps the face's winding and sends the strip out across a different edge: (b, c),
    // (a, b) and (c, a) in turn.
    const uint32_t firstTwo[3][2] = { { a, b }, { c, a }, { b, c } };
    uint8_t* used = m_Used.data();
    for (int attemptIndex = 0; attemptIndex < 3; ++attemptIndex)
    {
        uint32_t* strip = attempt.indices.data();
        uint32_t* faces = attempt.faces.data();
        const uint32_t forward = TrackStrip(face, firstTwo[attemptIndex][0], firstTwo[attemptIndex][1], strip, faces, used);
        // Regrow the start face from the other end, continuing across its
        // first edge into the other direction.
        std::reverse(strip, strip + forward);
        std::reverse(faces, faces + forward - 2);
        // After the reversal the start face holds the last three indices and the last face entry.
        // The backward run writes those again and goes on from there, so they are counted once: 4
        // forward and 5 backward indices make 6, for 4 faces.
        const uint32_t backward = TrackStrip(face, strip[forward - 3], strip[forward - 2], strip + forward - 3,
                                             faces + forward - 3, used);
        const uint32_t length = forward + backward - 3;
        // Each attempt sees the used flags as they were before it: the
        // faces it marked are exactly the faces it recorded.
        for (uint32_t i = 0; i < length - 2; ++i)
            used[faces[i]] = 0;
        if (length > best.length)
        {
            attempt.indices.Swap(best.indices);
            attempt.faces.Swap(best.faces);
            best.length = length;
            best.forwardLength = forward;
        }
    }

    const uint32_t triangles = best.length - 2;
    for (uint32_t i = 0; i < triangles; ++i)
        used[best.faces[i]] = 1;

    // An odd forward length leaves the strip wound the wrong way round.
    if (best.forwardLength & 1)
    {
        // The start face now sits reversed at position forwardLength - 3. An odd position would
        // undo the reversal, but an odd forwardLength makes it even.
        uint32_t* strip = best.indices.data();
        if (best.length == 3 || best.length == 4)
        {
            // With one or two triangles, swapping these two turns the winding and keeps the same
            // triangles: 2 1 0 3 becomes 2 0 1 3.
            std::swap(strip[1], strip[2]);
        }
        else
        {
            // Reversing turns each triangle, but with an even length it also moves each between
            // even and odd positions, which cancels the turn. As forwardLength is odd here, the
            // test below holds for even lengths, and doubling the first index shifts the strip by
            // one place: 6 indices become 7.
            std::reverse(strip, strip + best.length);
            if ((best.length - best.forwardLength) & 1)
            {
                std::memmove(strip + 1, strip, best.length * sizeof(uint32_t));
                ++best.length;
            }
        }
    }
    return triangles;
}

bool TriangleStripBuilder::Compute()
{
    const uint32_t faceCount = m_Adjacency.GetFaceCount();
    if (faceCount == 0)
        return false;
    ScratchArray<uint32_t> connectivity;
    if (!connectivity.Allocate(faceCount))
        return false;
    for (uint32_t f = 0; f < faceCount; ++f)
        connectivity[f] = (uint32_t)m_Adjacency.GetFace(f).GetConnectivity();
    // Fewest neighbours first, ties in face order.
    RankSorter sorter;
    if (!sorter.Sort(connectivity.data(), faceCount, true))
        return false;
    const uint32_t* order = sorter.GetRanks();

    // Room for the longest strip: every face, two leading indices, and the
    // index a winding fix may put in front.
    Strip attempt, best;
    for (Strip* strip : { &attempt, &best })
        if (!strip->indices.Allocate(size_t(faceCount) + 5) || !strip->faces.Allocate(size_t(faceCount) + 2))
            return false;
    uint32_t covered = 0;
    uint32_t next = 0;
    while (covered < faceCount)
    {
        // covered equals the number of used faces, so while it is below faceCount an unused one
        // lies ahead and next stays in range.
        while (m_Used[order[next]])
            ++next;
        covered += ComputeBestStrip(order[next], attempt, best);
        if (!m_StripLengths.Append(best.length))
            return false;
        for (uint32_t i = 0; i < best.length; ++i)
            if (!m_StripIndices.Append(best.indices[i]))
                return false;
        ++m_StripCount;
    }
    return JoinStrips();
}

bool TriangleStripBuilder::JoinStrips()
{
    const uint32_t* lengths = m_StripLengths.MakeContiguousCopy();
    const uint32_t* indices = m_StripIndices.MakeContiguousCopy();
    if (lengths == nullptr || indices == nullptr)
        return false;
    uint32_t total = 0;
    uint32_t previousLast = 0;
    for (uint32_t k = 0; k < m_StripCount; ++k)
    {
        const uint32_t* strip = indices;
        uint32_t length = lengths[k];
        indices += length;
        if (k > 0)
        {
            // Two degenerate links; a third when needed keeps this strip's winding.
            if (!m_JoinedIndices.Append(previousLast) || !m_JoinedIndices.Append(strip[0]))
                return false;
            total += 2;
            // An odd total would start this strip at an odd position and reverse its winding. A
            // strip whose first index is doubled gives up one copy; otherwise another copy goes
            // in: 0 1 2 and 5 6 7 join as 0 1 2 2 5 5 5 6 7, with (5, 6, 7) at position 6.
            if (total & 1)
            {
                if (strip[0] == strip[1])
                {
                    ++strip;
                    --length;
                }
                else
                {
                    if (!m_JoinedIndices.Append(strip[0]))
                        return false;
                    ++total;
                }
            }
        }
        for (uint32_t i = 0; i < length; ++i)
            if (!m_JoinedIndices.Append(strip[i]))
                return false;
        total += length;
        previousLast = strip[length - 1];
    }
    m_Joined = m_JoinedIndices.MakeContiguousCopy();
    m_JoinedLength = total;
    return m_Joined != nullptr;
}
