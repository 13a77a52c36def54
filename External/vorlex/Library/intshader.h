#pragma once
// The run-time form of one parsed shader: its subshaders followed by copies
// of its fallback's, its default property values, its render queue, the
// subshader each render path uses under the level-of-detail limit, and the
// shaders it depends on. The Shader asset owns it and runs Setup after each
// parse and each change of the level-of-detail limit.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "External/vorlex/Library/SubShader.h"

namespace Vorlex
{
class PropertySheet;

enum
{
    kQueueBackground = 1000,
    kQueueGeometry = 2000,
    kQueueAlphaTest = 2450,
    kQueueTransparent = 3000,
    kQueueOverlay = 4000,
};

class IntShader
{
public:
    IntShader();
    ~IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;

    // Appends copies of the fallback's subshaders (sharing its passes).
    void ResolveFallback();
    // Records the dependency shaders, drops the subshaders the device cannot
    // run and sets up the channels of the rest.
    void ResolveDependencies();
    // Render-path choice, queue and ignore-projector flag.
    void Setup();
    void SetMaximumLOD(int maximumLOD);

    // The tag's value ID in the first subshader, or in the first subshader
    // that has it; -1 when absent.
    int GetTag(int tagName, bool firstOnly) const;
    // The shader name declared for the dependency, or null.
    const std::string* FindDependency(const std::string& dependencyName) const;
    // A queue name ("Transparent", "Geometry+1", ...) into its number; false
    // (queue unchanged) for any other text.
    static bool ParseQueueName(const std::string& value, int& queue);

    int GetActiveSubShaderIndex(int renderPath) const { return activeSubShader[renderPath]; }
    SubShader* GetSubShader(int index) const { return subShaders[index]; }
    int GetSubShaderCount() const { return int(subShaders.size()); }

    std::vector<SubShader*> subShaders;
    int activeSubShader[kRenderPathCount];
    int queue;
    int lod;                 // -1: the global maximum applies
    bool ignoreProjector;
    std::unique_ptr<PropertySheet> properties;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies;   // (dependency name, shader name)
    std::vector<int32_t> usedShaderIDs;
};

// Where shader names are looked up (fallbacks, dependencies, UsePass): the
// shader registry installs it; it parses a shader that is loaded but not
// parsed yet. Answers the run-time shader (or null) and the shader's
// instance ID (0 when none).
typedef IntShader* (*FindParsedShaderByNameFunc)(const std::string& name, int* instanceID);
// Returns the previous function; while none is installed nothing is found.
FindParsedShaderByNameFunc SetFindParsedShaderByNameFunc(FindParsedShaderByNameFunc func);
IntShader* FindParsedShaderByName(const std::string& name, int* instanceID);
} // namespace Vorlex
