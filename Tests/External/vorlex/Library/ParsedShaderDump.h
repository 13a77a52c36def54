#pragma once
// Parse-time records as text, for golden files and for assertions: property
// and tag names rather than IDs (IDs depend on what ran before), and a pass's
// state only where it differs from the state a parse starts from.
#include <string>

#include "External/vorlex/Library/ParserRecords.h"
#include "External/vorlex/Library/ShaderErrors.h"

std::string DumpFloatOrProperty(const FloatOrProperty& value);
std::string DumpColorOrProperty(const ColorOrProperty& color);
// "field=value" for each field that differs from the root state, blank-separated.
std::string DumpStateDifferences(const Vorlex::ParserState& state);
std::string DumpChannels(const Vorlex::ParserChannelAssigns& channels);
std::string DumpTags(const Vorlex::ShaderTagMap& tags);
std::string DumpParsedShader(const Vorlex::ParsedShader* shader);
// One line an entry: "<line> error|warning: <message>".
std::string DumpShaderErrors(const ShaderErrors& errors);
