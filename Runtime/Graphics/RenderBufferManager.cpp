/*
 * Lends render textures from a pool and takes them back. The pool keeps instance IDs in two
 * containers: m_TakenTextures for the lent textures and m_FreeTextures for the returned ones with
 * the frame of their return. GetTempBuffer moves an entry from free to taken or makes a new
 * texture, ReleaseTempBuffer moves it back, and GarbageCollect drops entries that stay free too
 * long. The functions at the end work on one global pool, which CreateRenderBufferManager has to
 * set up first.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include <algorithm>

#include "External/vorlex/Library/pass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
RenderBufferManager* gRenderBufferManager = nullptr;

// A returned texture lives through this many collections without a borrower.
const int kMaxUnusedFrames = 15;
const int kPostLoadFromCode = 4;
// Pooled textures stay out of object searches' default results.
const int kTemporaryHideFlags = 4;

// The pool stores IDs instead of pointers, so a texture destroyed elsewhere is found as null here
// and not as a dangling pointer.
RenderTexture* FindRenderTexture(int instanceID)
{
    Object* object = Object::FindInstanceInMemory(instanceID);
    return object != nullptr && object->IsDerivedFrom<RenderTexture>() ? static_cast<RenderTexture*>(object) : nullptr;
}

// Both containers' nodes fit one element size.
uint32_t NodeSize()
{
    // The pair has the same two ints as FreeEntry, which is private to the class. If FreeEntry
    // grows, this has to grow with it, or list nodes no longer fit the pool's elements.
    return std::max(PoolNodeSize<int>(), PoolNodeSize<std::pair<int, int>>());
}
} // namespace

// The node pool is declared before the containers, so it is built before them and destroyed after
// them; they allocate their nodes from it.
RenderBufferManager::RenderBufferManager()
    : m_NodePool(new MemoryPool(false, "mempoolalloc", NodeSize(), 32768))
    , m_FreeTextures(PoolElementAllocator<FreeEntry>(m_NodePool.get()))
    , m_TakenTextures(std::less<int>(), PoolElementAllocator<int>(m_NodePool.get()))
    , m_TempBuffers(0)
    , m_CurrentFrame(0)
{
}

RenderBufferManager::~RenderBufferManager()
{
    Cleanup();
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool cubemap,
                                                  bool temporary)
{
    // Resolved before the search, because pooled textures are compared by their actual format.
    if (colorFormat == kRTFormatDefault && GetGfxDevicePtr() != nullptr)
        colorFormat = GetGfxDevice().GetDefaultRenderTextureFormat();
    // A size below 1 asks for the current camera's viewport; cube maps have none.
    if (width < 1 || height < 1)
    {
        if (cubemap)
            return nullptr;
        const RenderTextureHooks& hooks = GetRenderTextureHooks();
        Rectf viewport;
        if (hooks.getCurrentCameraViewport == nullptr || !hooks.getCurrentCameraViewport(viewport))
            return nullptr;
        // Only a side of exactly -1 is taken from the viewport, rounded to the nearest pixel:
        // 639.6 gives 640. With -1 by 256, the height stays 256.
        if (width == -1)
            width = int(viewport.width + 0.5f);
        if (height == -1)
            height = int(viewport.height + 0.5f);
    }
    // A cube map is square, a power of two on each side.
    else if (cubemap && (width != height || !IsPowerOfTwoSize(width)))
    {
        return nullptr;
    }

    // A free texture of the same kind is lent again.
    for (FreeList::iterator it = m_FreeTextures.begin(); it != m_FreeTextures.end(); ++it)
    {
        // An entry whose texture no longer exists is passed over here; GarbageCollect removes it
        // when it has aged.
        RenderTexture* texture = FindRenderTexture(it->instanceID);
        if (texture == nullptr || texture->GetDepthFormat() != depthFormat || texture->GetColorFormat() != colorFormat ||
            texture->IsCubemap() != cubemap || texture->GetWidth() != width || texture->GetHeight() != height)
            continue;
        // The last borrower's sampler settings do not carry over, on the
        // device either.
        m_TakenTextures.insert(it->instanceID);
        // Erased only after the insertion above, which still reads the ID from this entry.
        m_FreeTextures.erase(it);
        texture->GetSettings() = GLTextureSettings();
        texture->GetSettings().m_WrapMode = kTexWrapClamp;
        // A texture without surfaces needs no call here, since Create applies the settings when it
        // makes them.
        if (texture->IsCreated())
            texture->ApplySettings();
        texture->SetTemporary(temporary);
        return texture;
    }

    // Else a new one is made.
    ++m_TempBuffers;
    // The counter only feeds the name, so a failed creation merely leaves a gap in the numbering.
    RenderTexture* texture = Object::Produce<RenderTexture>();
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kTemporaryHideFlags);
    texture->SetName(FormatString("TempBuffer %d", m_TempBuffers).c_str());
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetCubemap(cubemap);
    texture->SetTemporary(temporary);
    // Runs after the setters, so that it checks the final values; it also enters the texture in
    // the list that RenderTexture::ReleaseAll walks.
    texture->PostLoad(kPostLoadFromCode);
    m_TakenTextures.insert(texture->GetInstanceID());
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // A second release of the same texture ends in the error too, as the first one moved its ID
    // out of this set.
    TakenSet::iterator taken = m_TakenTextures.find(texture->GetInstanceID());
    if (taken == m_TakenTextures.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", texture);
        return;
    }
    m_TakenTextures.erase(taken);
    // The surfaces are kept, so the next borrower can use them without creating them again.
    m_FreeTextures.push_back(FreeEntry{ m_CurrentFrame, texture->GetInstanceID() });
}

void RenderBufferManager::GarbageCollect()
{
    ++m_CurrentFrame;
    // Only returned textures age; a lent one stays however long it is held. A texture returned in
    // frame 10 survives the pass for frame 25 (25 - 10 = 15) and is destroyed in that for frame
    // 26.
    for (FreeList::iterator it = m_FreeTextures.begin(); it != m_FreeTextures.end();)
    {
        // A stamp ahead of the count means the counter wrapped.
        if (m_CurrentFrame - it->frameStamp > kMaxUnusedFrames || it->frameStamp > m_CurrentFrame)
        {
            DestroySingleObject(FindRenderTexture(it->instanceID));
            it = m_FreeTextures.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// Pointers that borrowers still hold are invalid afterwards. The pool itself stays usable and
// starts again empty.
void RenderBufferManager::Cleanup()
{
    for (const FreeEntry& entry : m_FreeTextures)
        DestroySingleObject(FindRenderTexture(entry.instanceID));
    for (int instanceID : m_TakenTextures)
        DestroySingleObject(FindRenderTexture(instanceID));
    m_FreeTextures.clear();
    m_TakenTextures.clear();
}

void RenderBufferManager::ReleaseSurfaces()
{
    for (const FreeEntry& entry : m_FreeTextures)
        if (RenderTexture* texture = FindRenderTexture(entry.instanceID))
            texture->Release();
    for (int instanceID : m_TakenTextures)
        if (RenderTexture* texture = FindRenderTexture(instanceID))
            texture->Release();
}

RenderBufferManager& GetRenderBufferManager()
{
    // Dereferenced without a test, so this needs an existing pool; GetRenderBufferManagerPtr is
    // the form for callers that may run without one.
    return *gRenderBufferManager;
}

RenderBufferManager* GetRenderBufferManagerPtr()
{
    return gRenderBufferManager;
}

void CreateRenderBufferManager()
{
    // Replacing a pool destroys the old one's textures through its destructor.
    delete gRenderBufferManager;
    gRenderBufferManager = new RenderBufferManager();
}

void DeleteRenderBufferManager()
{
    delete gRenderBufferManager;
    gRenderBufferManager = nullptr;
}

void GarbageCollectRenderBuffers()
{
    if (gRenderBufferManager != nullptr)
        gRenderBufferManager->GarbageCollect();
}

void ClearRenderBufferCaches()
{
    if (gRenderBufferManager != nullptr)
        gRenderBufferManager->Cleanup();
    // Grab textures still held were destroyed with the pool.
    Vorlex::ResetGrabTextures();
}

void ReleaseTemporaryRenderTextures()
{
    if (gRenderBufferManager != nullptr)
        gRenderBufferManager->ReleaseSurfaces();
}
