#pragma once
// What the GUI drawing tests read back: the GUI shaders parsed from the
// content folder (a GUI shader lookup), and the textured rectangles a
// recording device was handed.
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class RecordingGfxDevice;
class Shader;

// Each shader parsed once; null when the file is missing or does not parse.
Shader* ShaderFromContent(const char* name);

// A drawn textured rectangle: the bounds of its vertices and their colour.
struct DrawnQuad
{
    Rectf rect;
    ColorRGBA32 color;
    int vertexCount;
};
std::vector<DrawnQuad> Quads(RecordingGfxDevice& device);
