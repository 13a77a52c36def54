// Height fields on the kit: sample order, placement, the cell split, holes,
// in-place updates and the field's life beside its shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Physics/PhysicsKit.h"

namespace
{
struct QuietOutput : NxUserOutputStream
{
    std::vector<std::string> errors;
    void reportError(NxErrorCode, const char* message, const char*, int) override { errors.push_back(message); }
    NxAssertResponse reportAssertViolation(const char* message, const char*, int) override
    {
        errors.push_back(message);
        return NX_AR_CONTINUE;
    }
    void print(const char*) override {}
};

NxHeightFieldSample Sample(int16_t height, bool tessellated = true, uint8_t material = 0)
{
    NxHeightFieldSample s;
    s.height = height;
    s.materialIndex0AndTessFlag = uint8_t((material & 0x7f) | (tessellated ? NX_HF_TESSFLAG : 0));
    s.materialIndex1AndUnused = uint8_t(material & 0x7f);
    return s;
}

// Rows by columns of samples, row after row, from a function of (row, column).
template<class F> std::vector<NxHeightFieldSample> Grid(uint32_t rows, uint32_t columns, F height, bool tessellated = true,
                                                         uint8_t material = 0)
{
    std::vector<NxHeightFieldSample> samples;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            samples.push_back(Sample(int16_t(height(r, c)), tessellated, material));
    return samples;
}

NxHeightFieldDesc Desc(uint32_t rows, uint32_t columns, const std::vector<NxHeightFieldSample>& samples)
{
    NxHeightFieldDesc desc;
    desc.nbRows = rows;
    desc.nbColumns = columns;
    desc.samples = samples.data();
    return desc;
}

class HeightFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, &output, NxPhysicsSDKDesc(), nullptr);
        ASSERT_NE(nullptr, sdk);
        NxSceneDesc desc;
        desc.gravity = NxVec3(0, -9.81f, 0);
        scene = sdk->createScene(desc);
        ASSERT_NE(nullptr, scene);
    }
    void TearDown() override
    {
        sdk->releaseScene(*scene);
        sdk->release();
    }

    NxHeightField* Field(uint32_t rows, uint32_t columns, const std::vector<NxHeightFieldSample>& samples)
    {
        return sdk->createHeightField(Desc(rows, columns, samples));
    }
    // A static actor at the position with one shape on the field.
    NxShape* Place(NxHeightField* field, const NxVec3& position, float heightScale, float rowScale, float columnScale,
                   NxMaterialIndex holeMaterial = 0)
    {
        NxHeightFieldShapeDesc shape;
        shape.heightField = field;
        shape.heightScale = heightScale;
        shape.rowScale = rowScale;
        shape.columnScale = columnScale;
        shape.holeMaterial = holeMaterial;
        shape.materialIndex = holeMaterial;
        NxActorDesc actor;
        actor.shapes.push_back(&shape);
        actor.globalPose.t = position;
        NxActor* made = scene->createActor(actor);
        return made != nullptr ? made->getShapes()[0] : nullptr;
    }
    // The height a ray straight down at (x, z) meets, or NaN for none.
    float HeightAt(float x, float z, float from = 1000.0f)
    {
        NxRaycastHit hit;
        if (scene->raycastClosestShape(NxRay(NxVec3(x, from, z), NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit, 0xFFFFFFFFu,
                                       2 * from, 0) == nullptr)
            return NAN;
        return hit.worldImpact.y;
    }

    QuietOutput output;
    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
};

// Rows run along world X and columns along world Z: on a field of 3 rows
// and 5 columns whose every sample has its own height, each ray straight
// down at a sample meets that sample's height. Swapped axes would put the
// grid 2 x 4 cells the wrong way round, and a mirrored one the heights.
TEST_F(HeightFieldTest, RowsRunAlongXAndColumnsAlongZ)
{
    const auto height = [](uint32_t r, uint32_t c) { return 100 * int(r) + 10 * int(c) + 7; };
    NxHeightField* field = Field(3, 5, Grid(3, 5, height));
    ASSERT_NE(nullptr, field);
    ASSERT_NE(nullptr, Place(field, NxVec3(0, 0, 0), 0.01f, 2.0f, 3.0f));
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 5; ++c)
            EXPECT_NEAR(0.01f * height(r, c), HeightAt(2.0f * r, 3.0f * c), 1e-3f) << r << ", " << c;
    // Beyond the last row (x = 4) and column (z = 12) there is no surface.
    EXPECT_TRUE(std::isnan(HeightAt(4.5f, 1.0f)));
    EXPECT_TRUE(std::isnan(HeightAt(1.0f, 12.5f)));
    EXPECT_EQ(3u, field->getNbRows());
    EXPECT_EQ(5u, field->getNbColumns());
    EXPECT_EQ(height(2, 4), field->getSample(2, 4).height);
}

// Sample (0, 0) at height 0 lies at the pose, whatever the field's height
// range: here every height is far above 0, so a shape centred on its range
// would sit hundreds of units too low.
TEST_F(HeightFieldTest, SampleZeroAtHeightZeroLiesAtThePose)
{
    const auto height = [](uint32_t r, uint32_t c) { return 20000 + 1000 * int(r) - 500 * int(c); };
    NxHeightField* field = Field(4, 4, Grid(4, 4, height));
    const NxVec3 pose(10.0f, 5.0f, -3.0f);
    NxShape* shape = Place(field, pose, 0.005f, 1.5f, 0.5f);
    ASSERT_NE(nullptr, shape);
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_NEAR(pose.y + 0.005f * height(r, c), HeightAt(pose.x + 1.5f * r, pose.z + 0.5f * c), 1e-3f);
    NxBounds3 bounds;
    shape->getWorldBounds(bounds);
    EXPECT_NEAR(pose.x, bounds.min.x, 1e-3f);
    EXPECT_NEAR(pose.x + 4.5f, bounds.max.x, 1e-3f);
    EXPECT_NEAR(pose.z, bounds.min.z, 1e-3f);
    EXPECT_NEAR(pose.z + 1.5f, bounds.max.z, 1e-3f);
    EXPECT_NEAR(pose.y + 0.005f * 18500, bounds.min.y, 1e-2f);
    EXPECT_NEAR(pose.y + 0.005f * 23000, bounds.max.y, 1e-2f);
    // Moving the actor moves the surface by as much.
    NxMat34 moved;
    moved.t = NxVec3(-4.0f, 1.0f, 2.0f);
    shape->getActor().setGlobalPose(moved);
    EXPECT_NEAR(1.0f + 0.005f * height(3, 1), HeightAt(-4.0f + 4.5f, 2.0f + 0.5f), 1e-3f);
}

// Each cell splits along the diagonal from sample (x, y) to (x + 1, y + 1)
// when the tessellation flag is set, so a ray into a bent cell lands on
// h00 + fx (h10 - h00) + fy (h11 - h10) where fx > fy and on
// h00 + fx (h11 - h01) + fy (h01 - h00) elsewhere; with the flag cleared
// the other diagonal splits it.
TEST_F(HeightFieldTest, ACellSplitsAlongTheDiagonalTheTessellationFlagAsksFor)
{
    const int h00 = 0, h10 = 4000, h01 = 1000, h11 = 9000;
    const auto corners = [&](uint32_t r, uint32_t c) { return r == 0 ? (c == 0 ? h00 : h01) : (c == 0 ? h10 : h11); };
    const float scale = 0.001f;
    struct Point
    {
        float fx, fy;
    };
    const Point points[] = { { 0.75f, 0.25f }, { 0.9f, 0.1f }, { 0.25f, 0.75f }, { 0.1f, 0.6f }, { 0.5f, 0.5f },
                             { 0.6f, 0.35f }, { 0.05f, 0.95f } };
    for (bool tessellated : { true, false })
    {
        SCOPED_TRACE(tessellated ? "flag set" : "flag cleared");
        NxHeightField* field = Field(2, 2, Grid(2, 2, corners, tessellated));
        NxShape* shape = Place(field, NxVec3(0, 0, 0), scale, 1.0f, 1.0f);
        ASSERT_NE(nullptr, shape);
        for (const Point& p : points)
        {
            double expected;
            if (tessellated)
                expected = p.fx > p.fy ? h00 + p.fx * (h10 - h00) + p.fy * (h11 - h10)
                                       : h00 + p.fx * (h11 - h01) + p.fy * (h01 - h00);
            else
                expected = p.fx + p.fy < 1 ? h00 + p.fx * (h10 - h00) + p.fy * (h01 - h00)
                                           : h11 + (1 - p.fx) * (h01 - h11) + (1 - p.fy) * (h10 - h11);
            EXPECT_NEAR(expected * scale, HeightAt(p.fx, p.fy), 1e-3f) << p.fx << ", " << p.fy;
        }
        scene->releaseActor(shape->getActor());
        sdk->releaseHeightField(*field);
    }
}

// The collider gives every sample the terrain's one material and passes
// hole material 1: with material 1 everywhere the kit still makes no hole.
TEST_F(HeightFieldTest, TheKitMakesNoHolesWhateverTheMaterials)
{
    NxHeightField* field = Field(3, 3, Grid(3, 3, [](uint32_t, uint32_t) { return 2000; }, true, 1));
    ASSERT_NE(nullptr, Place(field, NxVec3(0, 0, 0), 0.001f, 1.0f, 1.0f, 1));
    for (float x : { 0.0f, 0.5f, 1.3f, 2.0f })
        EXPECT_NEAR(2.0f, HeightAt(x, 2.0f - x), 1e-3f) << x;
}

// An update in place is seen by the shapes on the field at once, also where
// it leaves the old height range (the shape's bounds come from the range).
TEST_F(HeightFieldTest, AnUpdateInPlaceIsSeenAtOnceBeyondTheOldHeightRange)
{
    NxHeightField* field = Field(5, 5, Grid(5, 5, [](uint32_t, uint32_t) { return 1000; }));
    ASSERT_NE(nullptr, Place(field, NxVec3(0, 0, 0), 0.01f, 1.0f, 1.0f));
    ASSERT_NEAR(10.0f, HeightAt(2, 3), 1e-3f);
    // Rows 1-2, columns 2-4: the block rises to 30000 at (2, 3) and drops to -5000 at (1, 2).
    std::vector<NxHeightFieldSample> block(2 * 4);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            block[i * 4 + j] = Sample(1000);
    block[1 * 4 + 1] = Sample(30000);
    block[0 * 4 + 0] = Sample(-5000);
    ASSERT_TRUE(field->updateSamples(1, 2, 2, 3, 4 * sizeof(NxHeightFieldSample), block.data()));
    EXPECT_NEAR(300.0f, HeightAt(2, 3), 1e-2f);
    EXPECT_NEAR(-50.0f, HeightAt(1, 2), 1e-2f);
    EXPECT_NEAR(10.0f, HeightAt(4, 4), 1e-3f);
    EXPECT_EQ(30000, field->getSample(2, 3).height);

    // Rectangles outside the field (also by wrap-around) and short strides change nothing.
    struct Case
    {
        uint32_t row, column, rows, columns, stride;
    };
    const Case refused[] = { { 4, 0, 2, 1, 4 }, { 0, 3, 1, 3, 12 }, { 0xFFFFFFFFu, 0, 2, 1, 4 },
                             { 0, 1, 1, 0xFFFFFFFFu, 4 }, { 0, 0, 2, 3, 8 } };
    for (const Case& c : refused)
        EXPECT_FALSE(field->updateSamples(c.row, c.column, c.rows, c.columns, c.stride, block.data())) << c.row;
    EXPECT_NEAR(300.0f, HeightAt(2, 3), 1e-2f);
}

// A reload of another size rebuilds the shapes over the new grid.
TEST_F(HeightFieldTest, AReloadOfAnotherSizeRebuildsTheShapes)
{
    NxHeightField* field = Field(2, 2, Grid(2, 2, [](uint32_t, uint32_t) { return 100; }));
    ASSERT_NE(nullptr, Place(field, NxVec3(0, 0, 0), 0.1f, 1.0f, 1.0f));
    EXPECT_TRUE(std::isnan(HeightAt(3.0f, 0.5f)));
    const std::vector<NxHeightFieldSample> bigger = Grid(6, 2, [](uint32_t r, uint32_t) { return 10 * int(r); });
    ASSERT_TRUE(field->loadFromDesc(Desc(6, 2, bigger)));
    EXPECT_NEAR(3.0f, HeightAt(3.0f, 0.5f), 1e-3f);
    // An invalid description leaves the field as it was.
    EXPECT_FALSE(field->loadFromDesc(Desc(1, 2, bigger)));
    EXPECT_EQ(6u, field->getNbRows());
}

// Shapes keep the heights of a released field; the SDK counts live fields.
TEST_F(HeightFieldTest, ShapesKeepTheHeightsOfAReleasedField)
{
    NxHeightField* field = Field(3, 3, Grid(3, 3, [](uint32_t r, uint32_t c) { return int(r + c) * 100; }));
    NxShape* shape = Place(field, NxVec3(0, 0, 0), 0.01f, 1.0f, 1.0f);
    ASSERT_NE(nullptr, shape);
    EXPECT_EQ(field, shape->getHeightField());
    EXPECT_EQ(NX_SHAPE_HEIGHTFIELD, shape->getType());
    EXPECT_EQ(1u, sdk->getNbHeightFields());
    sdk->releaseHeightField(*field);
    EXPECT_EQ(0u, sdk->getNbHeightFields());
    EXPECT_EQ(nullptr, shape->getHeightField());
    EXPECT_NEAR(3.0f, HeightAt(1.5f, 1.5f), 1e-3f);
    scene->releaseActor(shape->getActor());
}

// Descriptions the kit refuses: too few samples, another format, a stride
// below a sample, no samples; shapes without a field or with scales that are
// not positive; height fields on bodies.
TEST_F(HeightFieldTest, InvalidDescriptionsAndDynamicActorsAreRefused)
{
    const std::vector<NxHeightFieldSample> samples = Grid(2, 2, [](uint32_t, uint32_t) { return 0; });
    NxHeightFieldDesc bad[5] = { Desc(1, 2, samples), Desc(2, 1, samples), Desc(2, 2, samples), Desc(2, 2, samples),
                                 Desc(2, 2, samples) };
    bad[2].format = 2;
    bad[3].sampleStride = 2;
    bad[4].samples = nullptr;
    for (const NxHeightFieldDesc& desc : bad)
        EXPECT_EQ(nullptr, sdk->createHeightField(desc));
    EXPECT_EQ(0u, sdk->getNbHeightFields());

    NxHeightField* field = Field(2, 2, samples);
    NxHeightFieldShapeDesc shape;
    EXPECT_FALSE(shape.isValid());
    shape.heightField = field;
    EXPECT_TRUE(shape.isValid());
    for (float* scale : { &shape.heightScale, &shape.rowScale, &shape.columnScale })
        for (float value : { 0.0f, -1.0f, float(NAN) })
        {
            const float kept = *scale;
            *scale = value;
            EXPECT_FALSE(shape.isValid());
            *scale = kept;
        }
    NxBodyDesc body;
    NxActorDesc actor;
    actor.shapes.push_back(&shape);
    actor.body = &body;
    actor.density = 1.0f;
    EXPECT_EQ(nullptr, scene->createActor(actor));
    NxSphereShapeDesc ball;
    actor.shapes[0] = &ball;
    NxActor* dynamic = scene->createActor(actor);
    ASSERT_NE(nullptr, dynamic);
    EXPECT_EQ(nullptr, dynamic->createShape(shape));
    EXPECT_FALSE(output.errors.empty());
}
} // namespace
