// Internal calls of game objects: creation, search by name and tag,
// components, layers, activity and messages.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineGameObject.generated.h"

#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Misc/Primitives.h"

namespace
{
// Log lines people search for carry their fixed line numbers.
const int kPlayAnimationLine = 312;
const int kStopAnimationLine = 317;

// Turns the wrapper a script call arrives on into the native game object. The result is a
// reference, so the calls below use it at once and make no null test of their own.
GameObject& Receiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<GameObject>(self);
}

// The first component of the class, as its wrapper.
MonoObject* Sibling(MonoObject* self, int classID)
{
    // The query result goes into the wrapper conversion untested, so a game object without such a
    // component passes a null pointer on from here, just as Find does when it has no match.
    return ObjectToScriptingWrapper(Receiver(self).QueryComponentByClassID(classID));
}
}

extern "C" MonoObject* ZorvaEngine_GameObject_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentByScriptingType(Receiver(self), type);
}

extern "C" MonoObject* ZorvaEngine_GameObject_GetComponentByName(MonoObject* self, MonoString* type)
{
    // Resolved in its own statement because C++ does not fix the order in which the arguments of
    // one call are evaluated. This way the receiver is settled before the name is converted to a
    // native string.
    GameObject& gameObject = Receiver(self);
    return GetComponentByName(&gameObject, ScriptingStringToStdString(type));
}

extern "C" MonoBoolean ZorvaEngine_GameObject_get_isStatic(MonoObject* self)
{
    return Receiver(self).GetIsStatic();
}

extern "C" void ZorvaEngine_GameObject_set_isStatic(MonoObject* self, MonoBoolean value)
{
    // MonoBoolean is an integer type, so the comparison turns any non-zero value into a proper
    // bool.
    Receiver(self).SetIsStatic(value != 0);
}

// Differs from GetComponentsWithCorrectReturnType only in the last argument, false here and true
// there. A change to the search itself belongs in the shared helper, so that both calls keep
// finding the same components.
extern "C" MonoArray* ZorvaEngine_GameObject_GetComponents(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentsByScriptingType(Receiver(self), type, false);
}

extern "C" MonoArray* ZorvaEngine_GameObject_GetComponentsWithCorrectReturnType(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentsByScriptingType(Receiver(self), type, true);
}

// The component getters from here to get_particleEmitter all follow one pattern: name a class ID
// and let Sibling do the lookup. Nothing is cached at this level, so each read repeats the query
// and sees components added or removed since the last one.
extern "C" MonoObject* ZorvaEngine_GameObject_get_transform(MonoObject* self)
{
    return Sibling(self, ClassID(Transform));
}

extern "C" MonoObject* ZorvaEngine_GameObject_get_rigidbody(MonoObject* self)
{
    return Sibling(self, ClassID(Rigidbody));
}

extern "C" MonoObject* ZorvaEngine_GameObject_get_camera(MonoObject* self)
{
    return Sibling(self, ClassID(Camera));
}

extern "C" MonoObject* ZorvaEngine_GameObject_get_light(MonoObject* self)
{
    return Sibling(self, ClassID(Light));
}

extern "C" MonoObject* ZorvaEngine_GameObject_get_animation(MonoObject* self)
{
    return Sibling(self, ClassID(Animation));
}

extern "C" MonoObject* ZorvaEngine_GameObject_get_constantForce(MonoObject* self)
{
    return Sibling(self, ClassID(ConstantForce));
}

extern "C" MonoObject* ZorvaEngine_GameObject_get_renderer(MonoObject* self)
{
    return Sibling(self, ClassID(Renderer));
}

extern "C" MonoObject* ZorvaEngine_GameObject_get_audio(MonoObject* self)
{
    return Sibling(self, ClassID(AudioSource));
}

extern "C" MonoObject* ZorvaEngine_GameObject_get_guiText(MonoObject* self)
{
    return Sibling(self, ClassID(GUIText));
}

extern "C" MonoObject* ZorvaEngine_GameObject_get_networkView(MonoObject* self)
{
    return Sibling(self, ClassID(NetworkView));
}

extern "C" MonoObject* ZorvaEngine_GameObject_get_guiElement(MonoObject* self)
{
    return Sibling(self, ClassID(GUIElement));
}

extern "C" MonoObject* ZorvaEngine_GameObject_get_guiTexture(MonoObject* self)
{
    return Sibling(self, ClassID(GUITexture));
}

extern "C" MonoObject* ZorvaEngine_GameObject_get_collider(MonoObject* self)
{
    return Sibling(self, ClassID(Collider));
}

extern "C" MonoObject* ZorvaEngine_GameObject_get_hingeJoint(MonoObject* self)
{
    return Sibling(self, ClassID(HingeJoint));
}

extern "C" MonoObject* ZorvaEngine_GameObject_get_particleEmitter(MonoObject* self)
{
    return Sibling(self, ClassID(ParticleEmitter));
}

extern "C" int ZorvaEngine_GameObject_get_layer(MonoObject* self)
{
    return (int)Receiver(self).GetLayer();
}

// The cast to unsigned wraps negative numbers: -1 reaches SetLayer as 4294967295, so it shows up
// there as a very large layer instead of a small one.
extern "C" void ZorvaEngine_GameObject_set_layer(MonoObject* self, int value)
{
    // A negative layer is out of range as well.
    Receiver(self).SetLayer((unsigned)value);
}

extern "C" MonoBoolean ZorvaEngine_GameObject_get_active(MonoObject* self)
{
    return Receiver(self).IsActive();
}

extern "C" void ZorvaEngine_GameObject_set_active(MonoObject* self, MonoBoolean value)
{
    // Writing goes through a helper made for script calls, while get_active reads the state
    // straight from the object.
    SetGameObjectActiveForScript(Receiver(self), value != 0);
}

extern "C" MonoString* ZorvaEngine_GameObject_get_tag(MonoObject* self)
{
    return GameObjectTagForScript(Receiver(self));
}

extern "C" void ZorvaEngine_GameObject_set_tag(MonoObject* self, MonoString* value)
{
    // The receiver is resolved before the tag name here, the reverse of the order in CompareTag,
    // so a bad receiver is met before a bad tag.
    GameObject& gameObject = Receiver(self);
    gameObject.SetTag(TagNameToIDChecked(value));
}

extern "C" MonoBoolean ZorvaEngine_GameObject_CompareTag(MonoObject* self, MonoString* tag)
{
    // The tag is checked before the receiver: an unknown tag raises even on a destroyed one.
    const int tagID = TagNameToIDChecked(tag);
    // Tags are compared as numbers, so no string is compared for the object's own tag. The cast
    // gives both sides the same signedness.
    return Receiver(self).GetTag() == (unsigned)tagID;
}

extern "C" MonoObject* ZorvaEngine_GameObject_FindGameObjectWithTag(MonoString* tag)
{
    // The name is turned into an ID before the search starts, so an unknown tag raises and is
    // never mistaken for a tag that no object carries.
    return ObjectToScriptingWrapper(FindGameObjectWithTag(TagNameToIDChecked(tag)));
}

extern "C" MonoArray* ZorvaEngine_GameObject_FindGameObjectsWithTag(MonoString* tag)
{
    // Converted before the shared vector is touched, so an unknown tag raises without disturbing
    // it.
    const int tagID = TagNameToIDChecked(tag);
    // One vector for the whole run: tag searches run every frame in some games.
    static std::vector<GameObject*> found;
    // The vector is static and still holds the pointers of the previous call. They may be stale by
    // now, so they are dropped before anything reads them.
    found.clear();
    FindGameObjectsWithTag(tagID, found);
    // The length is known only after the search. Without a match the array is created with length
    // 0, so scripts can loop over the result without a null test.
    MonoArray* array = CreateScriptingArray(GetScriptingClassForClassID(ClassID(GameObject)), (int)found.size());
    // Elements are stored with mono_array_setref because a plain pointer write into a managed
    // array would bypass the garbage collector's write barrier.
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, ObjectToScriptingWrapper(found[i]));
    return array;
}

extern "C" void ZorvaEngine_GameObject_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    GameObject& gameObject = Receiver(self);
    // The temporary string lives until the end of this statement, so the character pointer is
    // valid for the whole send, including any script code it runs, but must not be kept
    // afterwards.
    SendScriptMessageUpwards(gameObject, ScriptingStringToStdString(methodName).c_str(), value);
}

extern "C" void ZorvaEngine_GameObject_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    GameObject& gameObject = Receiver(self);
    SendScriptMessage(gameObject, ScriptingStringToStdString(methodName).c_str(), value);
}

extern "C" void ZorvaEngine_GameObject_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    GameObject& gameObject = Receiver(self);
    BroadcastScriptMessage(gameObject, ScriptingStringToStdString(methodName).c_str(), value);
}

extern "C" MonoObject* ZorvaEngine_GameObject_AddComponent(MonoObject* self, MonoString* className)
{
    return AddComponentByNameForScript(Receiver(self), className);
}

extern "C" MonoObject* ZorvaEngine_GameObject_Internal_AddComponentWithType(MonoObject* self, MonoReflectionType* componentType)
{
    return AddComponentForScript(Receiver(self), componentType);
}

extern "C" void ZorvaEngine_GameObject_Internal_CreateGameObject(MonoObject* mono, MonoString* name)
{
    // The managed object already exists when this runs. The native game object is created first,
    // as the argument, and then bound to it, which is why nothing is returned.
    BindScriptingWrapper(mono, CreateGameObjectForScript(name));
}

extern "C" void ZorvaEngine_GameObject_SampleAnimation(MonoObject* self, MonoObject* animation, float time)
{
    GameObject& go = Receiver(self);
    // The wrapper is looked up with the class ID of AnimationClip, and the static_cast relies on
    // that, since it checks nothing itself. The two types have to be changed together.
    AnimationClip* clip = static_cast<AnimationClip*>(ScriptingWrapperToObject(animation, ClassID(AnimationClip)));
    // Has to come before the sampling below, which dereferences the clip both to pass it on and to
    // read its wrap mode.
    if (clip == nullptr)
        RaiseNullReferenceException(animation);
    // With the clip's own wrap mode.
    SampleAnimation(go, *clip, time, clip->GetWrapMode());
}

// Only logs an error: both arguments are ignored, no animation is touched and no exception is
// raised here.
extern "C" void ZorvaEngine_GameObject_PlayAnimation(MonoObject*, MonoObject*)
{
    LogMessage("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();", 0, ZORVA_SOURCE_FILE,
               kPlayAnimationLine, kLogModeError, 0, 0);
}

extern "C" void ZorvaEngine_GameObject_StopAnimation(MonoObject*)
{
    LogMessage("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();", 0, ZORVA_SOURCE_FILE,
               kStopAnimationLine, kLogModeError, 0, 0);
}

extern "C" MonoObject* ZorvaEngine_GameObject_Find(MonoString* name)
{
    // The search yields a transform, but scripts expect the game object, so the next line steps
    // from one to the other and passes null on when nothing was found.
    Transform* found = FindActiveTransformByPath(ScriptingStringToStdString(name).c_str());
    return ObjectToScriptingWrapper(found ? found->GetGameObjectPtr() : nullptr);
}

extern "C" MonoObject* ZorvaEngine_GameObject_CreatePrimitive(int type)
{
    return ObjectToScriptingWrapper(CreatePrimitive(type));
}
