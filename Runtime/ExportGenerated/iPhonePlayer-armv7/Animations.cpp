// Internal calls of the animation classes: the managed curve and its native curve.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Animations.generated.h"

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
AnimationCurve* NativeCurve(MonoObject* self)
{
    return static_cast<AnimationCurve*>(ScriptingObjectFirstField(self));
}

void DeleteCurve(void* curve)
{
    delete static_cast<AnimationCurve*>(curve);
}
}

// Runs on the runtime's finalizer thread: the curve is freed on the main thread.
extern "C" void ZorvaEngine_AnimationCurve_Cleanup(MonoObject* self)
{
    if (AnimationCurve* curve = NativeCurve(self))
        QueueReleaseFromFinalizer(&DeleteCurve, curve);
    ScriptingObjectFirstField(self) = nullptr;
}

extern "C" int ZorvaEngine_AnimationCurve_get_length(MonoObject* self)
{
    AnimationCurve* curve = NativeCurve(self);
    return curve ? curve->GetKeyCount() : 0;
}

extern "C" void ZorvaEngine_AnimationCurve_Init(MonoObject* self, MonoArray* keys)
{
    AnimationCurve* curve = new AnimationCurve();
    // The keys as given, in their order.
    const int count = keys ? GetScriptingArrayLength(keys) : 0;
    for (int i = 0; i < count; ++i)
        curve->PushKey(GetScriptingArrayElement<Keyframe>(keys, i));
    ScriptingObjectFirstField(self) = curve;
}
