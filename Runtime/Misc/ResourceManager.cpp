/*
 * Looks assets up by name in two separate tables. Game assets come from a multimap keyed by
 * lower-cased path, where a lookup walks the matching entries and resolves each reference until
 * one fits the wanted class. Engine assets come from a fixed row list that InitializeResources
 * turns into a vector sorted by name and class, which GetResource then searches by bisection.
 * InitializeResources therefore has to run before GetResource can find a row, and it needs the
 * classes registered and the persistent manager in place.
 */
#include "Runtime/Misc/ResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_CLASS(ResourceManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

const char* const kBuiltinResourcesFilePath = "Library/zorva default resources";

namespace
{
// The entry's object when it is of the class; a game object answers with
// its first component of the class.
Object* MatchResource(const PPtr<Object>& reference, int classID)
{
    // The reference is resolved before its class is looked at, so even an entry that fails the
    // class test below has been dereferenced.
    Object* object = reference.Dereference();
    if (object == nullptr)
        return nullptr;
    // This test comes before the component search, so a request for the GameObject class gets the
    // game object itself and not one of its components.
    if (object->IsDerivedFromClassID(classID))
        return object;
    if (object->GetClassID() == ClassID(GameObject))
        return static_cast<GameObject*>(object)->QueryComponentByClassID(classID);
    return nullptr;
}

// An empty prefix matches every text. The length test has to come first because the loop indexes
// text by positions of prefix.
bool BeginsWithIgnoreCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (ToLower(text[i]) != ToLower(prefix[i]))
            return false;
    return true;
}

// One line of the fixed table below. A name alone does not identify a row: "Arial.ttf" stands
// there as a Texture2D, a Material and a Font, so lookups need the class too.
struct BuiltinRow
{
    // Combined with the file path in InitializeResources to obtain the instance ID, so it has to
    // match the object's ID inside the built-in resources file.
    int localID;
    const char* name;
    // Kept as text and turned into a class ID when the table is filled, since that needs the class
    // registry.
    const char* className;
};

// The rows in the order they are added; their instance IDs follow this order.
const BuiltinRow kBuiltinRows[] = {
    { 6, "Normal-VertexLit.shader", "Shader" },
    { 1, "Normal-DiffuseFast.shader", "Shader" },
    { 7, "Normal-Diffuse.shader", "Shader" },
    { 2, "Normal-Bumped.shader", "Shader" },
    { 3, "Normal-Glossy.shader", "Shader" },
    { 4, "Normal-BumpSpec.shader", "Shader" },
    { 5, "Normal-DiffuseDetail.shader", "Shader" },
    { 14, "Illumin-VertexLit.shader", "Shader" },
    { 10, "Illumin-Diffuse.shader", "Shader" },
    { 11, "Illumin-Bumped.shader", "Shader" },
    { 12, "Illumin-Glossy.shader", "Shader" },
    { 13, "Illumin-BumpSpec.shader", "Shader" },
    { 24, "Reflect-VertexLit.shader", "Shader" },
    { 25, "Reflect-BumpNolight.shader", "Shader" },
    { 20, "Reflect-Diffuse.shader", "Shader" },
    { 21, "Reflect-Bumped.shader", "Shader" },
    { 26, "Reflect-BumpVertexLit.shader", "Shader" },
    { 22, "Reflect-Glossy.shader", "Shader" },
    { 23, "Reflect-BumpSpec.shader", "Shader" },
    { 34, "Alpha-VertexLit.shader", "Shader" },
    { 30, "Alpha-Diffuse.shader", "Shader" },
    { 31, "Alpha-Bumped.shader", "Shader" },
    { 32, "Alpha-Glossy.shader", "Shader" },
    { 33, "Alpha-BumpSpec.shader", "Shader" },
    { 50, "AlphaTest-VertexLit.shader", "Shader" },
    { 51, "AlphaTest-Diffuse.shader", "Shader" },
    { 52, "AlphaTest-Bumped.shader", "Shader" },
    { 53, "AlphaTest-Glossy.shader", "Shader" },
    { 54, "AlphaTest-BumpSpec.shader", "Shader" },
    { 8, "Normal-Parallax.shader", "Shader" },
    { 9, "Normal-ParallaxSpec.shader", "Shader" },
    { 15, "Illumin-Parallax.shader", "Shader" },
    { 16, "Illumin-ParallaxSpec.shader", "Shader" },
    { 27, "Reflect-Parallax.shader", "Shader" },
    { 28, "Reflect-ParallaxSpec.shader", "Shader" },
    { 35, "Alpha-Parallax.shader", "Shader" },
    { 36, "Alpha-ParallaxSpec.shader", "Shader" },
    { 60, "Shadow-ScreenBlur.shader", "Shader" },
    { 61, "Camera-DepthTexture.shader", "Shader" },
    { 62, "Camera-DepthNormalTexture.shader", "Shader" },
    { 63, "Internal-PrePassLighting.shader", "Shader" },
    { 64, "Internal-PrePassCollectShadows.shader", "Shader" },
    { 65, "Internal-CombineDepthNormals.shader", "Shader" },
    { 66, "Internal-BlitCopy.shader", "Shader" },
    { 100, "Decal.shader", "Shader" },
    { 101, "Flare.shader", "Shader" },
    { 102, "Internal-Flare.shader", "Shader" },
    { 103, "skybox cubed.shader", "Shader" },
    { 104, "skybox.shader", "Shader" },
    { 105, "Internal-Halo.shader", "Shader" },
    { 200, "Particle Add.shader", "Shader" },
    { 201, "Particle AddMultiply.shader", "Shader" },
    { 202, "Particle AddSmooth.shader", "Shader" },
    { 203, "Particle Alpha Blend.shader", "Shader" },
    { 205, "Particle Multiply.shader", "Shader" },
    { 206, "Particle MultiplyDouble.shader", "Shader" },
    { 207, "Particle Premultiply Blend.shader", "Shader" },
    { 208, "Particle VertexLit Blended.shader", "Shader" },
    { 9000, "Internal-GUITextureClip.shader", "Shader" },
    { 9001, "Internal-GUITextureClipText.shader", "Shader" },
    { 9002, "Internal-GUITexture.shader", "Shader" },
    { 9003, "Internal-GUITextureBlit.shader", "Shader" },
    { 10101, "Font.shader", "Shader" },
    { 10001, "Soft.psd", "Texture2D" },
    { 10103, "Arial.ttf", "Texture2D" },
    { 10300, "Default-Particle.psd", "Texture2D" },
    { 10401, "EscToExit_back.png", "Texture2D" },
    { 10402, "EscToExit_text.png", "Texture2D" },
    { 11001, "GameSkin/box.png", "Texture2D" },
    { 11002, "GameSkin/button active.png", "Texture2D" },
    { 11003, "GameSkin/button hover.png", "Texture2D" },
    { 11004, "GameSkin/button on hover.png", "Texture2D" },
    { 11005, "GameSkin/button on.png", "Texture2D" },
    { 11006, "GameSkin/button.png", "Texture2D" },
    { 11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D" },
    { 11008, "GameSkin/horizontal scrollbar.png", "Texture2D" },
    { 11009, "GameSkin/horizontalslider.png", "Texture2D" },
    { 11010, "GameSkin/slider thumb active.png", "Texture2D" },
    { 11011, "GameSkin/slider thumb.png", "Texture2D" },
    { 11012, "GameSkin/slidert humb hover.png", "Texture2D" },
    { 11013, "GameSkin/toggle active.png", "Texture2D" },
    { 11014, "GameSkin/toggle hover.png", "Texture2D" },
    { 11015, "GameSkin/toggle on hover.png", "Texture2D" },
    { 11016, "GameSkin/toggle on.png", "Texture2D" },
    { 11017, "GameSkin/toggle on active.png", "Texture2D" },
    { 11018, "GameSkin/toggle.png", "Texture2D" },
    { 11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D" },
    { 11020, "GameSkin/vertical scrollbar.png", "Texture2D" },
    { 11021, "GameSkin/verticalslider.png", "Texture2D" },
    { 11022, "GameSkin/window on.png", "Texture2D" },
    { 11023, "GameSkin/window.png", "Texture2D" },
    { 11024, "GameSkin/textfield.png", "Texture2D" },
    { 11025, "GameSkin/textfield on.png", "Texture2D" },
    { 11026, "GameSkin/textfield hover.png", "Texture2D" },
    { 10100, "Arial.ttf", "Material" },
    { 10301, "Default-Particle.mat", "Material" },
    { 10302, "Default-Diffuse.mat", "Material" },
    { 10102, "Arial.ttf", "Font" },
    { 10202, "Cube.fbx", "Mesh" },
    { 10206, "New-Cylinder.fbx", "Mesh" },
    { 10207, "New-Sphere.fbx", "Mesh" },
    { 10208, "New-Capsule.fbx", "Mesh" },
    { 10209, "New-Plane.fbx", "Mesh" },
    { 10200, "Sphere.fbx", "Mesh" },
    { 10203, "Cylinder.fbx", "Mesh" },
    { 10204, "Plane.fbx", "Mesh" },
    { 10205, "Capsule.fbx", "Mesh" },
    { 11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour" },
    { 12000, "Terrain", "MonoScript" },
    { 12001, "GUISkin", "MonoScript" },
};

// Strict ordering by name, then by class ID, which puts the three "Arial.ttf" rows side by side in
// a fixed order. The sort and the binary search must both use it; changing it for one alone would
// make lookups miss rows. Names compare by byte, so case matters here, unlike in the resource
// paths.
bool ResourceLess(const BuiltinResourceManager::Resource& a, const BuiltinResourceManager::Resource& b)
{
    const int byName = std::strcmp(a.name, b.name);
    if (byName != 0)
        return byName < 0;
    return a.classID < b.classID;
}

// Starts out disabled and with an empty table; InitializeEngineGraphics fills it.
BuiltinResourceManager gBuiltinResourceManager;
} // namespace

// ------------------------------------------------------------ resource manager

ResourceManager::Range ResourceManager::FindByPath(const std::string& path) const
{
    // Only the query is lower-cased, which works because the stored keys already are. An unknown
    // path gives two equal iterators, so a loop over the range simply does not run.
    return m_Container.equal_range(ToLowerString(path));
}

Object* ResourceManager::Load(const std::string& path, int classID) const
{
    const Range range = FindByPath(path);
    // Entries sharing the path are tried in turn, and one that resolves to null or to another
    // class is skipped rather than ending the search.
    for (Container::const_iterator i = range.first; i != range.second; ++i)
        if (Object* found = MatchResource(i->second, classID))
            return found;
    return nullptr;
}

std::vector<Object*> ResourceManager::LoadAll(const std::string& path, int classID) const
{
    std::vector<Object*> found;
    // Walks the whole container instead of a key range. The path test comes before MatchResource
    // so that entries outside the folder are not dereferenced. Each entry adds at most one object,
    // even for a game object with several components of the class.
    for (const Container::value_type& entry : m_Container)
        if (IsInFolder(entry.first, path))
            if (Object* object = MatchResource(entry.second, classID))
                found.push_back(object);
    return found;
}

bool ResourceManager::IsInFolder(const std::string& entryPath, const std::string& folder)
{
    if (!BeginsWithIgnoreCase(entryPath, folder))
        return false;
    // With folder "ui", the entry "ui/button" has '/' at index 2 and matches, while "uibutton" has
    // 'b' there and does not. The size comparison must precede the index, as equal lengths leave
    // no character to read. The folder is expected without a trailing slash, because the separator
    // is looked for just after it.
    return folder.empty() || entryPath.size() == folder.size() || entryPath[folder.size()] == '/';
}

ResourceManager& GetResourceManager()
{
    return static_cast<ResourceManager&>(GetManagerFromContext(ManagerContext::kResourceManager));
}

ResourceManager* GetResourceManagerPtr()
{
    // The cast keeps null as null, so callers can test for an empty slot. It does not check the
    // class and relies on the code that fills the slots having done so.
    return static_cast<ResourceManager*>(GetManagerPtrFromContext(ManagerContext::kResourceManager));
}

// ------------------------------------------------------------ built-in resources

void BuiltinResourceManager::InitializeResources()
{
    // Set before the loop, which derives each instance ID from this path.
    m_ResourcePath = kBuiltinResourcesFilePath;
    m_Enabled = true;
    // Makes a repeated call rebuild the table instead of adding every row twice.
    m_Resources.clear();
    PersistentManager& persistent = GetPersistentManager();
    for (const BuiltinRow& row : kBuiltinRows)
    {
        Resource resource;
        // Only the pointer is copied; it stays valid because the names are string literals.
        resource.name = row.name;
        resource.classID = Object::ClassIDOfName(row.className);
        resource.localID = row.localID;
        resource.instanceID = persistent.PathAndLocalIDToInstanceID(m_ResourcePath, row.localID);
        m_Resources.push_back(resource);
    }
    // Sorting waits until all IDs are assigned, so that the IDs follow the row order and not the
    // alphabetical one. GetResource's binary search depends on this order.
    std::sort(m_Resources.begin(), m_Resources.end(), ResourceLess);
}

Object* BuiltinResourceManager::GetResource(int classID, const std::string& name)
{
    // Before the table is filled only the two shaders the start-up needs may be asked for.
    if (!m_Enabled && name != "Internal-Halo.shader" && name != "Internal-GUITexture.shader")
        return nullptr;

    // The two zeros are fillers, since ResourceLess looks only at name and class. The key borrows
    // the characters of name, so it must not outlive this call.
    const Resource key = { name.c_str(), classID, 0, 0 };
    std::vector<Resource>::const_iterator found = std::lower_bound(m_Resources.begin(), m_Resources.end(), key, ResourceLess);
    // lower_bound gives the first row not less than the key, which may be a different one: asking
    // for "Cube.fbx" as a Material lands on its Mesh row or on a following row, and either fails
    // this test. The class must be equal here, so asking for a base class finds nothing.
    if (found == m_Resources.end() || name != found->name || found->classID != classID)
        return nullptr;

    // The table holds IDs rather than object pointers, so each request resolves the object afresh.
    Object* object = PPtr<Object>::FromInstanceID(found->instanceID).Dereference();
    if (object != nullptr && object->IsDerivedFromClassID(classID))
        return object;
    // Reached only for a pair that is in the table, which is why this failure is logged while an
    // unknown pair returns null quietly.
    LogMessageString("The resource " + name + " could not be loaded from the resource file!", 0, ZORVA_SOURCE_FILE,
                     kResourceNotLoadedLine, kLogModeError, 0, 0);
    return nullptr;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    return gBuiltinResourceManager;
}
