/*
 * Keeps the counters that the Record functions add to until ResetFrameStats clears them, together
 * with the screen's memory size and the accumulated frame time. The constructor clears the
 * counters through that same reset and starts the screen at 64 by 64. Nothing here takes a lock,
 * so callers on several threads must synchronise themselves.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <algorithm>
#include <cstring>
#include <ctime>

GfxDeviceStats::GfxDeviceStats()
    : renderTextureBytes(0)
    , frameTimeStart(0.0)
    , frameTimeAccumulated(0.0)
{
    ResetFrameStats(*this);
    SetScreenParams(64, 64, 4, 4, 4, 0);
}

// The product is 64-bit from its first factor, so a large screen does not overflow int. An aaLevel
// of 0 counts as one sample: the constructor's values give 64 * 64 * (4 + (4 + 4) * 1) = 49152
// bytes.
void GfxDeviceStats::SetScreenParams(int width, int height, int frontBytes, int backBytes, int depthBytes, int aaLevel)
{
    screenWidth = width;
    screenHeight = height;
    screenAALevel = aaLevel;
    screenFrontBytesPerPixel = frontBytes;
    screenBackBytesPerPixel = backBytes;
    screenDepthBytesPerPixel = depthBytes;
    // Multisampling multiplies only the back and depth buffers.
    screenBytes = int64_t(width) * height * (frontBytes + (backBytes + depthBytes) * std::max(aaLevel, 1));
}

// The batch counters are cleared too, while frame time, screen values and renderTextureBytes carry
// over.
void ResetFrameStats(GfxDeviceStats& stats)
{
    std::memset(stats.stateChanges, 0, sizeof(stats.stateChanges));
    std::memset(stats.redundantStateChanges, 0, sizeof(stats.redundantStateChanges));
    stats.draws = GfxDeviceStats::DrawCounters();
    stats.batches = GfxDeviceStats::BatchCounters();
    stats.bufferUploads = GfxDeviceStats::BufferUploads();
}

uint64_t GetGfxTimerTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

// Calls come in pairs, true then false; each pair adds its seconds to the total.
void SetFrameTimingActive(GfxDeviceStats& stats, bool begin)
{
    const double now = GetGfxTimerTicks() * 1e-9;
    if (begin)
        stats.frameTimeStart = now;
    else
        stats.frameTimeAccumulated += now - stats.frameTimeStart;
}

void RecordDrawCall(GfxDeviceStats& stats, int triangles, int vertices, int primitives, uint64_t ticks)
{
    stats.draws.calls++;
    stats.draws.triangles += triangles;
    stats.draws.vertices += vertices;
    stats.draws.primitives += primitives;
    stats.draws.ticks += ticks;
}

void RecordBatchedDraw(GfxDeviceStats& stats, int objects, int primitives, int vertices, uint64_t ticks)
{
    stats.batches.calls++;
    stats.batches.objects += objects;
    stats.batches.primitives += primitives;
    stats.batches.vertices += vertices;
    stats.batches.ticks += ticks;
}

void RecordBufferUpload(GfxDeviceStats& stats, int64_t bytes)
{
    stats.bufferUploads.count++;
    stats.bufferUploads.bytes += bytes;
}
