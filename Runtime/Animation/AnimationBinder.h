#pragma once
// Turns the curve identities of clips (path, class, attribute, script) into
// targets: the address of a float, bool or transform field inside a live
// object, or a material property of a renderer. One process-wide binder
// keeps the type trees of engine classes (never of scripts) it has built.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationCurveID.h"

class Object;
class Renderer;
class Transform;
class TypeTree;

enum BindingKind
{
    kUnbound = 0,
    kBindFloat = 1,
    kBindTransformRotation = 2,
    kBindTransformPosition = 3,
    kBindTransformScale = 4,
    kBindBool = 5,
    kBindMaterialFloat = 6,
    kBindMaterialColor = 7,
    kBindMaterialTextureRotation = 8,
    kBindMaterialTextureScaleOffset = 9,
};

inline int BindingKindOf(uint32_t kindWord)
{
    return int(kindWord & 0xF);
}
// The low 20 bits of the shader property ID.
inline int MaterialPropertyOf(uint32_t kindWord)
{
    return int((kindWord >> 4) & 0xFFFFF);
}
inline int MaterialComponentOf(uint32_t kindWord)
{
    return int(kindWord >> 28);
}

// One bound target of an Animation. Kinds 1 to 5: the field's address;
// material kinds: the index of an AnimatedMaterialSlot.
struct BoundCurve
{
    void* target = nullptr;
    uint32_t kindWord = 0;
    // Which of the sampled states have a curve for the binding.
    uint32_t stateMask = 0;
    Object* targetObject = nullptr;
};

// All curves of one renderer material share one instanced material.
struct AnimatedMaterialSlot
{
    int materialIndex;
    Renderer* renderer;
};

class AnimationBinder
{
public:
    AnimationBinder();
    ~AnimationBinder();
    AnimationBinder(const AnimationBinder&) = delete;
    AnimationBinder& operator=(const AnimationBinder&) = delete;

    // One attribute on one object; false (target and kind 0) when it cannot be bound.
    bool BindCurve(int classID, Object& targetObject, const char* attribute, void*& target, uint32_t& kindWord);
    // The object the identity names below the root, then BindCurve.
    bool BindSingleCurve(const CurveID& id, Transform& root, void*& target, uint32_t& kindWord, Object*& targetObject);
    // Every identity of the map: the records by binding index, the slots,
    // the topmost bound transforms and the affected-property mask;
    // unbindable identities leave the map and the indices close up.
    void BindCurves(CurveIDMap& ids, Transform& root, std::vector<BoundCurve>& bindings,
                    std::vector<AnimatedMaterialSlot>& materials, std::vector<Transform*>& topmost, int& affectedMask);

    // How many type trees the binder has built for engine classes.
    size_t GetCachedTypeTreeCount() const { return m_TypeTrees.size(); }
    size_t GetTypeTreeBuildCount() const { return m_TypeTreeBuilds; }

private:
    std::map<int, std::unique_ptr<TypeTree> > m_TypeTrees;
    size_t m_TypeTreeBuilds;
};

AnimationBinder& GetAnimationBinder();

// The material attribute grammar: "[index]." prefix, property, optional suffix.
bool ParseMaterialAttribute(const char* attribute, int& materialIndex, uint32_t& kindWord);
int GetBindingKindOfTypeTreeNode(const TypeTree& node);
void ClearBoundTransformMarks(Transform& transform);
void CollectTopmostBoundTransforms(Transform& transform, std::vector<Transform*>& topmost);
