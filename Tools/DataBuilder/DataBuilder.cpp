#include "Tools/DataBuilder/DataBuilder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include <mono/metadata/blob.h>
#include <mono/metadata/tokentype.h>

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/ExportGenerated/RegisterInternalCalls.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/AssemblyDigests.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctions/BinaryStreamReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Tools/DataBuilder/FieldValues.h"
#include "Tools/DataBuilder/FontSources.h"
#include "Tools/DataBuilder/TextureSources.h"
#include "Tools/DataBuilder/MeshSources.h"
#include "Tools/DataBuilder/ClipSources.h"
#include "Tools/DataBuilder/AudioClipSources.h"
#include "Runtime/Audio/AudioClip.h"
#include "Tools/DataBuilder/ShaderSources.h"
#include "Tools/DataBuilder/LightmapSources.h"
#include "Tools/DataBuilder/TerrainSources.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// The file in which global managers have fixed local IDs and other objects start behind them;
// PlaceObjects compares each file's path with it.
const char* const kMainDataPath = "mainData";
// Tokens stand for objects' instance IDs in the read-back check; the objects
// made for them take them as their IDs, far above those that files and
// run-time objects take.
const int32_t kFirstToken = 0x40000000;
// Objects of "mainData" that are not global managers start after the managers' IDs.
const int32_t kFirstMainDataSceneID = ManagerContext::kFirstLevelManager + 1;
// The built-in resources are found through their own table, not by shader name.
const char* const kBuiltinResourcesPath = "zorva default resources";
// Built-in shaders the engine finds by name in the shader registry (the
// cameras' depth textures); the other built-in ones are reached through the
// built-in resources only.
const char* const kRegisteredBuiltinShaders[] = { "Hidden/Camera-DepthTexture", "Hidden/Camera-DepthNormalTexture" };

// Thrown by Fail and caught in BuildBundleFiles, which turns it into a false return. No other
// exception type is caught there, so anything else passes on to the caller.
struct Failure
{
    // Already holds source, line and reason, so it goes into the caller's error string as it
    // stands.
    std::string message;
};

// Does not return, so callers use a value right after the test that would have refused it, with no
// else branch. Because it throws, the guards and the owned object on the stack put the engine's
// state back on the way out.
[[noreturn]] void Fail(const std::string& sourceName, int line, const std::string& reason)
{
    throw Failure{ DescriptionError(sourceName, line, reason) };
}

// The manager-context slot a class fills in "mainData", or -1.
int GlobalManagerSlot(int classID)
{
    const ManagerContext& context = GetManagerContext();
    // Only the slots below kFirstLevelManager are searched, so a level manager gives -1. The
    // classID >= 0 test keeps an unknown class from matching a slot that holds a negative class
    // ID.
    for (int slot = 0; slot < ManagerContext::kFirstLevelManager; ++slot)
        if (context.m_ManagerClassIDs[slot] == classID && classID >= 0)
            return slot;
    return -1;
}

// Goes by inheritance, whereas GlobalManagerSlot goes by the context's table of slots. A class can
// be a global manager here and still have no slot there.
bool IsGlobalManagerClass(int classID)
{
    return Object::IsClassDerivedFrom(classID, ClassID(GlobalGameManager));
}

// CheckManagerOrder uses this to tell the managers that must precede a file's scene objects from
// those objects.
bool IsLevelManagerClass(int classID)
{
    return Object::IsClassDerivedFrom(classID, ClassID(LevelGameManager));
}

// The first field, of the class or a class it derives from, whose type the
// runtime cannot resolve (a type of an assembly it was not given); "" when
// every field's type resolves. Such a class has no instances and lists no
// fields, so the fields are read from its image's metadata.
std::string UnresolvableScriptField(MonoClass* klass)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        // A base class can come from another assembly than the class derived from it, so the image
        // and its tables are fetched anew at each step up.
        MonoImage* image = mono_class_get_image(klass);
        const MonoTableInfo* types = mono_image_get_table_info(image, MONO_TABLE_TYPEDEF);
        const MonoTableInfo* fields = mono_image_get_table_info(image, MONO_TABLE_FIELD);
        // A type token holds the table's number in its top byte and the row, counted from 1, in
        // the lower 24 bits: 0x02000005 is row 5 of the type table.
        const uint32_t row = mono_class_get_type_token(klass) & 0xffffff;
        const uint32_t typeRows = uint32_t(mono_table_info_get_rows(types));
        // Such a row is no type definition of this image; the class is passed over and the walk
        // goes on with its parent.
        if (row == 0 || row > typeRows)
            continue;
        // The column gives the first field's row counted from 1, while the decoding calls count
        // rows from 0. That is why this type is read at row - 1 and the one after it at row.
        const uint32_t first = mono_metadata_decode_row_col(types, int(row - 1), MONO_TYPEDEF_FIELD_LIST);
        // A type's fields end where the next type's begin, and the last type's run to the end of
        // the table. With 10 field rows and a last type that starts at 8, end is 11 and the loop
        // visits 8, 9 and 10; a type without fields has first equal to end.
        const uint32_t end = row < typeRows ? mono_metadata_decode_row_col(types, int(row), MONO_TYPEDEF_FIELD_LIST)
                                            : uint32_t(mono_table_info_get_rows(fields)) + 1;
        for (uint32_t field = first; field < end; ++field)
        {
            uint32_t columns[MONO_FIELD_SIZE];
            mono_metadata_decode_row(fields, int(field - 1), columns, MONO_FIELD_SIZE);
            const char* signature = mono_metadata_blob_heap(image, columns[MONO_FIELD_SIGNATURE]);
            // The blob starts with its own length in a packed form; this call moves signature past
            // it. Without that step the length would be parsed as part of the type.
            mono_metadata_decode_blob_size(signature, &signature);
            // The blob opens with the field signature's marker.
            if (mono_metadata_parse_field_type(image, short(columns[MONO_FIELD_FLAGS]), signature + 1, &signature) == nullptr)
                return mono_metadata_string_heap(image, columns[MONO_FIELD_NAME]);
        }
    }
    // Also reached when every field type resolves and the runtime refuses the class for some other
    // reason; PrepareBehaviour then words its refusal without a field name.
    return std::string();
}

// Where every described object goes.
struct PlacedObject
{
    // Points into the caller's description. The address also serves as the object's key in the
    // atlas and shader source maps, so object vectors must not be resized during a build.
    const ObjectDescription* description;
    // Index into the bundle's files. FileReferences compares it with the file being built to
    // choose between a direct and an external reference.
    size_t fileIndex;
    int classID;
    // Zero until PlaceObjects has chosen an ID. After that it is unique within its file, but
    // objects of different files may share it.
    int32_t localID;
    // Stands for the object's instance ID while its referrers are read back
    // outside their file: even, as instance IDs are, and one per object. The
    // object made for the check of its referrers (a stand-in) takes it.
    int32_t token;
};

// Produced objects pass through the manager context (a manager may enter
// itself there); whatever the host program had in it is put back.
class ManagerContextGuard
{
public:
    // Copies the whole context and assigns it back, so all slots are restored together. The guards
    // nest: BuildBundleFiles holds one for the whole build, and BuildObject and GetStandIn each
    // hold one for a single object.
    ManagerContextGuard() : m_Saved(GetManagerContext()) {}
    ~ManagerContextGuard() { GetManagerContext() = m_Saved; }

private:
    ManagerContext m_Saved;
};

// The instance ID of the script manager StartDataBuilderScripting found or made.
int gScriptingManagerID = 0;

// Gives null unless the object is exactly a MonoManager and has its engine assembly loaded. A
// manager without that image cannot type script fields and therefore counts as none.
MonoManager* AsScriptingManager(Object* object)
{
    MonoManager* manager = object != nullptr && object->GetClassID() == ClassID(MonoManager) ? static_cast<MonoManager*>(object) : nullptr;
    return manager != nullptr && manager->GetEngineImage() != nullptr ? manager : nullptr;
}

// The script manager whose assemblies type script fields, or null: the one
// started for the builder while it exists, else one the host program keeps
// in the manager context.
MonoManager* FindScriptingManager()
{
    // The manager is kept by ID and looked up each time, so one that was destroyed in the meantime
    // is not reached through a stale pointer; the context is asked instead.
    if (MonoManager* started = AsScriptingManager(Object::FindInstanceInMemory(gScriptingManagerID)))
        return started;
    return AsScriptingManager(GetManagerPtrFromContext(ManagerContext::kMonoManager));
}

// Matches a bare field name only: a path into a record, or an element such as m_Scripts[0], does
// not count. If the field is assigned more than once, the first assignment is returned.
const FieldAssignment* FindAssignment(const ObjectDescription& description, const char* field)
{
    for (const FieldAssignment& assignment : description.fields)
        if (assignment.path.size() == 1 && assignment.path[0].field == field && assignment.path[0].indices.empty())
            return &assignment;
    return nullptr;
}

// Makes a value in the shape the parser gives. Numbers are passed as their digits, tuples and
// arrays with empty text and their items added afterwards. The line is carried along so that a
// refusal of a generated value still points at a line of the description.
DescribedValue DescribedText(DescribedValue::Kind kind, const std::string& text, int line)
{
    DescribedValue value;
    value.kind = kind;
    value.text = text;
    value.line = line;
    return value;
}

DescribedValue DescribedString(const std::string& text, int line)
{
    return DescribedText(DescribedValue::kString, text, line);
}

DescribedValue DescribedReference(const std::string& name, int line)
{
    return DescribedText(DescribedValue::kReference, name, line);
}

// Gives what a plain "field = value" line would: one path step without indices. pathText is filled
// too, because refusals quote it and IsSourceField compares it for text assets.
FieldAssignment DescribedField(const char* field, const DescribedValue& value)
{
    FieldAssignment assignment;
    assignment.path.push_back(FieldPathStep{ field, {} });
    assignment.pathText = field;
    assignment.value = value;
    assignment.line = value.line;
    return assignment;
}

// After an object is made or gone, the script manager's class bindings are
// the ones wrappers come from again (a described MonoManager replaces them).
class ScriptingBindingsGuard
{
public:
    // Accepts null for a builder without scripts and then does nothing at the end. The tables are
    // published in the destructor so that a thrown refusal leaves them right as well.
    explicit ScriptingBindingsGuard(MonoManager* scripting) : m_Scripting(scripting) {}
    ~ScriptingBindingsGuard()
    {
        if (m_Scripting != nullptr)
            m_Scripting->PublishClassIDTables();
    }
    ScriptingBindingsGuard(const ScriptingBindingsGuard&) = delete;
    ScriptingBindingsGuard& operator=(const ScriptingBindingsGuard&) = delete;

private:
    MonoManager* m_Scripting;
};

class BundleBuilder
{
public:
    // The script manager is looked up once, here. Null means a build without script fields, and
    // each method that uses m_Scripting tests for it.
    BundleBuilder(const BundleDescription& bundle, BundleLayout layout)
        : m_Bundle(bundle), m_Layout(layout), m_Scripting(FindScriptingManager()), m_StandInLoader(*this)
    {
    }
    ~BundleBuilder() { DestroyStandIns(); }
    BundleBuilder(const BundleBuilder&) = delete;
    BundleBuilder& operator=(const BundleBuilder&) = delete;

    // Everything is placed before the first file is built, because an object of the first file may
    // refer to one of the last. The files come out in the description's order; if a step throws,
    // those finished so far remain in the vector and the caller clears them.
    void Build(std::vector<BuiltFile>& files)
    {
        PlaceObjects();
        ReadShaderSources();
        for (size_t f = 0; f < m_Bundle.files.size(); ++f)
            files.push_back(BuildFile(f));
    }

private:
    // Objects the read-back check reaches through references are made on
    // demand from their descriptions (stand-ins): what a script field holds
    // reads back only when its object exists, of the right class, with its
    // managed object. Everything else goes to the loader there was before.
    class StandInLoader : public PersistentManagerInterface
    {
    public:
        // Takes the place of the loader installed so far and keeps it for requests that concern no
        // token. The destructor puts it back, so any loader installed in between has to be removed
        // first.
        explicit StandInLoader(BundleBuilder& builder) : m_Builder(builder), m_Previous(GetPersistentManagerInterface())
        {
            SetPersistentManagerInterface(this);
        }
        ~StandInLoader() override { SetPersistentManagerInterface(m_Previous); }
        StandInLoader(const StandInLoader&) = delete;
        StandInLoader& operator=(const StandInLoader&) = delete;

        Object* ReadObject(int instanceID) override
        {
            if (const PlacedObject* placed = m_Builder.FindPlacedByToken(instanceID))
                return m_Builder.GetStandIn(*placed);
            return m_Previous ? m_Previous->ReadObject(instanceID) : nullptr;
        }
        Object* ReadObjectThreaded(int instanceID) override { return ReadObject(instanceID); }
        bool CanLoadObject(int instanceID) override
        {
            return m_Builder.FindPlacedByToken(instanceID) != nullptr || (m_Previous && m_Previous->CanLoadObject(instanceID));
        }
        void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) override
        {
            if (m_Previous)
                m_Previous->MakeObjectUnpersistent(instanceID, mode);
        }
        int LocalIdentifierToInstanceID(int fileID, int pathID) override
        {
            return m_Previous ? m_Previous->LocalIdentifierToInstanceID(fileID, pathID) : 0;
        }
        void InstanceIDToLocalIdentifier(int instanceID, int& fileID, int& pathID) override
        {
            // Zeroed first, so the caller gets the null identifier when there is no earlier loader
            // to ask.
            fileID = 0;
            pathID = 0;
            if (m_Previous)
                m_Previous->InstanceIDToLocalIdentifier(instanceID, fileID, pathID);
        }

    private:
        BundleBuilder& m_Builder;
        PersistentManagerInterface* m_Previous;
    };

    // Classes, local IDs and names, before any field is set: references may
    // point forward and into other files.
    void PlaceObjects()
    {
        for (size_t f = 0; f < m_Bundle.files.size(); ++f)
        {
            const FileDescription& file = m_Bundle.files[f];
            const bool mainData = file.path == kMainDataPath;
            // Local IDs are unique per file only, so the map starts empty for each. It keeps the
            // owner of every ID so that the refusal can name where the ID was first taken.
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
                // The ID is negative for a name the engine does not know; a class ID without a
                // record ends in the same refusal.
                const int classID = Object::ClassIDOfNameString(object.className);
                const ClassRecord* record = classID >= 0 ? Object::FindClassRecord(classID) : nullptr;
                if (record == nullptr)
                    Fail(object.sourceName, object.line, "unknown class '" + object.className + "'");
                if (record->isAbstract)
                    Fail(object.sourceName, object.line, "class '" + object.className + "' is abstract");
                if (record->factory == nullptr)
                    Fail(object.sourceName, object.line,
                         "class '" + object.className + "' cannot be produced yet (it has no factory)");
                // Counts on across files: m_Placed holds the objects of the earlier files, placed
                // those of this one so far. With 3 objects placed before, the second object of
                // this file gets 0x40000000 + 2 * (3 + 1) = 0x40000008.
                const int32_t token = kFirstToken + static_cast<int32_t>(2 * (m_Placed.size() + placed.size()));
                placed.push_back({ &object, f, classID, static_cast<int32_t>(object.localID), token });
            }

            // Explicit IDs first, then the managers' fixed places, then the rest in order.
            for (PlacedObject& object : placed)
                if (object.localID != 0)
                    take(*object.description, object.localID);
            if (mainData)
                for (PlacedObject& object : placed)
                {
                    // Slot 2 gives local ID 3, as 0 means that no ID is set. An explicit ID takes
                    // precedence over the fixed place. Two managers of one class without IDs both
                    // ask for the same place, and take refuses the second.
                    const int slot = GlobalManagerSlot(object.classID);
                    if (object.localID == 0 && slot >= 0)
                    {
                        object.localID = slot + 1;
                        take(*object.description, object.localID);
                    }
                }
            // In "mainData" the count starts behind the managers' range even if some managers are
            // absent, so a scene object cannot land in a manager's place. Other files start at 1.
            int32_t next = mainData ? kFirstMainDataSceneID : 1;
            for (PlacedObject& object : placed)
                if (object.localID == 0)
                {
                    // Skips IDs that were given explicitly: with 1 and 3 taken in a level file,
                    // the next two objects get 2 and 4.
                    while (taken.count(next) != 0)
                        ++next;
                    object.localID = next;
                    take(*object.description, next);
                }

            // Needs the final IDs, since an explicit ID can put a level manager behind a scene
            // object.
            CheckManagerOrder(placed);
            // Name stores a copy of the placed object, so this has to wait until its local ID is
            // settled; a copy made earlier would give references the ID 0.
            for (const PlacedObject& object : placed)
                Name(object);
            m_Placed.insert(m_Placed.end(), placed.begin(), placed.end());
        }
        // Done after the last file, when m_Placed no longer grows and the indices are final.
        for (size_t i = 0; i < m_Placed.size(); ++i)
            m_ByToken[m_Placed[i].token] = i;
    }

    const PlacedObject* FindPlacedByToken(int token) const
    {
        if (!m_MakingStandIns)
            return nullptr;
        std::map<int32_t, size_t>::const_iterator found = m_ByToken.find(token);
        return found != m_ByToken.end() ? &m_Placed[found->second] : nullptr;
    }

    // Null for a name the bundle does not describe. The result points at the copy in m_Names, not
    // into m_Placed, so two placed objects are to be compared by description or token and not by
    // address.
    const PlacedObject* FindPlacedByName(const std::string& name) const
    {
        std::map<std::string, PlacedObject>::const_iterator found = m_Names.find(name);
        return found != m_Names.end() ? &found->second : nullptr;
    }

    // The loader reads a file's level managers up to its first scene object.
    static void CheckManagerOrder(std::vector<PlacedObject> placed)
    {
        // Sorts its own copy, taken by value, so the order in which the objects are later built
        // and written stays that of the description.
        std::sort(placed.begin(), placed.end(),
                  [](const PlacedObject& a, const PlacedObject& b) { return a.localID < b.localID; });
        const PlacedObject* firstSceneObject = nullptr;
        for (const PlacedObject& object : placed)
        {
            // Global managers are neither level managers nor scene objects here and may stand
            // anywhere in the order.
            if (IsGlobalManagerClass(object.classID))
                continue;
            if (!IsLevelManagerClass(object.classID))
            {
                // The scene object with the lowest ID is enough to judge by. With a scene object
                // at 5 and a level manager at 7 the file is refused, and the message names both.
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

    // Names are unique across the whole bundle, since a reference names no file. An object without
    // a name is placed and written all the same, but no @name reaches it.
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
        // Lives for one BuildFile call and enters the external files into that call's writer, so
        // the order in which objects are built settles the file indices.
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
            // Index 0 means the referring file itself; objects of other files get the index that
            // the writer gave their file.
            target.fileIndex = 0;
            if (object.fileIndex != m_FileIndex)
            {
                const std::string& path = m_Builder.m_Bundle.files[object.fileIndex].path;
                // Each file is entered once and its index remembered, however many references lead
                // to it.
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
        bool IsOfManagedClass(const std::string& name, const std::string& managedClass, std::string& describedAs) override
        {
            return const_cast<BundleBuilder&>(m_Builder).IsOfManagedClass(name, managedClass, describedAs);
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
            // The token travels in the file index, which is the first word encoded, and the second
            // word stays 0: the object with token 0x40000008 becomes the pair (0x40000008, 0).
            target.fileIndex = found->second.token;
            target.localID = 0;
            target.classID = found->second.classID;
            return true;
        }
        bool IsOfManagedClass(const std::string& name, const std::string& managedClass, std::string& describedAs) override
        {
            return const_cast<BundleBuilder&>(m_Builder).IsOfManagedClass(name, managedClass, describedAs);
        }

    private:
        const BundleBuilder& m_Builder;
    };

    BuiltFile BuildFile(size_t fileIndex)
    {
        BuiltFile built;
        built.path = m_Bundle.files[fileIndex].path;
        // Declared before the resolver, which holds a reference to it and adds external files
        // while the objects are being built.
        SerializedFileWriter writer;
        FileReferences references(*this, fileIndex, writer);
        // A memory stream has no resource images: a file of a web stream
        // keeps streamed clips' bytes inline.
        m_StreamedImage = m_Layout == kDataFolderLayout ? &built.streamedImage : nullptr;
        const FileDescription& description = m_Bundle.files[fileIndex];
        if (description.formatVersion != 0)
            writer.SetFormatVersion(description.formatVersion);
        if (description.hasTargetPlatform)
            writer.SetTargetPlatform(description.targetPlatform);
        // m_Placed keeps the description's order, so objects are written in that order whatever
        // their local IDs are.
        for (const PlacedObject& object : m_Placed)
        {
            if (object.fileIndex != fileIndex)
                continue;
            writer.AddObjectData(object.localID, object.classID, BuildObject(object, references));
            built.objects.push_back({ object.description->name, object.localID, object.classID });
        }
        // It points into this call's own result and must not be used after the loop.
        m_StreamedImage = nullptr;
        if (!writer.WriteToVector(built.bytes))
            Fail(m_Bundle.files[fileIndex].sourceName, m_Bundle.files[fileIndex].line,
                 "'" + built.path + "' would be larger than a serialized file can be");
        return built;
    }

    // --- Script behaviours
    // A behaviour takes the script its description names before anything
    // else, so that its type tree holds the script fields. Returns why it has
    // no managed instance (and so no script fields), or "".
    std::string PrepareBehaviour(Object& object, const ObjectDescription& description)
    {
        // The text returned further down refuses nothing by itself. Assign adds it in brackets
        // when a field cannot be found, to explain why a script field is unknown; the empty result
        // stands for "nothing to add".
        if (object.GetClassID() != ClassID(MonoBehaviour))
            return std::string();
        const FieldAssignment* script = FindAssignment(description, "m_Script");
        // Only a reference to a described MonoScript counts. A null, another kind of value or a
        // name of another class leaves the behaviour without a script, and it can still be written
        // with its own fields.
        const PlacedObject* target =
            script && script->value.kind == DescribedValue::kReference ? FindPlacedByName(script->value.text) : nullptr;
        if (target == nullptr || target->classID != ClassID(MonoScript))
            return "it names no script";
        if (m_Scripting == nullptr)
            return "the builder runs without the script runtime (give it the built assemblies with --managed)";
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
        // A field whose type the loaded assemblies cannot resolve leaves the
        // class without instances: the script is refused, by that field.
        MonoScript* scriptAsset = PPtr<MonoScript>::FromInstanceID(target->token);
        if (scriptAsset != nullptr && scriptAsset->GetClass() != nullptr && !mono_class_init(scriptAsset->GetClass()))
        {
            const std::string field = UnresolvableScriptField(scriptAsset->GetClass());
            Fail(description.sourceName, description.line,
                 "the script '" + scriptAsset->GetScriptClassName() + "' cannot be loaded: " +
                     (field.empty() ? std::string("the runtime refuses its class")
                                    : "the type of its field '" + field + "' is in no assembly the builder was given"));
        }
        behaviour.SetScript(PPtr<MonoScript>::FromInstanceID(target->token));
        if (behaviour.GetInstance() != nullptr)
            return std::string();
        // Taken from the script's described fields, so the message can give the name even though
        // no class was found for it.
        const FieldAssignment* className = FindAssignment(*target->description, "m_ClassName");
        return "its script's class '" + (className ? className->value.text : std::string()) +
               "' is no MonoBehaviour or ScriptableObject of the loaded assemblies";
    }

    // What a refusal calls the object's class: a bound behaviour by its script class.
    static std::string DescribedClassName(Object& object, const ObjectDescription& description)
    {
        // A behaviour with an instance has the script's fields in its type tree, so refusals name
        // the script class; without one, the fields are those of the plain engine class.
        if (object.GetClassID() == ClassID(MonoBehaviour))
        {
            MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
            if (behaviour.GetInstance() != nullptr)
                return behaviour.GetScriptClassName();
        }
        return description.className;
    }

    bool IsOfManagedClass(const std::string& name, const std::string& managedClass, std::string& describedAs)
    {
        const PlacedObject* placed = FindPlacedByName(name);
        // Nothing can be judged for an unknown name, which Resolve reports as missing, or without
        // a script runtime; the reference is then let through.
        if (placed == nullptr || m_Scripting == nullptr)
            return true;
        MonoObject* wrapper = ObjectToScriptingWrapper(GetStandIn(*placed));
        if (wrapper == nullptr)
        {
            describedAs = placed->description->className + " without a script class";
            return false;
        }
        MonoClass* klass = mono_object_get_class(wrapper);
        describedAs = mono_class_get_name(klass);
        // Compares bare class names up the chain, with namespaces left out: a Door derived from
        // MonoBehaviour passes for a field of type Door and for one of type MonoBehaviour.
        for (; klass != nullptr; klass = mono_class_get_parent(klass))
            if (managedClass == mono_class_get_name(klass))
                return true;
        return false;
    }

    // --- Objects and their values
    // The object's type tree and its values as the engine writes its defaults.
    static void DefaultValues(Object& object, const ObjectDescription& description, TypeTree& tree, FieldValue& values)
    {
        // The tree describes the object as it stands now, so a behaviour must have its script and
        // an asset its source content before this is called.
        GenerateTypeTree(object, tree);
        std::vector<uint8_t> bytes;
        WriteObjectToVector(object, bytes);
        // Catches a class that writes other fields than its type tree lists. Values decoded by
        // such a tree would be attached to the wrong fields.
        if (!DecodeFieldValues(tree, bytes, values))
            Fail(description.sourceName, description.line,
                 "the bytes the engine writes for " + description.className + " do not follow its type tree");
    }

    static void Assign(FieldValue& values, const std::string& className, const FieldAssignment& field,
                       ReferenceResolver& resolver, const ObjectDescription& description, const std::string& unbound)
    {
        std::string reason;
        // AssignField gets the line by reference and may move it to an item further down, so a
        // refusal inside a value that spans several lines can point at that item.
        int line = field.line;
        if (AssignField(values, className, field, resolver, reason, line))
            return;
        // The phrase " has no field " is 14 characters long, so for a class Door the first 4 + 14
        // = 18 characters are compared. The text has to stay the same as the one AssignField
        // writes, or the explanation is no longer added.
        if (!unbound.empty() && reason.compare(0, className.size() + 14, className + " has no field ") == 0)
            reason += " (" + unbound + ")";
        Fail(description.sourceName, line, reason);
    }

    // Reads the bytes as the engine reads an object outside a file; whether
    // exactly these bytes were taken.
    static bool ReadBack(Object& object, std::vector<uint8_t> bytes, uint64_t& consumed)
    {
        // The bytes come in by value, so reading cannot change the caller's copy.
        MemoryCacher cache(bytes);
        BinaryStreamReader reader(0);
        reader.Init(cache, 0, bytes.size());
        object.TransferRead(reader);
        const bool outOfRange = reader.IsOutOfRange();
        consumed = reader.End();
        // Both tests are needed: of 40 bytes, a reader that stops after 36 disagrees with the
        // layout just as one that wants 44 does.
        return !outOfRange && consumed == bytes.size();
    }

    Object* GetStandIn(const PlacedObject& placed)
    {
        if (Object* made = Object::FindInstanceInMemory(placed.token))
            return made;
        const ObjectDescription& description = *placed.description;
        // A manager made here does not stay in the context; scripts resolve
        // through the script manager.
        ManagerContextGuard context;
        if (m_Scripting != nullptr)
            SetManagerInContext(ManagerContext::kMonoManager, m_Scripting);
        ScriptingBindingsGuard bindings(m_Scripting);
        // The token is given as the instance ID, which is how a pointer made from the token leads
        // to this object.
        Object* object = Object::ProduceObject(placed.classID, placed.token, nullptr, kCreateObjectDefault);
        if (object == nullptr)
            Fail(description.sourceName, description.line, "class '" + description.className + "' could not be produced");
        // Entered before the steps that can refuse, so DestroyStandIns also reaches an object
        // whose filling was broken off.
        m_StandIns.push_back(placed.token);
        object->Reset();
        const std::string unbound = PrepareBehaviour(*object, description);
        if (placed.classID == ClassID(Shader))
            FillShaderFromSource(static_cast<Shader&>(*object), m_ShaderSources.at(&description), description);
        // A mesh stands in with its geometry: a terrain's detail prototypes are built from it.
        if (!description.meshSource.empty())
            FillMesh(description, static_cast<Mesh&>(*object));
        // A terrain stands in as it is built, its heights from its sources:
        // a behaviour's field that names it reads it back whole.
        if (placed.classID == ClassID(TerrainData))
            PrepareTerrainData(static_cast<TerrainData&>(*object));
        TypeTree tree;
        FieldValue values;
        DefaultValues(*object, description, tree, values);
        TokenReferences tokens(*this);
        const std::string className = DescribedClassName(*object, description);
        for (const FieldAssignment& field : description.fields)
            if (!IsSourceField(*object, field))
                Assign(values, className, field, tokens, description, unbound);
        std::vector<uint8_t> bytes;
        EncodeFieldValues(values, bytes);
        uint64_t consumed = 0;
        // The result is not looked at: BuildObject makes the same check when the object's own file
        // is built, and refuses it there.
        ReadBack(*object, bytes, consumed);
        // A script asset finds its class once its fields are there.
        if (placed.classID == ClassID(MonoScript))
            static_cast<MonoScript*>(object)->Rebuild();
        return object;
    }

    void DestroyStandIns()
    {
        // Nothing more is made while they go.
        m_MakingStandIns = false;
        // Goes from the latest to the earliest. The objects are looked up by ID, as nothing else
        // here keeps hold of them.
        for (std::vector<int>::reverse_iterator id = m_StandIns.rbegin(); id != m_StandIns.rend(); ++id)
            DestroySingleObject(Object::FindInstanceInMemory(*id));
        m_StandIns.clear();
        // No ScriptingBindingsGuard covers the loop above, so the bindings are published here
        // directly.
        if (m_Scripting != nullptr)
            m_Scripting->PublishClassIDTables();
    }

    // The object's bytes: its defaults as the engine writes them, with the
    // described fields replaced.
    std::vector<uint8_t> BuildObject(const PlacedObject& placed, ReferenceResolver& references)
    {
        const ObjectDescription& description = *placed.description;
        // Declared before the object, so that both are put back after it is gone.
        ManagerContextGuard context;
        ScriptingBindingsGuard bindings(m_Scripting);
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
            // Classes derived from Texture2D take this branch too; they are refused here when they
            // name a source.
            if (placed.classID != ClassID(Texture2D) && HasTextureSource(description))
                Fail(description.sourceName, description.line, "only a Texture2D is made from a source picture");
            // There are three cases: a font's atlas, a lightmap baked from the description of the
            // bundle, and everything else, a texture without a source included, which is left to
            // FillTextureFromSource.
            const FieldAssignment* source = FindTextureSource(description);
            std::string fontName;
            if (source != nullptr && IsFontTextureSource(source->value, &fontName))
            {
                if (!FillTextureFromAtlas(static_cast<Texture2D&>(*object), FontAtlasNamed(fontName, description, *source)))
                    Fail(description.sourceName, source->line, "the texture cannot hold the font's glyphs");
            }
            else if (source != nullptr && IsLightmapTextureSource(source->value, nullptr))
            {
                if (!BakeLightmapTexture(static_cast<Texture2D&>(*object), description, source->value, m_Bundle, reason))
                    Fail(description.sourceName, source->line, reason);
            }
            else if (!FillTextureFromSource(static_cast<Texture2D&>(*object), description, reason, line))
                Fail(description.sourceName, line, reason);
        }
        if (placed.classID == ClassID(AudioClip))
        {
            std::string reason;
            int line = description.line;
            if (!FillAudioClipFromSource(static_cast<AudioClip&>(*object), description, reason, line))
                Fail(description.sourceName, line, reason);
        }
        // AtlasOf renders a font once and keeps the result, so the font's glyph data and its
        // texture's pixels agree whichever of the two objects is built first.
        if (!description.fontFace.empty())
            FillFontFromAtlas(static_cast<Font&>(*object), AtlasOf(description));
        if (!description.meshSource.empty())
            FillMesh(description, static_cast<Mesh&>(*object));
        // Kept past the filling because ClipHoldsSource compares the clip read back with it
        // further down.
        ClipSource clipSource;
        if (!description.clipSource.empty())
            FillClip(description, static_cast<AnimationClip&>(*object), clipSource);
        if (placed.classID == ClassID(Shader))
            FillShaderFromSource(static_cast<Shader&>(*object), m_ShaderSources.at(&description), description);
        if (placed.classID == ClassID(TerrainData))
            PrepareTerrainData(static_cast<TerrainData&>(*object));
        if (placed.classID == ClassID(TextAsset))
            FillTextAssetFromSource(static_cast<TextAsset&>(*object), description);
        // Binds the script as the last step before the type tree is generated; bound later, the
        // script's fields would be missing from both the tree and the defaults.
        const std::string unbound = PrepareBehaviour(*object, description);

        TypeTree tree;
        FieldValue values;
        DefaultValues(*object, description, tree, values);

        // The same values once more, with references as the read-back check
        // takes them.
        FieldValue checkValues = values;
        // Both sets of values start from the same defaults and differ only in how references are
        // encoded.
        TokenReferences tokens(*this);
        const std::string className = DescribedClassName(*object, description);
        // A copy, because the two calls below add generated fields. Those are then assigned,
        // encoded and checked just as if the description had contained them.
        std::vector<FieldAssignment> fields = description.fields;
        if (placed.classID == ClassID(ScriptMapper))
            AddShaderRegistry(description, fields);
        if (placed.classID == ClassID(AssetBundle))
            AddBundleTables(placed, fields);
        for (const FieldAssignment& field : fields)
        {
            if (IsSourceField(*object, field))
                continue;
            // Assigned to both sets so that each has the same fields. A reference takes two
            // four-byte words in either form, so the sizes agree and a check of one layout holds
            // for the other.
            Assign(values, className, field, references, description, unbound);
            Assign(checkValues, className, field, tokens, description, unbound);
        }
        std::vector<uint8_t> bytes;
        EncodeFieldValues(values, bytes);

        // The engine's reader must take exactly these bytes.
        std::vector<uint8_t> check;
        // The token form is the one read, since outside a file the reader takes the first word for
        // an instance ID; a file index there would lead to an unrelated object or to none.
        EncodeFieldValues(checkValues, check);
        uint64_t consumed = 0;
        if (!ReadBack(*object, check, consumed))
            Fail(description.sourceName, description.line,
                 "the engine reads " + std::to_string(consumed) + " of the " + std::to_string(check.size()) +
                     " bytes written for " + description.className);
        // Has to follow the read-back, because the terrain sources are applied to a terrain that
        // already holds its fields. The bytes encoded above are replaced by what the terrain then
        // writes.
        if (placed.classID == ClassID(TerrainData))
            bytes = BuildTerrainBytes(static_cast<TerrainData&>(*object), description, tree, references);
        // A clip read back holds its description's curves and events.
        std::string difference;
        if (!description.clipSource.empty() && !ClipHoldsSource(clipSource, static_cast<AnimationClip&>(*object), &difference))
            Fail(description.sourceName, description.line, "the clip " + description.clipSource + " reads back with " + difference);

        // What the object then writes shows what the player will hold: a
        // value its reader does not keep (an unknown key name, a flag out of
        // range, a field it recomputes, a reference to an object of another
        // class) is refused.
        std::vector<uint8_t> rewritten;
        WriteObjectToVector(*object, rewritten);
        FieldValue reread;
        // If the rewritten bytes no longer fit the type tree, nothing can be compared and the
        // first field that is no source line is refused.
        const bool sameShape = DecodeFieldValues(tree, rewritten, reread);
        // Compares the assigned fields, generated ones included, in token form, as the object was
        // read with tokens. Source lines are left out because they have no counterpart among the
        // serialized fields.
        for (const FieldAssignment& field : fields)
            if (!IsSourceField(*object, field) && (!sameShape || !SameFieldValue(checkValues, reread, field)))
                Fail(description.sourceName, field.line,
                     "the engine reads '" + field.pathText + "' back as another value");
        // Comes last because the read-back takes the record with the sound's bytes inline;
        // afterwards the record holds only their place in the image.
        if (placed.classID == ClassID(AudioClip))
            MoveIntoStreamedImage(static_cast<AudioClip&>(*object), bytes);
        return bytes;
    }

    // A clip streamed from the resource image (m_Stream 2) keeps the range
    // of its bytes there: its record ends with "ri_size" and "ri_offset"
    // instead of the size, the bytes and their padding.
    void MoveIntoStreamedImage(const AudioClip& clip, std::vector<uint8_t>& bytes)
    {
        const uint32_t size = clip.GetAudioData().size();
        // The bytes stay inline if the clip is not streamed this way, if it is empty, or if the
        // layout keeps no image beside the file, in which case the pointer is null.
        if (clip.GetStream() != 2 || size == 0 || m_StreamedImage == nullptr)
            return;
        // The tail is the size word, the bytes and the padding up to a multiple of four. For 10
        // bytes it is 4 + 10 + 2 = 16; for 12 bytes the outer % 4 turns a padding of 4 into 0, and
        // the tail is 16 as well.
        const size_t tail = 4 + size + (4 - size % 4) % 4;
        if (bytes.size() < tail)
            return;
        const size_t start = bytes.size() - tail;
        // Taken before the insertion, so it is the place where this clip begins. Clips follow one
        // another without padding: after a first clip of 10 bytes the second has offset 10.
        const uint32_t offset = static_cast<uint32_t>(m_StreamedImage->size());
        // The 4 skips the size word, and the padding is left behind, so the image holds the
        // encoded bytes alone.
        m_StreamedImage->insert(m_StreamedImage->end(), bytes.begin() + static_cast<long>(start) + 4,
                                bytes.begin() + static_cast<long>(start) + 4 + size);
        bytes.resize(start);
        // Written with the lowest byte first, size before offset: a size of 10 becomes 0A 00 00
        // 00. For that clip the 16 bytes of the tail shrink to 8.
        for (uint32_t value : { size, offset })
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }

    // A terrain's pseudo-fields go through the engine's terrain classes
    // once its serialized fields are read in; its bytes are then what the
    // terrain writes, with the references the read-back check gave as
    // tokens turned into the file's own.
    std::vector<uint8_t> BuildTerrainBytes(TerrainData& terrain, const ObjectDescription& description, const TypeTree& tree,
                                           ReferenceResolver& references)
    {
        std::string reason;
        int line = description.line;
        // Lets the terrain code get from an instance ID it meets in the terrain to the description
        // of that object. An ID that is no token of this bundle gives null.
        const DescribedObjectLookup described = [this](int instanceID) -> const ObjectDescription* {
            std::map<int32_t, size_t>::const_iterator found = m_ByToken.find(instanceID);
            return found != m_ByToken.end() ? m_Placed[found->second].description : nullptr;
        };
        if (!ApplyTerrainSources(terrain, description, described, reason, line))
            Fail(description.sourceName, line, reason);
        // The object is written out again because the sources change data that the assigned values
        // do not contain.
        std::vector<uint8_t> written;
        WriteObjectToVector(terrain, written);
        FieldValue values;
        if (!DecodeFieldValues(tree, written, values))
            Fail(description.sourceName, description.line,
                 "the bytes the engine writes for " + description.className + " do not follow its type tree");
        // The terrain was read with tokens in its reference fields and writes them out again; left
        // in place, they would stand in the file as file indices.
        ReferencesFromTokens(values, references, description);
        std::vector<uint8_t> bytes;
        EncodeFieldValues(values, bytes);
        return bytes;
    }

    void ReferencesFromTokens(FieldValue& value, ReferenceResolver& references, const ObjectDescription& description) const
    {
        const TypeTree& node = *value.type;
        // A reference is recognised by its type name and its shape of two four-byte children.
        // Everything else is walked into, so references inside records and arrays are found too.
        const bool reference = node.m_Type.compare(0, 5, "PPtr<") == 0 && value.children.size() == 2 &&
                               value.children[0].bytes.size() == 4 && value.children[1].bytes.size() == 4;
        if (!reference)
        {
            for (FieldValue& child : value.children)
                ReferencesFromTokens(child, references, description);
            return;
        }
        const std::vector<uint8_t>& word = value.children[0].bytes;
        // Puts the word together from its lowest byte up: 08 00 00 40 is 0x40000008, the token of
        // the fifth object placed.
        const int32_t token = static_cast<int32_t>(uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 |
                                                   uint32_t(word[3]) << 24);
        // A null reference stays as the engine wrote it.
        if (token == 0)
            return;
        std::map<int32_t, size_t>::const_iterator found = m_ByToken.find(token);
        ReferenceTarget target;
        // Resolve goes by name, so a token whose object has no name is refused like an ID that is
        // no token at all.
        if (found == m_ByToken.end() || !references.Resolve(m_Placed[found->second].description->name, target))
            Fail(description.sourceName, description.line,
                 "the " + description.className + " refers to an object the bundle does not describe");
        // File index first, then local ID, each with its lowest byte first. The words keep their
        // size, so nothing behind them moves.
        const uint32_t words[2] = { static_cast<uint32_t>(target.fileIndex), static_cast<uint32_t>(target.localID) };
        for (int i = 0; i < 2; ++i)
            for (int b = 0; b < 4; ++b)
                value.children[i].bytes[b] = static_cast<uint8_t>(words[i] >> (8 * b));
    }

    // --- Text assets
    // A text asset takes its bytes as they are from the file its `source`
    // names (beside the description), whatever they hold: zeros, bytes that
    // are no UTF-8, nothing at all.
    static const FieldAssignment* FindTextSource(const ObjectDescription& description)
    {
        return FindAssignment(description, "source");
    }

    static void FillTextAssetFromSource(TextAsset& asset, const ObjectDescription& description)
    {
        const FieldAssignment* source = FindTextSource(description);
        if (source == nullptr)
            return;
        // An empty name would join to the description's folder itself, so it is refused before the
        // path is put together.
        if (source->value.kind != DescribedValue::kString || source->value.text.empty())
            Fail(description.sourceName, source->line, "a text asset's source is the name of the file it holds");
        // Both would set the same text, and the field assigned later would silently replace the
        // file's bytes.
        if (FindAssignment(description, "m_Script") != nullptr)
            Fail(description.sourceName, source->line, "a text asset takes its text from its source or from m_Script, not both");
        // Relative to the folder of the description that contains the object, not to the current
        // folder. An absolute source replaces that folder, as joining paths does.
        const std::filesystem::path path = std::filesystem::path(description.sourceName).parent_path() / source->value.text;
        std::string bytes;
        if (!ReadFileToString(bytes, path.string()))
            Fail(description.sourceName, source->line, path.string() + ": cannot be read");
        asset.SetScript(bytes, true);
    }

    // A texture's source picture and a shader's source text are none of their fields.
    static bool IsSourceField(const Object& object, const FieldAssignment& field)
    {
        // Fields named here are kept from AssignField, which would not find them in the type tree,
        // and from the final comparison. Class IDs are compared exactly, except for textures:
        // there a derived class counts too, so that its source line is recognised as one.
        if (object.GetClassID() == ClassID(TextAsset))
            return field.pathText == "source";
        if (object.GetClassID() == ClassID(TerrainData))
            return IsTerrainSourceField(field);
        if (object.IsDerivedFromClassID(ClassID(Texture2D)))
            return IsTextureSourceField(field);
        if (object.GetClassID() == ClassID(Shader))
            return IsShaderSourceField(field);
        if (object.GetClassID() == ClassID(AudioClip))
            return IsAudioClipSourceField(field);
        if (object.GetClassID() == ClassID(AssetBundle))
            return IsBundleSourceField(field);
        return false;
    }

    // --- Asset bundles
    // A bundle's own lines: "assets" lists its assets, each an @object
    // (under its m_Name, else its description name) or ("name", @object);
    // "mainAsset" names the main asset.
    static bool IsBundleSourceField(const FieldAssignment& field)
    {
        return field.path.size() == 1 && field.path[0].indices.empty() &&
               (field.path[0].field == "assets" || field.path[0].field == "mainAsset");
    }

    // The name an asset listed as @object goes under.
    std::string AssetName(const std::string& objectName) const
    {
        // A mesh described with name=Crate and no m_Name, or an empty one, goes under "Crate",
        // which AddBundleTables then turns into "crate".
        const PlacedObject* placed = FindPlacedByName(objectName);
        const FieldAssignment* name = placed ? FindAssignment(*placed->description, "m_Name") : nullptr;
        return name != nullptr && name->value.kind == DescribedValue::kString && !name->value.text.empty() ? name->value.text
                                                                                                             : objectName;
    }

    // Finds references at any depth and keeps duplicates, which PreloadRange drops: the value [
    // (4, @Camera.Transform) ] gives Camera.Transform.
    static void CollectReferences(const DescribedValue& value, std::vector<std::string>& names)
    {
        if (value.kind == DescribedValue::kReference)
            names.push_back(value.text);
        for (const DescribedValue& item : value.items)
            CollectReferences(item, names);
    }

    // The asset and every object of the bundle it reaches through described
    // references, the asset first, then in the order reached.
    std::vector<std::string> PreloadRange(const std::string& asset, const PlacedObject& bundle) const
    {
        std::vector<std::string> range{ asset };
        std::set<std::string> seen{ asset };
        // The list is also the queue of objects still to be visited. It grows during the walk, so
        // it is gone through by index. For a Camera and a Camera.Transform that refer to each
        // other it ends as those two, since seen stops the way back.
        for (size_t next = 0; next < range.size(); ++next)
        {
            // Not null: AddBundleTables has checked the asset's name, and every other name was
            // found before it was added.
            const PlacedObject* placed = FindPlacedByName(range[next]);
            std::vector<std::string> referenced;
            // Source lines count like any other field, so a texture with source = ("font", @Text)
            // brings the font along.
            for (const FieldAssignment& field : placed->description->fields)
                CollectReferences(field.value, referenced);
            for (const std::string& target : referenced)
            {
                const PlacedObject* found = FindPlacedByName(target);
                // The bundle object is left out, so an asset that refers to it does not draw the
                // table of contents into its own stretch. Names that are not described are passed
                // over here.
                if (found != nullptr && found->description != bundle.description && seen.insert(target).second)
                    range.push_back(target);
            }
        }
        return range;
    }

    // What a bundle's table of contents holds, from its assets: the preload
    // table with one stretch per asset (and one for the main asset), the
    // container under lower-cased names in name order, the main asset, and
    // the script classes of the bundle's script assets with the properties
    // hashes they were built with. A table the description gives itself
    // (a damaged bundle) is kept as given.
    void AddBundleTables(const PlacedObject& bundle, std::vector<FieldAssignment>& fields)
    {
        const ObjectDescription& description = *bundle.description;
        const int line = description.line;
        // Looks at the first path step alone, so even a line for a part of a table, such as
        // m_Container[0], keeps the generated one out.
        auto given = [&](const char* name) {
            return std::any_of(fields.begin(), fields.end(), [&](const FieldAssignment& field) {
                return !field.path.empty() && field.path[0].field == name;
            });
        };
        auto number = [&](int64_t value) { return DescribedText(DescribedValue::kNumber, std::to_string(value), line); };
        auto tuple = [&](std::vector<DescribedValue> items) {
            DescribedValue value = DescribedText(DescribedValue::kTuple, "", line);
            value.items = std::move(items);
            return value;
        };
        // Returns the name only after making sure that the bundle describes it; PreloadRange
        // relies on that for its first entry.
        auto reference = [&](const DescribedValue& value, int at) -> std::string {
            if (value.kind != DescribedValue::kReference || FindPlacedByName(value.text) == nullptr)
                Fail(description.sourceName, at, "a bundle's asset is an @object of the bundle");
            return value.text;
        };

        DescribedValue table = DescribedText(DescribedValue::kArray, "", line);
        // Adds the asset's stretch to the preload table and returns its record (first index,
        // count, asset). With 5 entries in the table, an asset that reaches two more objects gives
        // (5, 3, @asset). Objects shared by several assets are repeated in each stretch.
        auto addRange = [&](const std::string& asset) {
            const std::vector<std::string> range = PreloadRange(asset, bundle);
            const int64_t first = static_cast<int64_t>(table.items.size());
            for (const std::string& name : range)
                table.items.push_back(DescribedReference(name, line));
            return tuple({ number(first), number(static_cast<int64_t>(range.size())), DescribedReference(asset, line) });
        };

        std::vector<std::pair<std::string, DescribedValue> > entries;
        if (const FieldAssignment* assets = FindAssignment(description, "assets"))
        {
            if (assets->value.kind != DescribedValue::kArray)
                Fail(description.sourceName, assets->line, "a bundle's assets are an array");
            for (const DescribedValue& item : assets->value.items)
            {
                // Tells ("Hero", @Hero.Prefab) from a bare @Crate. A tuple of any other shape is
                // passed on whole and refused by reference, as it is no reference itself.
                const bool named = item.kind == DescribedValue::kTuple && item.items.size() == 2 &&
                                   item.items[0].kind == DescribedValue::kString;
                const std::string object = reference(named ? item.items[1] : item, item.line);
                // The stretch is added while the assets are read, so the preload table follows the
                // order of the "assets" line although the container is sorted afterwards. The
                // indices in the records stay right, because only the entries move.
                entries.push_back(std::make_pair(ToLowerString(named ? item.items[0].text : AssetName(object)), addRange(object)));
            }
        }
        // A stable sort, so assets whose lower-cased names are equal keep the order in which they
        // were listed.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const std::pair<std::string, DescribedValue>& a, const std::pair<std::string, DescribedValue>& b) {
                             return a.first < b.first;
                         });
        DescribedValue container = DescribedText(DescribedValue::kArray, "", line);
        for (const std::pair<std::string, DescribedValue>& entry : entries)
            container.items.push_back(tuple({ DescribedString(entry.first, line), entry.second }));

        // A bundle without a main asset gets the record (0, 0, null). One with a main asset gets a
        // further stretch for it, even if the asset is listed under "assets" as well.
        DescribedValue mainAsset = tuple({ number(0), number(0), DescribedText(DescribedValue::kNull, "", line) });
        if (const FieldAssignment* main = FindAssignment(description, "mainAsset"))
            mainAsset = addRange(reference(main->value, main->line));

        // The scripts the bundle was built against, as the engine reads them.
        DescribedValue scripts = DescribedText(DescribedValue::kArray, "", line);
        // Goes over the scripts of all files, not just of the file that holds the bundle object.
        for (const PlacedObject& placed : m_Placed)
        {
            if (placed.classID != ClassID(MonoScript))
                continue;
            const MonoScript& script = static_cast<const MonoScript&>(*GetStandIn(placed));
            scripts.items.push_back(tuple({ DescribedString(script.GetScriptClassName(), line),
                                            DescribedString(script.GetNameSpace(), line),
                                            DescribedString(script.GetAssemblyName(), line),
                                            number(script.GetPropertiesHash()) }));
        }

        const std::pair<const char*, DescribedValue> tables[] = {
            { "m_PreloadTable", table },
            { "m_Container", container },
            { "m_MainAsset", mainAsset },
            { "m_ScriptCompatibility", scripts },
        };
        // Asked for each table on its own: a description that gives m_Container itself still gets
        // the other three.
        for (const std::pair<const char*, DescribedValue>& made : tables)
            if (!given(made.first))
                fields.push_back(DescribedField(made.first, made.second));
    }

    // Every shader text is read and parsed before any object is made: the
    // registry names shaders by the names their texts give.
    void ReadShaderSources()
    {
        for (const PlacedObject& placed : m_Placed)
        {
            if (placed.classID != ClassID(Shader))
                continue;
            const ObjectDescription& description = *placed.description;
            std::string reason;
            int line = description.line;
            // Makes the entry for each Shader of the bundle. BuildObject, GetStandIn and
            // AddShaderRegistry look it up with at(), so this has to be finished before any of
            // them runs.
            if (!ReadShaderSource(description, m_ShaderSources[&description], reason, line))
                Fail(description.sourceName, line, reason);
        }
    }

    // A registry that does not list its shaders itself lists every shader
    // of the bundle outside the built-in resources, under its text's name.
    void AddShaderRegistry(const ObjectDescription& description, std::vector<FieldAssignment>& fields) const
    {
        // Any path that begins with m_Shaders counts as a list of the description's own, and then
        // nothing is added.
        for (const FieldAssignment& field : fields)
            if (!field.path.empty() && field.path[0].field == "m_Shaders")
                return;
        FieldAssignment registry;
        registry.path = { FieldPathStep{ "m_Shaders", {} }, FieldPathStep{ "m_ObjectToName", {} } };
        registry.pathText = "m_Shaders.m_ObjectToName";
        registry.line = description.line;
        registry.value.kind = DescribedValue::kArray;
        registry.value.line = description.line;
        for (const PlacedObject& placed : m_Placed)
        {
            if (placed.classID != ClassID(Shader))
                continue;
            // In the built-in resources only the shaders of the short list pass; a shader in any
            // other file is listed whatever its name is.
            if (m_Bundle.files[placed.fileIndex].path == kBuiltinResourcesPath &&
                std::find(std::begin(kRegisteredBuiltinShaders), std::end(kRegisteredBuiltinShaders),
                          m_ShaderSources.at(placed.description).name) == std::end(kRegisteredBuiltinShaders))
                continue;
            // The entry refers to the shader by its object name, so a shader without one could not
            // be pointed at.
            if (placed.description->name.empty())
                Fail(placed.description->sourceName, placed.description->line,
                     "a shader of the bundle needs a name= for the shader registry of " + description.sourceName + ":" +
                         std::to_string(description.line) + " to list it");
            DescribedValue reference;
            reference.kind = DescribedValue::kReference;
            reference.text = placed.description->name;
            reference.line = description.line;
            DescribedValue name;
            name.kind = DescribedValue::kString;
            name.text = m_ShaderSources.at(placed.description).name;
            name.line = description.line;
            // One entry is the pair of the shader's reference and the name that its text gives,
            // which need not be the object's own name.
            DescribedValue entry;
            entry.kind = DescribedValue::kTuple;
            entry.line = description.line;
            entry.items = { reference, name };
            registry.value.items.push_back(entry);
        }
        fields.push_back(registry);
    }

    static bool HasTextureSource(const ObjectDescription& description)
    {
        return std::any_of(description.fields.begin(), description.fields.end(), IsTextureSourceField);
    }

    static const FieldAssignment* FindTextureSource(const ObjectDescription& description)
    {
        // The first source line counts. BuildObject uses its value to choose the kind of source
        // and its line for refusals.
        for (const FieldAssignment& field : description.fields)
            if (IsTextureSourceField(field))
                return &field;
        return nullptr;
    }

    // A font's glyphs, rendered once for the font and its texture.
    const FontAtlas& AtlasOf(const ObjectDescription& description)
    {
        // Kept per font object: two fonts with the same face and size are rendered separately.
        std::map<const ObjectDescription*, FontAtlas>::const_iterator made = m_Atlases.find(&description);
        if (made != m_Atlases.end())
            return made->second;
        std::filesystem::path face(description.fontFace);
        if (face.is_relative())
            face = std::filesystem::path(description.sourceName).parent_path() / face;
        std::vector<uint32_t> characters;
        std::string reason;
        FontAtlas atlas;
        // The ranges are parsed first, and the face is not opened if they are wrong; whichever
        // step fails leaves its reason.
        if (!ParseCharacterRanges(description.fontCharacters, characters, reason) ||
            !RasterizeFont(face.string(), description.fontPixelSize, characters, atlas, reason))
            Fail(description.sourceName, description.line, reason);
        // A std::map does not move its elements when others are added, so the returned reference
        // holds as long as the builder.
        return m_Atlases[&description] = std::move(atlas);
    }

    // The atlas of the font a texture's source names.
    const FontAtlas& FontAtlasNamed(const std::string& name, const ObjectDescription& texture, const FieldAssignment& source)
    {
        std::map<std::string, PlacedObject>::const_iterator found = m_Names.find(name);
        // Names cover the whole bundle, so the font may be in another file or come after the
        // texture. A font without a face has no atlas and is refused with the line of the
        // texture's source.
        if (found == m_Names.end() || found->second.classID != ClassID(Font) || found->second.description->fontFace.empty())
            Fail(texture.sourceName, source.line, "'" + name + "' is not a font made from a face (face=)");
        return AtlasOf(*found->second.description);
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
                 "unknown primitive '" + description.meshSource + "' (quad, plane, cube, sphere, bar, cylinder or capsule)");
        }
        if (!FillMeshFromSource(source, mesh, &reason))
            Fail(description.sourceName, description.line, "the mesh " + description.meshSource + " has " + reason);
        mesh.SetMeshCompression(description.meshCompression);
        mesh.SetMeshUsageFlags(description.meshUsageFlags);
    }

    // A clip's curves, events and settings from its text form or generated
    // clip, before its bytes are taken: a compressed clip is written through
    // its own compression.
    static void FillClip(const ObjectDescription& description, AnimationClip& clip, ClipSource& source)
    {
        // The source is filled in the caller's variable, which BuildObject needs again for the
        // comparison after the read-back.
        std::string reason;
        if (description.clipSourceIsFile)
        {
            const std::filesystem::path path =
                std::filesystem::path(description.sourceName).parent_path() / description.clipSource;
            if (!ReadClipSourceFile(path.string(), source, &reason))
                Fail(description.sourceName, description.line, reason);
        }
        else if (!MakeGeneratedClip(description.clipSource, source))
        {
            Fail(description.sourceName, description.line,
                 "unknown generated clip '" + description.clipSource + "' (turn, bob or pulse)");
        }
        if (!FillClipFromSource(source, clip, &reason))
            Fail(description.sourceName, description.line, "the clip " + description.clipSource + ": " + reason);
        // What the clip's writer reports names the clip.
        if (const FieldAssignment* name = FindAssignment(description, "m_Name"))
            if (name->value.kind == DescribedValue::kString)
                clip.SetName(name->value.text.c_str());
    }

    // Held by reference, so the description has to outlive the builder and stay unchanged while it
    // works.
    const BundleDescription& m_Bundle;
    BundleLayout m_Layout;
    // File by file, in the description's order within each. The object at index i has the token
    // kFirstToken + 2 * i.
    std::vector<PlacedObject> m_Placed;
    // Named objects only, as copies made after their local IDs were settled.
    std::map<std::string, PlacedObject> m_Names;
    std::map<int32_t, size_t> m_ByToken;
    // Null without a script runtime. The builder uses the manager but does not own it.
    MonoManager* m_Scripting;
    std::vector<int> m_StandIns;
    // Turned off by DestroyStandIns and not turned on again; from then on the loader knows no
    // tokens.
    bool m_MakingStandIns = true;
    std::map<const ObjectDescription*, FontAtlas> m_Atlases;
    std::map<const ObjectDescription*, ShaderSource> m_ShaderSources;
    // The streamed resource image of the file being built.
    std::vector<uint8_t>* m_StreamedImage = nullptr;
    // Declared last: installed while everything above exists.
    StandInLoader m_StandInLoader;
};

bool WriteWholeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, so that an error in writing the last buffered bytes is noticed too.
    // A file that could not be opened also ends as a failure here.
    out.close();
    return !out.fail();
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The size test comes first because the difference of the two unsigned sizes would wrap around
    // for a text shorter than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Objects are made and read back outside play: a script behaviour without
// its script says nothing of it.
class NotPlayingGuard
{
public:
    // Remembers the state it found, so a host program that builds during play is playing again
    // afterwards.
    NotPlayingGuard() : m_Playing(IsWorldPlaying()) { SetWorldPlaying(false); }
    ~NotPlayingGuard() { SetWorldPlaying(m_Playing); }
    NotPlayingGuard(const NotPlayingGuard&) = delete;
    NotPlayingGuard& operator=(const NotPlayingGuard&) = delete;

private:
    bool m_Playing;
};

// The MonoManager option that asks for a script asset of every behaviour
// class of the assemblies it names.
const char* const kEveryBehaviourOption = "m_EveryBehaviourOf";

// Carries the file name into the callback and the image back out, as mono_assembly_foreach passes
// on one untyped pointer.
struct ImageSearch
{
    std::string fileName;
    MonoImage* image = nullptr;
};

// Only the last part of the path is compared, so the folder an assembly was loaded from does not
// matter. The walk cannot be stopped from here; if two assemblies share a file name, the one
// visited last is kept.
void MatchAssemblyImage(void* assembly, void* data)
{
    ImageSearch* search = static_cast<ImageSearch*>(data);
    MonoImage* image = mono_assembly_get_image(static_cast<MonoAssembly*>(assembly));
    const char* path = image != nullptr ? mono_image_get_filename(image) : nullptr;
    if (path != nullptr && LastPathComponent(path) == search->fileName)
        search->image = image;
}

// The loaded assembly of that file name ("Game.dll"), or null.
MonoImage* FindLoadedImage(const std::string& fileName)
{
    ImageSearch search;
    search.fileName = fileName;
    mono_assembly_foreach(&MatchAssemblyImage, &search);
    return search.image;
}

// Gives the empty string both for a field that is missing and for one whose value is no quoted
// string.
std::string DescribedText(const ObjectDescription& object, const char* field)
{
    const FieldAssignment* assignment = FindAssignment(object, field);
    return assignment != nullptr && assignment->value.kind == DescribedValue::kString ? assignment->value.text : std::string();
}

// The behaviour classes of the image: top-level, concrete, not generic,
// derived from the engine's MonoBehaviour; in the image's order.
std::vector<MonoClass*> BehaviourClasses(MonoImage* image, MonoClass* behaviour)
{
    std::vector<MonoClass*> classes;
    const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Row 1 is the module's own type.
    for (int row = 2; row <= rows; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | row);
        // Skips rows the runtime makes no class for, the engine's MonoBehaviour itself and nested
        // types.
        if (klass == nullptr || klass == behaviour || mono_class_get_nesting_type(klass) != nullptr)
            continue;
        // A generic definition's name carries its arity ("Pool`1").
        if ((mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT) != 0 || std::strchr(mono_class_get_name(klass), '`') != nullptr)
            continue;
        // Classes derived through others count as well; the last argument leaves interfaces out of
        // the test.
        if (mono_class_is_subclass_of(klass, behaviour, false))
            classes.push_back(klass);
    }
    return classes;
}
}

// Replaces the option of each MonoManager by MonoScript objects in the same file and lists them in
// its m_Scripts, as if they had been written by hand. It needs the script runtime and has to run
// before the build. The option is removed before it is checked, so after a false return the
// description is already changed and should not be built.
bool AddScriptsOfEveryBehaviour(BundleDescription& bundle, std::string* error)
{
    auto fail = [&](const std::string& message) {
        if (error)
            *error = message;
        return false;
    };
    for (FileDescription& file : bundle.files)
    {
        // Collected apart and appended after the loop: adding to file.objects now could move the
        // manager that is being worked on.
        std::vector<ObjectDescription> added;
        for (ObjectDescription& manager : file.objects)
        {
            if (manager.className != "MonoManager")
                continue;
            auto option = std::find_if(manager.fields.begin(), manager.fields.end(), [](const FieldAssignment& field) {
                return field.path.size() == 1 && field.path[0].field == kEveryBehaviourOption;
            });
            if (option == manager.fields.end())
                continue;
            // Copied, since the next line destroys the original while its value and line are still
            // needed.
            const FieldAssignment request = *option;
            manager.fields.erase(option);
            auto where = [&](const std::string& reason) {
                return fail(DescriptionError(manager.sourceName, request.line, reason));
            };
            if (request.value.kind != DescribedValue::kArray)
                return where(std::string("'") + kEveryBehaviourOption + "' takes an array of assembly names");
            MonoManager* scripting = FindScriptingManager();
            if (scripting == nullptr)
                return where(std::string("'") + kEveryBehaviourOption + "' needs the script runtime (--managed)");
            MonoClass* behaviour = mono_class_from_name(scripting->GetEngineImage(), "ZorvaEngine", "MonoBehaviour");
            // The classes the bundle describes a script of already.
            std::vector<std::string> described, describedNames;
            for (const FileDescription& other : bundle.files)
                for (const ObjectDescription& object : other.objects)
                    if (object.className == "MonoScript")
                    {
                        // The key has the form assembly/namespace.class: Game.dll/UI.Door, or
                        // Game.dll/.Door for a class without a namespace. The comparison below
                        // builds the same form, so both have to change together.
                        described.push_back(DescribedText(object, "m_AssemblyName") + "/" + DescribedText(object, "m_Namespace") +
                                            "." + DescribedText(object, "m_ClassName"));
                        describedNames.push_back(object.name);
                    }
            FieldAssignment* list = nullptr;
            // An m_Scripts array written by hand is kept, and the new references are added behind
            // its own.
            for (FieldAssignment& field : manager.fields)
                if (field.path.size() == 1 && field.path[0].field == "m_Scripts" && field.path[0].indices.empty())
                    list = &field;
            if (list == nullptr)
            {
                DescribedValue empty;
                empty.kind = DescribedValue::kArray;
                empty.line = request.line;
                manager.fields.push_back(DescribedField("m_Scripts", empty));
                // Taken after the push, which may move the vector's elements. The manager's fields
                // must not grow again while this pointer is in use.
                list = &manager.fields.back();
            }
            for (const DescribedValue& name : request.value.items)
            {
                if (name.kind != DescribedValue::kString)
                    return where(std::string("'") + kEveryBehaviourOption + "' takes an array of assembly names");
                MonoImage* image = FindLoadedImage(name.text);
                if (image == nullptr)
                    return where(name.text + " is not among the assemblies the script runtime loaded");
                for (MonoClass* klass : BehaviourClasses(image, behaviour))
                {
                    const std::string nameSpace = mono_class_get_namespace(klass), className = mono_class_get_name(klass);
                    // For the class Door in the namespace UI of Game.dll this is
                    // m_EveryBehaviourOf.Game.dll.UI.Door. Without a namespace two dots follow
                    // each other, as the separators stay.
                    const std::string madeName = std::string(kEveryBehaviourOption) + "." + name.text + "." + nameSpace + "." + className;
                    // A class that already has a described script gets no second one. If that
                    // script goes by another name than the generated one, it is not listed here
                    // either.
                    if (std::find(described.begin(), described.end(), name.text + "/" + nameSpace + "." + className) != described.end())
                    {
                        // A script described under the name the option gives
                        // stands for the one it would make (another file can
                        // then refer to it by that name) and is listed as it.
                        if (std::find(describedNames.begin(), describedNames.end(), madeName) != describedNames.end())
                            list->value.items.push_back(DescribedReference(madeName, request.line));
                        continue;
                    }
                    ObjectDescription script;
                    script.className = "MonoScript";
                    script.name = madeName;
                    // Generated scripts take the manager's source and the option's line, so a
                    // later refusal of one points at the line that asked for it.
                    script.sourceName = manager.sourceName;
                    script.line = request.line;
                    script.fields.push_back(DescribedField("m_Name", DescribedString(className, request.line)));
                    script.fields.push_back(DescribedField("m_ClassName", DescribedString(className, request.line)));
                    script.fields.push_back(DescribedField("m_Namespace", DescribedString(nameSpace, request.line)));
                    script.fields.push_back(DescribedField("m_AssemblyName", DescribedString(name.text, request.line)));
                    list->value.items.push_back(DescribedReference(script.name, request.line));
                    added.push_back(script);
                }
            }
        }
        file.objects.insert(file.objects.end(), added.begin(), added.end());
    }
    return true;
}

void InitializeDataBuilderEngine()
{
    // Building writes physics objects and makes no kit objects.
    PhysicsManager::SetKitEnabledAtRegistration(false);
    // Once the class tables know GameObject as an Object, the engine has been set up by an earlier
    // call or by the host program, and it is not set up a second time.
    if (Object::IsClassDerivedFrom(ClassID(GameObject), ClassID(Object)))
        return;
    InitializeEngine();
}

MonoManager* FindDataBuilderScriptingManager()
{
    return FindScriptingManager();
}

// Tells whether a bundle needs the script runtime, for script fields or for the option that asks
// for script assets. AddScriptsOfEveryBehaviour removes that option, so the question has to be
// asked before it runs.
bool DescribesScriptBehaviours(const BundleDescription& bundle)
{
    for (const FileDescription& file : bundle.files)
        for (const ObjectDescription& object : file.objects)
            if (object.className == "MonoBehaviour" ||
                (object.className == "MonoManager" && FindAssignment(object, kEveryBehaviourOption) != nullptr))
                return true;
    return false;
}

// On success gScriptingManagerID names a manager whose engine assembly is loaded. A manager that
// already runs is taken over whatever folder and bundle are given, so the first successful start
// settles which assemblies are loaded.
bool StartDataBuilderScripting(const std::string& managedDir, const BundleDescription& bundle, std::string* error)
{
    auto fail = [&](const std::string& message) {
        if (error)
            *error = message;
        return false;
    };
    if (MonoManager* running = FindScriptingManager())
    {
        gScriptingManagerID = running->GetInstanceID();
        return true;
    }

    // The assemblies are the ones the bundle's script manager loads.
    std::vector<std::string> assemblies;
    for (const FileDescription& file : bundle.files)
        for (const ObjectDescription& object : file.objects)
            if (object.className == "MonoManager")
                if (const FieldAssignment* names = FindAssignment(object, "m_AssemblyNames"))
                    for (const DescribedValue& name : names->value.items)
                        if (name.kind == DescribedValue::kString)
                            assemblies.push_back(name.text);
    // Checked before anything is started; the last refusal below also relies on there being a
    // first name.
    if (assemblies.empty())
        return fail("the bundle's MonoManager names no script assemblies (m_AssemblyNames); script fields cannot be typed");
    // The script manager loads "Managed/<name>" below the current folder, as the player does from its data folder.
    if (LastPathComponent(managedDir) != "Managed")
        return fail(managedDir + ": the script assemblies must be in a folder named Managed");

    // Kept apart from the manager: if the runtime starts but the engine assembly then fails to
    // load, a later call tries again with new assemblies and does not start the runtime twice.
    static bool runtimeStarted = false;
    if (!runtimeStarted)
    {
        if (!InitializeMonoRuntime({ managedDir }, managedDir, &RegisterAllInternalCalls))
            return fail(managedDir + ": the script runtime cannot start there (it holds no mscorlib.dll)");
        runtimeStarted = true;
    }
    // The folder is changed for the load alone and put back before the result is examined, so both
    // outcomes leave it as it was. For "built/Managed" the load runs in "built".
    const std::string previousFolder = GetCurrentDirectory();
    SetCurrentDirectory(PathDirectoryPart(managedDir));
    MonoManager* manager = Object::Produce<MonoManager>();
    manager->SetAssemblyNames(assemblies);
    manager->PostLoad(0);
    SetCurrentDirectory(previousFolder);
    // A manager without the engine image would not be accepted by FindScriptingManager, so it is
    // destroyed and its ID is not stored.
    if (manager->GetEngineImage() == nullptr)
    {
        DestroySingleObject(manager);
        return fail(managedDir + ": the engine assembly " + assemblies.front() + " does not load");
    }
    gScriptingManagerID = manager->GetInstanceID();
    return true;
}

bool BuildBundleFiles(const BundleDescription& bundle, std::vector<BuiltFile>& files, std::string* error,
                      BundleLayout layout)
{
    // The result is all or nothing: emptied here and again when the build is refused.
    files.clear();
    ManagerContextGuard context;
    // Scripts resolve through the script manager, whatever the host left in its slot.
    if (MonoManager* scripting = FindScriptingManager())
    {
        SetManagerInContext(ManagerContext::kMonoManager, scripting);
        scripting->PublishClassIDTables();
    }
    NotPlayingGuard notPlaying;
    try
    {
        BundleBuilder(bundle, layout).Build(files);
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
    // Everything is built in memory first, so a refused description leaves the disk untouched.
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
    {
        // Lies beside the file under the same name with a suffix, and is written only if the bytes
        // of at least one streamed clip were moved into it.
        const std::filesystem::path image = data / (file.path + ".streamingResourceImage");
        if (!WriteWholeFile(data / file.path, file.bytes) ||
            (!file.streamedImage.empty() && !WriteWholeFile(image, file.streamedImage)))
        {
            if (error)
                *error = (data / file.path).string() + ": cannot be written";
            return false;
        }
    }
    return true;
}

bool BuildWebBundleBytes(const BundleDescription& bundle, const ZorvaWebWriteOptions& options, std::vector<uint8_t>& bytes,
                         std::string* error)
{
    bytes.clear();
    std::vector<BuiltFile> files;
    // This layout keeps the bytes of streamed clips inline, so there are no images to pack beside
    // the files.
    if (!BuildBundleFiles(bundle, files, error, kWebStreamLayout))
        return false;
    std::vector<ZorvaWebFileEntry> entries;
    // Moves the bytes out of the built files, which are not used again.
    for (BuiltFile& file : files)
        entries.push_back(ZorvaWebFileEntry{ file.path, std::move(file.bytes) });
    bytes = WriteZorvaWebFile(entries, {}, options);
    // An empty result is how a failure to pack shows here.
    if (bytes.empty())
    {
        if (error)
            *error = "the files cannot be packed into a web stream";
        return false;
    }
    return true;
}

// The path is that of a file, and its folder has to exist: unlike BuildBundle, this creates none.
bool BuildWebBundle(const BundleDescription& bundle, const std::string& path, const ZorvaWebWriteOptions& options,
                    std::string* error)
{
    std::vector<uint8_t> bytes;
    if (!BuildWebBundleBytes(bundle, options, bytes, error))
        return false;
    if (!WriteWholeFile(path, bytes))
    {
        if (error)
            *error = path + ": cannot be written";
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
    // The forms with an error code report a folder that cannot be listed through failed, which
    // also ends the loop, so the reason can be given below.
    for (std::filesystem::directory_iterator entry(assemblyDir, failed), end; !failed && entry != end; entry.increment(failed))
    {
        const std::string name = entry->path().filename().string();
        // The second suffix takes along the debug symbols that Mono keeps beside an assembly, such
        // as Game.dll.mdb.
        if (entry->is_regular_file() && (EndsWith(name, ".dll") || EndsWith(name, ".dll.mdb")))
            assemblies.push_back(entry->path());
    }
    if (failed)
        return fail(assemblyDir + ": cannot be listed (" + failed.message() + ")");
    // Symbol files alone are not enough: at least one name must end in .dll itself.
    if (std::none_of(assemblies.begin(), assemblies.end(),
                     [](const std::filesystem::path& p) { return EndsWith(p.filename().string(), ".dll"); }))
        return fail(assemblyDir + ": holds no assemblies (*.dll)");

    const std::filesystem::path managed = std::filesystem::path(outDir) / "Data" / "Managed";
    std::filesystem::create_directories(managed, failed);
    if (failed)
        return fail(managed.string() + ": cannot be created (" + failed.message() + ")");
    // A folder is listed in no fixed order. Sorting makes the order of copying, and with it the
    // first failure reported, the same each time.
    std::sort(assemblies.begin(), assemblies.end());
    for (const std::filesystem::path& assembly : assemblies)
    {
        std::filesystem::copy_file(assembly, managed / assembly.filename(),
                                   std::filesystem::copy_options::overwrite_existing, failed);
        if (failed)
            return fail(assembly.string() + ": cannot be copied (" + failed.message() + ")");
    }
    // The player checks every assembly against the digest it was built with.
    std::string digestError;
    // Has to follow the copying, because it is given the target folder and not the source.
    if (!WriteAssemblyDigests(std::filesystem::absolute(managed).string(), &digestError))
        return fail(digestError);
    // The runtime reads its configuration from Managed/mono.
    const std::filesystem::path config = std::filesystem::path(assemblyDir) / "mono";
    // The folder is optional. If it is absent the test is false, and the error code it may set is
    // not looked at.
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
