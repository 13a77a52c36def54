// The temporary render-texture pool on a recording device: sizes taken from
// the current camera, exact-match reuse with reset sampler settings, ageing
// out, refusals, names and hide flags, and no heap allocation per frame
// once the pool is warm.
#include "Runtime/Graphics/RenderBufferManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

// Every operator new of the program is counted while counting is on.
namespace
{
// Both counters are constant-initialised, so they are ready even for the allocations made while
// test registration runs before main. Counting stays off except around the stretches a test
// measures, which keeps the test framework's own allocations out of the tally.
std::atomic<bool> gCountAllocations(false);
std::atomic<int> gAllocations(0);
} // namespace

// Replacing the global operator catches allocations made anywhere in the program, array new
// included, because the default array forms forward to this one.
void* operator new(size_t size)
{
    // Relaxed order is enough: the number is only a tally and no other data is handed over through
    // it.
    if (gCountAllocations.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Not inlined: the compiler would otherwise pair the callers' new with this free.
__attribute__((noinline)) void operator delete(void* p) noexcept
{
    std::free(p);
}

// The sized form, which the compiler may choose when it knows the object's size. free needs no
// size, so it is dropped.
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

// The nothrow forms too: the libraries' nothrow allocations are freed through
// the plain delete above, so they must come from malloc as well.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    if (gCountAllocations.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    // This form reports failure by returning null, so malloc's result goes back unchecked.
    return std::malloc(size == 0 ? 1 : size);
}

// Called only when a constructor throws inside a nothrow new expression; it must still match the
// malloc above.
__attribute__((noinline)) void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace
{
// The fractions lie on either side of one half: 479.6 must become 480 and 320.2 must become 320.
// Truncating would give 479 and rounding up would give 321, so either mistake shows.
Rectf gCameraRect(0.0f, 0.0f, 479.6f, 320.2f);
bool gHasCamera = true;

// Stands in for the camera system behind the render-texture hooks. Returning false means there is
// no current camera, and the output is then left untouched.
bool CurrentCameraViewport(Rectf& out)
{
    if (!gHasCamera)
        return false;
    out = gCameraRect;
    return true;
}

// Member order matters: the scope needs the device already built, and because members die in
// reverse, the pool goes before the scope and the device.
class RenderBufferPool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are global, so they are copied before being changed and put back in
        // TearDown; otherwise these limits would leak into later tests.
        m_SavedCaps = gGraphicsCaps;
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.maxRenderTextureSize = 2048;
        gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
        RenderTextureHooks hooks = {};
        hooks.getCurrentCameraViewport = &CurrentCameraViewport;
        m_PreviousHooks = SetRenderTextureHooks(hooks);
        // Also global, and one test clears it, so each test starts by setting it again.
        gHasCamera = true;
    }
    void TearDown() override
    {
        // The pool is emptied first, while the hooks, capabilities and device its textures were
        // made with are still in place.
        m_Pool.Cleanup();
        SetRenderTextureHooks(m_PreviousHooks);
        gGraphicsCaps = m_SavedCaps;
    }

    // Looks up by ID because a pointer to a destroyed texture must not be followed.
    bool Exists(int instanceID) const { return Object::FindInstanceInMemory(instanceID) != nullptr; }

    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope{ m_Device };
    RenderBufferManager m_Pool;
    GraphicsCapabilities m_SavedCaps;
    RenderTextureHooks m_PreviousHooks;
};
} // namespace

TEST_F(RenderBufferPool, MinusOneSizesTakeTheCurrentCamerasRoundedViewport)
{
    RenderTexture* texture = m_Pool.GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatDefault, false, true);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(480, texture->GetWidth());
    EXPECT_EQ(320, texture->GetHeight());
    EXPECT_EQ(m_Device.GetDefaultRenderTextureFormat(), texture->GetColorFormat());
    EXPECT_EQ(kDepthFormatNone, texture->GetDepthFormat());
    EXPECT_TRUE(texture->IsTemporary());
    // Surfaces wait for the first activation.
    EXPECT_FALSE(texture->IsCreated());

    // Only -1 is replaced; another size below 1 stays and the load rules
    // make it 1.
    RenderTexture* wide = m_Pool.GetTempBuffer(64, -1, kDepthFormat16, kRTFormatARGB32, false, false);
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(64, wide->GetWidth());
    EXPECT_EQ(320, wide->GetHeight());
    EXPECT_FALSE(wide->IsTemporary());
    RenderTexture* zero = m_Pool.GetTempBuffer(0, 16, kDepthFormat16, kRTFormatARGB32, false, false);
    ASSERT_NE(nullptr, zero);
    EXPECT_EQ(1, zero->GetWidth());

    // Without a camera a size from it cannot be had.
    gHasCamera = false;
    // One side of -1 is enough to refuse the whole request, even though the other side is given.
    EXPECT_EQ(nullptr, m_Pool.GetTempBuffer(-1, 64, kDepthFormatNone, kRTFormatARGB32, false, true));
    // The three textures lent above; the refused request left no entry behind.
    EXPECT_EQ(3u, m_Pool.GetTakenCount());
}

TEST_F(RenderBufferPool, CubeMapsMustBeSquarePowersOfTwoWithAGivenSize)
{
    struct Case
    {
        int width, height;
        bool lent;
    };
    // In order: not square; square but not a power of two; a camera size, refused although a
    // camera is present; zero width; and two valid sizes, 1 being the smallest power of two.
    const Case cases[] = {
        { 64, 32, false }, { 48, 48, false }, { -1, -1, false }, { 0, 64, false }, { 64, 64, true }, { 1, 1, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        RenderTexture* texture = m_Pool.GetTempBuffer(c.width, c.height, kDepthFormat16, kRTFormatARGB32, true, true);
        EXPECT_EQ(c.lent, texture != nullptr);
        if (texture != nullptr)
        {
            EXPECT_TRUE(texture->IsCubemap());
        }
    }
}

TEST_F(RenderBufferPool, NewTexturesAreNamedCountedAndHidden)
{
    RenderTexture* a = m_Pool.GetTempBuffer(32, 32, kDepthFormat16, kRTFormatARGB32, false, true);
    // The same request as the first, which is still lent, so the pool has to make a second
    // texture.
    RenderTexture* b = m_Pool.GetTempBuffer(32, 32, kDepthFormat16, kRTFormatARGB32, false, true);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(std::string("TempBuffer 1"), a->GetName());
    EXPECT_EQ(std::string("TempBuffer 2"), b->GetName());
    EXPECT_EQ(4, a->GetHideFlags());
    EXPECT_LT(a->GetInstanceID(), 0);
    EXPECT_EQ(kTexWrapClamp, a->GetWrapMode());
    // A texture reused keeps its name; the count goes on.
    m_Pool.ReleaseTempBuffer(a);
    EXPECT_EQ(a, m_Pool.GetTempBuffer(32, 32, kDepthFormat16, kRTFormatARGB32, false, true));
    // A size not in the pool forces a new texture. It is number 3, not 4, because the reuse just
    // before did not advance the count.
    RenderTexture* c = m_Pool.GetTempBuffer(16, 16, kDepthFormat16, kRTFormatARGB32, false, true);
    EXPECT_EQ(std::string("TempBuffer 3"), c->GetName());
}

TEST_F(RenderBufferPool, AReturnedTextureIsLentAgainOnAnExactMatchWithSettingsReset)
{
    RenderTexture* texture = m_Pool.GetTempBuffer(64, 64, kDepthFormat16, kRTFormatARGB32, false, true);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    RenderTexture::SetActive(nullptr);
    // Each of the four settings gets a value other than the one expected after lending again, so
    // one left out of the reset would show.
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetWrapMode(kTexWrapRepeat);
    texture->SetAnisoLevel(5);
    texture->SetMipMapBias(-1.0f);
    m_Pool.ReleaseTempBuffer(texture);
    EXPECT_EQ(1u, m_Pool.GetFreeCount());
    EXPECT_EQ(0u, m_Pool.GetTakenCount());

    // Anything different makes a new one.
    struct Miss
    {
        int width, height, depth, format;
    };
    // Each row differs from the returned texture in exactly one of width, height, depth format and
    // colour format, so each is shown to be part of the match.
    const Miss misses[] = {
        { 32, 64, kDepthFormat16, kRTFormatARGB32 },
        { 64, 32, kDepthFormat16, kRTFormatARGB32 },
        { 64, 64, kDepthFormat24, kRTFormatARGB32 },
        { 64, 64, kDepthFormat16, kRTFormatRGB565 },
    };
    for (const Miss& m : misses)
        EXPECT_NE(texture, m_Pool.GetTempBuffer(m.width, m.height, m.depth, m.format, false, true));
    // The cube flag is part of the match too.
    EXPECT_NE(texture, m_Pool.GetTempBuffer(64, 64, kDepthFormat16, kRTFormatARGB32, true, true));

    m_Device.ClearCalls();
    // The last argument was true the first time and is false now. It does not hinder the match,
    // and the texture takes the new value, as the IsTemporary check below shows.
    RenderTexture* again = m_Pool.GetTempBuffer(64, 64, kDepthFormat16, kRTFormatARGB32, false, false);
    ASSERT_EQ(texture, again);
    EXPECT_EQ(kTexFilterBilinear, again->GetFilterMode());
    EXPECT_EQ(kTexWrapClamp, again->GetWrapMode());
    EXPECT_EQ(1, again->GetAnisoLevel());
    EXPECT_EQ(0.0f, again->GetMipMapBias());
    EXPECT_FALSE(again->IsTemporary());
    // The reset goes to the device's sampler of the texture (this device
    // knows no render-surface textures, so it stops at asking).
    EXPECT_EQ(1, m_Device.CountCalls("IsTextureValid"));
    EXPECT_EQ(0u, m_Pool.GetFreeCount());
}

TEST_F(RenderBufferPool, AReturnedTextureIsDestroyedAtTheSixteenthCollectionAfterItsReturn)
{
    RenderTexture* texture = m_Pool.GetTempBuffer(32, 32, kDepthFormat16, kRTFormatARGB32, false, true);
    RenderTexture* kept = m_Pool.GetTempBuffer(16, 16, kDepthFormat16, kRTFormatARGB32, false, true);
    // Kept because the pointer is of no use once the texture is destroyed.
    const int id = texture->GetInstanceID();
    // A collection while the texture is still lent; it must not count towards the sixteen.
    m_Pool.GarbageCollect();
    m_Pool.ReleaseTempBuffer(texture);
    for (int collection = 1; collection <= 15; ++collection)
    {
        m_Pool.GarbageCollect();
        ASSERT_TRUE(Exists(id)) << collection;
    }
    m_Pool.GarbageCollect();
    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(0u, m_Pool.GetFreeCount());
    // A lent texture is never collected.
    for (int i = 0; i < 40; ++i)
        m_Pool.GarbageCollect();
    EXPECT_TRUE(Exists(kept->GetInstanceID()));

    // Borrowing again restarts the count from the next return.
    RenderTexture* other = m_Pool.GetTempBuffer(8, 8, kDepthFormat16, kRTFormatARGB32, false, true);
    m_Pool.ReleaseTempBuffer(other);
    for (int i = 0; i < 10; ++i)
        m_Pool.GarbageCollect();
    // Taken back after 10 collections and returned again. The 15 that follow make 25 since the
    // first return, so the texture survives only if its age is counted from the second.
    ASSERT_EQ(other, m_Pool.GetTempBuffer(8, 8, kDepthFormat16, kRTFormatARGB32, false, true));
    m_Pool.ReleaseTempBuffer(other);
    for (int i = 0; i < 15; ++i)
        m_Pool.GarbageCollect();
    EXPECT_TRUE(Exists(other->GetInstanceID()));
}

TEST_F(RenderBufferPool, ReturningATextureTwiceOrOneNotLentIsLoggedAndIgnored)
{
    RenderTexture* texture = m_Pool.GetTempBuffer(32, 32, kDepthFormat16, kRTFormatARGB32, false, true);
    m_Pool.ReleaseTempBuffer(texture);
    {
        LogCapture log;
        m_Pool.ReleaseTempBuffer(texture);
        ASSERT_EQ(1u, log.Count());
        const CapturedLogEntry entry = log.Entries()[0];
        EXPECT_EQ("Attempting to release RenderTexture that were not gotten as a temp buffer", entry.message);
        EXPECT_EQ(kLogModeError, entry.mode);
        EXPECT_EQ("Runtime/Graphics/RenderBufferManager", entry.file);
        EXPECT_EQ(texture->GetInstanceID(), entry.instanceID);
    }
    // A second entry for the same texture would let the pool lend it to two borrowers at once.
    EXPECT_EQ(1u, m_Pool.GetFreeCount());

    RenderTexture* own = Object::Produce<RenderTexture>();
    {
        LogCapture log;
        m_Pool.ReleaseTempBuffer(own);
        m_Pool.ReleaseTempBuffer(nullptr);
        // Two calls but one message: the foreign texture is reported and null is passed over
        // silently.
        EXPECT_EQ(1u, log.Count());
    }
    EXPECT_EQ(1u, m_Pool.GetFreeCount());
    // The pool never took this texture, so the test has to destroy it itself.
    DestroySingleObject(own);
}

TEST_F(RenderBufferPool, ATextureDestroyedByItsBorrowerIsPassedByAndCleanupDestroysTheRest)
{
    RenderTexture* gone = m_Pool.GetTempBuffer(32, 32, kDepthFormat16, kRTFormatARGB32, false, true);
    m_Pool.ReleaseTempBuffer(gone);
    // Destroyed while the pool still lists it as free. The next request matches it exactly, yet
    // must get a new texture, hence the name with number 2.
    DestroySingleObject(gone);
    RenderTexture* fresh = m_Pool.GetTempBuffer(32, 32, kDepthFormat16, kRTFormatARGB32, false, true);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(std::string("TempBuffer 2"), fresh->GetName());

    RenderTexture* free = m_Pool.GetTempBuffer(16, 16, kDepthFormat16, kRTFormatARGB32, false, true);
    // Surfaces are made explicitly so that ReleaseSurfaces has something to let go of.
    ASSERT_TRUE(free->Create());
    m_Pool.ReleaseTempBuffer(free);
    const int freeID = free->GetInstanceID();
    const int lentID = fresh->GetInstanceID();

    // After a level load the pool's textures let go of their surfaces only.
    m_Pool.ReleaseSurfaces();
    EXPECT_FALSE(free->IsCreated());
    EXPECT_TRUE(Exists(freeID));

    // Cleanup destroys lent textures as well as free ones, so a borrower's pointer is dead
    // afterwards. TearDown calls it again, on a pool that is then empty.
    m_Pool.Cleanup();
    EXPECT_FALSE(Exists(freeID));
    EXPECT_FALSE(Exists(lentID));
    EXPECT_EQ(0u, m_Pool.GetFreeCount());
    EXPECT_EQ(0u, m_Pool.GetTakenCount());
}

TEST_F(RenderBufferPool, AWarmPoolAllocatesNothingPerFrame)
{
    // The frames of a camera and a grab pass: borrow, return, collect.
    auto frame = [this]() {
        RenderTexture* target = m_Pool.GetTempBuffer(-1, -1, kDepthFormat16, kRTFormatARGB32, false, true);
        RenderTexture* grab = m_Pool.GetTempBuffer(128, 128, kDepthFormatNone, kRTFormatARGB32, false, true);
        m_Pool.ReleaseTempBuffer(grab);
        m_Pool.ReleaseTempBuffer(target);
        m_Pool.GarbageCollect();
    };
    // The first frame makes the two textures; the warm-up is over before counting starts.
    for (int i = 0; i < 3; ++i)
        frame();
    gAllocations = 0;
    gCountAllocations = true;
    // A hundred frames go well past the sixteen-collection limit, so a texture whose age did not
    // restart on reuse would be destroyed and made again, and would show as allocations.
    for (int i = 0; i < 100; ++i)
        frame();
    // Switched off before the checks, so that nothing they allocate is counted.
    gCountAllocations = false;
    EXPECT_EQ(0, gAllocations.load());
    EXPECT_EQ(2u, m_Pool.GetFreeCount());

    // The counter sees the pool's own first allocations.
    gAllocations = 0;
    gCountAllocations = true;
    // No pooled texture is 8 x 8, so one must be made. Without this the zero above could also come
    // from a counter that never runs.
    m_Pool.GetTempBuffer(8, 8, kDepthFormatNone, kRTFormatARGB32, false, true);
    gCountAllocations = false;
    EXPECT_GT(gAllocations.load(), 0);
}

TEST_F(RenderBufferPool, TheGlobalPoolLivesBetweenCreateAndDeleteAndItsHooksIdleWithoutIt)
{
    // The three calls that follow must do nothing while no global pool exists.
    EXPECT_EQ(nullptr, GetRenderBufferManagerPtr());
    GarbageCollectRenderBuffers();
    ReleaseTemporaryRenderTextures();
    ClearRenderBufferCaches();
    CreateRenderBufferManager();
    ASSERT_NE(nullptr, GetRenderBufferManagerPtr());
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(32, 32, kDepthFormat16, kRTFormatARGB32, false, true);
    const int id = texture->GetInstanceID();
    GetRenderBufferManager().ReleaseTempBuffer(texture);
    for (int i = 0; i < 16; ++i)
        GarbageCollectRenderBuffers();
    EXPECT_FALSE(Exists(id));
    // Left lent on purpose, to show that deleting the pool destroys textures still out.
    const int lent =
        GetRenderBufferManager().GetTempBuffer(32, 32, kDepthFormat16, kRTFormatARGB32, false, true)->GetInstanceID();
    // The global pool is separate from the fixture's m_Pool, which is all TearDown cleans up, so
    // the test must delete it itself.
    DeleteRenderBufferManager();
    EXPECT_EQ(nullptr, GetRenderBufferManagerPtr());
    EXPECT_FALSE(Exists(lent));
}
