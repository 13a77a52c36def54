#pragma once
// Asset bundles from downloaded content: extraction registers the files of
// a web stream's directory with the persistent manager as memory streams
// and yields the bundle's table of contents; a bundle never brings code, its
// script assets bind only to classes of the assemblies already loaded.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/PreloadManager.h"

class ZorvaWebStream;

// The bundle of a memory web stream whose directory is published, made on
// the first call and linked to the stream; later calls give the same bundle
// while it is loaded. Null, after an error naming the bundle (`name`), for
// no stream, a stream without a directory (still decoding, failed, or one
// written into the download cache), or a directory the files of which do
// not make a bundle (ExtractAssetBundleFiles).
AssetBundle* ExtractAssetBundle(ZorvaWebStream* stream, const std::string& name);

// The files of a directory whose decompressed data lies in 102400-byte
// blocks (the table stays the caller's while the files are registered),
// registered under their names. Null, after the error naming the bundle
// (`name`), when the directory is no bundle of this player or its files
// cannot all be registered; then nothing this call registered stays
// registered. A bundle whose scripts do not match the loaded ones is
// unloaded again.
AssetBundle* ExtractAssetBundleFiles(const std::vector<CompressedFileStream::Entry>& files, std::uint8_t** blocks,
                                     const std::string& name);

// Whether every script class the bundle expects and the script runtime has
// loaded has the same serialized-field layout (properties hash); a
// mismatch logs its warning. Scripts that are not loaded are accepted.
bool CheckScriptCompatibility(const std::vector<AssetBundle::ScriptInfo>& infos);

// A bundle made from bytes in memory ("AssetBundle.CreateFromMemory"): the
// bytes go into a memory web stream at once; the loading thread waits for
// its decompression, the main thread extracts the bundle.
class AssetBundleCreateRequest : public PreloadManagerOperation
{
public:
    // Queued when the bytes begin with a web-stream header; otherwise, after
    // the error that says why, already done and without a bundle. The caller
    // holds the returned reference.
    static AssetBundleCreateRequest* Create(const std::uint8_t* bytes, size_t length);

    // The stream's progress; 1 when done or without a stream.
    float GetProgress() override;
    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }

    // The bundle made (0 until it is, and for none).
    int GetAssetBundleInstanceID() const { return m_AssetBundleID.load(); }

private:
    AssetBundleCreateRequest() : m_Stream(nullptr), m_AssetBundleID(0) {}
    ~AssetBundleCreateRequest() override;

    ZorvaWebStream* m_Stream;
    std::atomic<int> m_AssetBundleID;
};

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
