/*
 * Turns the raw weights of the states that animate one property into shares of a whole. Both
 * public weight functions only choose which states take part and hand that test to
 * CalculateLayerWeights, which sums each layer, scales the layers from the first one down and then
 * normalises the lot. States of one layer must stand next to each other in the list, highest layer
 * first, which is the order AnimationStateLayerSorter gives.
 */
#include "Runtime/Animation/AnimationLayerWeights.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Animation/AnimationState.h"

namespace
{
// The three scratch arrays: on the stack while each needs less than 2000
// bytes (up to 499 states), on the heap beyond.
class LayerScratch
{
public:
    // The public pointers may aim into the object's own arrays, so a copy would still point at the
    // source's storage.
    explicit LayerScratch(int count)
    {
        if (size_t(count) * sizeof(float) < 2000)
        {
            sums = m_LocalSums;
            scales = m_LocalScales;
            groups = m_LocalGroups;
            return;
        }
        m_HeapSums.resize(size_t(count));
        m_HeapScales.resize(size_t(count));
        m_HeapGroups.resize(size_t(count));
        sums = m_HeapSums.data();
        scales = m_HeapScales.data();
        groups = m_HeapGroups.data();
    }
    float* sums;
    float* scales;
    int* groups;

private:
    enum { kLocalCount = 2000 / sizeof(float) };
    float m_LocalSums[kLocalCount];
    float m_LocalScales[kLocalCount];
    int m_LocalGroups[kLocalCount];
    std::vector<float> m_HeapSums;
    std::vector<float> m_HeapScales;
    std::vector<int> m_HeapGroups;
};

// A group begins where a taking-part state's layer differs from that of the
// previous taking-part state: a state that takes no part never joins two
// layers into one group.
template<class TakesPart>
void CalculateLayerWeights(AnimationState* const* states, int count, float* out, TakesPart takesPart)
{
    LayerScratch scratch(count);
    float* sums = scratch.sums;
    float* scales = scratch.scales;
    int* groups = scratch.groups;
    std::fill(sums, sums + count, 0.0f);

    int group = -1;
    int previousLayer = 0;
    for (int j = 0; j < count; ++j)
    {
        if (!takesPart(j))
        {
            out[j] = 0.0f;
            groups[j] = 0;
            continue;
        }
        const int layer = states[j]->GetLayer();
        if (group == -1 || layer != previousLayer)
            ++group;
        previousLayer = layer;
        sums[group] += states[j]->GetWeight();
        groups[j] = group;
        out[j] = states[j]->GetWeight();
    }

    float remaining = 1.0f;
    for (int g = 0; g <= group; ++g)
    {
        // A layer summing above 1 is scaled back to fill what is left. Weights of 0.3 on top and 1
        // below get scales 1 and 0.7, so 0.3 and 0.7. A top sum of 1.5 gets scale 0.667 and leaves
        // 1 - 1.5, held at 0, for the rest.
        scales[g] = SafeReciprocal(sums[g] > 1.0f ? sums[g] : 1.0f) * remaining;
        remaining -= remaining * sums[g];
        if (!(remaining > 0.0f))
            remaining = 0.0f;
    }

    float total = 0.0f;
    for (int j = 0; j < count; ++j)
    {
        // When no state takes part, no scale was written and none may be read.
        out[j] *= group >= 0 ? scales[groups[j]] : 0.0f;
        total += out[j];
    }
    // Raises a total below 1: a lone state of weight 0.25 ends at 1.
    const float r = SafeReciprocal(total);
    for (int j = 0; j < count; ++j)
        out[j] *= r;
}
} // namespace

void CalculateLayerWeightsForMask(AnimationState* const* states, int count, uint32_t mask, float* outWeights)
{
    // The test on j comes first because shifting a 32-bit value by 32 or more is undefined.
    CalculateLayerWeights(states, count, outWeights, [&](int j) { return j < 32 && (mask & (1u << j)) != 0; });
}

void CalculateLayerWeightsForCurve(AnimationState* const* states, int count, int binding, float* outWeights)
{
    CalculateLayerWeights(states, count, outWeights, [&](int j) {
        const AnimationState& s = *states[j];
        return s.GetClip() != nullptr && s.GetEnabled() && s.GetWeight() > 0.0001f && s.GetCurve(binding) != nullptr &&
               s.GetBlendMode() == AnimationState::kBlend;
    });
}

bool AnimationStateLayerSorter(const AnimationState* a, const AnimationState* b)
{
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    const std::string& x = a->GetName();
    const std::string& y = b->GetName();
    const size_t shorter = std::min(x.size(), y.size());
    // Names compare as bytes over the shorter length, then the longer goes first: "walk2" before
    // "walk". Equal layer and name give false both ways, as a sort's ordering must.
    const int order = std::memcmp(x.data(), y.data(), shorter);
    if (order != 0)
        return order > 0;
    return x.size() > y.size();
}
