#pragma once
// The table of contents of an asset bundle: asset names mapped to objects,
// each with the stretch of the preload table that must be read with it, the
// bundle's main asset, and the script classes its objects expect.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Mono/MonoTypes.h"

class ZorvaWebStream;

class AssetBundle : public NamedObject
{
    DECLARE_OBJECT_CLASS(AssetBundle, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    // An asset and its preload range: the entries [preloadIndex,
    // preloadIndex + preloadSize) of the preload table.
    struct AssetInfo
    {
        int32_t preloadIndex = 0;
        int32_t preloadSize = 0;
        PPtr<Object> asset;

        static const char* GetTypeString() { return "AssetInfo"; }
        template<class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(preloadIndex, "preloadIndex");
            transfer.Transfer(preloadSize, "preloadSize");
            transfer.Transfer(asset, "asset");
        }
    };

    // A script class the bundle's objects use, with the hash of its
    // serialized-field layout when the bundle was built.
    struct ScriptInfo
    {
        std::string className;
        std::string nameSpace;
        std::string assemblyName;
        uint32_t hash = 0;

        static const char* GetTypeString() { return "AssetBundleScriptInfo"; }
        template<class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(className, "className");
            transfer.Transfer(nameSpace, "nameSpace");
            transfer.Transfer(assemblyName, "assemblyName");
            transfer.Transfer(hash, "hash");
        }
    };

    // Names compare byte-wise; the build stores them lower-cased.
    typedef std::multimap<std::string, AssetInfo> Container;

    AssetBundle(BaseAllocator* allocator, int mode);
    // Releases the web stream.
    ~AssetBundle() override;

    // Its table is not followed when unused assets are collected: a bundle
    // keeps only itself alive.
    bool SkipReferenceCollection() const override { return true; }

    // The first entry of the lower-cased name, or null.
    const AssetInfo* FindAsset(const std::string& name) const;

    // Assets by name (any case) and managed type. An asset matches when its
    // wrapper is of the type or derives from it; a game object that does not
    // gives its first component of the type. Load gives the first match of
    // the name, with the objects of its preload range read; LoadAll every
    // match of the container in order, each with its range. A null type
    // matches nothing.
    Object* Load(const std::string& name, MonoReflectionType* type);
    std::vector<Object*> LoadAll(MonoReflectionType* type);
    bool Contains(const std::string& name) const { return FindAsset(name) != nullptr; }
    Object* GetMainAsset() const { return m_MainAsset.asset.Dereference(); }

    // The asset's preload range [begin, end) in the preload table. The
    // range comes from the downloaded file: one that leaves the table is
    // refused with an error naming the asset, and nothing of it is read.
    bool GetPreloadRange(const AssetInfo& info, const std::string& assetName, size_t& begin, size_t& end) const;

    // The names of the files the bundle was extracted into, or loaded from
    // the download cache; empty for a bundle that came with neither.
    const std::vector<std::string>& GetFileNames() const
    {
        return m_CachedFiles != nullptr ? m_CachedFiles->files : m_FileNames;
    }
    void SetFileNames(const std::vector<std::string>& names) { m_FileNames = names; }

    // The web stream whose decompressed data the files are read from: the
    // bundle holds a reference on it, and the stream records the bundle.
    void LinkToWebStream(ZorvaWebStream& stream);
    ZorvaWebStream* GetWebStream() const { return m_WebStream; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
        transfer.Transfer(m_ScriptCompatibility, "m_ScriptCompatibility");
    }

    std::vector<PPtr<Object> > m_PreloadTable;
    Container m_Container;
    AssetInfo m_MainAsset;
    std::vector<ScriptInfo> m_ScriptCompatibility;

    // A bundle read back from the download cache: the names its files are
    // registered under with the persistent manager, and its version.
    struct CachedFiles
    {
        std::vector<std::string> files;
        int version = 0;
    };
    std::unique_ptr<CachedFiles> m_CachedFiles;

private:
    std::vector<std::string> m_FileNames;
    ZorvaWebStream* m_WebStream;
};
