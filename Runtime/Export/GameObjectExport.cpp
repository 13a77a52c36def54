/*
 * Carries out script requests to create game objects, add components, switch objects on or off and
 * read their tags. Managed strings and types are turned into native ones, the engine's own
 * operation does the work, and the result goes back as a managed wrapper or string. A failed add
 * is logged against the game object and gives the script null, while a missing tag name raises an
 * exception.
 */
#include "Runtime/Export/GameObjectExport.h"

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Log lines people search for carry their fixed line numbers.
const int kAddComponentLine = 67;
const int kAddComponentByNameLine = 27;

// Logged as an ordinary message, not an error; the instance ID ties it to the game object
// concerned.
void LogAddFailure(const std::string& error, int line, const GameObject& gameObject)
{
    LogMessageString(error, 0, ZORVA_SOURCE_FILE, line, kLogModeLog, gameObject.GetInstanceID(), 0);
}
}

GameObject* CreateGameObjectForScript(MonoString* name)
{
    // Only the pointer is tested, so an empty string is not replaced by the default name.
    const std::string objectName = name ? ScriptingStringToStdString(name) : std::string("New Game Object");
    return &CreateGameObject(objectName, "Transform", nullptr);
}

MonoObject* AddComponentForScript(GameObject& gameObject, MonoReflectionType* type)
{
    MonoClass* klass = ScriptingTypeToClass(type);
    // A type without a class returns null with no log line, unlike the failures further down.
    if (klass == nullptr)
        return nullptr;

    std::string error;
    Component* component = nullptr;
    if (IsEngineScriptingClass(klass))
    {
        // Engine classes are found by name in the native class table, so the managed and native
        // names must match.
        const int classID = Object::ClassIDOfNameString(GetScriptingClassName(klass));
        component = AddComponent(gameObject, classID, nullptr, &error);
    }
    else
    {
        // A script class: the script asset the runtime has for it, else one made now.
        MonoScript* script = FindMonoScriptByClass(klass);
        // Creation is tried only after the lookup fails, so a script asset that already exists is
        // reused.
        if (script == nullptr)
            script = CreateMonoScriptForClass(klass);
        if (script == nullptr)
        {
            LogAddFailure(error, kAddComponentLine, gameObject);
            return nullptr;
        }
        // Script classes all share the MonoBehaviour class ID; the script passed along is what
        // tells them apart.
        component = AddComponent(gameObject, ClassID(MonoBehaviour), script, &error);
    }

    if (component == nullptr)
    {
        LogAddFailure(error, kAddComponentLine, gameObject);
        return nullptr;
    }
    return ObjectToScriptingWrapper(component);
}

MonoObject* AddComponentByNameForScript(GameObject& gameObject, MonoString* className)
{
    const std::string name = ScriptingStringToStdString(className);
    std::string error;
    // Takes the name as it stands, without the split between engine and script classes made in
    // AddComponentForScript.
    Component* component = AddComponentByName(gameObject, name.c_str(), &error);
    if (component == nullptr)
    {
        LogAddFailure(error, kAddComponentByNameLine, gameObject);
        return nullptr;
    }
    return ObjectToScriptingWrapper(component);
}

void SetGameObjectActiveForScript(GameObject& gameObject, bool active)
{
    if (active)
        gameObject.Activate();
    else
        gameObject.Deactivate(0);
}

MonoString* GameObjectTagForScript(const GameObject& gameObject)
{
    // The name lives in the tag table: nothing is owned when the raise unwinds.
    const std::string& name = TagToString(gameObject.GetTag());
    // An empty entry marks a tag ID without a name; the raise does not return, so only a real name
    // reaches the conversion.
    if (name.empty())
        RaiseZorvaException("GameObject has undefined tag!");
    return CreateScriptingStringFromStd(name);
}
