/*
 * Gives the builder tests a running engine, temporary folders, bundles built in memory from text,
 * and built bundles read back as live objects. The global environment registers classes, starts
 * the engine and then the script runtime, in that order, before the first test. LoadedBundle
 * serves as the persistent manager while it lives: it maps between file references and instance
 * IDs, for reading as well as for writing an object again, and relies on m_CurrentFile to know
 * whose references are meant.
 */
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
// The outermost quotes are left out because SetUp adds them with the brackets; the text becomes a
// list of four names.
const char* const kBuilderAssemblyNames = "ZorvaEngine.dll\", \"ZorvaEditor.dll\", \"Game.dll\", \"BuilderTestScripts.dll";

// A level manager for the ordering rule; it takes the Scene class's ID, as
// no level-manager class is built yet.
class StandInScene : public LevelGameManager
{
public:
    typedef LevelGameManager Super;
    enum { kClassID = ClassID(Scene) };
    StandInScene(BaseAllocator* allocator, int mode) : LevelGameManager(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
};

class DataBuilderEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The stand-in takes its ID before the start-up list registers the
        // class from the table alone.
        LevelGameManager::RegisterClass();
        Object::RegisterClass(ClassID(Scene), ClassID(LevelGameManager), "Scene", (int)sizeof(StandInScene),
                              &ProduceClassInstance<StandInScene>, false);
        // A size of 0 and no producer function leave a class that is known by name but cannot be
        // created.
        Object::RegisterClass(kBuilderUnbuiltClassID, ClassID(NamedObject), "BuilderUnbuiltObject", 0, nullptr, false);
        InitializeDataBuilderEngine();

        // The script runtime on the default game's assemblies and the field zoo's.
        m_Scripts.reset(new TemporaryFolder());
        std::string error;
        ASSERT_TRUE(CopyManagedAssemblies(ZORVA_MANAGED_BUILD_DIR, m_Scripts->Path(), &error)) << error;
        ASSERT_TRUE(CopyManagedAssemblies(ZORVA_BUILDER_SCRIPTS_DIR, m_Scripts->Path(), &error)) << error;
        BundleDescription names;
        ASSERT_TRUE(ParseBundleDescription(std::string("file \"mainData\"\nobject MonoManager\n  m_AssemblyNames = [\"") +
                                               kBuilderAssemblyNames + "\"]\n",
                                           "assemblies", names, &error))
            << error;
        ASSERT_TRUE(StartDataBuilderScripting(m_Scripts->Path() + "/Data/Managed", names, &error)) << error;
    }

private:
    // Kept as a member so that the folder with the loaded assemblies stays in place while the
    // tests run.
    std::unique_ptr<TemporaryFolder> m_Scripts;
};

::testing::Environment* const gDataBuilderEnvironment = ::testing::AddGlobalTestEnvironment(new DataBuilderEnvironment());
}

TemporaryFolder::TemporaryFolder()
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zorva-databuilder-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        std::abort();
    m_Path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    // With an error code the removal does not throw when it fails, which would end the program
    // from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

// Returns an empty string on success and the message otherwise. The result is handed over only at
// the end, so *files is unchanged after a failure; files may be null when only the message
// matters.
std::string BuildText(const std::string& text, std::vector<BuiltFile>* files, const std::string& sourceName)
{
    BundleDescription bundle;
    std::string error;
    if (!ParseBundleDescription(text, sourceName, bundle, &error))
        return error;
    std::vector<BuiltFile> built;
    if (!BuildBundleFiles(bundle, built, &error))
        return error;
    if (files)
        *files = built;
    return "";
}

// The pointer leads into file.objects and is good only while that vector is unchanged; of two
// objects with one name the first is found.
const BuiltObject* FindBuiltObject(const BuiltFile& file, const std::string& name)
{
    for (const BuiltObject& object : file.objects)
        if (object.name == name)
            return &object;
    return nullptr;
}

LoadedBundle::LoadedBundle(const std::string& dataFolder, const std::vector<std::string>& paths)
    : m_CurrentFile(-1)
    , m_Open(true)
    , m_Previous(GetPersistentManagerInterface())
{
    // Has to come before the objects are read, because their references are resolved through the
    // installed manager.
    SetPersistentManagerInterface(this);
    ResourceImage* const noImages[kResourceImageCount] = {};
    for (const std::string& path : paths)
    {
        OpenFile open{ path, dataFolder + "/" + path, std::make_unique<SerializedFile>() };
        // After the first failure no further file is opened, yet each is still added, so indices
        // into m_Files keep matching paths.
        m_Open = m_Open && open.file->InitializeFile(open.fullPath, noImages, 16384, 2, kSerializedFileOptions);
        m_Files.push_back(std::move(open));
    }
    if (!m_Open)
        return;
    for (size_t i = 0; i < m_Files.size(); ++i)
    {
        // Names the file whose local identifiers are being read; with -1, as after the loop,
        // references resolve to 0.
        m_CurrentFile = static_cast<int>(i);
        for (const SerializedObjectInfo& entry : m_Files[i].file->GetObjectTable())
        {
            Object* object = nullptr;
            m_Files[i].file->ReadObject(entry.fileID, InstanceIDOf(static_cast<int>(i), entry.fileID),
                                        kCreateObjectDefault, false, object);
            if (object == nullptr)
                continue;
            // As on the loading thread: a script asset finds its class at
            // once, so the behaviours read after it bind to it. Scripts
            // resolve through the builder's script manager, not a MonoManager
            // of the bundle.
            if (MonoManager* scripting = FindDataBuilderScriptingManager())
            {
                SetManagerInContext(ManagerContext::kMonoManager, scripting);
                scripting->PublishClassIDTables();
            }
            object->PostLoadOnLoadingThread();
            m_Objects.push_back(object);
        }
    }
    m_CurrentFile = -1;
}

// Objects are destroyed while this manager is still installed, and the previous one comes back
// last, so nested bundles must end in reverse order.
LoadedBundle::~LoadedBundle()
{
    for (Object* object : m_Objects)
        DestroySingleObject(object);
    SetPersistentManagerInterface(m_Previous);
}

int LoadedBundle::FileIndex(const std::string& path) const
{
    for (size_t i = 0; i < m_Files.size(); ++i)
        if (m_Files[i].path == path)
            return static_cast<int>(i);
    return -1;
}

SerializedFile& LoadedBundle::File(const std::string& path)
{
    // For an unknown path the -1 turns into a huge index, and at throws instead of reading outside
    // the vector.
    return *m_Files.at(static_cast<size_t>(FileIndex(path))).file;
}

Object* LoadedBundle::Find(const std::string& path, int localID)
{
    const int index = FileIndex(path);
    return index < 0 ? nullptr : Object::FindInstanceInMemory(InstanceIDOf(index, localID));
}

std::vector<uint8_t> LoadedBundle::StoredBytes(const std::string& path, int localID)
{
    const OpenFile& open = m_Files.at(static_cast<size_t>(FileIndex(path)));
    for (const SerializedObjectInfo& entry : open.file->GetObjectTable())
        if (entry.fileID == localID)
        {
            // Read from disk and not from the loaded object, so a test can compare the bytes with
            // RewrittenBytes.
            std::ifstream in(open.fullPath, std::ios::binary);
            in.seekg(static_cast<std::streamoff>(entry.byteStart));
            std::vector<uint8_t> bytes(entry.byteSize);
            in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            return bytes;
        }
    return {};
}

std::vector<uint8_t> LoadedBundle::RewrittenBytes(const std::string& path, int localID)
{
    std::vector<uint8_t> bytes;
    Object* object = Find(path, localID);
    if (object == nullptr)
        return bytes;
    m_CurrentFile = FileIndex(path);
    WriteObjectToVector(*object, bytes, kReadWriteFromSerializedFile);
    m_CurrentFile = -1;
    return bytes;
}

int LoadedBundle::LocalIdentifierToInstanceID(int fileID, int pathID)
{
    if (m_CurrentFile < 0 || pathID == 0)
        return 0;
    if (fileID == 0)
        return InstanceIDOf(m_CurrentFile, pathID);
    // External files count from 1, as 0 means the same file: fileID 2 is externals[1]. A file that
    // was not loaded gives 0.
    const std::vector<ExternalFileReference>& externals = m_Files[m_CurrentFile].file->GetExternalReferences();
    if (fileID < 0 || static_cast<size_t>(fileID) > externals.size())
        return 0;
    const int index = FileIndex(externals[fileID - 1].pathName);
    return index < 0 ? 0 : InstanceIDOf(index, pathID);
}

void LoadedBundle::InstanceIDToLocalIdentifier(int instanceID, int& fileID, int& pathID)
{
    fileID = 0;
    pathID = 0;
    if (m_CurrentFile < 0 || instanceID <= 0)
        return;
    // Example: 2000016 gives index 2 - 1 = 1 and local identifier 16 / 2 = 8. Local identifiers
    // must stay below 500000 to fit.
    const int index = instanceID / 1000000 - 1;
    const int localID = (instanceID % 1000000) / 2;
    if (index < 0 || static_cast<size_t>(index) >= m_Files.size())
        return;
    if (index == m_CurrentFile)
    {
        pathID = localID;
        return;
    }
    const std::vector<ExternalFileReference>& externals = m_Files[m_CurrentFile].file->GetExternalReferences();
    for (size_t k = 0; k < externals.size(); ++k)
        if (externals[k].pathName == m_Files[index].path)
        {
            fileID = static_cast<int>(k + 1);
            pathID = localID;
            return;
        }
}

const char* const DefaultResources::kPath = "zorva default resources";

DefaultResources::DefaultResources()
{
    BundleDescription bundle;
    // The second step runs only if the first succeeds, so m_Error is the message of the one that
    // failed and m_Loaded stays null.
    if (!ParseBundleDescriptionFile(std::string(ZORVA_CONTENT_DIR) + "/DefaultResources.bundle.txt", bundle, &m_Error) ||
        !BuildBundle(bundle, m_Folder.Path(), &m_Error))
        return;
    m_Loaded.reset(new LoadedBundle(m_Folder.Path() + "/Data", { kPath }));
    if (!m_Loaded->IsOpen())
    {
        // LoadedBundle reports only that it is not open, so the message is set here. The reset
        // also puts the previous persistent manager back.
        m_Error = "the built file does not open";
        m_Loaded.reset();
    }
}
