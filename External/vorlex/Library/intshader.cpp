/*
 * Turns a parsed shader into its run-time choices: which subshader serves each render path, the
 * render queue and the ignore-projector flag. ResolveFallback runs first, so that the copied
 * fallback subshaders go through the same device test in ResolveDependencies as the shader's own.
 * Setup comes last, because it stores indices into the subshader list, which the two earlier steps
 * still change. Name lookups go through one installed function, shared by the whole process.
 */
#include "External/vorlex/Library/intshader.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderParser.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "External/vorlex/Library/properties.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Vorlex
{
namespace
{
const int kUndefinedQueueLine = 183;

// The names are upper case because ParseQueueName converts its text before comparing. No name is
// the beginning of another, so the order of the rows does not affect the result.
const struct
{
    const char* name;
    int queue;
} kQueueNames[] = {
    {"BACKGROUND", kQueueBackground},
    {"GEOMETRY", kQueueGeometry},
    {"ALPHATEST", kQueueAlphaTest},
    {"TRANSPARENT", kQueueTransparent},
    {"OVERLAY", kQueueOverlay},
};

FindParsedShaderByNameFunc gFindParsedShaderByName = nullptr;
} // namespace

FindParsedShaderByNameFunc SetFindParsedShaderByNameFunc(FindParsedShaderByNameFunc func)
{
    FindParsedShaderByNameFunc previous = gFindParsedShaderByName;
    gFindParsedShaderByName = func;
    return previous;
}

IntShader* FindParsedShaderByName(const std::string& name, int* instanceID)
{
    *instanceID = 0;
    return gFindParsedShaderByName != nullptr ? gFindParsedShaderByName(name, instanceID) : nullptr;
}

// Index -1 means that a render path has no subshader, which holds for every path until Setup has
// run.
IntShader::IntShader() : queue(kQueueGeometry), lod(-1), ignoreProjector(false)
{
    for (int& index : activeSubShader)
        index = -1;
}

// Deleting a subshader drops its pass references, so passes shared with another shader's copies
// live on. The body has to be in a file that sees the full PropertySheet, since the header only
// declares that type and the unique_ptr member must destroy it.
IntShader::~IntShader()
{
    for (SubShader* subShader : subShaders)
        delete subShader;
}

void IntShader::ResolveFallback()
{
    if (fallbackName.empty())
        return;
    int instanceID = 0;
    IntShader* fallback = FindParsedShaderByName(fallbackName, &instanceID);
    if (fallback != nullptr)
    {
        subShaders.reserve(subShaders.size() + fallback->subShaders.size());
        // The copies go behind the shader's own subshaders, and Setup takes the lowest suitable
        // index, so a fallback subshader is chosen only where no own one fits.
        for (const SubShader* subShader : fallback->subShaders)
            subShaders.push_back(SubShader::CopySubShader(*subShader));
    }
    else
    {
        ConsolePrintf("Shader '%s': fallback shader '%s' not found\n", GetCurrentShaderName().c_str(), fallbackName.c_str());
    }
    // The ID is tested apart from the pointer, so a shader that has an ID but no run-time form is
    // still recorded as used.
    if (instanceID != 0)
        usedShaderIDs.push_back(instanceID);
}

void IntShader::ResolveDependencies()
{
    for (const std::pair<std::string, std::string>& dependency : dependencies)
    {
        int instanceID = 0;
        FindParsedShaderByName(dependency.second, &instanceID);
        if (instanceID != 0)
            usedShaderIDs.push_back(instanceID);
        else
            ConsolePrintf("Shader '%s': dependency '%s' shader '%s' not found\n", GetCurrentShaderName().c_str(),
                          dependency.first.c_str(), dependency.second.c_str());
    }
    // The error shader's subshader is tagged to stay even where its pass cannot run.
    const int forceSupported = GetShaderTagID("ForceSupported");
    const int trueValue = GetShaderTagID("True");
    // Walking from the back lets erase shift only the entries that have already been tested.
    for (size_t i = subShaders.size(); i-- > 0;)
    {
        if (subShaders[i]->IsSupported(properties.get()))
            continue;
        ShaderTagMap::const_iterator tag = subShaders[i]->tags.find(forceSupported);
        if (tag != subShaders[i]->tags.end() && tag->second == trueValue)
            continue;
        delete subShaders[i];
        subShaders.erase(subShaders.begin() + i);
    }
    // The accumulator is dropped on return; the loop is run for the channel bindings it leaves in
    // the subshaders and their passes.
    ChannelAssigns accumulator;
    for (SubShader* subShader : subShaders)
        subShader->SetupChannels(accumulator, properties.get());
}

void IntShader::Setup()
{
    for (SubShader* subShader : subShaders)
        subShader->ComputeRenderPathMask();
    // With lod at -1 the global maximum is read at this moment, so a later change of it takes
    // effect only when Setup runs again.
    const int limit = lod == -1 ? g_GlobalMaximumLOD : lod;
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        int& chosen = activeSubShader[path];
        chosen = -1;
        for (int i = 0; i < int(subShaders.size()) && chosen == -1; ++i)
            if (subShaders[i]->lod <= limit && (subShaders[i]->renderPathMask & (1u << path)))
                chosen = i;
        // The lightmapped vertex-lit choice is never cleared, yet it still counts as an earlier
        // path for forward and deferred. Example: if subshader 0 is vertex-lit only and subshader
        // 1 forward only, forward finds 1, sees vertex-lit at 0 and goes back to -1. With the two
        // swapped, both paths keep their subshader.
        if (path == kRenderPathVertexLitLightmapped || chosen == -1)
            continue;
        // A later path is used only while no earlier path has an earlier subshader.
        for (int earlier = 0; earlier < path; ++earlier)
            if (activeSubShader[earlier] != -1 && activeSubShader[earlier] < chosen)
            {
                chosen = -1;
                break;
            }
    }

    // ParseQueueName leaves the queue alone when it fails, so this default also covers an
    // undefined queue name.
    queue = kQueueGeometry;
    if (subShaders.empty())
    {
        ignoreProjector = false;
        return;
    }
    // Queue and projector flag come from the first subshader, even if the render paths chose
    // another one.
    const ShaderTagMap& tags = subShaders[0]->tags;
    ShaderTagMap::const_iterator it = tags.find(GetShaderTagID("QUEUE"));
    if (it != tags.end())
    {
        const std::string value = GetShaderTagName(it->second);
        if (!ParseQueueName(value, queue))
            ErrorStringAtLine("Undefined Queue: '" + value + "'", kUndefinedQueueLine);
    }
    ignoreProjector = false;
    it = tags.find(GetShaderTagID("IGNOREPROJECTOR"));
    if (it != tags.end() && it->second == GetShaderTagID("true"))
        ignoreProjector = true;
}

void IntShader::SetMaximumLOD(int maximumLOD)
{
    if (maximumLOD == lod)
        return;
    lod = maximumLOD;
    Setup();
}

int IntShader::GetTag(int tagName, bool firstOnly) const
{
    for (const SubShader* subShader : subShaders)
    {
        ShaderTagMap::const_iterator it = subShader->tags.find(tagName);
        if (it != subShader->tags.end())
            return it->second;
        if (firstOnly)
            break;
    }
    return -1;
}

// The first entry wins when a dependency name occurs twice. The result points into the
// dependencies list and is valid only until that list changes.
const std::string* IntShader::FindDependency(const std::string& dependencyName) const
{
    for (const std::pair<std::string, std::string>& dependency : dependencies)
        if (dependency.first == dependencyName)
            return &dependency.second;
    return nullptr;
}

bool IntShader::ParseQueueName(const std::string& text, int& queue)
{
    const std::string value = ToUpperString(text);
    for (const auto& named : kQueueNames)
    {
        const size_t length = strlen(named.name);
        if (value.size() < length || value.compare(0, length, named.name) != 0)
            continue;
        if (value.size() == length)
        {
            queue = named.queue;
            return true;
        }
        // The rest of the text is read as a signed offset: "Geometry+1" gives 2000 + 1 = 2001 and
        // "Transparent-10" gives 2990. If no digits follow, end stays at start and the name does
        // not match.
        const char* start = value.c_str() + length;
        char* end = nullptr;
        long long offset = strtoll(start, &end, 10);
        if (end != start)
        {
            // Offsets beyond the int range saturate instead of wrapping.
            offset = offset < INT_MIN ? INT_MIN : offset > INT_MAX ? INT_MAX : offset;
            // Adding in long long cannot overflow, as both terms fit an int; an offset of INT_MAX
            // on 2000 is then cut back to INT_MAX.
            const long long sum = named.queue + offset;
            queue = int(sum < INT_MIN ? INT_MIN : sum > INT_MAX ? INT_MAX : sum);
            return true;
        }
    }
    return false;
}
} // namespace Vorlex
