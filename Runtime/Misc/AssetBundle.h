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

    AssetBundle(BaseAllocator* allocator, int mode) : NamedObject(allocator, mode) {}

    // Its table is not followed when unused assets are collected: a bundle
    // keeps only itself alive.
    bool SkipReferenceCollection() const override { return true; }

    // The first entry of the lower-cased name, or null.
    const AssetInfo* FindAsset(const std::string& name) const;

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
};
