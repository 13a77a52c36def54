#pragma once
// Per-layer normalisation of the blend weights of the states that animate
// one property: the highest layer takes as much of the whole as its weights
// sum to, lower layers share what is left, and the result sums to 1.
#include <cstdint>

class AnimationState;

// State j takes part when bit j of the mask is set (states from 32 on never).
void CalculateLayerWeightsForMask(AnimationState* const* states, int count, uint32_t mask, float* outWeights);
// State j takes part when it has a clip, is enabled, weighs more than
// 0.0001, has a curve for the binding and blends (mode 0).
void CalculateLayerWeightsForCurve(AnimationState* const* states, int count, int binding, float* outWeights);

// Whether a goes before b in a component's state list: higher layer first,
// then the greater name.
bool AnimationStateLayerSorter(const AnimationState* a, const AnimationState* b);
