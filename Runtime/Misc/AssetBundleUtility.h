#pragma once
// Asset bundles from downloaded content: extraction registers the files of
// a web stream's directory with the persistent manager as memory streams
// and yields the bundle's table of contents; a bundle never brings code, its
// script assets bind only to classes of the assemblies already loaded.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Misc/AssetBundle.h"

// A file of a decompressed directory: [offset, end) of the decompressed data.
struct AssetBundleFile
{
    std::string name;
    std::uint32_t offset = 0;
    std::uint32_t end = 0;
};

// The files of a directory whose decompressed data lies in 102400-byte
// blocks (the table stays the caller's while the files are registered),
// registered under their names. Null, after the error naming the bundle
// (`name`), when the directory is no bundle of this player or its files
// cannot all be registered; then nothing this call registered stays
// registered. A bundle whose scripts do not match the loaded ones is
// unloaded again.
AssetBundle* ExtractAssetBundleFiles(const std::vector<AssetBundleFile>& files, std::uint8_t** blocks,
                                     const std::string& name);

// Whether every script class the bundle expects and the script runtime has
// loaded has the same serialized-field layout (properties hash); a
// mismatch logs its warning. Scripts that are not loaded are accepted.
bool CheckScriptCompatibility(const std::vector<AssetBundle::ScriptInfo>& infos);

// Source lines of this file's messages.
enum
{
    kPropertiesHashMismatchLine = 57,
    kNotAValidBundleLine = 96,
    kSameFilesLoadedLine = 108,
    kWrongVersionLine = 120,
    kIncompatibleScriptsLine = 160,
    kFailedToLoadBundleLine = 185,
    kBundleIncompleteLine = 201,
    kErrorParsingBundleLine = 205,
};
