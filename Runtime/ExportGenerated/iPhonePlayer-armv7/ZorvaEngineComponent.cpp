// Internal calls of components: the owning game object, its sibling
// components, tag, activity and messages. Every call but get_gameObject and
// get_active works on the game object, as the game object's call of the same
// name does.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineComponent.generated.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
// The receiver's game object; raises for a missing receiver, then for a
// component attached to none.
GameObject& ReceiverGameObject(MonoObject* self)
{
    // Fetched as a pointer because a component can exist without a game object; the missing
    // receiver has already raised inside the conversion.
    GameObject* gameObject = ScriptingWrapperToReceiver<Component>(self).GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseZorvaException("The component is not attached to any game object!");
    // Raising does not return, so the dereference is reached only with a real game object.
    return *gameObject;
}

// The first component of the class on the receiver's game object, as its wrapper.
MonoObject* Sibling(MonoObject* self, int classID)
{
    // The result is converted without a test, so a sibling that is not there raises no error here;
    // only the receiver checks do.
    return ObjectToScriptingWrapper(ReceiverGameObject(self).QueryComponentByClassID(classID));
}
}

extern "C" MonoObject* ZorvaEngine_Component_get_transform(MonoObject* self)
{
    // This and the following property getters differ only in the class ID they look up, so any
    // change to the lookup itself belongs in Sibling.
    return Sibling(self, ClassID(Transform));
}

extern "C" MonoObject* ZorvaEngine_Component_get_rigidbody(MonoObject* self)
{
    return Sibling(self, ClassID(Rigidbody));
}

extern "C" MonoObject* ZorvaEngine_Component_get_camera(MonoObject* self)
{
    return Sibling(self, ClassID(Camera));
}

extern "C" MonoObject* ZorvaEngine_Component_get_light(MonoObject* self)
{
    return Sibling(self, ClassID(Light));
}

extern "C" MonoObject* ZorvaEngine_Component_get_animation(MonoObject* self)
{
    return Sibling(self, ClassID(Animation));
}

extern "C" MonoObject* ZorvaEngine_Component_get_constantForce(MonoObject* self)
{
    return Sibling(self, ClassID(ConstantForce));
}

extern "C" MonoObject* ZorvaEngine_Component_get_renderer(MonoObject* self)
{
    return Sibling(self, ClassID(Renderer));
}

extern "C" MonoObject* ZorvaEngine_Component_get_audio(MonoObject* self)
{
    return Sibling(self, ClassID(AudioSource));
}

extern "C" MonoObject* ZorvaEngine_Component_get_guiText(MonoObject* self)
{
    return Sibling(self, ClassID(GUIText));
}

extern "C" MonoObject* ZorvaEngine_Component_get_networkView(MonoObject* self)
{
    return Sibling(self, ClassID(NetworkView));
}

extern "C" MonoObject* ZorvaEngine_Component_get_guiElement(MonoObject* self)
{
    return Sibling(self, ClassID(GUIElement));
}

extern "C" MonoObject* ZorvaEngine_Component_get_guiTexture(MonoObject* self)
{
    return Sibling(self, ClassID(GUITexture));
}

extern "C" MonoObject* ZorvaEngine_Component_get_collider(MonoObject* self)
{
    return Sibling(self, ClassID(Collider));
}

extern "C" MonoObject* ZorvaEngine_Component_get_hingeJoint(MonoObject* self)
{
    return Sibling(self, ClassID(HingeJoint));
}

extern "C" MonoObject* ZorvaEngine_Component_get_particleEmitter(MonoObject* self)
{
    return Sibling(self, ClassID(ParticleEmitter));
}

extern "C" MonoObject* ZorvaEngine_Component_get_gameObject(MonoObject* self)
{
    // Goes around ReceiverGameObject, so a component attached to nothing does not raise; its null
    // pointer goes to the wrapper conversion instead.
    return ObjectToScriptingWrapper(ScriptingWrapperToReceiver<Component>(self).GetGameObjectPtr());
}

extern "C" MonoObject* ZorvaEngine_Component_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    // The search by managed type lives in a shared helper; this call only supplies the receiver's
    // game object.
    return GetComponentByScriptingType(ReceiverGameObject(self), type);
}

extern "C" MonoArray* ZorvaEngine_Component_GetComponents(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentsByScriptingType(ReceiverGameObject(self), type, false);
}

extern "C" MonoArray* ZorvaEngine_Component_GetComponentsWithCorrectReturnType(MonoObject* self, MonoReflectionType* type)
{
    // The final flag is the only difference from GetComponents, which passes false.
    return GetComponentsByScriptingType(ReceiverGameObject(self), type, true);
}

extern "C" MonoBoolean ZorvaEngine_Component_get_active(MonoObject* self)
{
    // Asks the component itself, so reading works without a game object, whereas set_active raises
    // in that case.
    return ScriptingWrapperToReceiver<Component>(self).IsActive();
}

extern "C" void ZorvaEngine_Component_set_active(MonoObject* self, MonoBoolean value)
{
    SetGameObjectActiveForScript(ReceiverGameObject(self), value);
}

extern "C" MonoString* ZorvaEngine_Component_get_tag(MonoObject* self)
{
    return GameObjectTagForScript(ReceiverGameObject(self));
}

extern "C" void ZorvaEngine_Component_set_tag(MonoObject* self, MonoString* value)
{
    // The receiver is resolved before the tag, the opposite of CompareTag: if both are bad, the
    // receiver's error is the one raised.
    GameObject& gameObject = ReceiverGameObject(self);
    // An unknown tag raises inside the check, before SetTag runs, so the game object then keeps
    // its old tag.
    gameObject.SetTag(TagNameToIDChecked(value));
}

extern "C" MonoBoolean ZorvaEngine_Component_CompareTag(MonoObject* self, MonoString* tag)
{
    // The tag is checked before the receiver: an unknown tag raises even on a destroyed one.
    const int tagID = TagNameToIDChecked(tag);
    // Tags are compared as numeric IDs and not as text; the cast matches the unsigned type that
    // GetTag returns.
    return ReceiverGameObject(self).GetTag() == (unsigned)tagID;
}

// The last parameter, present in all three message calls, is unnamed and has no effect on how the
// message is sent.
extern "C" void ZorvaEngine_Component_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    GameObject& gameObject = ReceiverGameObject(self);
    // The temporary string lives until the end of this statement, so the character pointer is
    // valid during the send but must not be kept beyond it.
    SendScriptMessageUpwards(gameObject, ScriptingStringToStdString(methodName).c_str(), value);
}

extern "C" void ZorvaEngine_Component_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    // Resolved in a statement of its own, so a bad receiver raises before the method name is
    // converted.
    GameObject& gameObject = ReceiverGameObject(self);
    SendScriptMessage(gameObject, ScriptingStringToStdString(methodName).c_str(), value);
}

extern "C" void ZorvaEngine_Component_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    GameObject& gameObject = ReceiverGameObject(self);
    // The value is passed on as the managed object it came in as, without unpacking or a null test
    // here.
    BroadcastScriptMessage(gameObject, ScriptingStringToStdString(methodName).c_str(), value);
}
