/*
 * Resolves animation curve identifiers (path, class, script, attribute) to the memory or material
 * property each curve writes, so that sampling needs no name lookups. BindCurves drives the work:
 * for each identifier BindSingleCurve finds the transform and component, then BindCurve turns the
 * attribute into a target and a packed kind word. Curves that resolve to nothing are removed from
 * the caller's map and the remaining indices are closed up. Bound transforms are marked through
 * their temporary flags, from which the topmost ones are gathered at the end. Type trees of
 * non-script classes are cached in the binder and shared by later bindings.
 */
#include "Runtime/Animation/AnimationBinder.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// The meta flag of an integer field that holds a boolean.
const uint32_t kBooleanFieldFlag = 0x100;

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsScriptComponent(const Object& object)
{
    return object.GetClassID() == ClassID(MonoBehaviour);
}

// Decides whether a type tree node leads to memory that may be written. Non-script objects need a
// byte offset, because their tree is cached per class and a direct address would fit only the
// object it was built from.
bool IsTypeTreeNodeBindable(const TypeTree& node, Object& targetObject)
{
    if (!IsScriptComponent(targetObject))
        return node.m_ByteOffset != -1;
    MonoObject* instance = static_cast<MonoBehaviour&>(targetObject).GetInstance();
    if (instance == nullptr)
        return false;
    const uintptr_t start = reinterpret_cast<uintptr_t>(instance);
    const uintptr_t size = uintptr_t(mono_class_instance_size(mono_object_get_class(instance)));
    // The subtraction is unsigned, so an address below the instance wraps to a huge value and this
    // one comparison checks both ends of the managed object.
    return reinterpret_cast<uintptr_t>(node.m_DirectPtr) - start < size || node.m_ByteOffset != -1;
}
} // namespace

AnimationBinder::AnimationBinder() : m_TypeTreeBuilds(0) {}

AnimationBinder::~AnimationBinder() {}

AnimationBinder& GetAnimationBinder()
{
    // Made once under the standard one-time guard; lives to process exit.
    static AnimationBinder binder;
    return binder;
}

int GetBindingKindOfTypeTreeNode(const TypeTree& node)
{
    if (node.m_Type == "float")
        return kBindFloat;
    if (node.m_Type == "bool")
        return kBindBool;
    // A UInt8 counts as a boolean only with the meta flag; a plain byte field stays unbound.
    if (node.m_Type == "UInt8" && (node.m_MetaFlag & kBooleanFieldFlag) != 0)
        return kBindBool;
    return kUnbound;
}

// Splits an attribute such as "[2]._Color.g" into material index 2, property "_Color" and
// component 1. Without the bracket the index is 0, and without a suffix the property is a plain
// float. On failure kindWord stays 0, though materialIndex may already be set.
bool ParseMaterialAttribute(const char* attribute, int& materialIndex, uint32_t& kindWord)
{
    materialIndex = 0;
    kindWord = 0;
    const char* rest = attribute;
    if (*rest == '[')
    {
        const char* dot = std::strchr(rest, '.');
        if (dot == nullptr)
            return false;
        // atoi stops at the closing bracket, so the bracket need not be cut off first.
        materialIndex = std::atoi(rest + 1);
        rest = dot + 1;
    }
    const char* dot = std::strchr(rest, '.');
    if (dot == nullptr)
    {
        // The kind takes the low 4 bits and the property id starts at bit 4; the other kinds also
        // put a component at bit 28, which leaves 24 bits for the id.
        kindWord = uint32_t(kBindMaterialFloat) | (uint32_t(GetShaderPropertyID(rest)) << 4);
        return true;
    }
    const std::string property(rest, size_t(dot - rest));
    const char* suffix = dot + 1;
    const size_t length = std::strlen(attribute);
    const char last = length > 0 ? attribute[length - 1] : 0;
    int kind = kUnbound;
    int component = 0;
    switch (suffix[0])
    {
    case 'r':
        // A lone "r" is the red channel; any longer suffix beginning with r means texture
        // rotation.
        kind = suffix[1] == 0 ? kBindMaterialColor : kBindMaterialTextureRotation;
        break;
    case 'x':
        kind = kBindMaterialColor;
        break;
    case 'g':
    case 'y':
        kind = kBindMaterialColor;
        component = 1;
        break;
    case 'b':
    case 'z':
        kind = kBindMaterialColor;
        component = 2;
        break;
    case 'a':
    case 'w':
        kind = kBindMaterialColor;
        component = 3;
        break;
    case 'o':
        kind = kBindMaterialTextureScaleOffset;
        // Scale and offset share one four-component value: scale x and y are 0 and 1, offset x and
        // y are 2 and 3. The attribute's last character picks the axis, so "_MainTex.offset.x"
        // gives 2.
        component = last == 'x' ? 2 : 3;
        break;
    case 's':
        kind = kBindMaterialTextureScaleOffset;
        component = last == 'x' ? 0 : 1;
        break;
    default:
        return false;
    }
    kindWord = uint32_t(kind) | (uint32_t(GetShaderPropertyID(property.c_str())) << 4) | (uint32_t(component) << 28);
    return true;
}

bool AnimationBinder::BindCurve(int classID, Object& targetObject, const char* attribute, void*& target,
                                uint32_t& kindWord)
{
    target = nullptr;
    kindWord = 0;
    // Only whole position, scale and rotation are matched here. Any other Transform attribute
    // falls through to the type tree search below, whereas a Material attribute never does.
    if (classID == ClassID(Transform))
    {
        Transform& transform = static_cast<Transform&>(targetObject);
        if (std::strcmp(attribute, "m_LocalPosition") == 0)
        {
            target = &transform.GetLocalPositionForAnimation();
            kindWord = kBindTransformPosition;
            return true;
        }
        if (std::strcmp(attribute, "m_LocalScale") == 0)
        {
            target = &transform.GetLocalScaleForAnimation();
            kindWord = kBindTransformScale;
            return true;
        }
        if (std::strcmp(attribute, "m_LocalRotation") == 0)
        {
            target = &transform.GetLocalRotationForAnimation();
            kindWord = kBindTransformRotation;
            return true;
        }
    }
    else if (classID == ClassID(Material))
    {
        int materialIndex = 0;
        if (!ParseMaterialAttribute(attribute, materialIndex, kindWord))
            return false;
        // For materials the target carries the index itself, not an address; BindCurves later
        // swaps it for a slot number.
        target = reinterpret_cast<void*>(intptr_t(materialIndex));
        return true;
    }

    // Script trees depend on the script and are made for each binding.
    const int ownClass = targetObject.GetClassID();
    const bool script = IsScriptComponent(targetObject);
    TypeTree* tree = nullptr;
    std::unique_ptr<TypeTree> scriptTree;
    if (!script)
    {
        std::unique_ptr<TypeTree>& cached = m_TypeTrees[ownClass];
        if (cached == nullptr)
        {
            cached.reset(new TypeTree());
            GenerateTypeTree(targetObject, *cached, 0);
            ++m_TypeTreeBuilds;
        }
        tree = cached.get();
    }
    else
    {
        // The local owner keeps this tree alive until the function returns, since the node found
        // below points into it.
        scriptTree.reset(new TypeTree());
        GenerateTypeTree(targetObject, *scriptTree, 0);
        tree = scriptTree.get();
    }

    const TypeTree* node = FindTypeTreeChildByPath(*tree, attribute);
    if (node == nullptr || !IsTypeTreeNodeBindable(*node, targetObject))
        return false;
    const int kind = GetBindingKindOfTypeTreeNode(*node);
    if (kind == kUnbound)
        return false;
    kindWord = uint32_t(kind);
    // A cached tree's direct addresses belong to the object it was made
    // from: other objects of the class are reached by the byte offset.
    if (node->m_ByteOffset != -1)
        target = reinterpret_cast<char*>(&targetObject) + node->m_ByteOffset;
    else
        target = node->m_DirectPtr;
    return true;
}

bool AnimationBinder::BindSingleCurve(const CurveID& id, Transform& root, void*& target, uint32_t& kindWord,
                                      Object*& targetObject)
{
    target = nullptr;
    kindWord = 0;
    targetObject = nullptr;
    Transform* transform = &root;
    if (id.path[0] != 0)
    {
        transform = root.FindChildByPath(id.path);
        if (transform == nullptr)
            return false;
    }
    GameObject* go = transform->GetGameObjectPtr();
    if (go == nullptr)
        return false;
    // A material has no component of its own, so its curves are looked up on the Renderer, while
    // id.classID still selects the material parsing in BindCurve.
    const int componentClass = id.classID == ClassID(Material) ? ClassID(Renderer) : id.classID;
    Component* component = go->QueryComponentByClassIDOrScript(componentClass, id.script);
    if (component == nullptr)
        return false;
    if (!BindCurve(id.classID, *component, id.attribute, target, kindWord))
        return false;
    targetObject = component;
    return true;
}

// Expects the map's values to be distinct indices from 0 to ids.size() - 1, as they address the
// records directly. Bindings, topmost and mask start afresh, but materials is not cleared:
// existing slots keep their numbers and are reused.
void AnimationBinder::BindCurves(CurveIDMap& ids, Transform& root, std::vector<BoundCurve>& bindings,
                                 std::vector<AnimatedMaterialSlot>& materials, std::vector<Transform*>& topmost,
                                 int& affectedMask)
{
    bindings.assign(ids.size(), BoundCurve());
    topmost.clear();
    affectedMask = 0;
    // Marks from an earlier binding would otherwise make transforms that are no longer animated
    // count as bound.
    ClearBoundTransformMarks(root);

    std::vector<CurveID> erased;
    for (CurveIDMap::iterator it = ids.begin(); it != ids.end(); ++it)
    {
        const CurveID& id = it->first;
        BoundCurve& record = bindings[size_t(it->second)];
        record.target = nullptr;
        record.kindWord = 0;
        void* target = nullptr;
        uint32_t kindWord = 0;
        Object* targetObject = nullptr;
        if (!BindSingleCurve(id, root, target, kindWord, targetObject))
        {
            // Erasing from the map here would invalidate the loop's iterator, so the identifier is
            // copied for later. Its record keeps kindWord 0, which the compaction below takes as
            // unbound.
            erased.push_back(id);
            continue;
        }
        if (id.classID == ClassID(Transform))
        {
            targetObject->SetTemporaryFlags(1);
            // Mask bits are 1 for position, 2 for rotation and 8 for scale. The prefix match also
            // catches attributes that continue after the name, such as a single component bound
            // through the type tree.
            if ((affectedMask & 2) == 0 && StartsWith(id.attribute, "m_LocalRotation"))
                affectedMask |= 2;
            if ((affectedMask & 1) == 0 && StartsWith(id.attribute, "m_LocalPosition"))
                affectedMask |= 1;
            if ((affectedMask & 8) == 0 && StartsWith(id.attribute, "m_LocalScale"))
                affectedMask |= 8;
        }
        record.target = target;
        record.kindWord = kindWord;
        record.targetObject = targetObject;
        // Relies on the material kinds being numbered from kBindMaterialFloat upward, with all
        // other kinds below it.
        if (BindingKindOf(kindWord) >= kBindMaterialFloat)
        {
            const int materialIndex = int(reinterpret_cast<intptr_t>(target));
            Renderer* renderer = static_cast<Renderer*>(targetObject);
            // Curves on the same renderer and material index share one slot. With an empty list,
            // two channels of material 1 both get slot 0, and a curve on material 0 then gets slot
            // 1.
            size_t slot = 0;
            while (slot < materials.size() &&
                   !(materials[slot].materialIndex == materialIndex && materials[slot].renderer == renderer))
                ++slot;
            if (slot == materials.size())
                materials.push_back(AnimatedMaterialSlot{ materialIndex, renderer });
            record.target = reinterpret_cast<void*>(intptr_t(slot));
        }
    }

    if (!erased.empty())
    {
        for (const CurveID& id : erased)
            ids.erase(id);
        if (ids.empty())
        {
            bindings.clear();
        }
        else
        {
            // Closes the gaps left by failed curves. If record 1 of four failed, newIndex becomes
            // 0, -1, 1, 2, and the curve that held index 3 now holds 2.
            std::vector<int> newIndex(bindings.size(), -1);
            std::vector<BoundCurve> kept;
            kept.reserve(ids.size());
            for (size_t i = 0; i < bindings.size(); ++i)
            {
                if (bindings[i].kindWord == 0)
                    continue;
                newIndex[i] = int(kept.size());
                kept.push_back(bindings[i]);
            }
            // Identifiers still in the map all have a bound record, so none of them picks up the
            // -1.
            for (CurveIDMap::iterator it = ids.begin(); it != ids.end(); ++it)
                it->second = newIndex[size_t(it->second)];
            bindings.swap(kept);
        }
    }

    // Must follow the loop, which sets the marks this walk reads.
    CollectTopmostBoundTransforms(root, topmost);
}

void ClearBoundTransformMarks(Transform& transform)
{
    transform.SetTemporaryFlags(0);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            ClearBoundTransformMarks(*child);
}

// Walks depth first and stops at the first marked transform on each branch, so no entry lies
// beneath another. If the root itself is marked, it is the only entry.
void CollectTopmostBoundTransforms(Transform& transform, std::vector<Transform*>& topmost)
{
    if (transform.GetTemporaryFlags() != 0)
    {
        topmost.push_back(&transform);
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectTopmostBoundTransforms(*child, topmost);
}
