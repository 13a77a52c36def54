#pragma once
// Value types of the screen and drawing calls whose script form differs from
// the engine's own.

// A display mode as scripts see it: the engine's three numbers and a fourth
// word written 0.
struct ScriptingResolution
{
    int width;
    int height;
    int refreshRate;
    int reserved;
};
