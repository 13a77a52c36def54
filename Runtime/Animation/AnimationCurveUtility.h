#pragma once
// Building and reshaping whole curves: keys interpolated at any time, float
// curves merged into one component of a vector or rotation curve, curves
// cut to a frame range, the closing key and tangents of a loop, and the
// sign continuity of rotation curves. A frame of a time t at a sample rate
// r is floor(r t + 0.5); frame f lies at the time f / r.
#include "Runtime/Animation/AnimationCurve.h"

// floor(rate * time + 0.5), held within the range of an int.
int FrameOfTime(float time, float sampleRate);

// The key at t on the segment k0 .. k1: a copy of the nearer key with slopes
// 0 when t lies outside it (beyond 0.00001 of its length) or the keys lie at
// one time; otherwise the Hermite value, and its derivative as both slopes
// (5729578 over segments shorter than 1.7453293e-7 s). On a stepped segment
// the slope is +inf and the value the left key's (every component of a
// rotation when any steps).
template<class T>
KeyframeTpl<T> InterpolateKey(const KeyframeTpl<T>& k0, const KeyframeTpl<T>& k1, float t);
// The key at t inside the segment FindIndex gives; callers pass times
// inside the keys (ends and curves of fewer than two keys give a key of the
// nearest end).
template<class T>
KeyframeTpl<T> InterpolateKeyAtTime(const AnimationCurveTpl<T>& curve, float t);

// The last key whose frame is <= frame, or the first whose frame is >=
// frame; -1 when there is none.
template<class T>
int FindKeyAtOrBeforeFrame(const AnimationCurveTpl<T>& curve, int frame, float sampleRate);
template<class T>
int FindKeyAtOrAfterFrame(const AnimationCurveTpl<T>& curve, int frame, float sampleRate);

// Merges the float curve into one component (0 x, 1 y, 2 z, 3 w) of the
// compound curve, adding compound keys at the float curve's key times (keys
// within 2e-6 s count as one); the other components keep their values.
// Component 0 also sets the compound curve's wrap codes from the float's.
template<class T>
void SetCompoundCurveComponent(const AnimationCurve& curve, int component, AnimationCurveTpl<T>& compound);

// Keeps the part between the frames, with interpolated keys at the range's
// ends, shifted to start at the first frame asked for. False, with the curve
// emptied, when no keys remain (fewer than two keys, or a range of no frames
// within them).
template<class T>
bool CutCurveToFrames(AnimationCurveTpl<T>& curve, int firstFrame, int lastFrame, float sampleRate);

// A closing key at frameCount / sampleRate repeating the first key, then
// the loop tangents of the first and last keys. Curves of two keys or more.
template<class T>
void AddLoopFrame(AnimationCurveTpl<T>& curve, int frameCount, float sampleRate);

// Both slopes of a key from its neighbours across the loop: the key before
// the first is the one before the last (a loop's last key repeats its first)
// and the key after the last is the second one, each a loop's length away.
// Secants over time differences of 0.00001 s or less count as 0. Bias 1 takes
// the incoming secant alone, -1 the outgoing one.
template<class T>
void RecalculateLoopTangent(AnimationCurveTpl<T>& curve, int index, float bias);

// Negates the last key's rotation when it lies opposite the one before it,
// then recomputes its loop tangent.
void FixLoopRotationSign(AnimationCurveQuat& curve);
// Makes the first key agree with the last, and every key with the one
// before it, then recomputes every key's tangent.
void EnsureRotationContinuity(AnimationCurveQuat& curve);
// Both slopes of a key from its neighbours (no loop); the same secant rule.
void RecalculateRotationTangent(AnimationCurveQuat& curve, int index, float bias);
