#pragma once
// Triangle strips: a strip of n indices stands for the n - 2 triangles
// (s[i], s[i+1], s[i+2]), those at odd i wound the other way, i.e. as
// (s[i+1], s[i], s[i+2]); a triangle whose indices are not all different
// is degenerate and draws nothing.
#include <cstdint>
#include <vector>

#include "Runtime/Filters/Mesh/ChunkedIntArray.h"
#include "Runtime/Filters/Mesh/ScratchArray.h"
#include "Runtime/Filters/Mesh/TriangleAdjacency.h"

// The strip's non-degenerate triangles; 0 for fewer than three indices.
int CountStripTriangles(const uint16_t* strip, int count);
int CountStripTriangles(const uint32_t* strip, int count);

// Appends the strip's non-degenerate triangles to the list as triples.
void AppendStripAsTriangles(const uint16_t* strip, int count, std::vector<uint32_t>& triangles);
void AppendStripAsTriangles(const uint32_t* strip, int count, std::vector<uint32_t>& triangles);

// Turns a triangle list (whole triangles only) into one strip that covers
// every triangle with its winding: 1 with the strip in `strip`, or 0 with
// `strip` untouched when an edge is shared by more than two triangles or
// memory runs out. No whole triangle gives an empty strip.
int BuildTriangleStrips(const uint32_t* indices, uint32_t indexCount, std::vector<uint32_t>& strip);

// One use per strip build: the adjacency, the faces already in a strip, and
// the strips found, joined into one at the end.
class TriangleStripBuilder
{
public:
    TriangleStripBuilder();
    TriangleStripBuilder(const TriangleStripBuilder&) = delete;
    TriangleStripBuilder& operator=(const TriangleStripBuilder&) = delete;

    // Builds the adjacency of faceCount index triples.
    bool Init(uint32_t faceCount, const uint32_t* indices);
    bool Init(uint32_t faceCount, const uint16_t* indices);
    // Finds the strips and joins them; false when memory runs out.
    bool Compute();

    uint32_t GetStripCount() const { return m_StripCount; }
    // The joined strip: GetJoinedLength() indices (null when there are none).
    const uint32_t* GetJoinedStrip() const { return m_Joined; }
    uint32_t GetJoinedLength() const { return m_JoinedLength; }

private:
    struct Strip
    {
        ScratchArray<uint32_t> indices;
        ScratchArray<uint32_t> faces;
        uint32_t forwardLength = 0;
        uint32_t length = 0;
    };

    bool InitUsedFlags();
    // The longest of three attempts through the face, into best (attempt is
    // scratch; the two trade buffers); its faces become used. Returns the
    // number of its triangles (its length before the winding fix).
    uint32_t ComputeBestStrip(uint32_t face, Strip& attempt, Strip& best);
    uint32_t TrackStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* strip, uint32_t* faces,
                        uint8_t* used) const;
    bool JoinStrips();

    TriangleAdjacency m_Adjacency;
    ScratchArray<uint8_t> m_Used;
    uint32_t m_StripCount;
    ChunkedIntArray m_StripLengths;
    ChunkedIntArray m_StripIndices;
    ChunkedIntArray m_JoinedIndices;
    const uint32_t* m_Joined;
    uint32_t m_JoinedLength;
};
