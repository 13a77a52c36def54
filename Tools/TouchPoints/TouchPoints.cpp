#include "Tools/TouchPoints/TouchPoints.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/File.h"

namespace
{
bool ReadWhole(const std::string& word, int& value)
{
    if (word.empty() || word.size() > 9)
        return false;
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
    const bool rooted = !path.empty() && path[0] == '/';
    size_t end = path.size();
    const Transform* at = &transform;
    while (true)
    {
        const size_t slash = path.rfind('/', end - 1);
        const size_t start = slash == std::string::npos ? 0 : slash + 1;
        if (at == nullptr || path.compare(start, end - start, at->GetGameObject().GetName()) != 0)
            return false;
        at = at->GetParent();
        if (slash == std::string::npos || (rooted && slash == 0))
            return !rooted || at == nullptr;
        end = slash;
        if (end == 0)
            return false;
    }
}

Object* LoadObject(const std::string& file, int localID)
{
    // Loaded and integrated as a reference's first use loads it.
    return GetPersistentManager().LoadAndIntegrate(GetPersistentManager().PathAndLocalIDToInstanceID(file, localID));
}
}

bool ParseTouchPointRequests(const std::vector<std::string>& words, std::vector<TouchPointRequest>& requests,
                             std::string& error)
{
    for (size_t i = 0; i < words.size();)
    {
        TouchPointRequest request;
        const std::string& verb = words[i];
        if (verb == "cell" || verb == "place")
        {
            request.kind = verb == "cell" ? TouchPointRequest::kCell : TouchPointRequest::kPlacement;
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
        else
        {
            error = "unknown request \"" + verb + "\" (cell C R, place C R or object NAME)";
            return false;
        }
        requests.push_back(request);
    }
    return true;
}

void InitializeTouchPointEngine()
{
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
    m_File = file;
    m_Width = width;
    m_Height = height;
    m_Camera = 0;
    m_GameObjects.clear();
    std::vector<int> cameras;
    for (const SerializedObjectInfo& entry : serialized->GetObjectTable())
    {
        if (entry.isDestroyed)
            continue;
        if (entry.classID == ClassID(GameObject))
        {
            if (Object* object = LoadObject(file, entry.fileID))
                m_GameObjects.push_back(object->GetInstanceID());
        }
        else if (entry.classID == ClassID(Camera))
        {
            if (Object* object = LoadObject(file, entry.fileID))
                cameras.push_back(object->GetInstanceID());
        }
    }
    for (int id : cameras)
    {
        Camera* camera = dynamic_cast<Camera*>(Object::FindInstanceInMemory(id));
        if (camera == nullptr)
            continue;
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
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, (float)m_Width, (float)m_Height));
    if (camera->IsImplicitAspect())
        const_cast<Camera*>(camera)->UpdateAutomaticAspect();
    bool projected = false;
    const Vector3f screen = camera->WorldToScreenPoint(Vector3f(x, y, z), &projected);
    if (!projected || !(screen.z > 0.0f))
    {
        error = "behind the camera";
        return false;
    }
    // The camera's screen counts up from the bottom; touches down from the top.
    point.x = screen.x;
    point.y = (float)m_Height - screen.y;
    if (!(point.x >= 0.0f && point.x <= (float)m_Width && point.y >= 0.0f && point.y <= (float)m_Height))
    {
        error = "off the screen at " + FormatScreenPoint(point);
        return false;
    }
    return true;
}

bool TouchPointScene::PointOf(const TouchPointRequest& request, const BoardGrid& grid, ScreenPoint& point,
                              std::string& error) const
{
    if (request.kind != TouchPointRequest::kObject)
    {
        const int row = request.kind == TouchPointRequest::kPlacement ? request.row - 1 : request.row;
        const float x = (float)(((double)request.column + 0.5) * (double)grid.cellWidth - (double)grid.offsetX);
        const float y = (float)(((double)row + 0.5) * (double)grid.cellHeight - (double)grid.offsetY);
        if (!PointOfWorld(x, y, grid.depth, point, error))
        {
            error = "cell " + std::to_string(request.column) + " " + std::to_string(row) + ": " + error;
            return false;
        }
        return true;
    }
    const Transform* found = nullptr;
    int count = 0;
    for (int id : m_GameObjects)
    {
        GameObject* object = dynamic_cast<GameObject*>(Object::FindInstanceInMemory(id));
        Transform* transform = object != nullptr ? object->QueryComponent<Transform>() : nullptr;
        if (transform == nullptr || !MatchesPath(*transform, request.name))
            continue;
        ++count;
        found = transform;
    }
    if (count != 1)
    {
        error = "\"" + request.name + "\": " +
                (count == 0 ? std::string("no object of that name")
                            : std::to_string(count) + " objects of that name (give its parents, as Parent/Name, or /Name for one at the top)");
        return false;
    }
    const Vector3f at = found->GetPosition();
    if (!PointOfWorld(at.x, at.y, at.z, point, error))
    {
        error = "\"" + request.name + "\": " + error;
        return false;
    }
    return true;
}

std::string FormatScreenPoint(const ScreenPoint& point)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f %.2f", point.x, point.y);
    return text;
}
