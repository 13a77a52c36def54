#pragma once
// The pool of temporary render textures that cameras, grab passes, depth
// textures, image effects and scripts borrow and return within a frame. A
// returned texture is lent again on an exact match and destroyed once it
// has gone unused for 15 frames. Main thread only.
#include <list>
#include <memory>
#include <set>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/Remapper.h"

class RenderTexture;

class RenderBufferManager
{
public:
    RenderBufferManager();
    ~RenderBufferManager();
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    // A width or height of -1 takes the current camera's pixel viewport; a
    // cube map must be square with a power-of-two size. Null when neither
    // holds. The texture's surfaces are made on its first activation.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool cubemap, bool temporary);
    // A texture this pool did not lend is logged and left alone; null does
    // nothing.
    void ReleaseTempBuffer(RenderTexture* texture);
    // Once a frame: ages the returned textures and destroys those unused for
    // more than 15 frames.
    void GarbageCollect();
    // Destroys every pooled texture, lent or returned.
    void Cleanup();
    // Every pooled texture, lent or returned, lets go of its surfaces; they
    // are made again on the next activation.
    void ReleaseSurfaces();

    size_t GetFreeCount() const { return m_FreeTextures.size(); }
    size_t GetTakenCount() const { return m_TakenTextures.size(); }

private:
    struct FreeEntry
    {
        int frameStamp;
        int instanceID;
    };
    typedef std::list<FreeEntry, PoolElementAllocator<FreeEntry>> FreeList;
    typedef std::set<int, std::less<int>, PoolElementAllocator<int>> TakenSet;

    std::unique_ptr<MemoryPool> m_NodePool;
    FreeList m_FreeTextures;
    TakenSet m_TakenTextures;
    int m_TempBuffers;
    int m_CurrentFrame;
};

// Null before CreateRenderBufferManager and after DeleteRenderBufferManager.
RenderBufferManager& GetRenderBufferManager();
RenderBufferManager* GetRenderBufferManagerPtr();
// The engine's start-up and clean-up steps.
void CreateRenderBufferManager();
void DeleteRenderBufferManager();
// The player loop's per-frame step; nothing without a pool.
void GarbageCollectRenderBuffers();
// Shutdown: every pooled texture destroyed.
void ClearRenderBufferCaches();
// After a level load: every pooled texture's surfaces released (the
// textures stay where their borrowers hold them).
void ReleaseTemporaryRenderTextures();
