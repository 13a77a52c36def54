#pragma once
// A drawable for culling tests and benchmarks: fixed world bounds, a layer,
// and the visibility calls and node refreshes it received.
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Culler.h"

// The drawable part of a fake renderer over any base renderer class: fixed
// world bounds, a layer, and the visibility calls and node refreshes it got.
template<class Base>
class FakeRendererOf : public Base
{
public:
    template<class... BaseArguments>
    explicit FakeRendererOf(BaseArguments&&... arguments) : Base(std::forward<BaseArguments>(arguments)...) {}

    void Render(int, const ChannelAssigns&) override {}
    void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) override
    {
        position = worldBounds.GetCenter();
        rotation = Quaternionf::identity;
    }
    void GetWorldAndInverseMatrices(Matrix4x4f& world, Matrix4x4f& inverse) override
    {
        world = IdentityMatrix4x4;
        inverse = IdentityMatrix4x4;
    }
    Matrix4x4f GetWorldMatrix() override { return IdentityMatrix4x4; }
    void GetWorldAABB(AABB& out) override { out = worldBounds; }
    void GetLocalAABB(AABB& out) override { out = worldBounds; }
    void UpdateTransformInfo(SceneSlot& node, int flags) override
    {
        updates.push_back(flags);
        if (flags & kSceneNodeBoundsDirty)
            node.nodeAABB = worldBounds;
        node.wantsWillRenderMessage = 0;
    }
    void RendererBecameVisible() override { events.push_back("visible"); }
    void RendererBecameInvisible() override { events.push_back("invisible"); }
    int GetLayer() const override { return layer; }

    std::string name;
    AABB worldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    int layer = 0;
    std::vector<std::string> events;
    std::vector<int> updates;
};

// A drawable the scene culls: bounds, layer and the visibility calls it got.
class FakeRenderer : public FakeRendererOf<BaseRenderer>
{
public:
    FakeRenderer(const std::string& inName, const AABB& bounds, int inLayer = 0) : FakeRendererOf<BaseRenderer>(kRendererMesh)
    {
        name = inName;
        worldBounds = bounds;
        layer = inLayer;
    }

    int GetMaterialCount() const override { return 0; }
    PPtr<Zorva::Material> GetMaterial(int) const override { return PPtr<Zorva::Material>(); }
    int GetSubsetIndex(int materialIndex) const override { return materialIndex; }
};
