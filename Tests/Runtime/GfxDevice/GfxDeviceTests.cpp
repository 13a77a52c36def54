/*
 * Checks the base graphics device and its free helper functions, using RecordingGfxDevice as a
 * concrete device whose calls and immediate draws can be read back. Ordinary calls go through
 * virtual dispatch, while calls written device.GfxDevice::X run the base version directly. Some
 * helpers read the process-wide device, so tests that need one install their own and put the
 * former one back, through ScopedGfxDevice or by hand. A device has to be declared before the
 * object that installs it, so that it is still alive when the former one is restored.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// The slot of a virtual operation in the device's table, read from the
// member pointer (the Itanium C++ ABI stores 1 + the byte offset in the table).
template<class MemberFunction>
long VirtualSlot(MemberFunction function)
{
    struct Representation
    {
        uintptr_t ptr;
        ptrdiff_t adj;
    } rep;
    static_assert(sizeof(function) == sizeof(rep), "unexpected member pointer size");
    std::memcpy(&rep, &function, sizeof(rep));
    // Table offsets are multiples of the pointer size, so the added 1 makes a virtual entry odd;
    // an even value is a plain function address.
    if ((rep.ptr & 1) == 0)
        return -1;  // not virtual
    // With 8-byte pointers, ptr 17 gives (17 - 1) / 8 = slot 2.
    return long((rep.ptr - 1) / sizeof(void*));
}

// Compares table slots with written-down numbers. Code built against one order calls the wrong
// function if the order shifts: an operation inserted just before Clear would move Clear from 4 to
// 5 and the later ones by one, and each of them would fail here.
TEST(GfxDeviceTests, OperationsAreInTheirFixedOrder)
{
#if !defined(__x86_64__) && !defined(__i386__)
    GTEST_SKIP() << "member pointers are read in the x86 C++ ABI form";
#endif
    struct Slot
    {
        const char* name;
        long slot;
        long expected;
    };
// The label and the member pointer come from the same token, so they can't drift apart. An
// overloaded operation would not compile here, because its address would be ambiguous.
#define SLOT(op, n) {#op, VirtualSlot(&GfxDevice::op), n}
    const Slot slots[] = {
        // 0 and 1 are the two destructors.
        SLOT(InvalidateState, 2), SLOT(ResetCombinerCache, 3), SLOT(Clear, 4), SLOT(SetInvertProjectionMatrix, 5),
        SLOT(ReadbackNeedsVerticalFlip, 6), SLOT(CreateBlendState, 7), SLOT(CreateDepthState, 8),
        SLOT(CreateStencilState, 9), SLOT(CreateRasterState, 10), SLOT(SetBlendState, 11), SLOT(SetRasterState, 12),
        SLOT(SetDepthState, 13), SLOT(SetStencilState, 14), SLOT(SetUserFrontFaceFlip, 15), SLOT(SetWorldMatrix, 16),
        SLOT(SetViewMatrix, 17), SLOT(SetProjectionMatrix, 18), SLOT(GetWorldViewMatrix, 19), SLOT(GetWorldMatrix, 20),
        SLOT(GetViewMatrix, 21), SLOT(GetProjectionMatrix, 22), SLOT(GetDeviceProjectionMatrix, 23),
        SLOT(SetNormalizationAndFrontFace, 24), SLOT(SetFixedFunctionLighting, 25), SLOT(SetMaterialColors, 26),
        SLOT(SetColor, 27), SLOT(SetViewport, 28), SLOT(GetViewport, 29), SLOT(SetScissorRect, 30),
        SLOT(DisableScissor, 31), SLOT(IsScissorEnabled, 32), SLOT(GetScissorRect, 33),
        SLOT(CreateTextureCombiners, 34), SLOT(DeleteTextureCombiners, 35), SLOT(SetTextureCombiners, 36),
        SLOT(SetTexture, 37), SLOT(SetTextureParams, 38), SLOT(SetTextureBias, 39), SLOT(SetTextureTransform, 40),
        SLOT(SetGpuPrograms, 41), SLOT(IsShaderActive, 42), SLOT(OnGpuProgramDeleted, 43), SLOT(DisableLights, 44),
        SLOT(SetLight, 45), SLOT(SetAmbient, 46), SLOT(EnableFog, 47), SLOT(DisableFog, 48), SLOT(CreateVBO, 49),
        SLOT(DeleteVBO, 50), SLOT(GetDynamicVBO, 51), SLOT(CreateRenderColorSurface, 52),
        SLOT(CreateRenderDepthSurface, 53), SLOT(DestroyRenderSurface, 54), SLOT(SetRenderTargets, 55),
        SLOT(SetRenderTargetsWithFlags, 56), SLOT(GetActiveColorSurface, 57), SLOT(GetActiveDepthSurface, 58),
        SLOT(IsRenderTextureSizeSupported, 59), SLOT(SetRenderSurfaceFlags, 60), SLOT(GetRenderSurfaceFlags, 61),
        SLOT(AllocateTextureID, 62), SLOT(UploadTexture2D, 63), SLOT(UploadTextureSubData2D, 64),
        SLOT(UploadTextureCube, 65), SLOT(UploadTexture3D, 66), SLOT(IsTextureValid, 67), SLOT(DeleteTexture, 68),
        SLOT(BeginFrame, 69), SLOT(EndFrame, 70), SLOT(IsProgrammableDevice, 71), SLOT(ReportFrameStats, 72),
        SLOT(IsValidState, 73), SLOT(FinishRendering, 74), SLOT(ImmediateVertex, 75), SLOT(ImmediateNormal, 76),
        SLOT(ImmediateColor, 77), SLOT(ImmediateTexCoordAll, 78), SLOT(ImmediateTexCoord, 79),
        SLOT(ImmediateBegin, 80), SLOT(ImmediateEnd, 81), SLOT(ReadbackPixels, 82), SLOT(ReadbackImage, 83),
        SLOT(GrabIntoRenderTexture, 84), SLOT(BeforeDrawCall, 85), SLOT(IsTexGenFromPosition, 86),
        SLOT(IsTexGenFromNormal, 87), SLOT(AnyTexGenFromPosition, 88), SLOT(AnyTexGenFromNormal, 89),
        SLOT(ReloadResources, 90), SLOT(GetDefaultRenderTextureFormat, 91),
    };
#undef SLOT
    for (const Slot& s : slots)
        EXPECT_EQ(s.expected, s.slot) << s.name;
}

// The Create calls look a description up by its contents and hand back the stored state when an
// equal one exists. Both directions matter: equal descriptions share a pointer, and a change in
// one field gives a new one.
TEST(GfxDeviceTests, EqualStateDescriptionsGiveTheSamePointer)
{
    RecordingGfxDevice device;

    GfxBlendState blend;
    DeviceBlendState* first = device.CreateBlendState(blend);
    EXPECT_EQ(first, device.CreateBlendState(GfxBlendState()));
    EXPECT_EQ(kBlendOne, first->sourceState.srcBlend);
    EXPECT_EQ(kBlendZero, first->sourceState.dstBlend);
    EXPECT_EQ(15u, first->sourceState.renderTargetWriteMask);

    // Every field takes part, passFlag included.
    std::vector<GfxBlendState> variants(7, blend);
    // Each variant changes one field only. If the comparison left out alphaTest, variants[5] would
    // get the default's pointer back and the insert below would fail.
    variants[0].srcBlend = kBlendSrcAlpha;
    variants[1].dstBlend = kBlendOneMinusSrcAlpha;
    variants[2].srcBlendAlpha = kBlendZero;
    variants[3].dstBlendAlpha = kBlendOne;
    variants[4].renderTargetWriteMask = kColorWriteR | kColorWriteA;
    variants[5].alphaTest = kFuncGreater;
    variants[6].passFlag = true;
    std::set<DeviceBlendState*> distinct = {first};
    for (const GfxBlendState& v : variants)
    {
        DeviceBlendState* state = device.CreateBlendState(v);
        EXPECT_TRUE(distinct.insert(state).second);
        EXPECT_EQ(state, device.CreateBlendState(v));
        EXPECT_TRUE(state->sourceState == v);
    }

    GfxDepthState depth;
    EXPECT_TRUE(depth.depthWrite);
    EXPECT_EQ(kFuncLess, depth.depthFunc);
    DeviceDepthState* depthState = device.CreateDepthState(depth);
    EXPECT_EQ(depthState, device.CreateDepthState(depth));
    depth.depthWrite = false;
    EXPECT_NE(depthState, device.CreateDepthState(depth));

    GfxStencilState stencil;
    EXPECT_FALSE(stencil.stencilEnable);
    EXPECT_EQ(255, stencil.readMask);
    EXPECT_EQ(kFuncAlways, stencil.stencilFuncBack);
    DeviceStencilState* stencilState = device.CreateStencilState(stencil);
    stencil.depthFailOpBack = kStencilOpIncrWrap;
    DeviceStencilState* changedStencil = device.CreateStencilState(stencil);
    EXPECT_NE(stencilState, changedStencil);
    EXPECT_EQ(changedStencil, device.CreateStencilState(stencil));

    GfxRasterState raster;
    DeviceRasterState* rasterState = device.CreateRasterState(raster);
    raster.slopeScaledDepthBias = -1.0f;
    EXPECT_NE(rasterState, device.CreateRasterState(raster));
    raster.slopeScaledDepthBias = 0.0f;
    EXPECT_EQ(rasterState, device.CreateRasterState(raster));
}

// Uses the cache without a device. The nine pairs repeat values within each field, so an ordering
// that looked at depthBias alone would keep only three entries.
TEST(GfxDeviceTests, StateCacheOrdersDescriptionsByAllFields)
{
    GfxStateCache<GfxRasterState, DeviceRasterState> cache;
    int translations = 0;
    for (int cull = 0; cull < 3; ++cull)
        for (int bias = -1; bias <= 1; ++bias)
        {
            GfxRasterState state;
            state.cullMode = cull;
            state.depthBias = bias;
            cache.FindOrCreate(state, [&](DeviceRasterState&) { ++translations; });
            // This second request must be a hit. The callable runs only when an entry is made, so
            // 18 requests give 9 translations.
            cache.FindOrCreate(state, [&](DeviceRasterState&) { ++translations; });
        }
    EXPECT_EQ(9u, cache.Size());
    EXPECT_EQ(9, translations);
}

struct ImmediateCase
{
    ImmediateMode mode;
    int vertices;
    std::vector<int> drawn;
};

// Feeds numbered vertices through Begin, Vertex and End, then compares the size, mode and contents
// of the recorded draws. A full piece holds 252 vertices, which divides by 2, 3 and 4, so a split
// falls between whole lines, triangles or quads.
TEST(GfxDeviceTests, ImmediateVerticesAreDrawnInPiecesOfWholePrimitives)
{
    // 600 triangle vertices give 252 + 252 + 96. Exactly 252 gives one draw with no empty one
    // after it, yet zero vertices still give one draw of size 0. Leftovers that make no whole
    // primitive, such as the last 2 of 254 quad vertices, are passed on as they are.
    const ImmediateCase cases[] = {
        {kImmediateTriangles, 300, {252, 48}},
        {kImmediateTriangles, 252, {252}},
        {kImmediateTriangles, 253, {252, 1}},
        {kImmediateTriangles, 600, {252, 252, 96}},
        {kImmediateTriangles, 0, {0}},
        {kImmediateQuads, 300, {252, 48}},
        {kImmediateQuads, 254, {252, 2}},
        {kImmediateLines, 260, {252, 8}},
        {kImmediateTriangleStrip, 253, {252, 1}},
    };
    for (const ImmediateCase& c : cases)
    {
        RecordingGfxDevice device;
        device.ImmediateBegin(c.mode);
        for (int i = 0; i < c.vertices; ++i)
            device.ImmediateVertex(float(i), 0, 0);
        device.ImmediateEnd();

        std::vector<int> drawn;
        for (const RecordedImmediateDraw& draw : device.ImmediateDraws())
        {
            drawn.push_back(int(draw.vertices.size()));
            EXPECT_EQ(c.mode, draw.mode);
        }
        EXPECT_EQ(c.drawn, drawn) << "mode " << c.mode << ", " << c.vertices << " vertices";

        // Every vertex is drawn exactly once, in order.
        float next = 0;
        // next runs on across draws, so a gap, a repeat or a swap at a split shows up as a wrong
        // x.
        for (const RecordedImmediateDraw& draw : device.ImmediateDraws())
            for (const ImmediateVertexData& v : draw.vertices)
                EXPECT_EQ(next++, v.vertex.x);
    }
}

TEST(GfxDeviceTests, ImmediateVertexCarriesTheCurrentAttributes)
{
    // Position 12 bytes, normal 12, packed colour 4 and eight texture coordinate pairs at 8 bytes
    // each: 12 + 12 + 4 + 64 = 92, with no padding.
    EXPECT_EQ(92u, sizeof(ImmediateVertexData));

    RecordingGfxDevice device;
    device.ImmediateBegin(kImmediateTriangles);
    device.ImmediateNormal(0, 1, 0);
    // Packed as red FF, green 80 (0.5 * 255 rounded up to 128), blue 00 and alpha FF, which reads
    // 0xFF0080FF below.
    device.ImmediateColor(1.0f, 0.5f, -1.0f, 2.0f);  // clamped to 0..1
    device.ImmediateTexCoordAll(0.25f, 0.75f, 9.0f);
    device.ImmediateTexCoord(3, 0.5f, 0.125f, 9.0f);
    device.ImmediateVertex(1, 2, 3);
    const float color[4] = {0, 0, 1, 1};
    // SetColor also replaces the current colour, but only for vertices that follow: full blue and
    // alpha give 0xFFFF0000 for the second one.
    device.SetColor(color);
    device.ImmediateVertex(4, 5, 6);
    device.ImmediateEnd();

    ASSERT_EQ(1u, device.ImmediateDraws().size());
    const std::vector<ImmediateVertexData>& v = device.ImmediateDraws()[0].vertices;
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ(Vector3f(1, 2, 3), v[0].vertex);
    EXPECT_EQ(Vector3f(0, 1, 0), v[0].normal);
    EXPECT_EQ(0xFF0080FFu, v[0].color);  // red in the lowest byte
    EXPECT_EQ(Vector2f(0.25f, 0.75f), v[0].texCoords[0]);
    EXPECT_EQ(Vector2f(0.5f, 0.125f), v[0].texCoords[3]);
    EXPECT_EQ(Vector2f(0.25f, 0.75f), v[0].texCoords[7]);
    EXPECT_EQ(0xFFFF0000u, v[1].color);
}

// The valid units are 0 to 7. The calls try the first number past the end, one far past it and a
// negative one, which a signed check of the upper bound alone would let through.
TEST(GfxDeviceTests, ImmediateTexCoordOutsideTheUnitsLogsAndChangesNothing)
{
    RecordingGfxDevice device;
    device.ImmediateBegin(kImmediateTriangles);
    device.ImmediateTexCoordAll(0.5f, 0.5f, 0);
    for (int unit : {8, 100, -1})
    {
        LogCapture log;
        device.ImmediateTexCoord(unit, 9, 9, 9);
        EXPECT_EQ(1u, log.CountContaining("Invalid unit for texcoord")) << unit;
    }
    // The vertex copies the current coordinates, so a stray write to one of the eight units would
    // show in it.
    device.ImmediateVertex(0, 0, 0);
    for (const Vector2f& uv : device.GetImmediateData().vertices[0].texCoords)
        EXPECT_EQ(Vector2f(0.5f, 0.5f), uv);
}

TEST(GfxDeviceTests, ImmediateBeginDropsWhatWasBuffered)
{
    RecordingGfxDevice device;
    device.ImmediateBegin(kImmediateLines);
    device.ImmediateVertex(0, 0, 0);
    // There is no End in between: Begin itself empties the buffer and takes the new mode, so
    // vertices of an abandoned run don't mix with the next.
    device.ImmediateBegin(kImmediateQuads);
    EXPECT_TRUE(device.GetImmediateData().vertices.empty());
    EXPECT_EQ(kImmediateQuads, device.GetImmediateData().mode);
}

// Each quad becomes two triangles sharing its first and third corners: with b = 4 * quad the
// indices are b+1, b+2, b and b+2, b+3, b. For the second quad b is 4, which gives 5, 6, 4, 6, 7,
// 4.
TEST(GfxDeviceTests, QuadIndexList)
{
    uint16_t indices[12];
    FillQuadIndices(indices, 2);
    const uint16_t expected[12] = {1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(expected[i], indices[i]) << i;

    // Six indices are written for each quad, and the caller supplies the room. The very last index
    // is the last quad's first vertex, so adding 3 gives the highest vertex used.
    std::vector<uint16_t> full(kImmediateQuadCount * 6);
    FillQuadIndices(full.data(), kImmediateQuadCount);
    EXPECT_EQ(1023, full.back() + 3);  // the last quad starts at vertex 1020
}

TEST(GfxDeviceTests, DepthBitsToFormat)
{
    const struct { int bits; DepthBufferFormat format; } cases[] = {
        {-5, kDepthFormatNone}, {0, kDepthFormatNone}, {1, kDepthFormat16}, {16, kDepthFormat16},
        {17, kDepthFormat24}, {24, kDepthFormat24}, {32, kDepthFormat24},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.format, DepthBitsToFormat(c.bits)) << c.bits;
}

TEST(GfxDeviceTests, GPUProjectionMatrix)
{
    float projection[16];
    for (int i = 0; i < 16; ++i)
        projection[i] = float(i + 1);
    RecordingGfxDevice device;
    // GetGPUProjectionMatrix takes no device and reads the convention flag from the global one, so
    // the test's device has to be installed first.
    ScopedGfxDevice scoped(device);

    float out[16];
    GetGPUProjectionMatrix(projection, true, out);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(projection[i], out[i]) << i;

    // Without GL conventions row 2 becomes the average of rows 2 and 3.
    device.usesOpenGLConventions = false;
    // The average turns a clip-space z between -w and w into one between 0 and w.
    GetGPUProjectionMatrix(projection, false, out);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            // Matrices are stored by column, so row r of column c is at c * 4 + r. In column 0,
            // rows 2 and 3 hold 3 and 4, and the new row 2 holds 3.5.
            const float expected = row == 2 ? 0.5f * (projection[column * 4 + 2] + projection[column * 4 + 3])
                                            : projection[column * 4 + row];
            EXPECT_EQ(expected, out[column * 4 + row]) << row << "," << column;
        }
}

TEST(GfxDeviceTests, TextureIDsStartAtOneAndAreNeverRepeatedAcrossThreads)
{
    RecordingGfxDevice device;
    EXPECT_EQ(1u, device.AllocateTextureID());
    EXPECT_EQ(2u, device.AllocateTextureID());

    const int kThreads = 4;
    const int kEach = 1000;
    // Sized before the threads start, and each thread appends to its own list only, so the lists
    // need no lock.
    std::vector<std::vector<TextureID> > ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&device, &ids, t]() {
            for (int i = 0; i < kEach; ++i)
                ids[t].push_back(device.GfxDevice::AllocateTextureID());
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<TextureID> all;
    for (const std::vector<TextureID>& list : ids)
        all.insert(list.begin(), list.end());
    // A set drops repeats, so 4000 entries mean no ID was given out twice. With 3 as the lowest
    // and 4002 as the highest, none was skipped either.
    EXPECT_EQ(size_t(kThreads * kEach), all.size());
    EXPECT_EQ(3u, *all.begin());
    EXPECT_EQ(TextureID(kThreads * kEach + 2), *all.rbegin());
}

TEST(GfxDeviceTests, FrameStatistics)
{
    GfxDeviceStats stats;
    EXPECT_EQ(64, stats.screenWidth);
    EXPECT_EQ(64, stats.screenHeight);
    EXPECT_EQ(49152, stats.screenBytes);
    EXPECT_EQ(0, stats.renderTextureBytes);

    stats.SetScreenParams(320, 480, 4, 4, 2, 4);
    EXPECT_EQ(int64_t(320) * 480 * (4 + (4 + 2) * 4), stats.screenBytes);

    RecordDrawCall(stats, 10, 30, 30, 5);
    // Vertices and primitives differ here, unlike the two 30s of the first call, so swapping them
    // would give wrong sums: 30 + 4 and 30 + 6.
    RecordDrawCall(stats, 2, 4, 6, 7);
    EXPECT_EQ(2, stats.draws.calls);
    EXPECT_EQ(12, stats.draws.triangles);
    EXPECT_EQ(34, stats.draws.vertices);
    EXPECT_EQ(36, stats.draws.primitives);
    EXPECT_EQ(12u, stats.draws.ticks);
    stats.stateChanges[kGfxStatTextureBinds] = 3;
    stats.redundantStateChanges[kGfxStatTextureBinds] = 4;
    stats.renderTextureBytes = 100;

    ResetFrameStats(stats);
    EXPECT_EQ(0, stats.draws.calls);
    EXPECT_EQ(0u, stats.draws.ticks);
    for (int i = 0; i < kGfxStateCounterCount; ++i)
    {
        EXPECT_EQ(0, stats.stateChanges[i]);
        EXPECT_EQ(0, stats.redundantStateChanges[i]);
    }
    // The screen and render-texture figures are not per-frame counters.
    EXPECT_EQ(320, stats.screenWidth);
    EXPECT_EQ(100, stats.renderTextureBytes);

    // Turning timing on and off adds the time between to the total. The elapsed time isn't known
    // in advance, so the checks only ask that the total isn't negative and doesn't shrink.
    SetFrameTimingActive(stats, true);
    SetFrameTimingActive(stats, false);
    const double once = stats.frameTimeAccumulated;
    EXPECT_GE(once, 0.0);
    SetFrameTimingActive(stats, true);
    SetFrameTimingActive(stats, false);
    EXPECT_GE(stats.frameTimeAccumulated, once);
}

TEST(GfxDeviceTests, BaseDataAndBaseOperations)
{
    RecordingGfxDevice device;
    for (const BuiltinMatrixParamTable* table : device.builtinMatrixTable.inUse)
        EXPECT_EQ(&device.builtinMatrixTable.defaults, table);
    for (const BuiltinMatrixParam& param : device.builtinMatrixTable.defaults.params)
        EXPECT_EQ(-1, param.location);
    EXPECT_EQ(1.0f, device.builtinParamValues.vectors[kShaderVecLightPosition0 + 3].x);
    EXPECT_EQ(0, device.frameStats.draws.calls);

    // Render-texture sizes: both sides at most the capability limit.
    const int limit = gGraphicsCaps.maxRenderTextureSize;
    EXPECT_TRUE(device.GfxDevice::IsRenderTextureSizeSupported(limit, limit, 0, 0));
    // One side at a time goes over the limit, so a check of only the width or only the height
    // would fail.
    EXPECT_FALSE(device.GfxDevice::IsRenderTextureSizeSupported(limit + 1, 1, 0, 0));
    EXPECT_FALSE(device.GfxDevice::IsRenderTextureSizeSupported(1, limit + 1, 0, 0));
    EXPECT_EQ(0, device.GfxDevice::GetDefaultRenderTextureFormat());
    EXPECT_EQ(0u, device.GfxDevice::GetRenderSurfaceFlags(nullptr));

    // The flags form forwards to SetRenderTargets.
    int bytes = 0;
    RenderSurfaceHandle color = device.CreateRenderColorSurface(1, 8, 8, 0, true, false, false, bytes);
    device.ClearCalls();
    // The base version calls the virtual SetRenderTargets, which the recording device logs. The
    // last argument, 0xFF, isn't passed on.
    device.GfxDevice::SetRenderTargetsWithFlags(color, nullptr, 0, 0xFF);
    ASSERT_EQ(1u, device.Calls().size());
    EXPECT_EQ("SetRenderTargets(color8x8,null,0)", device.Calls()[0]);
    EXPECT_EQ(color, device.GetActiveColorSurface());
    device.DestroyRenderSurface(color, bytes);
    EXPECT_EQ(nullptr, color);
    EXPECT_EQ(0, device.frameStats.renderTextureBytes);
}

TEST(GfxDeviceTests, GlobalDevice)
{
    GfxDevice* before = GetGfxDevicePtr();
    {
        RecordingGfxDevice device;
        ScopedGfxDevice scoped(device);
        EXPECT_EQ(&device, &GetGfxDevice());
    }
    EXPECT_EQ(before, GetGfxDevicePtr());
}

TEST(GfxDeviceTests, CompareColorsDiffer)
{
    const float a[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i)
    {
        float b[4] = {1, 2, 3, 4};
        EXPECT_FALSE(CompareColorsDiffer(a, b));
        b[i] = 5;
        EXPECT_TRUE(CompareColorsDiffer(a, b)) << i;
    }
}
} // namespace

namespace
{
// What the device callbacks saw: which ran, and the device global then.
std::vector<std::string> gDeviceEvents;
GfxDevice* gDeviceA = nullptr;

std::string Named(GfxDevice* device)
{
    return device == nullptr ? "none" : device == gDeviceA ? "A" : "B";
}
// The callback gets no argument. Reading the global at this moment is what shows whether it ran
// before or after the change.
void OnLeaving() { gDeviceEvents.push_back("leaving " + Named(GetGfxDevicePtr())); }
void OnArrived() { gDeviceEvents.push_back("arrived " + Named(GetGfxDevicePtr())); }
} // namespace

// Leaving callbacks run while the leaving device is still global, arrival
// callbacks once the new one is; setting the same device again runs none,
// and clearing runs no arrival.
TEST(GfxDeviceTests, DeviceCallbacksRunAsTheGlobalDeviceChanges)
{
    RecordingGfxDevice a, b;
    gDeviceA = &a;
    // Saved and cleared before the callbacks are added, so this first change records nothing and
    // the steps start from no device.
    GfxDevice* previous = GetGfxDevicePtr();
    SetGfxDevice(nullptr);
    AddGfxDeviceLeavingCallback(&OnLeaving);
    AddGfxDeviceArrivedCallback(&OnArrived);
    // Added twice on purpose: the first step expects a single "arrived A", so a repeated
    // registration must not run the callback twice.
    AddGfxDeviceArrivedCallback(&OnArrived);
    struct Step
    {
        GfxDevice* device;
        std::vector<std::string> events;
    };
    const Step steps[] = {
        { &a, { "arrived A" } },
        { &a, {} },
        { &b, { "leaving A", "arrived B" } },
        { nullptr, { "leaving B" } },
        { nullptr, {} },
    };
    for (const Step& step : steps)
    {
        gDeviceEvents.clear();
        SetGfxDevice(step.device);
        EXPECT_EQ(step.events, gDeviceEvents) << "to " << Named(step.device);
    }
    // Registrations outlive this test unless taken out. One removal must be enough for the
    // callback that was added twice, as the two changes below expect no events.
    RemoveGfxDeviceLeavingCallback(&OnLeaving);
    RemoveGfxDeviceArrivedCallback(&OnArrived);
    gDeviceEvents.clear();
    SetGfxDevice(&a);
    SetGfxDevice(nullptr);
    EXPECT_TRUE(gDeviceEvents.empty());
    SetGfxDevice(previous);
}
