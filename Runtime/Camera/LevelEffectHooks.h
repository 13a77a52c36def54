#pragma once
// The level's effects reach the lights, the flares and the camera's sky
// through hooks: lights keep their halos in the level's halo manager and
// their flares in the flare manager, flares read the level's fog, and
// cameras fall back on the level's skybox material. The player installs
// them at start-up.

// Installs the lights' halo and flare hooks, the flares' fog hook and the
// cameras' render-settings skybox hook; the other entries stay as they are.
void InstallLevelEffectHooks();
