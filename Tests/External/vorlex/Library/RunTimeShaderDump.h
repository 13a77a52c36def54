#pragma once
// Run-time shaders as text, for golden files: property and tag names rather
// than IDs, and every shared object (pass, variant set, device state) by the
// number of its first appearance in the dump, so sharing shows as a repeated
// number.
#include <map>
#include <string>

#include "External/vorlex/Library/ShaderState.h"
#include "External/vorlex/Library/intshader.h"
#include "External/vorlex/Library/pass.h"

class RunTimeShaderDumper
{
public:
    std::string Dump(const Vorlex::IntShader& shader);

private:
    std::string Ref(const char* prefix, const void* object);
    std::string DumpPass(const Vorlex::Pass& pass);
    std::string DumpState(const Vorlex::ShaderState& state);

    std::map<const void*, int> m_Numbers;
    std::map<std::string, int> m_Counts;
};

std::string DumpRunTimeChannels(const ChannelAssigns& channels);
std::string DumpRenderPathMask(uint32_t mask);
