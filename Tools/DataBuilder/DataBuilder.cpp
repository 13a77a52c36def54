#include "Tools/DataBuilder/DataBuilder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <system_error>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctions/BinaryStreamReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/DataBuilder/FieldValues.h"
#include "Tools/DataBuilder/TextureSources.h"
#include "Tools/DataBuilder/MeshSources.h"

namespace
{
const char* const kMainDataPath = "mainData";
// Objects of "mainData" that are not global managers start after the managers' IDs.
const int32_t kFirstMainDataSceneID = ManagerContext::kFirstLevelManager + 1;

struct Failure
{
    std::string message;
};

[[noreturn]] void Fail(const std::string& sourceName, int line, const std::string& reason)
{
    throw Failure{ DescriptionError(sourceName, line, reason) };
}

// The manager-context slot a class fills in "mainData", or -1.
int GlobalManagerSlot(int classID)
{
    const ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kFirstLevelManager; ++slot)
        if (context.m_ManagerClassIDs[slot] == classID && classID >= 0)
            return slot;
    return -1;
}

bool IsGlobalManagerClass(int classID)
{
    return Object::IsClassDerivedFrom(classID, ClassID(GlobalGameManager));
}

bool IsLevelManagerClass(int classID)
{
    return Object::IsClassDerivedFrom(classID, ClassID(LevelGameManager));
}

// Where every described object goes.
struct PlacedObject
{
    const ObjectDescription* description;
    size_t fileIndex;
    int classID;
    int32_t localID;
    // Stands for the object's instance ID while its referrers are read back
    // outside their file: even, as instance IDs are, and one per object.
    int32_t token;
};

class BundleBuilder
{
public:
    explicit BundleBuilder(const BundleDescription& bundle) : m_Bundle(bundle) {}

    void Build(std::vector<BuiltFile>& files)
    {
        PlaceObjects();
        for (size_t f = 0; f < m_Bundle.files.size(); ++f)
            files.push_back(BuildFile(f));
    }

private:
    // Classes, local IDs and names, before any field is set: references may
    // point forward and into other files.
    void PlaceObjects()
    {
        for (size_t f = 0; f < m_Bundle.files.size(); ++f)
        {
            const FileDescription& file = m_Bundle.files[f];
            const bool mainData = file.path == kMainDataPath;
            std::map<int32_t, const ObjectDescription*> taken;
            auto take = [&](const ObjectDescription& object, int32_t localID) {
                std::map<int32_t, const ObjectDescription*>::const_iterator used = taken.find(localID);
                if (used != taken.end())
                    Fail(object.sourceName, object.line,
                         "local ID " + std::to_string(localID) + " of '" + file.path + "' is already taken by " +
                             used->second->className + " at " + used->second->sourceName + ":" +
                             std::to_string(used->second->line));
                taken[localID] = &object;
            };

            std::vector<PlacedObject> placed;
            for (const ObjectDescription& object : file.objects)
            {
                const int classID = Object::ClassIDOfNameString(object.className);
                const ClassRecord* record = classID >= 0 ? Object::FindClassRecord(classID) : nullptr;
                if (record == nullptr)
                    Fail(object.sourceName, object.line, "unknown class '" + object.className + "'");
                if (record->isAbstract)
                    Fail(object.sourceName, object.line, "class '" + object.className + "' is abstract");
                if (record->factory == nullptr)
                    Fail(object.sourceName, object.line,
                         "class '" + object.className + "' cannot be produced yet (it has no factory)");
                const int32_t token = static_cast<int32_t>(2 * (m_Placed.size() + placed.size() + 1));
                placed.push_back({ &object, f, classID, static_cast<int32_t>(object.localID), token });
            }

            // Explicit IDs first, then the managers' fixed places, then the rest in order.
            for (PlacedObject& object : placed)
                if (object.localID != 0)
                    take(*object.description, object.localID);
            if (mainData)
                for (PlacedObject& object : placed)
                {
                    const int slot = GlobalManagerSlot(object.classID);
                    if (object.localID == 0 && slot >= 0)
                    {
                        object.localID = slot + 1;
                        take(*object.description, object.localID);
                    }
                }
            int32_t next = mainData ? kFirstMainDataSceneID : 1;
            for (PlacedObject& object : placed)
                if (object.localID == 0)
                {
                    while (taken.count(next) != 0)
                        ++next;
                    object.localID = next;
                    take(*object.description, next);
                }

            CheckManagerOrder(placed);
            for (const PlacedObject& object : placed)
                Name(object);
            m_Placed.insert(m_Placed.end(), placed.begin(), placed.end());
        }
    }

    // The loader reads a file's level managers up to its first scene object.
    static void CheckManagerOrder(std::vector<PlacedObject> placed)
    {
        std::sort(placed.begin(), placed.end(),
                  [](const PlacedObject& a, const PlacedObject& b) { return a.localID < b.localID; });
        const PlacedObject* firstSceneObject = nullptr;
        for (const PlacedObject& object : placed)
        {
            if (IsGlobalManagerClass(object.classID))
                continue;
            if (!IsLevelManagerClass(object.classID))
            {
                if (firstSceneObject == nullptr)
                    firstSceneObject = &object;
                continue;
            }
            if (firstSceneObject != nullptr)
                Fail(object.description->sourceName, object.description->line,
                     "the level manager " + object.description->className + " (local ID " +
                         std::to_string(object.localID) + ") must come before the scene object " +
                         firstSceneObject->description->className + " (local ID " +
                         std::to_string(firstSceneObject->localID) + ")");
        }
    }

    void Name(const PlacedObject& object)
    {
        const ObjectDescription& description = *object.description;
        if (description.name.empty())
            return;
        std::map<std::string, PlacedObject>::const_iterator used = m_Names.find(description.name);
        if (used != m_Names.end())
            Fail(description.sourceName, description.line,
                 "the name '" + description.name + "' is already used at " + used->second.description->sourceName +
                     ":" + std::to_string(used->second.description->line));
        m_Names[description.name] = object;
    }

    // References from one file: to its own objects directly, to the other
    // files' objects through its external table, in the order first used.
    class FileReferences : public ReferenceResolver
    {
    public:
        FileReferences(const BundleBuilder& builder, size_t fileIndex, SerializedFileWriter& writer)
            : m_Builder(builder), m_FileIndex(fileIndex), m_Writer(writer) {}

        bool Resolve(const std::string& name, ReferenceTarget& target) override
        {
            std::map<std::string, PlacedObject>::const_iterator found = m_Builder.m_Names.find(name);
            if (found == m_Builder.m_Names.end())
                return false;
            const PlacedObject& object = found->second;
            target.localID = object.localID;
            target.classID = object.classID;
            target.fileIndex = 0;
            if (object.fileIndex != m_FileIndex)
            {
                const std::string& path = m_Builder.m_Bundle.files[object.fileIndex].path;
                std::map<std::string, int>::const_iterator known = m_External.find(path);
                if (known == m_External.end())
                {
                    SerializedFileWriter::ExternalReference reference;
                    reference.pathName = path;
                    known = m_External.insert(std::make_pair(path, m_Writer.AddExternalReference(reference))).first;
                }
                target.fileIndex = known->second;
            }
            return true;
        }

    private:
        const BundleBuilder& m_Builder;
        size_t m_FileIndex;
        SerializedFileWriter& m_Writer;
        std::map<std::string, int> m_External;
    };

    // References as the engine's reader takes them outside a file: the
    // referenced object's instance ID in the first word.
    class TokenReferences : public ReferenceResolver
    {
    public:
        explicit TokenReferences(const BundleBuilder& builder) : m_Builder(builder) {}

        bool Resolve(const std::string& name, ReferenceTarget& target) override
        {
            std::map<std::string, PlacedObject>::const_iterator found = m_Builder.m_Names.find(name);
            if (found == m_Builder.m_Names.end())
                return false;
            target.fileIndex = found->second.token;
            target.localID = 0;
            target.classID = found->second.classID;
            return true;
        }

    private:
        const BundleBuilder& m_Builder;
    };

    BuiltFile BuildFile(size_t fileIndex)
    {
        BuiltFile built;
        built.path = m_Bundle.files[fileIndex].path;
        SerializedFileWriter writer;
        FileReferences references(*this, fileIndex, writer);
        for (const PlacedObject& object : m_Placed)
        {
            if (object.fileIndex != fileIndex)
                continue;
            writer.AddObjectData(object.localID, object.classID, BuildObject(object, references));
            built.objects.push_back({ object.description->name, object.localID, object.classID });
        }
        if (!writer.WriteToVector(built.bytes))
            Fail(m_Bundle.files[fileIndex].sourceName, m_Bundle.files[fileIndex].line,
                 "'" + built.path + "' would be larger than a serialized file can be");
        return built;
    }

    // The object's bytes: its defaults as the engine writes them, with the
    // described fields replaced.
    std::vector<uint8_t> BuildObject(const PlacedObject& placed, ReferenceResolver& references)
    {
        const ObjectDescription& description = *placed.description;
        std::unique_ptr<Object, void (*)(Object*)> object(
            Object::ProduceObject(placed.classID, 0, nullptr, kCreateObjectDefault), &DestroySingleObject);
        if (!object)
            Fail(description.sourceName, description.line, "class '" + description.className + "' could not be produced");
        object->Reset();
        // A texture's pixels come from its source picture before its bytes
        // are taken.
        const bool isTexture = object->IsDerivedFromClassID(ClassID(Texture2D));
        if (isTexture)
        {
            std::string reason;
            int line = description.line;
            if (placed.classID != ClassID(Texture2D) && HasTextureSource(description))
                Fail(description.sourceName, description.line, "only a Texture2D is made from a source picture");
            if (!FillTextureFromSource(static_cast<Texture2D&>(*object), description, reason, line))
                Fail(description.sourceName, line, reason);
        }
        if (!description.meshSource.empty())
            FillMesh(description, static_cast<Mesh&>(*object));

        TypeTree tree;
        GenerateTypeTree(*object, tree);
        std::vector<uint8_t> bytes;
        WriteObjectToVector(*object, bytes);
        FieldValue values;
        if (!DecodeFieldValues(tree, bytes, values))
            Fail(description.sourceName, description.line,
                 "the bytes the engine writes for " + description.className + " do not follow its type tree");

        // The same values once more, with references as the read-back check
        // takes them.
        FieldValue checkValues = values;
        TokenReferences tokens(*this);
        for (const FieldAssignment& field : description.fields)
        {
            if (isTexture && IsTextureSourceField(field))
                continue;
            std::string reason;
            int line = field.line;
            if (!AssignField(values, description.className, field, references, reason, line) ||
                !AssignField(checkValues, description.className, field, tokens, reason, line))
                Fail(description.sourceName, line, reason);
        }
        EncodeFieldValues(values, bytes);

        // The engine's reader must take exactly these bytes.
        std::vector<uint8_t> check;
        EncodeFieldValues(checkValues, check);
        MemoryCacher cache(check);
        BinaryStreamReader reader(0);
        reader.Init(cache, 0, check.size());
        object->TransferRead(reader);
        const bool outOfRange = reader.IsOutOfRange();
        const uint64_t consumed = reader.End();
        if (outOfRange || consumed != check.size())
            Fail(description.sourceName, description.line,
                 "the engine reads " + std::to_string(consumed) + " of the " + std::to_string(check.size()) +
                     " bytes written for " + description.className);

        // What the object then writes shows what the player will hold: a
        // value its reader does not keep (an unknown key name, a flag out of
        // range, a field it recomputes) is refused.
        std::vector<uint8_t> rewritten;
        WriteObjectToVector(*object, rewritten);
        FieldValue reread;
        const bool sameShape = DecodeFieldValues(tree, rewritten, reread);
        for (const FieldAssignment& field : description.fields)
            if (!(isTexture && IsTextureSourceField(field)) && (!sameShape || !SameFieldValue(checkValues, reread, field)))
                Fail(description.sourceName, field.line,
                     "the engine reads '" + field.pathText + "' back as another value");
        return bytes;
    }

    static bool HasTextureSource(const ObjectDescription& description)
    {
        return std::any_of(description.fields.begin(), description.fields.end(), IsTextureSourceField);
    }

    // A mesh's channels from its text form or primitive, then its level and flags.
    static void FillMesh(const ObjectDescription& description, Mesh& mesh)
    {
        MeshSource source;
        std::string reason;
        if (description.meshSourceIsFile)
        {
            const std::filesystem::path path =
                std::filesystem::path(description.sourceName).parent_path() / description.meshSource;
            if (!ReadMeshSourceFile(path.string(), source, &reason))
                Fail(description.sourceName, description.line, reason);
        }
        else if (!MakePrimitiveMesh(description.meshSource, source))
        {
            Fail(description.sourceName, description.line,
                 "unknown primitive '" + description.meshSource + "' (quad, plane, cube, sphere or bar)");
        }
        if (!FillMeshFromSource(source, mesh, &reason))
            Fail(description.sourceName, description.line, "the mesh " + description.meshSource + " has " + reason);
        mesh.SetMeshCompression(description.meshCompression);
        mesh.SetMeshUsageFlags(description.meshUsageFlags);
    }

    const BundleDescription& m_Bundle;
    std::vector<PlacedObject> m_Placed;
    std::map<std::string, PlacedObject> m_Names;
};

// Produced objects pass through the manager context (a manager may enter
// itself there); whatever the host program had in it is put back.
class ManagerContextGuard
{
public:
    ManagerContextGuard() : m_Saved(GetManagerContext()) {}
    ~ManagerContextGuard() { GetManagerContext() = m_Saved; }

private:
    ManagerContext m_Saved;
};

bool WriteWholeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Objects are made and read back outside play: a script behaviour read
// back binds to no script and says nothing of it.
class NotPlayingGuard
{
public:
    NotPlayingGuard() : m_Playing(IsWorldPlaying()) { SetWorldPlaying(false); }
    ~NotPlayingGuard() { SetWorldPlaying(m_Playing); }
    NotPlayingGuard(const NotPlayingGuard&) = delete;
    NotPlayingGuard& operator=(const NotPlayingGuard&) = delete;

private:
    bool m_Playing;
};
}

void InitializeDataBuilderEngine()
{
    if (Object::IsClassDerivedFrom(ClassID(GameObject), ClassID(Object)))
        return;
    InitializeEngine();
}

bool BuildBundleFiles(const BundleDescription& bundle, std::vector<BuiltFile>& files, std::string* error)
{
    files.clear();
    ManagerContextGuard context;
    NotPlayingGuard notPlaying;
    try
    {
        BundleBuilder(bundle).Build(files);
    }
    catch (const Failure& failure)
    {
        files.clear();
        if (error)
            *error = failure.message;
        return false;
    }
    return true;
}

bool BuildBundle(const BundleDescription& bundle, const std::string& outDir, std::string* error)
{
    std::vector<BuiltFile> files;
    if (!BuildBundleFiles(bundle, files, error))
        return false;
    const std::filesystem::path data = std::filesystem::path(outDir) / "Data";
    std::error_code failed;
    std::filesystem::create_directories(data, failed);
    if (failed)
    {
        if (error)
            *error = data.string() + ": cannot be created (" + failed.message() + ")";
        return false;
    }
    for (const BuiltFile& file : files)
        if (!WriteWholeFile(data / file.path, file.bytes))
        {
            if (error)
                *error = (data / file.path).string() + ": cannot be written";
            return false;
        }
    return true;
}

bool CopyManagedAssemblies(const std::string& assemblyDir, const std::string& outDir, std::string* error)
{
    auto fail = [&](const std::string& message) {
        if (error)
            *error = message;
        return false;
    };
    std::error_code failed;
    std::vector<std::filesystem::path> assemblies;
    for (std::filesystem::directory_iterator entry(assemblyDir, failed), end; !failed && entry != end; entry.increment(failed))
    {
        const std::string name = entry->path().filename().string();
        if (entry->is_regular_file() && (EndsWith(name, ".dll") || EndsWith(name, ".dll.mdb")))
            assemblies.push_back(entry->path());
    }
    if (failed)
        return fail(assemblyDir + ": cannot be listed (" + failed.message() + ")");
    if (std::none_of(assemblies.begin(), assemblies.end(),
                     [](const std::filesystem::path& p) { return EndsWith(p.filename().string(), ".dll"); }))
        return fail(assemblyDir + ": holds no assemblies (*.dll)");

    const std::filesystem::path managed = std::filesystem::path(outDir) / "Data" / "Managed";
    std::filesystem::create_directories(managed, failed);
    if (failed)
        return fail(managed.string() + ": cannot be created (" + failed.message() + ")");
    std::sort(assemblies.begin(), assemblies.end());
    for (const std::filesystem::path& assembly : assemblies)
    {
        std::filesystem::copy_file(assembly, managed / assembly.filename(),
                                   std::filesystem::copy_options::overwrite_existing, failed);
        if (failed)
            return fail(assembly.string() + ": cannot be copied (" + failed.message() + ")");
    }
    // The runtime reads its configuration from Managed/mono.
    const std::filesystem::path config = std::filesystem::path(assemblyDir) / "mono";
    if (std::filesystem::is_directory(config, failed))
    {
        std::filesystem::copy(config, managed / "mono",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                              failed);
        if (failed)
            return fail(config.string() + ": cannot be copied (" + failed.message() + ")");
    }
    return true;
}
