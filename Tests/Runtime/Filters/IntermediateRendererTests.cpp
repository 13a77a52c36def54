// One-frame renderers: the clamps of layer and submesh, boxes with and
// without a mesh, the mesh going first, and a property block that reaches
// the material only when the renderer is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"

namespace
{
// Gives an empty mesh with the wanted number of submeshes and a box set by hand, since there are
// no vertices to compute one from. The caller destroys it.
Mesh* NewMeshWithSubMeshes(size_t count, const AABB& bounds)
{
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    mesh->PostLoad(4);
    mesh->SetSubMeshCount(count);
    mesh->SetBounds(bounds);
    return mesh;
}

// Takes the submesh right after the layer, while Initialize wants it last, behind two flags. The
// first flag, false, is what GetCastShadows returns in the clamp test. A material left out is
// passed on as an empty pointer.
IntermediateRenderer* Make(const Matrix4x4f& matrix, Mesh* mesh, int layer, int subMesh,
                           PPtr<Zorva::Material> material = PPtr<Zorva::Material>())
{
    return IntermediateRenderer::Initialize(AllocateIntermediateRenderer(), matrix, mesh, material, layer, false, true, subMesh);
}

void Release(IntermediateRenderer* renderer)
{
    // Renderers are cleared by the list, so a single one is wrapped in a list of one. Callers do
    // not touch the renderer after this.
    std::vector<BaseRenderer*> list(1, renderer);
    ClearIntermediateRenderers(list);
}
} // namespace

TEST(IntermediateRenderer, LayerAndSubMeshAreClamped)
{
    CameraWorld world;
    Mesh* mesh = NewMeshWithSubMeshes(3, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    struct Case
    {
        int layer, subMesh;
        int expectedLayer, expectedSubMesh;
    };
    // A value out of range becomes 0, not the nearest valid one: layer 40 gives 0 rather than 31,
    // and submesh 3 of a mesh with three submeshes (0 to 2) gives 0 rather than 2. Layer 31 is the
    // highest that is kept.
    const Case cases[] = { { 40, 1, 0, 1 }, { 5, -1, 5, 0 }, { 31, 3, 31, 0 }, { -2, 2, 0, 2 } };
    for (const Case& c : cases)
    {
        IntermediateRenderer* renderer = Make(IdentityMatrix4x4, mesh, c.layer, c.subMesh);
        EXPECT_EQ(c.expectedLayer, renderer->GetLayer()) << c.layer;
        // The mask is the single bit of the clamped layer, 32 for layer 5. The shift is unsigned
        // because layer 31 needs the top bit.
        EXPECT_EQ(1u << c.expectedLayer, renderer->GetLayerMask()) << c.layer;
        EXPECT_EQ(c.expectedSubMesh, renderer->GetSubMeshIndex()) << c.subMesh;
        EXPECT_EQ(kRendererIntermediate, renderer->GetRendererType());
        EXPECT_EQ(-1, renderer->GetLightmapIndex());
        EXPECT_FALSE(renderer->GetCastShadows());
        Release(renderer);
    }
    DestroySingleObject(mesh);
}

TEST(IntermediateRenderer, BoxesFollowTheMeshAndItsDeletion)
{
    CameraWorld world;
    Matrix4x4f matrix;
    // The matrix only moves by 10 along z, so the world box is the mesh's box with its centre at
    // (0, 0, 10) and its extent unchanged.
    matrix.SetTR(Vector3f(0, 0, 10), Quaternionf::identity);
    Mesh* mesh = NewMeshWithSubMeshes(1, AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3)));
    IntermediateRenderer* renderer = Make(matrix, mesh, 0, 0);
    // This is a reference into the renderer's own handle, so it is only good until Release.
    const SceneHandle& handle = renderer->GetSceneHandle();
    EXPECT_EQ(Vector3f(0, 0, 10), handle.worldAABB.GetCenter());
    EXPECT_EQ(Vector3f(1, 2, 3), handle.worldAABB.GetExtent());
    ASSERT_NE(nullptr, handle.visibleNode);
    EXPECT_EQ(1, handle.visibleNode->transformType);
    EXPECT_EQ(Vector3f(1, 2, 3), handle.visibleNode->nodeAABB.GetExtent());

    // Without its mesh it is a zero box that draws nothing.
    DestroySingleObject(mesh);
    // Nobody told the renderer about the deletion: it looks its mesh up again and finds none, so
    // it must not hold on to a dead pointer.
    EXPECT_EQ(nullptr, renderer->GetMesh());
    AABB local;
    renderer->GetLocalAABB(local);
    EXPECT_EQ(Vector3f(0, 0, 0), local.GetExtent());
    Release(renderer);

    // With no mesh there is no submesh count to clamp against, so index 4 is kept as given.
    IntermediateRenderer* meshless = Make(matrix, nullptr, 0, 4);
    meshless->GetLocalAABB(local);
    EXPECT_EQ(Vector3f(0, 0, 0), local.GetExtent());
    EXPECT_EQ(4, meshless->GetSubMeshIndex());
    Release(meshless);
}

TEST(IntermediateRenderer, PropertyBlockReachesTheMaterialWhenDrawn)
{
    CameraWorld world;
    Zorva::Material* material = Zorva::Material::NewMaterial();
    const int id = GetShaderPropertyID("_Shininess");
    material->SetFloat(id, 1.0f);
    MaterialPropertyBlock block;
    // An entry in the block is raw bytes: the property id, the kind, then the value. For one float
    // that is 8 bytes of header and 4 of value, appended in that order.
    const int32_t header[2] = { id, MaterialPropertyBlock::kKindFloat };
    const float value = 5.0f;
    ASSERT_TRUE(block.AppendBytes(header, sizeof(header)));
    ASSERT_TRUE(block.AppendBytes(&value, sizeof(value)));

    // A renderer that was never given a block reports false, which tells the caller that nothing
    // was applied.
    IntermediateRenderer* plain = Make(IdentityMatrix4x4, nullptr, 0, 0, material);
    EXPECT_FALSE(plain->ApplyCustomProperties(0));
    Release(plain);

    IntermediateRenderer* renderer = Make(IdentityMatrix4x4, nullptr, 0, 0, material);
    renderer->SetPropertyBlock(block);
    // Setting the block only stores it with the renderer. The material still reads 1 here and
    // turns to 5 only through ApplyCustomProperties, which writes into the material itself.
    EXPECT_EQ(1.0f, material->GetFloat(id));
    EXPECT_TRUE(renderer->ApplyCustomProperties(0));
    EXPECT_EQ(5.0f, material->GetFloat(id));
    Release(renderer);
    DestroySingleObject(material);
}
