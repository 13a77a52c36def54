#pragma once
// Neighbouring mesh draws of one pass in one draw call: renderers of one
// static batch share the combined mesh's vertex buffer and are drawn with
// one index list; small meshes of other renderers are moved into world space
// on the CPU, into the device's per-frame buffer, and drawn under the
// identity. Whatever cannot join a run is drawn on its own.
#include "Runtime/GfxDevice/BatchRenderer.h"

class ChannelAssigns;

enum
{
    // Per object: channels of the pass x the submesh's vertices.
    kDynamicBatchVertexBudget = 900,
    // The whole dynamic batch: index count + 3 per object.
    kDynamicBatchIndexBudget = 32000,
};

// The entries are mesh renderers (the batch renderer collects no other kind).
void DrawBatchedMeshes(const BatchEntry* entries, int count, const ChannelAssigns& channels);

// What batching asks of the player: the build option that allows the
// dynamic way. Until installed it is allowed.
struct MeshBatchingHooks
{
    bool (*isDynamicBatchingEnabled)();
};
void SetMeshBatchingHooks(const MeshBatchingHooks& hooks);

// The batch renderer's hooks: mesh renderers are batched, drawn one by one
// with their own Render, and several at a time through DrawBatchedMeshes.
void InstallBatchRendererHooks();
