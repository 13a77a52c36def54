/*
 * Supplies GUI shaders from the content folder and turns the chunks a recording device drew into
 * bounding rectangles.
 */
#include "Tests/Support/GUIDrawRecording.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/RecordingGfxDevice.h"

Shader* ShaderFromContent(const char* name)
{
    static std::map<std::string, Shader*> shaders;
    // A reference into the map, so assigning it fills the cache. A failed load stores null, and
    // the next call tries again.
    Shader*& shader = shaders[name];
    if (shader != nullptr)
        return shader;
    std::ifstream file(std::string(ZORVA_FIXTURES_DIR) + "/../../Content/Shaders/" + name);
    std::stringstream text;
    text << file.rdbuf();
    Zorva::Material* material = Zorva::Material::CreateFromShaderText(text.str(), 13);
    shader = material != nullptr ? material->GetShader() : nullptr;
    return shader;
}

std::vector<DrawnQuad> Quads(RecordingGfxDevice& device)
{
    std::vector<DrawnQuad> quads;
    for (const RecordedChunk& chunk : device.GetRecordingDynamicVBO().DrawnChunks())
    {
        // The chunk must hold GUITextureVertex data and at least one vertex, since v[0] seeds the
        // bounds.
        const int count = (int)(chunk.vertices.size() / sizeof(GUITextureVertex));
        const GUITextureVertex* v = reinterpret_cast<const GUITextureVertex*>(chunk.vertices.data());
        float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
        for (int i = 1; i < count; ++i)
        {
            x0 = std::min(x0, v[i].position.x);
            x1 = std::max(x1, v[i].position.x);
            y0 = std::min(y0, v[i].position.y);
            y1 = std::max(y1, v[i].position.y);
        }
        // The colour is the first vertex's alone; differing colours in a chunk do not show.
        quads.push_back(DrawnQuad{ Rectf(x0, y0, x1 - x0, y1 - y0), v[0].color, count });
    }
    return quads;
}
