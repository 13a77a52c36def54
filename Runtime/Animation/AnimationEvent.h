#pragma once
// The call of a script method when an animation event fires: every script
// behaviour of the playing component's game object that has a method of the
// event's name gets one call, with the argument its parameter asks for.
#include "Runtime/Animation/AnimationClip.h"

class Animation;
class AnimationState;

// False, with nothing called, when the game object is inactive; true
// otherwise, whatever the handlers did.
bool FireAnimationEvent(const AnimationEvent& event, AnimationState& state, Animation& animation);
