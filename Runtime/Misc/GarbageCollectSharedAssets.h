#pragma once
// Unloads what nothing uses: a mark-and-sweep over every loaded object from
// the scene, the kept objects and the managers (and, optionally, live
// script objects); everything unreached is deleted and files that need not
// stay open are closed.
void GarbageCollectSharedAssets(bool collectScriptReferences);

// The temporary-mark bits of the pass.
enum
{
    kGCReached = 1,
    kGCProcessed = 2,
    kGCScriptLost = 4,
};
