#pragma once
// What the device counts per frame, for the shell's statistics display.
#include <cstdint>

enum
{
    kGfxStateCounterCount = 9,
    kGfxStatTextureBinds = 3,
    kGfxStatRenderTargetChanges = 4,
};

struct GfxDeviceStats
{
    GfxDeviceStats();

    // State changes issued, and those skipped because the state was already set.
    int stateChanges[kGfxStateCounterCount];
    int redundantStateChanges[kGfxStateCounterCount];

    struct DrawCounters
    {
        int calls;
        int triangles;
        int primitives;   // as counted from the index or vertex count
        int vertices;
        uint64_t ticks;   // time spent in the GL draw calls, in monotonic-clock ticks
    } draws;

    // Draw calls that each drew several objects (dynamic and static batches).
    struct BatchCounters
    {
        int calls;
        int objects;
        int primitives;
        int vertices;
        uint64_t ticks;   // time spent building the batches
    } batches;

    // Vertex data sent to GL buffer objects.
    struct BufferUploads
    {
        int count;
        int64_t bytes;
    } bufferUploads;

    // The screen and what it takes in memory.
    int screenWidth;
    int screenHeight;
    int screenAALevel;
    int screenFrontBytesPerPixel;
    int screenBackBytesPerPixel;
    int screenDepthBytesPerPixel;
    int64_t screenBytes;
    int64_t renderTextureBytes;  // running total of render-surface memory

    // Frame timing between SetFrameTimingActive(true) and (false).
    double frameTimeStart;
    double frameTimeAccumulated;

    void SetScreenParams(int width, int height, int frontBytes, int backBytes, int depthBytes, int aaLevel);
};

// Zeroes the state-change, redundant-change, draw and upload counters.
void ResetFrameStats(GfxDeviceStats& stats);
// True records the start time; false adds the time since then to the frame time.
void SetFrameTimingActive(GfxDeviceStats& stats, bool begin);
// Counted for every draw call.
void RecordDrawCall(GfxDeviceStats& stats, int triangles, int vertices, int primitives, uint64_t ticks);
// Counted for every batched draw call.
void RecordBatchedDraw(GfxDeviceStats& stats, int objects, int primitives, int vertices, uint64_t ticks);
// Counted for every upload of vertex data into a GL buffer.
void RecordBufferUpload(GfxDeviceStats& stats, int64_t bytes);

// The monotonic clock the draw timing is measured with, in nanosecond ticks.
uint64_t GetGfxTimerTicks();
