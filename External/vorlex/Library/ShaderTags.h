#pragma once
// Tag names and values ("LightMode", "Queue", "Transparent", ...) as small
// integers. Strings are compared without regard to ASCII case; IDs count up
// from 0 in order of first use and stay until ClearShaderTags.
#include <map>

namespace Vorlex
{
// Tag-name ID -> tag-value ID, ordered by name ID.
typedef std::map<int, int> ShaderTagMap;
}

// The ID of the string, registering it on first sight.
int GetShaderTagID(const char* text);
// The string first registered for the ID; "<unknown tag>" for any other ID.
const char* GetShaderTagName(int id);
// Forgets every string; the next one registered gets ID 0 again.
void ClearShaderTags();
