/*
 * Keeps the list of live VBOs, which each one joins on construction and leaves on destruction, and
 * starts the dynamic buffer with an empty chunk.
 */
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// Every live VBO, so lost GL buffers can be rebuilt. Main thread only.
IntrusiveList& LiveVBOs()
{
    static IntrusiveList list;
    return list;
}
} // namespace

VBO::VBO()
    : m_VertexStride(0)
    , m_IsMapped(false)
    , m_SkinnedFlag(false)
    , m_StreamMode(kStreamModeNoAccess)
    , m_ListNode(this)
{
    LiveVBOs().PushBack(m_ListNode);
}

VBO::~VBO()
{
    m_ListNode.RemoveFromList();
}

void RecreateAllVBOs()
{
    IntrusiveList& list = LiveVBOs();
    // The walk reads the next link after the call, so RecreateBuffers must not delete its own VBO.
    for (IntrusiveListNode* node = list.First(); node != list.End(); node = node->GetNext())
        static_cast<ListNode<VBO>*>(node)->GetData()->RecreateBuffers();
}

DynamicVBO::DynamicVBO()
    : m_ChannelMask(0)
    , m_VertexStride(0)
    , m_VertexCount(0)
    , m_IndexCount(0)
    , m_RenderMode(kDrawIndexedTriangles)
    , m_IsLocked(false)
{
}

DynamicVBO::~DynamicVBO()
{
}
