#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/PhysicsSceneFixture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// A box "Box" beside the place where a script makes its "Quad".
class PhysicsTexCoordScriptTest : public PhysicsSceneScriptTest
{
protected:
    void SetUp() override
    {
        PhysicsSceneScriptTest::SetUp();
        Make("Box", Vector3f(5, 0.5f, 5), { "BoxCollider" });
        TakeTrace();
    }
    void TearDown() override
    {
        CallProbe("PhysicsTexCoordProbe", "Forget", {});
        PhysicsSceneScriptTest::TearDown();
    }
};

TEST_F(PhysicsTexCoordScriptTest, AHitOnAMeshReadsItsTriangleInEitherChannelAndTheLightmap)
{
    struct Case
    {
        double secondChannel, renderer;
        double x, y;
        // triangle, barycentric xyz, then textureCoord, textureCoord2, alias, lightmapCoord
        std::vector<double> read;
    };
    const Case cases[] = {
        // (0.75, 0.25) in the first triangle (0, 1, 2): corner weights 0.25, 0.5, 0.25.
        { 1, 1, 0.75, 0.25, { 0, 0.25, 0.5, 0.25, 0.75, 0.25, 7.5, 2.5, 7.5, 2.5, 15.5, 7.75 } },
        // (0.25, 0.75) in the second (2, 3, 0).
        { 1, 0, 0.25, 0.75, { 1, 0.25, 0.5, 0.25, 0.25, 0.75, 2.5, 7.5, 2.5, 7.5, 2.5, 7.5 } },
        // One channel: the second is the first, and so is the lightmap
        // without a renderer.
        { 0, 0, 0.75, 0.25, { 0, 0.25, 0.5, 0.25, 0.75, 0.25, 0.75, 0.25, 0.75, 0.25, 0.75, 0.25 } },
        { 0, 1, 0.75, 0.25, { 0, 0.25, 0.5, 0.25, 0.75, 0.25, 0.75, 0.25, 0.75, 0.25, 2.0, 1.0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.secondChannel << c.renderer << " at " << c.x << "," << c.y);
        CallProbe("PhysicsTexCoordProbe", "MakeQuad", { c.secondChannel, c.renderer });
        std::vector<double> expected = { 1 };
        expected.insert(expected.end(), c.read.begin(), c.read.end());
        ExpectNear(expected, CallProbe("PhysicsTexCoordProbe", "Hit", { c.x, c.y, 0 }), 1e-5);
        EXPECT_EQ("Quad", TakeTrace());
        CallProbe("PhysicsTexCoordProbe", "Forget", {});
    }
}

TEST_F(PhysicsTexCoordScriptTest, PrimitivesNewRecordsAndFacesPastTheTrianglesReadZero)
{
    // A box: (0, 0) on both channels, and the lightmap without a renderer.
    ExpectNear({ 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, CallProbe("PhysicsTexCoordProbe", "Hit", { 5, 0.5, 0 }),
               1e-6);
    EXPECT_EQ("Box", TakeTrace());
    // A new record reads (0, 0) and raises only for the lightmap.
    EXPECT_EQ((std::vector<double>{ 0, 0, 0, 0 }), CallProbe("PhysicsTexCoordProbe", "Empty", {}));
    EXPECT_EQ("NullReferenceException", TakeTrace().substr(0, 22));
    // A hit on the second triangle kept while the mesh loses it.
    CallProbe("PhysicsTexCoordProbe", "MakeQuad", { 1, 0 });
    ASSERT_EQ(1, CallProbe("PhysicsTexCoordProbe", "Hit", { 0.25, 0.75, 0 })[1]);
    TakeTrace();
    CallProbe("PhysicsTexCoordProbe", "Shrink", {});
    EXPECT_EQ((std::vector<double>{ 0, 0, 0, 0, 0, 0, 0, 0 }), CallProbe("PhysicsTexCoordProbe", "Again", {}));
}
TEST_F(PhysicsTexCoordScriptTest, AHitsBodyAndTransformFollowItsColliderAndAreNullOnceItIsGone)
{
    Make("Crate", Vector3f(10, 0.5f, 5), { "BoxCollider", "Rigidbody" });
    CallProbe("PhysicsTexCoordProbe", "HitThenDestroy", {});
    EXPECT_EQ("rb=Rigidbody:Crate tr=Transform:Crate raised=none uv=0,0 lightmap=none|"
              "rb=null tr=null raised=none uv=0,0 lightmap=NullReferenceException()",
              TakeTrace());
}
} // namespace
