// Curve binding and blending: what identities bind to, the material
// attribute grammar, erased identities and compacted indices, the topmost
// transforms and the affected mask; per-layer blends, rotations of both
// signs, bools, additive states, the general path beyond 32 states, the
// post-load calls, a destroyed bound component; culling by renderers and
// boxes; the one-off sampling of a game object.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const Vector3f kUnitX(1, 0, 0);

// A linear position curve from a to b over [0, 1].
std::vector<VectorKey> Linear(const Vector3f& a, const Vector3f& b)
{
    // The slope b - a on both sides of both keys is the change over one second, so the curve runs
    // straight instead of easing. From 0 to 10 it gives 5 at time 0.5, and tests can expect a
    // value in proportion to the time.
    return { VectorKey(0.0f, a, b - a, b - a), VectorKey(1.0f, b, b - a, b - a) };
}

// gtest builds a new fixture for each test, so no objects or clips are shared between tests
// through the world. Within one test the loops keep adding to the same world, which is why they
// make a new animation where old states would interfere.
class BindingTest : public ::testing::Test
{
protected:
    AnimationWorld world;
};

struct BindCase
{
    // A row that does not bind expects kind 0 and a null target, the values the check starts from.
    const char* attribute;
    bool binds;
    int kind;
    // Offset of the target inside the object, -1 when it does not bind.
    ptrdiff_t offset;
};

TEST_F(BindingTest, AttributesBindToTransformFieldsAndTypeTreeFieldsOfTheirKind)
{
    GameObject& go = world.NewObject("Probe");
    AnimatedProbe& probe = *static_cast<AnimatedProbe*>(ProduceAndAddComponent(go, AnimatedProbe::kClassID, nullptr, nullptr));
    Transform& transform = TransformOf(go);
    // Gives the byte distance of a field from the start of its object. The transform getters
    // return references, so taking their address yields the field inside the object and not a
    // copy.
    auto at = [](Object& o, const void* field) { return static_cast<const char*>(field) - reinterpret_cast<const char*>(&o); };

    // The full vector names get their own transform kinds, while one component such as
    // m_LocalPosition.y binds as a plain float at that component's address. The last row drops one
    // letter, so a prefix of a valid name must not match.
    const BindCase transformCases[] = {
        { "m_LocalPosition", true, kBindTransformPosition, at(transform, &transform.GetLocalPosition()) },
        { "m_LocalRotation", true, kBindTransformRotation, at(transform, &transform.GetLocalRotation()) },
        { "m_LocalScale", true, kBindTransformScale, at(transform, &transform.GetLocalScale()) },
        { "m_LocalPosition.y", true, kBindFloat, at(transform, &transform.GetLocalPosition().y) },
        { "m_LocalPositio", false, 0, -1 },
    };
    // A colour binds by component: m_Color alone fails and so does the unknown component q. Fields
    // that exist but have a type that cannot be animated must fail in the same way as a missing
    // name.
    const BindCase probeCases[] = {
        { "speed", true, kBindFloat, at(probe, &probe.speed) },
        { "visible", true, kBindBool, at(probe, &probe.visible) },
        { "marked", true, kBindBool, at(probe, &probe.marked) },
        { "m_Color.r", true, kBindFloat, at(probe, &probe.m_Color.r) },
        { "m_Color.a", true, kBindFloat, at(probe, &probe.m_Color.a) },
        { "plainByte", false, 0, -1 },
        { "count", false, 0, -1 },
        { "label", false, 0, -1 },
        { "m_Color", false, 0, -1 },
        { "m_Color.q", false, 0, -1 },
        { "missing", false, 0, -1 },
    };
    AnimationBinder& binder = GetAnimationBinder();
    // Target and kind are reset for each row, so a result left over from an earlier row cannot
    // make a failing bind look right. The offset is compared instead of the address, which keeps
    // the tables independent of where the object lies.
    auto check = [&](int classID, Object& object, const BindCase& c) {
        SCOPED_TRACE(c.attribute);
        void* target = nullptr;
        uint32_t kind = 0;
        EXPECT_EQ(c.binds, binder.BindCurve(classID, object, c.attribute, target, kind));
        EXPECT_EQ(uint32_t(c.kind), kind);
        if (c.binds)
            EXPECT_EQ(c.offset, static_cast<char*>(target) - reinterpret_cast<char*>(&object));
        else
            EXPECT_EQ(nullptr, target);
    };
    for (const BindCase& c : transformCases)
        check(ClassID(Transform), transform, c);
    for (const BindCase& c : probeCases)
        check(AnimatedProbe::kClassID, probe, c);

    // The tree of a class is built once, whatever object it serves.
    GameObject& second = world.NewObject("Second");
    AnimatedProbe& other = *static_cast<AnimatedProbe*>(ProduceAndAddComponent(second, AnimatedProbe::kClassID, nullptr, nullptr));
    // The binder is reached through a global accessor and may have built trees before, so the
    // count is compared with itself around the call and not with a fixed number. The probe rows
    // above have already caused the tree of this class to be built.
    const size_t builds = binder.GetTypeTreeBuildCount();
    void* target = nullptr;
    uint32_t kind = 0;
    ASSERT_TRUE(binder.BindCurve(AnimatedProbe::kClassID, other, "speed", target, kind));
    // The tree is shared but the target is not: the address must lie in the second probe, so
    // nothing tied to the first instance may be kept with the tree.
    EXPECT_EQ(&other.speed, target);
    EXPECT_EQ(builds, binder.GetTypeTreeBuildCount());
}

// One attribute string and the parts it must split into. Rows that do not parse hold zeros and a
// null property, which the loop skips before reading them.
struct MaterialCase
{
    const char* attribute;
    bool parses;
    int materialIndex;
    int kind;
    int component;
    const char* property;
};

TEST(MaterialAttributes, TheGrammarPicksMaterialKindAndComponent)
{
    // The form is an optional "[n]." for the material index, the property name, then an optional
    // suffix. Without the prefix the index is 0. Colour components accept r, g, b, a and x, y, z,
    // w alike. Scale and offset share one kind with four components, scale x and y as 0 and 1,
    // offset x and y as 2 and 3, so "[1]._MainTex.offset.y" gives material 1, component 3.
    const MaterialCase cases[] = {
        { "_Color.a", true, 0, kBindMaterialColor, 3, "_Color" },
        { "_Color.r", true, 0, kBindMaterialColor, 0, "_Color" },
        { "[0]._Color.r", true, 0, kBindMaterialColor, 0, "_Color" },
        { "_Color.x", true, 0, kBindMaterialColor, 0, "_Color" },
        { "_Color.g", true, 0, kBindMaterialColor, 1, "_Color" },
        { "_Color.y", true, 0, kBindMaterialColor, 1, "_Color" },
        { "_Color.b", true, 0, kBindMaterialColor, 2, "_Color" },
        { "_Color.z", true, 0, kBindMaterialColor, 2, "_Color" },
        { "_Color.w", true, 0, kBindMaterialColor, 3, "_Color" },
        { "[1]._MainTex.offset.y", true, 1, kBindMaterialTextureScaleOffset, 3, "_MainTex" },
        { "_MainTex.offset.x", true, 0, kBindMaterialTextureScaleOffset, 2, "_MainTex" },
        { "_MainTex.scale.x", true, 0, kBindMaterialTextureScaleOffset, 0, "_MainTex" },
        { "_MainTex.scale.y", true, 0, kBindMaterialTextureScaleOffset, 1, "_MainTex" },
        { "_MainTex.rotation", true, 0, kBindMaterialTextureRotation, 0, "_MainTex" },
        { "_Shininess", true, 0, kBindMaterialFloat, 0, "_Shininess" },
        { "[12]._Shininess", true, 12, kBindMaterialFloat, 0, "_Shininess" },
        { "[2]", false, 0, 0, 0, nullptr },
        { "_Color.q", false, 0, 0, 0, nullptr },
        { "_Color.", false, 0, 0, 0, nullptr },
    };
    for (const MaterialCase& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        int index = -1;
        uint32_t kindWord = 0;
        // A mismatch here ends the whole test and not just this row, since the parts read below
        // mean nothing when the parse result is wrong.
        ASSERT_EQ(c.parses, ParseMaterialAttribute(c.attribute, index, kindWord));
        if (!c.parses)
            continue;
        EXPECT_EQ(c.materialIndex, index);
        EXPECT_EQ(c.kind, BindingKindOf(kindWord));
        EXPECT_EQ(c.component, MaterialComponentOf(kindWord));
        // The kind word holds the low 20 bits of the property ID beside the kind and component, so
        // the expected ID is cut to the same 20 bits before comparing.
        EXPECT_EQ(GetShaderPropertyID(c.property) & 0xFFFFF, MaterialPropertyOf(kindWord));
    }
}

// Root (animated) / Arm (renderer) / Hand (probe).
struct Rig
{
    Animation* animation;
    Transform* root;
    Transform* arm;
    Transform* hand;
    AnimatedProbe* probe;
    Renderer* renderer;
};

// Builds a fresh three-level hierarchy. Curve paths are relative to the animated root: "" is the
// root itself, "Arm" its child and "Arm/Hand" the grandchild. The pointers in the rig are plain
// ones and become stale if a test destroys what they point to.
Rig MakeRig(AnimationWorld& world)
{
    Rig rig;
    rig.animation = &world.NewAnimated("Root");
    rig.root = &TransformOf(*rig.animation);
    GameObject& arm = world.NewObject("Arm", rig.root, { "MeshRenderer" });
    rig.arm = &TransformOf(arm);
    rig.renderer = arm.QueryComponent<Renderer>();
    GameObject& hand = world.NewObject("Hand", rig.arm);
    rig.hand = &TransformOf(hand);
    rig.probe = static_cast<AnimatedProbe*>(ProduceAndAddComponent(hand, AnimatedProbe::kClassID, nullptr, nullptr));
    return rig;
}

// Samples straight away, without a frame in between. Tests that compare values right after this
// helper use constant keys, so their result does not depend on the time of the state.
void Play(Animation& animation, AnimationClip& clip)
{
    animation.AddClip(clip);
    animation.Play(clip.GetName(), 0);
    animation.Sample();
}

TEST_F(BindingTest, IdentitiesBindOnceUnbindableOnesLeaveAndTheIndicesCloseUp)
{
    Rig rig = MakeRig(world);
    const Keyframe k0(0.0f, 0.0f), k1(1.0f, 1.0f);
    // Of these eight curves two cannot bind: the first, whose path does not exist, and the one on
    // count. Having one at the front and one in the middle means that surviving curves must move
    // to lower indices. The curve on material 1 still binds here, as binding does not depend on
    // that material being present.
    AnimationClip& clip = world.NewClip("All")
                              .Position("Missing/Child", Linear(Vector3f(0, 0, 0), kUnitX))
                              .Rotation("Arm", { RotationKey(0.0f, Quaternionf::identity), RotationKey(1.0f, Quaternionf::identity) })
                              .Float("Arm", ClassID(Material), "_Color.r", { k0, k1 })
                              .Float("Arm/Hand", AnimatedProbe::kClassID, "speed", { k0, k1 })
                              .Float("Arm", ClassID(Material), "_MainTex.offset.x", { k0, k1 })
                              .Float("Arm/Hand", AnimatedProbe::kClassID, "count", { k0, k1 })
                              .Float("Arm", ClassID(Material), "[0]._Color.g", { k0, k1 })
                              .Float("Arm", ClassID(Material), "[1]._Color.g", { k0, k1 })
                              .Done();
    Play(*rig.animation, clip);
    const std::vector<BoundCurve>& bindings = rig.animation->GetBindings();
    // The missing path and the int field are gone.
    ASSERT_EQ(6u, bindings.size());
    std::vector<int> kinds;
    for (const BoundCurve& b : bindings)
        kinds.push_back(BindingKindOf(b.kindWord));
    // Sorting makes the comparison independent of binding order. The expected list must then be in
    // ascending order of the kind values, so renumbering the kinds means reordering it too.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ((std::vector<int>{ kBindFloat, kBindTransformRotation, kBindMaterialColor, kBindMaterialColor,
                                 kBindMaterialColor, kBindMaterialTextureScaleOffset }),
              kinds);
    // Every curve of material 0 shares one slot; material 1 has its own.
    ASSERT_EQ(2u, rig.animation->GetAnimatedMaterials().size());
    for (const AnimatedMaterialSlot& slot : rig.animation->GetAnimatedMaterials())
        EXPECT_EQ(rig.renderer, slot.renderer);
    // The state's table has one entry per binding, each curve at its own index.
    AnimationState& state = *rig.animation->GetState("All");
    std::vector<void*> curves;
    for (size_t i = 0; i < bindings.size(); ++i)
    {
        ASSERT_NE(nullptr, state.GetCurve(int(i))) << i;
        curves.push_back(state.GetCurve(int(i)));
    }
    // After sorting, equal pointers lie side by side, so finding no neighbouring pair proves that
    // no two bindings share a curve. A table that was not closed up together with the bindings
    // would show a null or a repeated entry.
    std::sort(curves.begin(), curves.end());
    EXPECT_EQ(curves.end(), std::adjacent_find(curves.begin(), curves.end()));

    // Only the rotation curve targets a transform. The material curves on Arm and the probe field
    // on Hand add neither a transform to the list nor a bit to the mask, which leaves 2 for
    // rotation.
    EXPECT_EQ((std::vector<Transform*>{ rig.arm }), rig.animation->GetTopmostBoundTransforms());
    EXPECT_EQ(2, rig.animation->GetAffectedPropertyMask());
}

// With nothing left after removal, both lists must be truly empty, and sampling an animation
// without bindings must still run through.
TEST_F(BindingTest, TheOnlyUnbindableIdentityLeavesNoBindings)
{
    Rig rig = MakeRig(world);
    Play(*rig.animation, world.NewClip("Lost").Position("Nowhere", Linear(Vector3f(0, 0, 0), kUnitX)).Done());
    EXPECT_TRUE(rig.animation->GetBindings().empty());
    EXPECT_TRUE(rig.animation->GetTopmostBoundTransforms().empty());
}

TEST_F(BindingTest, TopmostTransformsAndTheAffectedMask)
{
    // The mask combines bits: 1 for position, 2 for rotation and 8 for scale, so a position with a
    // scale gives 1 + 8 = 9. The bits are gathered over all bound transforms, while the topmost
    // list leaves out those that lie below another bound one.
    struct Case
    {
        const char* what;
        std::function<void(ClipBuilder&)> curves;
        int mask;
        std::vector<const char*> topmost;
    };
    const Quaternionf q = Quaternionf::identity;
    const Case cases[] = {
        { "rotations only", [&](ClipBuilder& b) { b.Rotation("Arm", { RotationKey(0, q), RotationKey(1, q) }); }, 2, { "Arm" } },
        { "positions and scales",
          [&](ClipBuilder& b) {
              b.Position("Arm/Hand", Linear(Vector3f(0, 0, 0), kUnitX)).Scale("Arm", Linear(Vector3f(1, 1, 1), Vector3f(2, 2, 2)));
          },
          9, { "Arm" } },
        { "a bound transform with bound descendants is listed alone",
          [&](ClipBuilder& b) {
              b.Position("", Linear(Vector3f(0, 0, 0), kUnitX)).Position("Arm/Hand", Linear(Vector3f(0, 0, 0), kUnitX));
          },
          1, { "Root" } },
        { "a field of a transform", [&](ClipBuilder& b) { b.Float("Arm", ClassID(Transform), "m_LocalPosition.y", { Keyframe(0, 0), Keyframe(1, 1) }); },
          1, { "Arm" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new rig for each case keeps the bindings and states of earlier clips out of the mask
        // and the list. The transforms therefore differ from case to case, and the table can only
        // name them.
        Rig rig = MakeRig(world);
        ClipBuilder builder = world.NewClip("Clip");
        c.curves(builder);
        Play(*rig.animation, builder.Done());
        EXPECT_EQ(c.mask, rig.animation->GetAffectedPropertyMask());
        std::vector<std::string> names;
        for (Transform* t : rig.animation->GetTopmostBoundTransforms())
            names.push_back(t->GetName());
        EXPECT_EQ(std::vector<std::string>(c.topmost.begin(), c.topmost.end()), names);
    }
}

// ---------------------------------------------------------------- blending

// A clip holding the root at a constant position.
AnimationClip& HoldAt(AnimationWorld& world, const char* name, const Vector3f& position)
{
    // Both keys hold the same value, so the state gives this position at whatever time it is
    // sampled. Blending tests can then leave the time alone and vary only weights and layers.
    return world.NewClip(name).Position("", { VectorKey(0.0f, position), VectorKey(1.0f, position) }).Wrap(2).Done();
}

struct BlendState
{
    float x;
    int layer;
    float weight;
};
struct BlendCase
{
    const char* what;
    std::vector<BlendState> states;
    float x;
};

TEST_F(BindingTest, PositionsBlendByLayerWeights)
{
    // Layers are worked from the top down, and each takes its weight's share of what the layers
    // above have left. For three layers: 8 takes 0.5 and adds 4, then 4 takes half of the
    // remaining 0.5 and adds 1, and 0 gets the last 0.25, which makes 5. States within a layer are
    // normalised, as is a total below one, so a lone state of weight 0.3 still gives 4 and not
    // 1.2.
    const BlendCase cases[] = {
        { "one state of weight 0.3 gives its full value", { { 4.0f, 0, 0.3f } }, 4.0f },
        { "one layer shares equally", { { 2.0f, 0, 1.0f }, { 4.0f, 0, 1.0f } }, 3.0f },
        { "the upper layer takes 0.6", { { 10.0f, 2, 0.6f }, { 0.0f, 1, 1.0f } }, 6.0f },
        { "a full upper layer leaves the lower nothing", { { 10.0f, 2, 1.0f }, { 0.0f, 1, 1.0f } }, 10.0f },
        { "three layers", { { 8.0f, 2, 0.5f }, { 4.0f, 1, 0.5f }, { 0.0f, 0, 1.0f } }, 5.0f },
    };
    for (const BlendCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new animation per case is needed because the states are named S0, S1 and so on again,
        // and enabled states of the previous case would join the blend.
        Animation& animation = world.NewAnimated("Root");
        for (size_t i = 0; i < c.states.size(); ++i)
        {
            const std::string name = "S" + std::to_string(i);
            animation.AddClip(HoldAt(world, name.c_str(), Vector3f(c.states[i].x, 0, 0)));
            AnimationState& state = *animation.GetState(name);
            state.SetLayer(c.states[i].layer);
            state.SetEnabled(true);
            state.SetWeight(c.states[i].weight);
        }
        animation.Sample();
        EXPECT_NEAR(c.x, TransformOf(animation).GetLocalPosition().x, 1e-5);
    }
}

TEST_F(BindingTest, RotationsOfBothSignsBlendToTheSameRotation)
{
    // The square root of a half is both the sine and cosine of 45 degrees, so q turns by 90
    // degrees about Y. Negating all four components describes the same rotation. Adding the two as
    // they stand with equal weights would cancel to zero, so the blend has to bring them to one
    // sign first.
    const float h = std::sqrt(0.5f);
    const Quaternionf q(0.0f, h, 0.0f, h);
    const Quaternionf minusQ(0.0f, -h, 0.0f, -h);
    Animation& animation = world.NewAnimated("Root");
    animation.AddClip(world.NewClip("Q").Rotation("", { RotationKey(0, q), RotationKey(1, q) }).Done());
    animation.AddClip(world.NewClip("MinusQ").Rotation("", { RotationKey(0, minusQ), RotationKey(1, minusQ) }).Done());
    for (const char* name : { "Q", "MinusQ" })
    {
        animation.GetState(name)->SetEnabled(true);
        animation.GetState(name)->SetWeight(1.0f);
    }
    animation.Sample();
    const Quaternionf r = TransformOf(animation).GetLocalRotation();
    // The absolute value accepts either sign of the result, since both stand for the expected
    // rotation. The length is checked separately below, because a weighted sum of quaternions has
    // to be brought back to unit length.
    EXPECT_NEAR(1.0f, std::fabs(Dot(r, q)), 1e-5);
    EXPECT_NEAR(1.0f, r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w, 1e-5);
}

TEST_F(BindingTest, ABoolFieldIsSetAboveTheThreshold)
{
    // The size of the value decides and not its sign: -0.002 sets the flag, while 0.0005 leaves it
    // clear. The cases place the threshold between 0.0005 and 0.002 without fixing it exactly.
    const std::pair<float, uint8_t> cases[] = { { 0.002f, 1 }, { 0.0005f, 0 }, { -0.002f, 1 }, { 1.0f, 1 }, { 0.0f, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        GameObject& go = world.NewObject("Root", nullptr, { "Animation" });
        AnimatedProbe& probe = *static_cast<AnimatedProbe*>(ProduceAndAddComponent(go, AnimatedProbe::kClassID, nullptr, nullptr));
        // Both flags start at the opposite of what is expected, so a sampling that wrote nothing
        // would fail in the set cases as well as in the clear ones.
        probe.visible = !c.second;
        probe.marked = !c.second;
        Play(*go.QueryComponent<Animation>(),
             world.NewClip("Flag")
                 .Float("", AnimatedProbe::kClassID, "visible", { Keyframe(0, c.first), Keyframe(1, c.first) })
                 .Float("", AnimatedProbe::kClassID, "marked", { Keyframe(0, c.first), Keyframe(1, c.first) })
                 .Done());
        EXPECT_EQ(c.second, uint8_t(probe.visible));
        EXPECT_EQ(c.second, probe.marked);
        // Both fields were one run of the probe's bindings: one post-load call.
        EXPECT_EQ(1, probe.postLoads);
    }
}

TEST_F(BindingTest, EachRunOfOneOwnersBindingsGetsOnePostLoad)
{
    GameObject& go = world.NewObject("Root", nullptr, { "Animation" });
    GameObject& child = world.NewObject("Child", &TransformOf(go));
    AnimatedProbe& a = *static_cast<AnimatedProbe*>(ProduceAndAddComponent(go, AnimatedProbe::kClassID, nullptr, nullptr));
    AnimatedProbe& b = *static_cast<AnimatedProbe*>(ProduceAndAddComponent(child, AnimatedProbe::kClassID, nullptr, nullptr));
    const Keyframe k0(0, 1), k1(1, 1);
    // The order of the curves matters. The bindings run a, a, b, a by owner, which makes three
    // runs: two calls for a and one for b. Moving the last curve next to the first two would join
    // the runs and leave a with one call.
    Play(*go.QueryComponent<Animation>(), world.NewClip("Runs")
                                              .Float("", AnimatedProbe::kClassID, "speed", { k0, k1 })
                                              .Float("", AnimatedProbe::kClassID, "m_Color.r", { k0, k1 })
                                              .Float("Child", AnimatedProbe::kClassID, "speed", { k0, k1 })
                                              .Float("", AnimatedProbe::kClassID, "m_Color.g", { k0, k1 })
                                              .Done());
    EXPECT_EQ(2, a.postLoads);
    EXPECT_EQ(1, b.postLoads);
    EXPECT_EQ(1.0f, a.speed);
    EXPECT_EQ(1.0f, a.m_Color.g);
    EXPECT_EQ(1.0f, b.speed);
}

// The additive state contributes its value minus its first key, times its weight: ((2, 0, 0) - (0,
// 0, 0)) * 0.5 = (1, 0, 0) on top of (0, 5, 0). It must not take a share away from the base. An
// ordinary blend of the weights 1 and 0.5 would give about (0.67, 3.33, 0) instead.
TEST_F(BindingTest, AnAdditiveStateAddsItsChangeSinceItsFirstKey)
{
    Animation& animation = world.NewAnimated("Root");
    animation.AddClip(HoldAt(world, "Base", Vector3f(0, 5, 0)));
    animation.AddClip(world.NewClip("Add").Position("", Linear(Vector3f(0, 0, 0), Vector3f(2, 0, 0))).Done());
    AnimationState& base = *animation.GetState("Base");
    AnimationState& add = *animation.GetState("Add");
    base.SetEnabled(true);
    base.SetWeight(1.0f);
    add.SetEnabled(true);
    add.SetWeight(0.5f);
    add.SetBlendMode(AnimationState::kAdditive);
    add.SetTime(1.0f);
    animation.Sample();
    const Vector3f p = TransformOf(animation).GetLocalPosition();
    EXPECT_NEAR(1.0f, p.x, 1e-5);
    EXPECT_NEAR(5.0f, p.y, 1e-5);
}

// 33 states take part: the general path. The property that only 32 of them
// animate blends as the active path gives it once the 33rd state goes.
TEST_F(BindingTest, MoreThan32StatesBlendLikeTheActivePath)
{
    GameObject& go = world.NewObject("Root", nullptr, { "Animation" });
    AnimatedProbe& probe = *static_cast<AnimatedProbe*>(ProduceAndAddComponent(go, AnimatedProbe::kClassID, nullptr, nullptr));
    Animation& animation = *go.QueryComponent<Animation>();
    for (int i = 0; i < 32; ++i)
    {
        const std::string name = "S" + std::to_string(i);
        animation.AddClip(HoldAt(world, name.c_str(), Vector3f(float(i), 0, 0)));
        AnimationState& state = *animation.GetState(name);
        state.SetEnabled(true);
        // The weights cycle through 0.01, 0.04, 0.07, 0.10 and 0.13 while the layers cycle through
        // three values, so the layers hold different mixtures of weights and a path that ignored
        // either would give another result.
        state.SetWeight(0.01f + 0.03f * float(i % 5));
        state.SetLayer(i % 3);
    }
    // The 33rd state animates speed alone. It pushes the count over the limit without touching the
    // position, so the position blends the same 32 states in both samplings and the two results
    // can be compared.
    animation.AddClip(world.NewClip("Other").Float("", AnimatedProbe::kClassID, "speed", { Keyframe(0, 7), Keyframe(1, 7) }).Done());
    AnimationState& other = *animation.GetState("Other");
    other.SetEnabled(true);
    other.SetWeight(1.0f);
    animation.Sample();
    const float general = TransformOf(animation).GetLocalPosition().x;
    EXPECT_EQ(7.0f, probe.speed);
    // A count of zero shows that the general path ran and the list of active states was not used.
    // Without this check both samplings could take the same path and the comparison would prove
    // nothing.
    EXPECT_EQ(0, animation.GetActiveStateCount());

    // The position is moved far away so that the second sampling has to write it. If it wrote
    // nothing, the old result would still be in place and the comparison would pass.
    TransformOf(animation).GetLocalPositionForAnimation() = Vector3f(-100, 0, 0);
    other.SetEnabled(false);
    animation.Sample();
    // Exactly 32 states still fit the active path, so the limit is inclusive.
    EXPECT_EQ(32, animation.GetActiveStateCount());
    EXPECT_NEAR(general, TransformOf(animation).GetLocalPosition().x, 1e-5);
}

TEST_F(BindingTest, ADestroyedBoundComponentMakesTheNextSamplingRebindWithoutIt)
{
    Rig rig = MakeRig(world);
    const Keyframe k0(0, 3), k1(1, 3);
    Play(*rig.animation, world.NewClip("Drive")
                             .Float("Arm/Hand", AnimatedProbe::kClassID, "speed", { k0, k1 })
                             .Position("Arm", Linear(Vector3f(0, 0, 0), kUnitX))
                             .Done());
    ASSERT_EQ(2u, rig.animation->GetBindings().size());
    EXPECT_EQ(3.0f, rig.probe->speed);
    // The bindings hold addresses inside the probe, so they have to go at once and not at the next
    // sampling. The rebind mark left behind makes that sampling build them anew. From here on
    // rig.probe is stale and must not be read.
    DestroyObjectImmediateChecked(rig.probe);
    EXPECT_TRUE(rig.animation->GetBindings().empty());
    EXPECT_NE(0, rig.animation->GetDirtyMask() & AnimationState::kRebindDirty);
    rig.animation->GetState("Drive")->SetTime(0.5f);
    rig.animation->Sample();
    // The speed curve now finds no component and is dropped like any other curve that cannot bind,
    // while the curve on Arm goes on: at time 0.5 it gives 0.5.
    ASSERT_EQ(1u, rig.animation->GetBindings().size());
    EXPECT_NEAR(0.5f, rig.arm->GetLocalPosition().x, 1e-5);
}

TEST_F(BindingTest, MixingTransformsLimitWhatAStateAnimates)
{
    Rig rig = MakeRig(world);
    AnimationClip& clip = world.NewClip("Move")
                              .Position("", Linear(Vector3f(0, 0, 0), kUnitX))
                              .Position("Arm", Linear(Vector3f(0, 0, 0), kUnitX))
                              .Position("Arm/Hand", Linear(Vector3f(0, 0, 0), kUnitX))
                              .Done();
    struct Case
    {
        const char* what;
        // Names the rig member to add as a mixing transform, or null for none. A pointer to member
        // lets the table be written without tying its rows to one rig's addresses.
        Transform* Rig::*mixing;
        bool recursive;
        bool root, arm, hand;
    };
    const Case cases[] = {
        { "no entry animates all", nullptr, false, true, true, true },
        { "a plain entry only itself", &Rig::arm, false, false, true, false },
        { "a recursive entry its subtree", &Rig::arm, true, false, true, true },
    };
    rig.animation->AddClip(clip);
    AnimationState& state = *rig.animation->GetState("Move");
    state.SetEnabled(true);
    state.SetWeight(1.0f);
    // At time 1 the clip has reached its last key, so an animated transform reads 1 and an
    // untouched one keeps the 0 set in the loop.
    state.SetTime(1.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A transform the state leaves out is not written, so without this reset it would still
        // show the 1 of an earlier case and look animated.
        for (Transform* t : { rig.root, rig.arm, rig.hand })
            t->GetLocalPositionForAnimation() = Vector3f(0, 0, 0);
        if (c.mixing != nullptr)
            state.AddMixingTransform(*(rig.*c.mixing), c.recursive);
        rig.animation->Sample();
        EXPECT_EQ(c.root ? 1.0f : 0.0f, rig.root->GetLocalPosition().x);
        EXPECT_EQ(c.arm ? 1.0f : 0.0f, rig.arm->GetLocalPosition().x);
        EXPECT_EQ(c.hand ? 1.0f : 0.0f, rig.hand->GetLocalPosition().x);
        // The state is kept over all cases, so its entry has to be taken out again or it would
        // widen what the next case animates.
        if (c.mixing != nullptr)
            state.RemoveMixingTransform(*(rig.*c.mixing));
    }
    LogCapture log;
    // Hand was animated through the recursive entry of Arm but never had an entry of its own, so
    // removing it is reported. The capture starts just before this call, which makes it the one
    // message counted.
    state.RemoveMixingTransform(*rig.hand);
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("RemoveMixingTransform couldn't find transform 'Hand' in a list of mixing transforms. You can only remove "
              "transforms that have been added through AddMixingTransform",
              log.Entries()[0].message);
    EXPECT_EQ("Runtime/Animation/AnimationState", log.Entries()[0].file);
    // The line is compared as a literal, so it must be changed here if the reported number
    // changes.
    EXPECT_EQ(737, log.Entries()[0].line);
}

// The material kinds write the renderer's own instance of its material:
// floats, colour components and texture placement; a curve of a material
// index the renderer does not have writes nothing.
TEST_F(BindingTest, MaterialCurvesWriteTheRenderersOwnMaterial)
{
    GameObject& go = world.NewObject("Painted", nullptr, { "Animation", "MeshRenderer" });
    Renderer& renderer = *go.QueryComponent<Renderer>();
    Zorva::Material* shared = Zorva::Material::CreateFromShaderText(
        "Shader \"Tests/Animated\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) "
        "_Glow (\"Glow\", Float) = 0 _MainTex (\"Base\", 2D) = \"white\" { } } SubShader { Pass { } } }",
        0);
    ASSERT_NE(nullptr, shared);
    // Starting from known values lets the test show that writing one component keeps the others:
    // only alpha and scale y are animated, so red and scale x must still be 1 afterwards.
    shared->SetColor(GetShaderPropertyID("_Color"), ColorRGBAf(1, 1, 1, 1));
    shared->SetTextureScale(GetShaderPropertyID("_MainTex"), Vector2f(1, 1));
    renderer.SetMaterialCount(1);
    renderer.SetMaterialAt(PPtr<Zorva::Material>(shared), 0);
    // Slopes of 1 on both sides make the curve equal to its time, so sampling at 0.25 must give
    // 0.25 in all the animated properties.
    const Keyframe k0(0, 0, 1, 1), k1(1, 1, 1, 1);
    Animation& animation = *go.QueryComponent<Animation>();
    animation.AddClip(world.NewClip("Paint")
                          .Float("", ClassID(Material), "_Glow", { k0, k1 })
                          .Float("", ClassID(Material), "_Color.a", { k0, k1 })
                          .Float("", ClassID(Material), "_MainTex.scale.y", { k0, k1 })
                          .Float("", ClassID(Material), "_MainTex.offset.x", { k0, k1 })
                          .Float("", ClassID(Material), "[1]._Glow", { k0, k1 })
                          .Done());
    AnimationState& state = *animation.GetState("Paint");
    state.SetEnabled(true);
    state.SetWeight(1.0f);
    state.SetTime(0.25f);
    animation.Sample();
    // The curve on material 1 gets a slot of its own although the renderer has one material.
    // Sampling must pass over that slot without adding a material, which is why the count is
    // checked next.
    ASSERT_EQ(2u, animation.GetAnimatedMaterials().size());
    ASSERT_EQ(1, renderer.GetMaterialCount());
    Zorva::Material* own = renderer.GetMaterial(0).Dereference();
    ASSERT_NE(nullptr, own);
    EXPECT_NE(shared, own);
    EXPECT_NEAR(0.25f, own->GetFloat(GetShaderPropertyID("_Glow")), 1e-5);
    EXPECT_NEAR(0.25f, own->GetColor(GetShaderPropertyID("_Color")).a, 1e-5);
    EXPECT_NEAR(1.0f, own->GetColor(GetShaderPropertyID("_Color")).r, 1e-5);
    EXPECT_NEAR(0.25f, own->GetTextureScale(GetShaderPropertyID("_MainTex")).y, 1e-5);
    EXPECT_NEAR(1.0f, own->GetTextureScale(GetShaderPropertyID("_MainTex")).x, 1e-5);
    EXPECT_NEAR(0.25f, own->GetTextureOffset(GetShaderPropertyID("_MainTex")).x, 1e-5);
    EXPECT_EQ(0.0f, shared->GetFloat(GetShaderPropertyID("_Glow")));
    // The next sampling writes the same instance.
    state.SetTime(0.75f);
    animation.Sample();
    // The instance is made once and then reused. Making a new one at each sampling would pile up
    // materials and leave pointers such as own pointing at the wrong one.
    EXPECT_EQ(own, renderer.GetMaterial(0).Dereference());
    EXPECT_NEAR(0.75f, own->GetFloat(GetShaderPropertyID("_Glow")), 1e-5);
    EXPECT_EQ(1, renderer.GetMaterialCount());
    DestroySingleObject(shared);
}

// ---------------------------------------------------------------- culling

TEST_F(BindingTest, RendererCullingStepsOnlyWhileARendererIsSeenAndCatchesUp)
{
    GameObject& go = world.NewObject("Culled", nullptr, { "Animation", "MeshRenderer" });
    Animation& animation = *go.QueryComponent<Animation>();
    MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
    animation.AddClip(world.NewClip("Walk").Position("", Linear(Vector3f(0, 0, 0), Vector3f(10, 0, 0))).Wrap(8).Done());
    // Set before playing, so that starting the clip hooks the renderer but leaves the animation
    // out of the manager's list until a renderer is reported visible.
    animation.SetCullingType(Animation::kCulling_BasedOnRenderers);
    const double t0 = world.Now();
    animation.Play("Walk", 0);
    EXPECT_EQ((std::vector<Renderer*>{ &renderer }), animation.GetHookedRenderers());
    EXPECT_EQ(&animation, renderer.GetAnimation());
    EXPECT_FALSE(animation.IsInManagerList());
    // Half a second passes while nothing is visible. The state's time stays at 0 because an
    // animation outside the manager's list is not stepped.
    world.FrameAt(t0 + 0.5);
    EXPECT_EQ(0.0, animation.GetState("Walk")->GetTime());

    // Visibility is reported by hand in place of a camera. The call itself brings the state up to
    // date without waiting for a frame: 0.5 seconds have passed since playing began, and 10 * 0.5
    // places the object at 5.
    renderer.RendererBecameVisible();
    EXPECT_TRUE(animation.IsInManagerList());
    EXPECT_NEAR(0.5, animation.GetState("Walk")->GetTime(), 1e-6);
    EXPECT_NEAR(5.0f, TransformOf(go).GetLocalPosition().x, 1e-4);
    renderer.RendererBecameInvisible();
    EXPECT_FALSE(animation.IsInManagerList());

    // A second animation that culls by renderers below it animates always.
    GameObject& child = world.NewObject("Child", &TransformOf(go), { "Animation" });
    Animation& second = *child.QueryComponent<Animation>();
    second.AddClip(world.NewClip("Idle").Position("", Linear(Vector3f(0, 0, 0), kUnitX)).Done());
    GameObject& below = world.NewObject("Below", &TransformOf(child), { "MeshRenderer" });
    // Below was created after the clip started, so hooking is run again to take it in. The first
    // animation now claims a renderer that also lies under the second, which is what the next part
    // depends on.
    animation.HookRenderers();
    ASSERT_EQ(2u, animation.GetHookedRenderers().size());
    LogCapture log;
    second.Play("Idle", 0);
    // The renderer below already belongs to the first animation, so the request is turned down:
    // the type falls back to always animating, with a plain log entry. The second therefore stays
    // in the manager's list, and Below keeps its owner.
    second.SetCullingType(Animation::kCulling_BasedOnRenderers);
    EXPECT_EQ(Animation::kCulling_AlwaysAnimate, second.GetCullingType());
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("Multiple visibility culling animations in the same hierarchy, animation culling for animation "
              "component in Child will be turned off.",
              log.Entries()[0].message);
    EXPECT_EQ(1758, log.Entries()[0].line);
    EXPECT_EQ(kLogModeLog, log.Entries()[0].mode);
    EXPECT_TRUE(second.IsInManagerList());
    EXPECT_EQ(&animation, below.QueryComponent<Renderer>()->GetAnimation());

    // A destroyed renderer leaves the hooked list.
    DestroyObjectImmediateChecked(below.QueryComponent<Renderer>());
    EXPECT_EQ((std::vector<Renderer*>{ &renderer }), animation.GetHookedRenderers());
}

TEST_F(BindingTest, BoxCullingJoinsTheScenesListAndLeavesTheManagerWhenUnseen)
{
    Zorva::Scene& scene = *Object::Produce<Zorva::Scene>();
    SetManagerInContext(ManagerContext::kScene, &scene);
    {
        Animation& animation = world.NewAnimated("Boxed");
        AnimationClip& clip = world.NewClip("Walk").Position("", Linear(Vector3f(0, 0, 0), kUnitX)).Wrap(2).Done();
        clip.SetBounds(AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)));
        animation.AddClip(clip);
        animation.SetCullingType(Animation::kCulling_BasedOnClipBounds);
        EXPECT_EQ(AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)).GetCenter(), animation.GetLocalBounds().GetCenter());
        const AABB user(Vector3f(0, 2, 0), Vector3f(3, 3, 3));
        // Giving bounds by hand also switches the culling type, from clip bounds to user bounds.
        // The world box then follows the object: a centre of (0, 2, 0) moved by (10, 0, 0) becomes
        // (10, 2, 0).
        animation.SetLocalBounds(user);
        EXPECT_EQ(Animation::kCulling_BasedOnUserBounds, animation.GetCullingType());
        EXPECT_EQ(user.GetExtent(), animation.GetLocalBounds().GetExtent());
        TransformOf(animation).SetLocalPosition(Vector3f(10, 0, 0));
        EXPECT_EQ(Vector3f(10, 2, 0), animation.GetWorldCullingBounds().GetCenter());

        animation.Play("Walk", 0);
        animation.SetVisible(true);
        EXPECT_TRUE(animation.IsInManagerList());
        // Seen by no camera this frame.
        scene.BeginFrame(1);
        EXPECT_FALSE(animation.IsVisible());
        EXPECT_FALSE(animation.IsInManagerList());
        DestroyObjectImmediateChecked(&animation.GetGameObject());
    }
    // The scene is taken out of the context before it is destroyed, so no later lookup can reach a
    // dead object.
    SetManagerInContext(ManagerContext::kScene, nullptr);
    DestroySingleObject(&scene);
}

// ---------------------------------------------------------------- one-off sampling

TEST_F(BindingTest, SampleAnimationPosesAHierarchyAtTheWrappedTime)
{
    Rig rig = MakeRig(world);
    // Arm follows 4t and speed follows 2t over one second, so speed is always half of x. One
    // expected number per case then checks both curves at the same wrapped time.
    AnimationClip& clip = world.NewClip("Swing")
                              .Position("Arm", Linear(Vector3f(0, 0, 0), Vector3f(4, 0, 0)))
                              .Float("Arm/Hand", AnimatedProbe::kClassID, "speed", { Keyframe(0, 0, 2, 2), Keyframe(1, 2, 2, 2) })
                              .Done();
    struct Case
    {
        float time;
        int wrapMode;
        float x;
    };
    // Mode 2 repeats, so 2.75 becomes 0.75 and x is 3. Mode 1 stops at the end and gives 4 for the
    // same time. Mode 4 runs back and forth, so 1.25 is 0.25 into the way back, again 0.75 and 3.
    // Mode 8 holds the first key before the start, so -0.5 gives 0.
    const Case cases[] = { { 0.25f, 2, 1.0f }, { 2.75f, 2, 3.0f }, { 2.75f, 1, 4.0f }, { 1.25f, 4, 3.0f }, { -0.5f, 8, 0.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        // The clip is never added to the rig's animation. The call binds and poses the hierarchy
        // directly, without a state, a weight or a playing clip.
        SampleAnimation(rig.root->GetGameObject(), clip, c.time, c.wrapMode);
        EXPECT_NEAR(c.x, rig.arm->GetLocalPosition().x, 1e-5);
        EXPECT_NEAR(c.x / 2.0f, rig.probe->speed, 1e-5);
    }
    // The rig is shared by all cases, so the counter adds up: one call per sampling, five in all.
    EXPECT_EQ(int(sizeof(cases) / sizeof(cases[0])), rig.probe->postLoads);
}
} // namespace
