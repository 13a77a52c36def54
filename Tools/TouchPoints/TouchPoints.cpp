/*
 * Turns requests given as words, such as a board cell, an object's name or a part of a prefab,
 * into the point on a landscape screen where a loaded scene's camera shows them.
 * ParseTouchPointRequests makes the requests. InitializeTouchPointEngine has to run before
 * TouchPointScene::Open, which loads a scene, picks its camera and keeps the instance IDs of its
 * objects and of those in the files it refers to. PointOf works out a world position for a request
 * and hands it to PointOfWorld, which projects it through that camera. Failures come back as false
 * with a text in error, to which PointOf adds what was asked for.
 */
#include "Tools/TouchPoints/TouchPoints.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/File.h"

namespace
{
// Accepts only digits after an optional minus sign, so "+5", "1.0" and " 7" are refused. value is
// left alone unless the whole word passes.
bool ReadWhole(const std::string& word, int& value)
{
    // Nine characters at most keep the number within an int, since 999999999 is below 2147483647,
    // so atoi cannot overflow.
    if (word.empty() || word.size() > 9)
        return false;
    // A word that is only "-" has no digits left after the sign and is refused just below.
    size_t start = word[0] == '-' ? 1 : 0;
    if (start == word.size())
        return false;
    for (size_t i = start; i < word.size(); ++i)
        if (word[i] < '0' || word[i] > '9')
            return false;
    value = std::atoi(word.c_str());
    return true;
}

// "Name" is any object of that name; "Parent/Name" one whose parent is
// named Parent (and so on up); a leading "/" puts the first name at the top
// of the hierarchy.
bool MatchesPath(const Transform& transform, const std::string& path)
{
    // The path is matched from its last name backwards while at climbs from the object to its
    // parents. For "/A/B" the object must be named B and its parent A, and A must have no parent.
    // For "A/B" the climb ends after A, whatever stands above it.
    const bool rooted = !path.empty() && path[0] == '/';
    size_t end = path.size();
    const Transform* at = &transform;
    while (true)
    {
        const size_t slash = path.rfind('/', end - 1);
        const size_t start = slash == std::string::npos ? 0 : slash + 1;
        // A null here means the path names more levels than the object has above it. Names compare
        // whole and with case, so "Gun" does not match "Gun2".
        if (at == nullptr || path.compare(start, end - start, at->GetGameObject().GetName()) != 0)
            return false;
        at = at->GetParent();
        // The first name of the path has just matched, and at already points one level above it. A
        // rooted path therefore holds only when at is null.
        if (slash == std::string::npos || (rooted && slash == 0))
            return !rooted || at == nullptr;
        end = slash;
        if (end == 0)
            return false;
    }
}

// A finite number that the whole word spells.
bool ReadNumber(const std::string& word, float& value)
{
    // strtof reads nothing from an empty word and leaves end on its terminator, which would pass
    // the test below as 0.
    if (word.empty())
        return false;
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    // Text left after the number, as in "1.5x", fails the first test. The second refuses "inf",
    // "nan" and numbers too large for a float, such as "1e50".
    return *end == '\0' && std::isfinite(value);
}

// Reads count numbers starting at words[from]. On failure the values before the bad word are
// already written, so callers use the array only after a true result.
bool ReadNumbers(const std::vector<std::string>& words, size_t from, int count, float* values)
{
    if (from + count > words.size())
        return false;
    for (int i = 0; i < count; ++i)
        if (!ReadNumber(words[from + i], values[i]))
            return false;
    return true;
}

// The local ID counts only within its file, so it is first mapped to an instance ID, by which the
// object is then loaded. The caller tests the result for null.
Object* LoadObject(const std::string& file, int localID)
{
    // Loaded and integrated as a reference's first use loads it.
    return GetPersistentManager().LoadAndIntegrate(GetPersistentManager().PathAndLocalIDToInstanceID(file, localID));
}

// The game objects of a serialized file, loaded; its cameras too when asked.
void LoadGameObjects(const std::string& file, const SerializedFile& serialized, std::vector<int>& gameObjects,
                     std::vector<int>* cameras)
{
    for (const SerializedObjectInfo& entry : serialized.GetObjectTable())
    {
        if (entry.isDestroyed)
            continue;
        // Cameras are wanted only when the caller passes a list for them, which is also what keeps
        // the choice of list below from dereferencing a null pointer.
        const bool wanted = entry.classID == ClassID(GameObject) || (cameras != nullptr && entry.classID == ClassID(Camera));
        if (!wanted)
            continue;
        // Instance IDs are kept rather than pointers, and each later use looks the object up again
        // and copes with not finding it.
        if (Object* object = LoadObject(file, entry.fileID))
            (entry.classID == ClassID(GameObject) ? gameObjects : *cameras).push_back(object->GetInstanceID());
    }
}

// The one object of the list whose transform the path names.
const Transform* FindByPath(const std::vector<int>& ids, const std::string& path, std::string& error)
{
    // The search goes on after the first match, because a name that fits two objects must be
    // reported as ambiguous instead of quietly giving one of them.
    const Transform* found = nullptr;
    int count = 0;
    for (int id : ids)
    {
        GameObject* object = dynamic_cast<GameObject*>(Object::FindInstanceInMemory(id));
        Transform* transform = object != nullptr ? object->QueryComponent<Transform>() : nullptr;
        if (transform == nullptr || !MatchesPath(*transform, path))
            continue;
        ++count;
        found = transform;
    }
    if (count == 1)
        return found;
    error = count == 0 ? std::string("no object of that name")
                       : std::to_string(count) + " objects of that name (give its parents, as Parent/Name, or /Name for one at the top)";
    return nullptr;
}

// Where an object of a prefab stands when the prefab's top is cloned at
// position turned by rotation: its place in the top's space, through the
// top's own scale (a clone keeps it) to the clone's pose.
Vector3f PointInClone(const Transform& part, const Vector3f& position, const Quaternionf& rotation)
{
    // Starts at the part's own origin and applies scale, rotation and position of each level below
    // the top. With a part at (1, 2, 0) under a top scaled by 2, cloned unturned at (10, 0, 0),
    // the point goes from (1, 2, 0) to (2, 4, 0) and ends at (12, 4, 0). The top's stored position
    // and rotation are not used, and when the part is the top itself the result is simply
    // position.
    Vector3f point = Vector3f::zero;
    const Transform* at = &part;
    for (; at->GetParent() != nullptr; at = at->GetParent())
        point = at->GetLocalPosition() + RotateVectorByQuat(at->GetLocalRotation(), Scale(at->GetLocalScale(), point));
    return position + RotateVectorByQuat(rotation, Scale(at->GetLocalScale(), point));
}
}

// Appends to requests and stops at the first bad one, so after a failure the list still holds
// those read before it.
bool ParseTouchPointRequests(const std::vector<std::string>& words, std::vector<TouchPointRequest>& requests,
                             std::string& error)
{
    // The loop has no step of its own: each branch moves i past its verb and arguments, for
    // instance by 3 for "cell 4 2".
    for (size_t i = 0; i < words.size();)
    {
        TouchPointRequest request;
        const std::string& verb = words[i];
        if (verb == "cell" || verb == "place")
        {
            request.kind = verb == "cell" ? TouchPointRequest::kCell : TouchPointRequest::kPlacement;
            // The length test comes first, so the words after the verb are read only when they
            // exist.
            if (i + 2 >= words.size() || !ReadWhole(words[i + 1], request.column) || !ReadWhole(words[i + 2], request.row))
            {
                error = "\"" + verb + "\" needs a column and a row (whole numbers)";
                return false;
            }
            i += 3;
        }
        else if (verb == "object")
        {
            if (i + 1 >= words.size() || words[i + 1].empty())
            {
                error = "\"object\" needs a name";
                return false;
            }
            request.kind = TouchPointRequest::kObject;
            request.name = words[i + 1];
            i += 2;
        }
        else if (verb == "world")
        {
            float values[3];
            if (!ReadNumbers(words, i + 1, 3, values))
            {
                error = "\"world\" needs X Y Z (numbers)";
                return false;
            }
            request.kind = TouchPointRequest::kWorld;
            request.x = values[0];
            request.y = values[1];
            request.z = values[2];
            i += 4;
        }
        else if (verb == "prefab")
        {
            float values[6];
            // A leading "/" is refused because PointOf puts one in front of the name itself.
            if (i + 1 >= words.size() || words[i + 1].empty() || words[i + 1][0] == '/' ||
                !ReadNumbers(words, i + 2, 6, values))
            {
                error = "\"prefab\" needs a path from the prefab's top object, then X Y Z and the angles AX AY AZ (numbers)";
                return false;
            }
            request.kind = TouchPointRequest::kPrefab;
            request.name = words[i + 1];
            request.x = values[0];
            request.y = values[1];
            request.z = values[2];
            request.angleX = values[3];
            request.angleY = values[4];
            request.angleZ = values[5];
            i += 8;
        }
        else if (verb == "placed")
        {
            if (i + 3 >= words.size() || words[i + 1].empty() || words[i + 1][0] == '/' ||
                !ReadWhole(words[i + 2], request.column) || !ReadWhole(words[i + 3], request.row))
            {
                error = "\"placed\" needs a path from the prefab's top object, then a column and a row (whole numbers)";
                return false;
            }
            request.kind = TouchPointRequest::kPlaced;
            request.name = words[i + 1];
            // The words give no angles for this kind, so a half turn about Z is set here while X
            // and Y stay 0. It carries a part at (1, 2, 0) from the top to (-1, -2, 0).
            request.angleZ = 180.0f;
            i += 4;
        }
        else
        {
            error = "unknown request \"" + verb + "\" (cell C R, place C R, object NAME, world X Y Z, prefab PATH X Y Z AX AY AZ "
                    "or placed PATH C R)";
            return false;
        }
        requests.push_back(request);
    }
    return true;
}

// Each step runs only when its check finds that part absent, so an engine that is already up is
// left as it is. Open and PointOfWorld use both managers without testing for them.
void InitializeTouchPointEngine()
{
    // GameObject being known as derived from Object serves as the sign that the engine's classes
    // are already registered.
    if (!Object::IsClassDerivedFrom(ClassID(GameObject), ClassID(Object)))
        InitializeEngine();
    if (GetPersistentManagerPtr() == nullptr)
        InitPersistentManager(0, 2);
    if (GetRenderManagerPtr() == nullptr)
        SetManagerInContext(ManagerContext::kRenderManager, Object::Produce<RenderManager>());
}

bool TouchPointScene::Open(const std::string& dataFolder, int scene, int width, int height,
                           const std::string& cameraName, std::string& error)
{
    // A square screen passes; only one higher than wide is refused.
    if (width <= 0 || height <= 0 || width < height)
    {
        error = "the screen must be landscape, at least as wide as high (WxH)";
        return false;
    }
    if (scene < 0)
    {
        error = "no scene " + std::to_string(scene);
        return false;
    }
    // The build's first scene is in the main data file, the others in
    // level0, level1, ...
    const std::string file = scene == 0 ? "mainData" : "level" + std::to_string(scene - 1);
    // Made absolute before the current directory is set below, so the later file tests against
    // folder do not depend on that change.
    const std::string folder = std::filesystem::absolute(dataFolder).lexically_normal().string();
    if (!std::filesystem::is_regular_file(folder + "/" + file))
    {
        error = "the bundle has no scene " + std::to_string(scene) + " (" + folder + "/" + file + ")";
        return false;
    }
    // The cameras take their aspect from the screen as they load.
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, (float)width, (float)height));
    // References to the shared assets resolve beside the scene's file.
    SetCurrentDirectory(folder);
    PersistentManager& persistent = GetPersistentManager();
    SerializedFile* serialized = persistent.GetSerializedFile(persistent.PathToFileIndex(file, true));
    if (serialized == nullptr)
    {
        error = folder + "/" + file + ": cannot be read as a serialized file";
        return false;
    }
    // The earlier failures return before this point, so they leave the members of a previously
    // opened scene as they were. From here on the old scene is dropped, and m_Camera stays 0 until
    // a camera has been chosen.
    m_File = file;
    m_Width = width;
    m_Height = height;
    m_Camera = 0;
    m_GameObjects.clear();
    m_AssetObjects.clear();
    std::vector<int> cameras;
    LoadGameObjects(file, *serialized, m_GameObjects, &cameras);
    // The prefabs: the game objects of the files the scene refers to.
    for (const ExternalFileReference& external : serialized->GetExternalReferences())
    {
        // References that name no file in the data folder are skipped, as are files that cannot be
        // read. Their objects are then simply not found by name later.
        if (!std::filesystem::is_regular_file(folder + "/" + external.pathName))
            continue;
        const SerializedFile* assets = persistent.GetSerializedFile(persistent.PathToFileIndex(external.pathName, true));
        if (assets != nullptr)
            LoadGameObjects(external.pathName, *assets, m_AssetObjects, nullptr);
    }
    for (int id : cameras)
    {
        Camera* camera = dynamic_cast<Camera*>(Object::FindInstanceInMemory(id));
        if (camera == nullptr)
            continue;
        // Without a name the camera is taken only when the scene has exactly one. With a name, the
        // first camera in the file's order whose game object bears it wins.
        if (cameraName.empty() ? cameras.size() == 1 : cameraName == camera->GetGameObject().GetName())
        {
            m_Camera = id;
            break;
        }
    }
    if (m_Camera == 0)
    {
        if (cameras.empty())
            error = "scene " + std::to_string(scene) + " has no camera";
        else if (cameraName.empty())
            error = "scene " + std::to_string(scene) + " has " + std::to_string(cameras.size()) +
                    " cameras: name one with --camera";
        else
            error = "scene " + std::to_string(scene) + " has no camera named \"" + cameraName + "\"";
        return false;
    }
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, (float)width, (float)height));
    return true;
}

bool TouchPointScene::PointOfWorld(float x, float y, float z, ScreenPoint& point, std::string& error) const
{
    const Camera* camera = dynamic_cast<Camera*>(Object::FindInstanceInMemory(m_Camera));
    if (camera == nullptr)
    {
        error = "no scene is open";
        return false;
    }
    // The render manager is shared, so the rectangle is set to this scene's size before each
    // projection, and a camera with an implicit aspect recomputes it from there. The cast is
    // needed because this method holds the camera as const.
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, (float)m_Width, (float)m_Height));
    if (camera->IsImplicitAspect())
        const_cast<Camera*>(camera)->UpdateAutomaticAspect();
    bool projected = false;
    const Vector3f screen = camera->WorldToScreenPoint(Vector3f(x, y, z), &projected);
    // Written as a negated comparison so that a depth that is not a number is refused along with
    // zero and negative ones.
    if (!projected || !(screen.z > 0.0f))
    {
        error = "behind the camera";
        return false;
    }
    // The camera's screen counts up from the bottom; touches down from the top.
    point.x = screen.x;
    point.y = (float)m_Height - screen.y;
    // The edges count as on the screen, and the negation again refuses values that are not
    // numbers. point is already filled in here, since the message quotes it.
    if (!(point.x >= 0.0f && point.x <= (float)m_Width && point.y >= 0.0f && point.y <= (float)m_Height))
    {
        error = "off the screen at " + FormatScreenPoint(point);
        return false;
    }
    return true;
}

// The centre of cell (column, row) on the board.
static Vector3f CellCentre(const BoardGrid& grid, int column, int row)
{
    // Adding 0.5 moves from the cell's edge to its middle. With cells 80 wide and an offset of
    // 400, column 2 gives 2.5 * 80 - 400 = -200. The sum is done in double and rounded to float
    // once.
    const float x = (float)(((double)column + 0.5) * (double)grid.cellWidth - (double)grid.offsetX);
    const float y = (float)(((double)row + 0.5) * (double)grid.cellHeight - (double)grid.offsetY);
    return Vector3f(x, y, grid.depth);
}

bool TouchPointScene::PointOf(const TouchPointRequest& request, const BoardGrid& grid, ScreenPoint& point,
                              std::string& error) const
{
    Vector3f at = Vector3f::zero;
    std::string what;
    switch (request.kind)
    {
    case TouchPointRequest::kCell:
    case TouchPointRequest::kPlacement:
    {
        // A placement aims one row lower in number than it is given: "place 3 5" yields the centre
        // of cell 3 4, and an error names that cell too.
        const int row = request.kind == TouchPointRequest::kPlacement ? request.row - 1 : request.row;
        at = CellCentre(grid, request.column, row);
        what = "cell " + std::to_string(request.column) + " " + std::to_string(row);
        break;
    }
    case TouchPointRequest::kWorld:
        at = Vector3f(request.x, request.y, request.z);
    {
        char text[96];
        std::snprintf(text, sizeof(text), "world %g %g %g", request.x, request.y, request.z);
        what = text;
    }
        break;
    case TouchPointRequest::kObject:
    {
        what = "\"" + request.name + "\"";
        // Only the scene's own objects are searched here; those of the referred files are reached
        // through the prefab kinds below.
        const Transform* found = FindByPath(m_GameObjects, request.name, error);
        if (found == nullptr)
        {
            error = what + ": " + error;
            return false;
        }
        at = found->GetPosition();
        break;
    }
    case TouchPointRequest::kPrefab:
    case TouchPointRequest::kPlaced:
    {
        what = "prefab \"" + request.name + "\"";
        // The added "/" ties the first name of the path to an object without a parent, so the path
        // starts at the prefab's top and cannot match halfway down another one.
        const Transform* found = FindByPath(m_AssetObjects, "/" + request.name, error);
        if (found == nullptr)
        {
            error = what + ": " + error;
            return false;
        }
        // The row is used as given here, unlike for kPlacement, which takes one off.
        const Vector3f position = request.kind == TouchPointRequest::kPlaced
                                      ? CellCentre(grid, request.column, request.row)
                                      : Vector3f(request.x, request.y, request.z);
        // As the scripts turn a clone: degrees to radians in single precision.
        const float toRadians = 0.0174532924f;
        // For kPlaced only angleZ is set, so this comes to a half turn about Z.
        const Quaternionf rotation = EulerToQuaternion(
            Vector3f(request.angleX * toRadians, request.angleY * toRadians, request.angleZ * toRadians));
        at = PointInClone(*found, position, rotation);
        break;
    }
    }
    // what goes in front of the reason, giving messages such as "cell 3 4: behind the camera".
    if (!PointOfWorld(at.x, at.y, at.z, point, error))
    {
        error = what + ": " + error;
        return false;
    }
    return true;
}

// Two decimals are printed even for whole values, so 125.5 and 40 become "125.50 40.00".
std::string FormatScreenPoint(const ScreenPoint& point)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f %.2f", point.x, point.y);
    return text;
}
