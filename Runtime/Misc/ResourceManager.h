#pragma once
// Two name-to-object tables: the resource manager (paths of the game's
// resource folders, read from the main data file) and the built-in
// resources table (the engine's own assets in the built-in resources file,
// filled at start-up). Both hand out objects that load on first use.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"

class ResourceManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Paths compare byte-wise; the build stores them lower-cased. An asset
    // and its sub-assets may share one path.
    typedef std::multimap<std::string, PPtr<Object> > Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    ResourceManager(BaseAllocator* allocator, int mode) : GlobalGameManager(allocator, mode) {}

    // Its references do not keep the assets alive through unloading.
    bool SkipReferenceCollection() const override { return true; }

    // The entries of the lower-cased path, in key order.
    Range FindByPath(const std::string& path) const;
    // The first entry's object that is of the class (or derives from it); a
    // game object answers with its first component of the class. Null when none.
    Object* Load(const std::string& path, int classID) const;
    // Every match, in key order, among the entries of the folder (IsInFolder).
    std::vector<Object*> LoadAll(const std::string& path, int classID) const;

    // Whether an entry's path lies in the folder, ignoring ASCII case: the
    // folder's own path or a path below it ("folder/..."); every path lies in
    // the empty folder. A sibling whose name only begins like the folder's
    // ("folderish") does not.
    static bool IsInFolder(const std::string& entryPath, const std::string& folder);

    Container& GetContainer() { return m_Container; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Container, "m_Container");
    }

private:
    Container m_Container;
};

// Manager-context slot 14.
ResourceManager& GetResourceManager();
ResourceManager* GetResourceManagerPtr();

class BuiltinResourceManager
{
public:
    struct Resource
    {
        const char* name;
        int classID;
        int localID;
        int instanceID;
    };

    BuiltinResourceManager() : m_Enabled(false) {}

    // Fills the table: every row gets its fixed instance ID now, in row order.
    void InitializeResources();
    // Null (silently) for a (class, name) pair that is not in the table.
    Object* GetResource(int classID, const std::string& name);

    const std::string& GetResourcePath() const { return m_ResourcePath; }
    const std::vector<Resource>& GetResources() const { return m_Resources; }
    bool IsEnabled() const { return m_Enabled; }

    // The line of the error for a row whose object cannot be read.
    enum { kResourceNotLoadedLine = 692 };

private:
    std::vector<Resource> m_Resources;
    std::string m_ResourcePath;
    bool m_Enabled;
};

BuiltinResourceManager& GetBuiltinResourceManager();

// The path of the built-in resources file inside the engine.
extern const char* const kBuiltinResourcesFilePath;
