#pragma once
// Which mesh channel feeds which shader input. Targets: 1 vertex position,
// 2 colour, 3 normal, 4 texture coordinates of every stage (expanded when a
// pass is set up), 5-12 texture coordinates of units 0-7, 13-28 generic
// attributes 0-15; target 0 is never bound. Sources are the vertex channels
// (VertexData.h order).
#include <cstdint>

enum ShaderInputTarget
{
    kVertexCompNone = 0,
    kVertexCompVertex = 1,
    kVertexCompColor = 2,
    kVertexCompNormal = 3,
    kVertexCompTexCoord = 4,
    kVertexCompTexCoord0 = 5,
    kVertexCompTexCoord7 = 12,
    kVertexCompAttrib0 = 13,
    kVertexCompCount = 29,
};

class ChannelAssigns
{
public:
    ChannelAssigns() { Reset(); }

    // Every target unbound, masks 0, direct.
    void Reset();
    void Bind(int source, int target);
    void Unbind(int target);
    // Binds every bound target of the other.
    void MergeFrom(const ChannelAssigns& other);
    void RecomputeDirect();

    int GetSourceForTarget(int target) const { return m_Sources[target]; }
    uint32_t GetTargetMap() const { return m_TargetMask; }
    uint32_t GetSourceMap() const { return m_SourceMask; }
    // Every binding is one of the plain pairs position->1, normal->3,
    // colour->2, uv1->5, uv2->6, tangent->7.
    bool IsDirectlyWired() const { return m_Direct; }

    // "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT" in any
    // case -> 0-5; -1 for any other name.
    static int GetSourceChannelIndex(const char* name);

private:
    int m_Sources[kVertexCompCount];
    uint32_t m_TargetMask;
    uint32_t m_SourceMask;
    bool m_Direct;
};
