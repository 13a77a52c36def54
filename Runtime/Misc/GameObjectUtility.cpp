/*
 * Adds, removes, destroys and finds game objects and components while keeping the rules between
 * component classes. Adding goes from a name to a class or script, through the checks and the
 * required components, to ProduceAndAddComponent; required components take the same road, so it
 * recurses. Destroying a hierarchy first tells its scripts, then looks objects up again by
 * instance ID, since a script may have destroyed some of them, and only then deletes. The
 * requirement tables, built on first use, and the list of script classes in progress are the state
 * kept between calls.
 */
#include "Runtime/Misc/GameObjectUtility.h"

#include <algorithm>
#include <cstdarg>
#include <set>
#include <strings.h>
#include <utility>

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// ---------------------------------------------------------------- tables

struct RequirementRule
{
    // Names are turned into class IDs when the tables are built; a rule with a name that has no
    // class by then is dropped.
    const char* className;
    const char* requiredClassName;
};

// Each rule covers the named class and every class derived from it.
const RequirementRule kRequirementRules[] = {
    { "Renderer", "Transform" },
    { "MeshFilter", "Transform" },
    { "ParticleAnimator", "Transform" },
    { "EllipsoidParticleEmitter", "Transform" },
    { "WorldParticleCollider", "Transform" },
    { "Camera", "Transform" },
    { "Light", "Transform" },
    { "Rigidbody", "Transform" },
    { "GUIElement", "Transform" },
    { "AudioSource", "Transform" },
    { "AudioListener", "Transform" },
    { "AudioReverbZone", "Transform" },
    { "AudioLowPassFilter", "AudioBehaviour" },
    { "AudioEchoFilter", "AudioBehaviour" },
    { "AudioDistortionFilter", "AudioBehaviour" },
    { "AudioReverbFilter", "AudioBehaviour" },
    { "AudioHighPassFilter", "AudioBehaviour" },
    { "AudioChorusFilter", "AudioBehaviour" },
    { "TextMesh", "Transform" },
    { "Collider", "Transform" },
    { "Joint", "Rigidbody" },
    { "ConstantForce", "Rigidbody" },
    { "FlareLayer", "Camera" },
    { "GUILayer", "Camera" },
    { "Halo", "Transform" },
};

// Exact classes; their subclasses count as single.
const char* const kMultipleAllowedClasses[] = {
    "HingeJoint", "FixedJoint", "CharacterJoint", "ConfigurableJoint",
    "AudioSource", "Skybox", "MonoBehaviour", "NetworkView",
};

// Filled once by InitComponentRequirementTables and not changed afterwards, so references into it
// stay valid while components are being added.
struct ComponentTables
{
    bool built = false;
    // Indexed by class ID; each list holds the IDs of the directly required classes in ascending
    // order without duplicates.
    std::vector<std::vector<int> > required;
    std::set<int> multipleAllowed;
};

ComponentTables& GetTables()
{
    static ComponentTables tables;
    return tables;
}

// A shared empty list, so that GetRequiredComponents can return a reference for an ID outside the
// table too.
const std::vector<int>& NoRequirements()
{
    static const std::vector<int> none;
    return none;
}

bool IsScriptBehaviour(const Object& object)
{
    return object.IsDerivedFromClassID(ClassID(MonoBehaviour));
}

// Having a component of a class means one of that class or of a derived class.
bool HasComponentOfClass(const GameObject& go, int classID)
{
    return go.CountDerivedComponents(classID) != 0;
}

// The caller passes its own __LINE__, because taken here it would name this function for every
// message. The context's instance ID goes with the message, or 0 without a context.
void LogError(const std::string& message, const Object* context, int line)
{
    LogMessageString(message, 0, ZORVA_SOURCE_FILE, line, kLogModeError, context ? context->GetInstanceID() : 0, 0);
}

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}

const char* ClassNameOf(int classID)
{
    return Object::ClassNameOfID(classID).c_str();
}

// Adds a required class (or a script behaviour with its script) the way
// required components are added; a failure is logged.
bool AddRequiredComponent(GameObject& go, int classID, Object* script)
{
    // The text goes into a local string rather than to the caller, since this is where the failure
    // is logged; on false AddComponent only has to empty its own text.
    std::string error;
    if (CheckRequiredComponentIsConcrete(go, classID, &error) && AddComponent(go, classID, script, &error) != nullptr)
        return true;
    // An empty text: a requirement of the requirement failed and was logged.
    if (!error.empty())
        LogError(error, &go, __LINE__);
    return false;
}

// The script classes whose required components are being added: a script
// that requires itself, or two that require each other, would otherwise
// recurse until the stack runs out.
std::vector<ScriptingClassPtr>& ScriptsBeingAdded()
{
    static std::vector<ScriptingClassPtr> classes;
    return classes;
}

// Keeps the class on the list for exactly the scope of AddScriptRequirements. Nested additions
// finish in reverse order, so popping the last element removes the class this guard pushed.
struct ScriptBeingAdded
{
    explicit ScriptBeingAdded(ScriptingClassPtr klass) { ScriptsBeingAdded().push_back(klass); }
    ~ScriptBeingAdded() { ScriptsBeingAdded().pop_back(); }
};

bool HasComponentOfScriptingType(GameObject& go, ScriptingClassPtr type)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (Component* component = go.GetComponentPtrAtIndex(i))
            if (IsComponentOfScriptingType(*component, type))
                return true;
    return false;
}

// If A requires B and B requires A, adding A lists A and starts adding B; B's turn finds A missing
// on the game object but listed, and skips it. B is made first and A follows. A requirement that
// fails is logged and stops neither the remaining ones nor the script itself.
void AddScriptRequirements(GameObject& go, ScriptingClassPtr klass)
{
    ComponentScriptingInterface& scripting = GetComponentScriptingInterface();
    ScriptBeingAdded guard(klass);
    for (ScriptingClassPtr type : scripting.GetRequiredComponents(klass))
    {
        if (type == nullptr || HasComponentOfScriptingType(go, type))
            continue;
        const std::vector<ScriptingClassPtr>& inProgress = ScriptsBeingAdded();
        if (std::find(inProgress.begin(), inProgress.end(), type) != inProgress.end())
            continue;
        // An engine class is added by its class ID and needs no script. A type in that namespace
        // that is no component class falls through to the script search below.
        if (strcasecmp(scripting.GetClassNamespace(type).c_str(), "ZorvaEngine") == 0)
        {
            const int classID = Object::ClassIDOfNameString(scripting.GetClassName(type));
            if (Object::IsClassDerivedFrom(classID, ClassID(Component)))
            {
                AddRequiredComponent(go, classID, nullptr);
                continue;
            }
        }
        Object* script = scripting.FindScriptForClass(type);
        if (script == nullptr)
            continue;
        AddRequiredComponent(go, ClassID(MonoBehaviour), script);
    }
}

// Steps 4.1-4.8 of adding a script behaviour: the text of the first check
// that fails, or the empty string.
std::string CheckScriptCanBeAdded(Object* script)
{
    if (script == nullptr)
        return "Can't add script behaviour because the script couldn't be found.";
    ComponentScriptingInterface& scripting = GetComponentScriptingInterface();
    const char* name = script->GetName();
    const int state = scripting.GetScriptState(*script);
    if (state == ComponentScriptingInterface::kScriptFileNameMismatch)
        return FormatString("Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!", name);
    // Stands before the compilation check, so an uncompiled editor script is reported as an editor
    // script rather than asked to wait for compilation.
    if (state != ComponentScriptingInterface::kScriptUsable && scripting.IsEditorScript(*script))
        return FormatString("Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.", name);
    if (state == ComponentScriptingInterface::kScriptNotCompiled)
        return FormatString("Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.", name);
    ScriptingClassPtr klass = scripting.GetScriptClass(*script);
    if (state == ComponentScriptingInterface::kScriptAbstractOrInterface)
    {
        if (klass != nullptr && scripting.IsInterface(klass))
            return FormatString("Can't add script behaviour %s. The script can't be an interface!", name);
        return FormatString("Can't add script behaviour %s. The script class can't be abstract!", name);
    }
    if (state != ComponentScriptingInterface::kScriptUsable)
        return FormatString("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name);
    if (klass == nullptr)
        return FormatString("Can't add script behaviour '%s'. The script needs to derive from MonoBehaviour!", name);
    if (scripting.IsGeneric(klass))
        return FormatString("Can't add script behaviour '%s'. Generic MonoBehaviours are not supported.", name);
    return std::string();
}

// The flags come as a pointer so that null means leave them alone while a 0 is still applied.
// Components that can't be added are logged by AddComponents, and the game object is returned
// without them.
GameObject& CreateGameObjectFromList(const std::string& name, const int* hideFlags, const char* first, va_list names)
{
    GameObject& go = *static_cast<GameObject*>(Object::ProduceObject(ClassID(GameObject), 0, nullptr, kCreateObjectDefault));
    if (hideFlags != nullptr)
        go.SetHideFlags(*hideFlags);
    // A new game object starts active, before its components arrive.
    go.Reset();
    go.SetName(name.c_str());
    go.PostLoad(4);
    go.Activate();

    std::vector<const char*> list;
    for (const char* component = first; component != nullptr; component = va_arg(names, const char*))
        list.push_back(component);
    list.push_back(nullptr);
    AddComponents(go, list.data());
    return go;
}

// Runs when the delay is over, so whether the object may be removed is decided then, not when the
// call was scheduled. A component that another one depends on by then is refused and stays.
void DelayedDestroyCallback(Object* object, void*)
{
    DestroyObjectImmediateChecked(object, false);
}

const char* const kDestroyedTwiceMessage =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

// Takes an ID because the pointer may already be dangling when this is asked.
bool StillExists(int instanceID)
{
    return Object::FindInstanceInMemory(instanceID) != nullptr;
}

// The IDs of the children that name this transform as their father: a
// damaged file may list a child under a parent that does not own it.
std::vector<int> OwnedChildIDs(Transform& transform)
{
    std::vector<int> children;
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            if (child->GetParent() == &transform)
                children.push_back(child->GetInstanceID());
    return children;
}

GameObject* GameObjectOfTransformID(int instanceID)
{
    // Null when the ID is gone, when it is not a transform's, or when the transform has no game
    // object.
    Object* child = Object::FindInstanceInMemory(instanceID);
    if (child == nullptr || !child->IsDerivedFrom<Transform>())
        return nullptr;
    return static_cast<Transform*>(child)->GetGameObjectPtr();
}

// Pre-order: every game object of the hierarchy is told before anything is
// deleted. A script's destruction message may destroy part of the hierarchy
// itself, so the children are found again by instance ID. A game object
// already being destroyed has been told (its fathers ran in a circle).
void WillDestroyHierarchy(GameObject& go)
{
    // Tells this game object before its children are read, so children that its scripts destroyed
    // or moved away in response are not visited.
    go.WillDestroyGameObject();
    Transform* transform = go.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    for (int childID : OwnedChildIDs(*transform))
    {
        GameObject* childGO = GameObjectOfTransformID(childID);
        if (childGO != nullptr && !childGO->IsDestroying())
            WillDestroyHierarchy(*childGO);
    }
}

// Post-order: descendants first, then the components in list order, then
// the game object. Everything is found again by instance ID, so an object
// listed twice, or a circle back to the root, is not deleted twice; a
// component is deleted only by the game object it names.
void DestroyHierarchyObjects(GameObject& go, const GameObject& root)
{
    if (Transform* transform = go.QueryComponent<Transform>())
        for (int childID : OwnedChildIDs(*transform))
        {
            GameObject* childGO = GameObjectOfTransformID(childID);
            // A child counts only under the father it names, so a circle reached from the root can
            // close only at the root; comparing with the root is enough to end the recursion.
            if (childGO != nullptr && childGO != &root)
                DestroyHierarchyObjects(*childGO, root);
        }

    std::vector<int> components;
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (Component* component = go.GetComponentPtrAtIndex(i))
            if (component->GetGameObjectPtr() == &go)
                components.push_back(component->GetInstanceID());
    for (int componentID : components)
        DestroySingleObject(Object::FindInstanceInMemory(componentID));
    // The game object goes last, because the walk over its children and components above still
    // needs it.
    DestroySingleObject(&go);
}

// Reads a game object's component references without resolving them, as
// any reference-collecting transfer does: an unloaded component must not be
// loaded while its game object is being deleted.
class ComponentReferenceCollector
{
public:
    // Claims to write, so that Transfer hands out the fields as they are and doesn't expect them
    // to be filled in.
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    void SetVersion(int) {}
    void Align() {}
    // Ignores every field but the component list, for which the overload below is chosen: a
    // non-template function wins over a template on an equal match.
    template<class T> void Transfer(T&, const char*, int = 0) {}
    void Transfer(std::vector<std::pair<int, PPtr<Component> > >& components, const char*, int = 0)
    {
        for (const std::pair<int, PPtr<Component> >& entry : components)
            instanceIDs.push_back(entry.second.GetInstanceID());
    }

    std::vector<int> instanceIDs;
};
}

// ---------------------------------------------------------------- tables

void InitComponentRequirementTables()
{
    // Both table queries call this first, and only the first call does work. The classes have to
    // be registered by then: a rule whose class is still unknown is skipped for the rest of the
    // run.
    ComponentTables& tables = GetTables();
    if (tables.built)
        return;
    tables.built = true;
    tables.required.assign(Object::GetMaxClassID() > 0 ? Object::GetMaxClassID() : 0, std::vector<int>());

    for (const RequirementRule& rule : kRequirementRules)
    {
        const int classID = Object::ClassIDOfName(rule.className);
        const int requiredID = Object::ClassIDOfName(rule.requiredClassName);
        if (classID < 0 || requiredID < 0)
            continue;
        std::vector<int> derived;
        // The rule is copied to each derived class, so a lookup by exact class ID finds what its
        // bases require too.
        Object::FindAllDerivedClasses(classID, derived, false);
        for (int derivedID : derived)
        {
            if ((size_t)derivedID >= tables.required.size())
                tables.required.resize(derivedID + 1);
            std::vector<int>& list = tables.required[derivedID];
            // Inserts in sorted order: into {4, 20} an 8 goes between, giving {4, 8, 20}, and a
            // second 8 is left out. The binary search in CanRemoveComponent relies on this order.
            std::vector<int>::iterator at = std::lower_bound(list.begin(), list.end(), requiredID);
            if (at == list.end() || *at != requiredID)
                list.insert(at, requiredID);
        }
    }

    for (const char* name : kMultipleAllowedClasses)
    {
        const int classID = Object::ClassIDOfName(name);
        if (classID >= 0)
            tables.multipleAllowed.insert(classID);
    }
}

const std::vector<int>& GetRequiredComponents(int classID)
{
    InitComponentRequirementTables();
    const ComponentTables& tables = GetTables();
    if (classID < 0 || (size_t)classID >= tables.required.size())
        return NoRequirements();
    return tables.required[classID];
}

bool IsMultipleComponentAllowed(int classID)
{
    InitComponentRequirementTables();
    return GetTables().multipleAllowed.count(classID) != 0;
}

// ---------------------------------------------------------------- adding

bool CheckRequiredComponentIsConcrete(GameObject& go, int requiredClassID, std::string* error)
{
    // An abstract class can't be made on the caller's behalf, so the text lists the concrete
    // classes to choose from, joined as 'A' or 'B'. A class without a record passes here and is
    // left to AddComponent's own checks.
    const ClassRecord* record = Object::FindClassRecord(requiredClassID);
    if (record == nullptr || !record->isAbstract)
        return true;
    std::vector<int> concrete;
    Object::FindAllDerivedClasses(requiredClassID, concrete, true);
    std::string choices;
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        if (i != 0)
            choices += " or ";
        choices += "'" + Object::ClassNameOfID(concrete[i]) + "'";
    }
    SetError(error, FormatString("Adding component failed. Add required component of type %s to the game object '%s' first.",
                                 choices.c_str(), go.GetName()));
    return false;
}

// Null comes back in several ways: with a text in error that the caller should report, or with an
// empty one when a required component failed and was already logged. AddComponents and
// AddRequiredComponent depend on that difference. Null with the text untouched means that the
// component was destroyed while it joined or woke.
Component* AddComponent(GameObject& go, int classID, Object* script, std::string* error)
{
    // Only components can be added.
    if (!Object::IsClassDerivedFrom(classID, ClassID(Component)))
    {
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", ClassNameOf(classID)));
        return nullptr;
    }

    // One of a kind unless the class allows several.
    if (HasComponentOfClass(go, classID) && !IsMultipleComponentAllowed(classID))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because such a component is already added to the game object!",
                                     ClassNameOf(classID), go.GetName()));
        return nullptr;
    }

    // The components it requires come first. Failures here are logged; the caller's text is left empty.
    for (int required : GetRequiredComponents(classID))
        if (!HasComponentOfClass(go, required) && !AddRequiredComponent(go, required, nullptr))
        {
            SetError(error, std::string());
            return nullptr;
        }

    // A script must be one that can be added.
    if (classID == ClassID(MonoBehaviour))
    {
        const std::string scriptError = CheckScriptCanBeAdded(script);
        if (!scriptError.empty())
        {
            SetError(error, scriptError);
            return nullptr;
        }
        // Only after the checks, so a script that can't be added brings none of its own required
        // components with it.
        AddScriptRequirements(go, GetComponentScriptingInterface().GetScriptClass(*script));
    }

    // No abstract class. Required components added above stay.
    const ClassRecord* record = Object::FindClassRecord(classID);
    if (record != nullptr && record->isAbstract)
    {
        SetError(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                                     ClassNameOf(classID), ClassNameOf(classID)));
        return nullptr;
    }

    return ProduceAndAddComponent(go, classID, script, error);
}

// Makes the component without AddComponent's checks on duplicates and requirements; a caller that
// comes here directly answers for them.
Component* ProduceAndAddComponent(GameObject& go, int classID, Object* script, std::string* error)
{
    // The component is made.
    Object* object = Object::ProduceObject(classID, 0, nullptr, kCreateObjectDefault);
    // An object that turns out not to be a component is destroyed again and reported as if it
    // couldn't be produced.
    if (object != nullptr && !object->IsDerivedFrom<Component>())
    {
        DestroySingleObject(object);
        object = nullptr;
    }
    if (object == nullptr)
    {
        SetError(error, FormatString("Can't add component because the component '%s' can't be produced.", ClassNameOf(classID)));
        return nullptr;
    }
    Component& component = *static_cast<Component*>(object);

    // It joins the game object.
    component.Reset();
    // Made before the component joins, because both joining and waking can end its life; once this
    // answers false the reference may not be touched.
    const ObjectSurvivalCheck alive(component);
    go.AddComponentInternal(&component);
    if (!alive())
        return nullptr;

    // A script behaviour gets its script.
    if (IsScriptBehaviour(component))
        GetComponentScriptingInterface().BindScript(component, script);

    // It wakes: behaviours of an active game object register; a script's Awake or
    // OnEnable may destroy the component (or its game object) again.
    component.Reset();
    // The defaults are filled in before PostLoad, so what runs there finds them in place and the
    // script already bound.
    component.ResetToContentDefaults();
    component.PostLoad(4);
    return alive() ? &component : nullptr;
}

// "ZorvaEngine.Light" is looked up as "Light". A component class wins over a script of the same
// name; a class that is no component doesn't, so a script sharing its name can still be added. A
// null name is treated as empty.
Component* AddComponentByName(GameObject& go, const char* name, std::string* error)
{
    std::string className = name ? name : "";
    const std::string prefix = "ZorvaEngine.";
    if (className.compare(0, prefix.size(), prefix) == 0)
        className.erase(0, prefix.size());

    const int classID = Object::ClassIDOfNameString(className);
    if (Object::IsClassDerivedFrom(classID, ClassID(Component)))
        return AddComponent(go, classID, nullptr, error);
    if (Object* script = GetComponentScriptingInterface().FindScriptByClassName(className))
        return AddComponent(go, ClassID(MonoBehaviour), script, error);
    // Neither a component class nor a script was found: the text tells an unknown name from a
    // class of the wrong kind.
    if (classID == -1)
        SetError(error, FormatString("Can't add component because class '%s' doesn't exist!", className.c_str()));
    else
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", className.c_str()));
    return nullptr;
}

// A failure doesn't stop the rest of the list. The array must end with a null entry.
void AddComponents(GameObject& go, const char* const* names)
{
    for (; *names != nullptr; ++names)
    {
        std::string error;
        // A failed required component has been logged already, leaving the text empty.
        if (AddComponentByName(go, *names, &error) == nullptr && !error.empty())
            LogError(error, &go, __LINE__);
    }
}

// The names have to end with a null pointer, as no count is passed and reading goes on until one
// is found. A null componentName gives a game object to which no components are added.
GameObject& CreateGameObject(const std::string& name, const char* componentName, ...)
{
    va_list names;
    va_start(names, componentName);
    GameObject& go = CreateGameObjectFromList(name, nullptr, componentName, names);
    va_end(names);
    return go;
}

GameObject& CreateGameObjectWithHideFlags(const std::string& name, int hideFlags, const char* componentName, ...)
{
    va_list names;
    va_start(names, componentName);
    GameObject& go = CreateGameObjectFromList(name, &hideFlags, componentName, names);
    va_end(names);
    return go;
}

// ---------------------------------------------------------------- removing

bool CanRemoveComponent(Component& component, std::string* error)
{
    // Only a component of a game object can be removed.
    GameObject* go = component.GetGameObjectPtr();
    // Also refuses a component whose game object doesn't list it. The error text is not set here,
    // so DestroyObjectImmediateChecked, which passes an empty one, logs nothing.
    if (go == nullptr || go->GetComponentIndex(&component) == -1)
        return false;

    // Never the transform.
    const int classID = component.GetClassID();
    if (classID == ClassID(Transform))
    {
        SetError(error, "Can't destroy Transform component. If you want to destroy the game object please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.");
        return false;
    }

    // Nor one that another component, or a script's requirement, needs, unless a twin of it stays.
    ComponentScriptingInterface& scripting = GetComponentScriptingInterface();
    const bool isScript = IsScriptBehaviour(component);
    ScriptingClassPtr scriptClass = isScript ? scripting.GetBehaviourClass(component) : nullptr;
    std::string dependants;
    // Counts the component itself too, so 1 means it is the only one of its class and 2 that
    // another stays behind.
    int twins = 0;
    const auto addDependant = [&dependants](const std::string& name) {
        if (!dependants.empty())
            dependants += ", ";
        dependants += name;
    };
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Component* other = go->GetComponentPtrAtIndex(i);
        if (other == nullptr)
            continue;
        const std::vector<int>& required = GetRequiredComponents(other->GetClassID());
        if (std::binary_search(required.begin(), required.end(), classID))
            addDependant(other->GetClassName());

        const bool otherIsScript = IsScriptBehaviour(*other);
        ScriptingClassPtr otherClass = otherIsScript ? scripting.GetBehaviourClass(*other) : nullptr;
        // A script's requirement is matched by scripting class, so a component of a class derived
        // from the required one counts as needed too.
        if (otherClass != nullptr)
            for (ScriptingClassPtr type : scripting.GetRequiredComponents(otherClass))
                if (IsComponentOfScriptingType(component, type))
                    addDependant(scripting.GetClassName(otherClass) + " (Script)");

        // Different scripts can share one class ID, so between script behaviours the scripting
        // class decides what is a twin.
        if (isScript ? (otherIsScript && otherClass == scriptClass) : other->GetClassID() == classID)
            ++twins;
    }

    // Removing a Rigidbody next to a ConstantForce leaves dependants at "ConstantForce" and twins
    // at 1, so it is refused. With no dependants, or with a twin, the text is emptied and the
    // answer is true.
    if (dependants.empty() || twins > 1)
    {
        SetError(error, std::string());
        return true;
    }
    SetError(error, FormatString("Can't remove %s because %s depends on it", GetComponentDisplayName(component).c_str(), dependants.c_str()));
    return false;
}

// False means that this function itself deleted nothing: it was given null, it refused, or a
// script destroyed the component first, in which case the pointer is already invalid. Setting
// force only skips CanRemoveComponent; the other refusals still hold.
bool DestroyObjectImmediateChecked(Object* object, bool force)
{
    // Not during physics callbacks.
    if (Object::IsDestroyImmediateForbidden())
    {
        LogError("Destroying object immediately is not permitted during physics trigger and contact callbacks. You must use Destroy instead.",
                 object, __LINE__);
        return false;
    }

    if (object == nullptr)
        return false;
    // Kept because the object can't be asked for its ID once a script has destroyed it.
    const int instanceID = object->GetInstanceID();

    // A component.
    if (object->IsDerivedFrom<Component>())
    {
        Component& component = *static_cast<Component*>(object);
        // A script already being destroyed is not destroyed again.
        if (IsScriptBehaviour(component) && GetComponentScriptingInterface().IsBehaviourBeingDestroyed(component))
        {
            LogError(kDestroyedTwiceMessage, object, __LINE__);
            return false;
        }
        // Without a game object it simply goes.
        GameObject* go = component.GetGameObjectPtr();
        if (go == nullptr)
        {
            component.WillDestroyComponent();
            DestroySingleObject(&component);
            return true;
        }
        // Not while its game object is being destroyed.
        if (go->IsDestroying())
        {
            LogError(kDestroyedTwiceMessage, object, __LINE__);
            return false;
        }
        // It must be one that can be removed.
        std::string error;
        if (!force && !CanRemoveComponent(component, &error))
        {
            if (!error.empty())
                LogError(error, object, __LINE__);
            return false;
        }
        // Its deactivation runs scripts, which may destroy the component themselves.
        if (go->IsActive())
        {
            component.Deactivate(2);
            if (!StillExists(instanceID))
                return false;
        }
        // It hears of its end, leaves its game object and goes.
        component.WillDestroyComponent();
        if (!StillExists(instanceID))
            return false;
        // Looked up only now, since the scripts run above may have shifted the component list; an
        // index fetched earlier could remove a neighbour instead.
        const int index = go->GetComponentIndex(&component);
        if (index == -1)
            LogError("Component Removing internal failure", object, __LINE__);
        else
            go->RemoveComponentAtIndex(index);
        DestroySingleObject(&component);
        return true;
    }

    // A game object goes with its hierarchy.
    if (object->IsDerivedFrom<GameObject>())
    {
        GameObject& go = *static_cast<GameObject*>(object);
        if (go.IsDestroying())
        {
            LogError(kDestroyedTwiceMessage, object, __LINE__);
            return false;
        }
        DestroyGameObjectHierarchy(go);
        return true;
    }

    // Anything else simply goes.
    DestroySingleObject(object);
    return true;
}

void DestroyObjectDelayed(Object* object, float delay)
{
    ScheduleDelayedCall(&DelayedDestroyCallback, object, delay, nullptr, 0.0f, nullptr,
                        DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate);
}

void DestroyGameObjectHierarchy(GameObject& go)
{
    // Scripts hear of the end first, and may destroy it themselves.
    const int instanceID = go.GetInstanceID();
    // The telling pass goes over the whole hierarchy before the deleting pass starts, so scripts
    // can still reach objects that are about to go.
    WillDestroyHierarchy(go);
    if (!StillExists(instanceID))
        return;
    // The hierarchy leaves its parent and goes.
    if (Transform* transform = go.QueryComponent<Transform>())
        transform->RemoveFromParent();
    // By now the hierarchy has left its parent, which is therefore not left listing a deleted
    // child.
    DestroyHierarchyObjects(go, go);
}

// Sends no destruction messages and checks no dependencies. Only components already in memory are
// deleted with the game object; child game objects are not followed.
void DeleteGameObjectAndComponentsUnchecked(GameObject& go)
{
    Object::AutoLockInstanceIDMap lock;
    ComponentReferenceCollector references;
    go.Transfer(references);
    for (int componentID : references.instanceIDs)
        if (Object* component = Object::FindInstanceInMemory(componentID))
            Object::DeleteWithAllocator(component);
    Object::DeleteWithAllocator(&go);
}

// ---------------------------------------------------------------- finding

void FindGameObjectsWithTag(unsigned tag, std::vector<GameObject*>& out)
{
    // Adds to what out already holds, without emptying it. Only active game objects are found, in
    // list order.
    IntrusiveList& tagged = GameObject::GetActiveTaggedGameObjects();
    for (IntrusiveListNode* node = tagged.First(); node != tagged.End(); node = node->GetNext())
    {
        GameObject* go = GameObject::GetGameObjectOfNode(node);
        if (go->GetTag() == tag)
            out.push_back(go);
    }
}

GameObject* FindGameObjectWithTag(unsigned tag)
{
    IntrusiveList& tagged = GameObject::GetActiveTaggedGameObjects();
    for (IntrusiveListNode* node = tagged.First(); node != tagged.End(); node = node->GetNext())
    {
        GameObject* go = GameObject::GetGameObjectOfNode(node);
        if (go->GetTag() == tag)
            return go;
    }
    return nullptr;
}

Behaviour* FindMainCamera()
{
    // Walks the tagged list in place: scripts ask for the main camera per
    // touch and per frame, and the answer needs no allocation.
    IntrusiveList& tagged = GameObject::GetActiveTaggedGameObjects();
    for (IntrusiveListNode* node = tagged.First(); node != tagged.End(); node = node->GetNext())
    {
        GameObject* go = GameObject::GetGameObjectOfNode(node);
        if (go->GetTag() != kMainCameraTag)
            continue;
        Component* camera = go->QueryComponentByClassID(ClassID(Camera));
        // A tagged game object whose camera is missing or disabled doesn't end the search; a later
        // one can still supply the main camera.
        if (camera != nullptr && camera->IsDerivedFrom<Behaviour>() && static_cast<Behaviour*>(camera)->GetEnabled())
            return static_cast<Behaviour*>(camera);
    }
    return nullptr;
}

void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    // The active game objects of this moment, tagged and untagged.
    std::set<int> instanceIDs;
    // IDs are kept instead of pointers, so that game objects destroyed meanwhile can be
    // recognised. The set also orders delivery by ascending ID, and game objects that first become
    // active during the sending aren't reached in this round.
    for (IntrusiveList* list : { &GameObject::GetActiveTaggedGameObjects(), &GameObject::GetActiveUntaggedGameObjects() })
        for (IntrusiveListNode* node = list->First(); node != list->End(); node = node->GetNext())
            instanceIDs.insert(GameObject::GetGameObjectOfNode(node)->GetInstanceID());

    // A receiver may destroy or deactivate game objects further on.
    for (int instanceID : instanceIDs)
    {
        Object* object = Object::FindInstanceInMemory(instanceID);
        if (object == nullptr || !object->IsDerivedFrom<GameObject>())
            continue;
        GameObject& go = *static_cast<GameObject*>(object);
        if (go.IsActive())
            go.SendMessageToComponents(message, data);
    }
}

// ---------------------------------------------------------------- helpers

void ResetObjectAndPostLoad(Object& object)
{
    // The same order as in ProduceAndAddComponent, reset, content defaults, post-load, but with
    // mode 0 instead of 4.
    object.Reset();
    object.ResetToContentDefaults();
    object.PostLoad(0);
}

Component* GetComponentByClassIDOrScript(GameObject& go, int classID, Object* script)
{
    // Other classes are found by ID alone and the script is ignored. For MonoBehaviour the script
    // tells behaviours apart; without one, or with one that has no class, the result is null.
    if (classID != ClassID(MonoBehaviour))
        return go.QueryComponentByClassID(classID);
    ComponentScriptingInterface& scripting = GetComponentScriptingInterface();
    ScriptingClassPtr klass = script ? scripting.GetScriptClass(*script) : nullptr;
    if (klass == nullptr)
        return nullptr;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* component = go.GetComponentPtrAtIndex(i);
        if (component == nullptr || !IsScriptBehaviour(*component))
            continue;
        ScriptingClassPtr behaviourClass = scripting.GetBehaviourClass(*component);
        if (behaviourClass != nullptr && scripting.IsSameOrSubclass(behaviourClass, klass))
            return component;
    }
    return nullptr;
}

// A script behaviour is judged by its own class, a built-in component by the scripting class found
// for its class ID. When either side is null the answer is false, so a behaviour without a class
// matches nothing.
bool IsComponentOfScriptingType(Component& component, ScriptingClassPtr type)
{
    ComponentScriptingInterface& scripting = GetComponentScriptingInterface();
    ScriptingClassPtr managed = IsScriptBehaviour(component) ? scripting.GetBehaviourClass(component)
                                                             : scripting.GetCommonClass(component.GetClassID());
    if (managed == nullptr || type == nullptr)
        return false;
    return scripting.IsSameOrSubclass(managed, type);
}

// A behaviour of the script "Mover" gives "Mover (Script)"; one whose script can't be found falls
// back to the class name, as built-in components do.
std::string GetComponentDisplayName(Component& component)
{
    if (IsScriptBehaviour(component))
        if (Object* script = GetComponentScriptingInterface().GetBehaviourScript(component))
            return std::string(script->GetName()) + " (Script)";
    return component.GetClassName();
}

// A GameObject named "Player" gives "Player (ZorvaEngine.GameObject)". A script behaviour shows
// its scripting class without that prefix, or the prefixed class name when it has no scripting
// class.
std::string FormatObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string typeName;
    if (IsScriptBehaviour(*object))
        if (ScriptingClassPtr klass = GetComponentScriptingInterface().GetBehaviourClass(*static_cast<Component*>(object)))
            typeName = GetComponentScriptingInterface().GetClassName(klass);
    if (typeName.empty())
        typeName = "ZorvaEngine." + object->GetClassName();
    return FormatString("%s (%s)", object->GetName(), typeName.c_str());
}
