#pragma once
// Fixtures of the data builder's tests: the builder's start-up once per
// program (with a stand-in level manager, since no level-manager class is
// built yet, and its script runtime on the default game's assemblies and the
// script-field zoo, BuilderTestScripts.dll), a fresh folder per test, and a
// bundle read back through the engine's serialized-file reader with
// references resolved between its files.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/DataBuilder/BundleDescription.h"
#include "Tools/DataBuilder/DataBuilder.h"

// A folder under /tmp that is removed with everything in it.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// A row of the refusal tables: a description text and the message it gets.
struct RefusalCase
{
    const char* text;
    const char* message;
};

// Parses and builds one description text; "" or the builder's message.
std::string BuildText(const std::string& text, std::vector<BuiltFile>* files = nullptr,
                      const std::string& sourceName = "test.txt");

const BuiltObject* FindBuiltObject(const BuiltFile& file, const std::string& name);

// The files of a written bundle opened with the engine's reader, every
// object read with an instance ID of its own (and its loading-thread
// post-load run, so script assets find their classes). References between the files
// resolve to those objects, as the persistent manager would resolve them.
class LoadedBundle : public PersistentManagerInterface
{
public:
    // Opens dataFolder/<path> for each path, in that order.
    LoadedBundle(const std::string& dataFolder, const std::vector<std::string>& paths);
    ~LoadedBundle() override;

    bool IsOpen() const { return m_Open; }
    SerializedFile& File(const std::string& path);
    Object* Find(const std::string& path, int localID);
    template<class T> T* Get(const std::string& path, int localID) { return dynamic_cast<T*>(Find(path, localID)); }
    // The bytes the file holds for one object.
    std::vector<uint8_t> StoredBytes(const std::string& path, int localID);
    // The object written again by the engine's writer, its references made
    // relative to its file as they are stored.
    std::vector<uint8_t> RewrittenBytes(const std::string& path, int localID);

    // PersistentManagerInterface: references of the file being read.
    Object* ReadObject(int instanceID) override { return Object::FindInstanceInMemory(instanceID); }
    Object* ReadObjectThreaded(int instanceID) override { return ReadObject(instanceID); }
    bool CanLoadObject(int) override { return false; }
    void MakeObjectUnpersistent(int, UnpersistMode) override {}
    int LocalIdentifierToInstanceID(int fileID, int pathID) override;
    void InstanceIDToLocalIdentifier(int instanceID, int& fileID, int& pathID) override;

private:
    struct OpenFile
    {
        std::string path;
        std::string fullPath;
        std::unique_ptr<SerializedFile> file;
    };
    int FileIndex(const std::string& path) const;
    // Instance IDs are made from the file's index and the local ID.
    static int InstanceIDOf(int fileIndex, int localID) { return (fileIndex + 1) * 1000000 + localID * 2; }

    std::vector<OpenFile> m_Files;
    std::vector<Object*> m_Objects;
    int m_CurrentFile;
    bool m_Open;
    PersistentManagerInterface* m_Previous;
};

// A class the tests register without a factory, "BuilderUnbuiltObject".
enum { kBuilderUnbuiltClassID = 195 };

// "zorva default resources" built from its description in Content and opened.
class DefaultResources
{
public:
    static const char* const kPath;
    DefaultResources();
    // Empty when the file was built and opened; else why not.
    const std::string& Error() const { return m_Error; }
    template<class T> T* Get(int localID) { return m_Loaded ? m_Loaded->Get<T>(kPath, localID) : nullptr; }

private:
    TemporaryFolder m_Folder;
    std::string m_Error;
    std::unique_ptr<LoadedBundle> m_Loaded;
};
