/*
 * Tests TexEnv, which joins a texture's ID, dimension, UV scale and mip bias with a placement
 * (scale, offset, pivot, rotation) kept as a matrix and an identity flag. Setters and assignments
 * change that state, PrepareTextureUnit turns it into a TexEnvBinding with default texture and
 * property matrix resolved, and ApplyTextureUnitToDevice sends the binding to the device, whose
 * calls are recorded. Default texture IDs, the global property sheet and the capabilities are
 * shared between tests.
 */
#include "External/vorlex/Library/texenv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "External/vorlex/Library/ParserRecords.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Tests/External/vorlex/Library/VorlexTestTexture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
using Vorlex::TexEnv;
using Vorlex::TexEnvBinding;

// Where the matrix takes texture coordinate (u, v).
Vector2f Map(const Matrix4x4f& m, float u, float v)
{
    // Column-major product with z = 0 and w = 1: elements 0, 1 and 4, 5 belong to the first two
    // columns, 12 and 13 are the translation.
    return Vector2f(m[0] * u + m[4] * v + m[12], m[1] * u + m[5] * v + m[13]);
}

class TexEnvTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeShaderLibrary(); }
    void TearDown() override
    {
        // Default texture IDs outlive a test; clearing all six keeps the 100 to 105 set by the
        // fallback test out of later ones.
        for (int d = 0; d < 6; ++d)
            SetDefaultTextureIDForDimension(d, 0);
    }

    // Declared before m_Scope, which is built from it: reverse destruction ends the scope while
    // the device still exists.
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope{m_Device};
};

TEST_F(TexEnvTest, ConstructionAndResetPlacement)
{
    TexEnv env;
    EXPECT_EQ(0, env.dimension);
    EXPECT_EQ(kTexDimAny, env.declaredDimension);
    EXPECT_EQ(-1, env.matrixPropertyID);
    EXPECT_EQ(-1, env.defaultTextureNameID);
    EXPECT_TRUE(env.identityMatrix);
    env.SetScale(2, 3);
    env.SetRotation(30);
    env.ResetPlacement();
    EXPECT_TRUE(env.identityMatrix);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, env.matrix[i]) << i;
    const float expected[] = {1, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < TexEnv::kPlacementCount; ++i)
        EXPECT_EQ(expected[i], env.GetPlacement(i));
}

// A point is taken relative to the pivot, scaled, rotated, then moved back and offset. With pivot
// 0.5 and 90 degrees, (0,0) becomes (-0.5,-0.5), turns to (-0.5,0.5) and lands on (0,1). In the
// last row (1,0) turns to (-1,0) and the offset gives (-0.75,-0.5).
TEST_F(TexEnvTest, MatrixRebuildScalesAndRotatesAboutThePivot)
{
    struct Case { float sx, sy, ox, oy, px, py, rotation; float u, v; float mu, mv; };
    const Case cases[] = {
        // Rotation 90 about the centre.
        {1, 1, 0, 0, 0.5f, 0.5f, 90, 0, 0, 0, 1},
        {1, 1, 0, 0, 0.5f, 0.5f, 90, 1, 0, 0, 0},
        // Scale about the pivot keeps the pivot in place.
        {2, 2, 0, 0, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0.5f},
        {2, 2, 0, 0, 0.5f, 0.5f, 0, 1, 1, 1.5f, 1.5f},
        // Offset comes last.
        {1, 1, 0.25f, -0.5f, 0, 0, 180, 1, 0, -0.75f, -0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rotation + c.u * 10 + c.sx * 100);
        TexEnv env;
        env.SetScale(c.sx, c.sy);
        env.SetOffset(c.ox, c.oy);
        env.SetPivot(c.px, c.py);
        env.SetRotation(c.rotation);
        const Vector2f p = Map(env.matrix, c.u, c.v);
        EXPECT_NEAR(c.mu, p.x, 1e-6f);
        EXPECT_NEAR(c.mv, p.y, 1e-6f);
    }
}

// Scale and offset within the threshold are stored as exactly 1 and 0, while a tiny rotation keeps
// its value and merely counts as none. A pivot alone keeps the identity, as there is no scale or
// rotation to centre. Setting a single component clears the flag even when the value is 0.
TEST_F(TexEnvTest, ThresholdsDecideTheIdentityFlag)
{
    struct Case { const char* what; void (*set)(TexEnv&); bool identity; float x, y; int index; };
    const Case cases[] = {
        {"tiny offset", [](TexEnv& e) { e.SetOffset(1e-7f, 0); }, true, 0, 0, TexEnv::kPlacementOffsetX},
        {"offset", [](TexEnv& e) { e.SetOffset(0.25f, 0); }, false, 0.25f, 0, TexEnv::kPlacementOffsetX},
        {"scale near 1", [](TexEnv& e) { e.SetScale(1.0000001f, 0.9999999f); }, true, 1, 1, TexEnv::kPlacementScaleX},
        {"scale", [](TexEnv& e) { e.SetScale(1, 2); }, false, 1, 2, TexEnv::kPlacementScaleX},
        {"tiny rotation", [](TexEnv& e) { e.SetRotation(1e-7f); }, true, 1e-7f, 0, TexEnv::kPlacementRotation},
        {"rotation", [](TexEnv& e) { e.SetRotation(-1e-6f); }, false, -1e-6f, 0, TexEnv::kPlacementRotation},
        {"pivot", [](TexEnv& e) { e.SetPivot(0.5f, 0.5f); }, true, 0.5f, 0.5f, TexEnv::kPlacementPivotX},
        {"component", [](TexEnv& e) { e.SetPlacementComponent(2, 0.0f); }, false, 0, 0, TexEnv::kPlacementOffsetX},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TexEnv env;
        c.set(env);
        EXPECT_EQ(c.identity, env.identityMatrix);
        EXPECT_EQ(c.x, env.GetPlacement(c.index));
        if (c.index != TexEnv::kPlacementRotation)
        {
            EXPECT_EQ(c.y, env.GetPlacement(c.index + 1));
        }
    }
}

// SetScale rebuilds fully, so the translation is 0.5 - 0.5 * 2 = -0.5. Without rotation
// SetPlacementComponent stores the offset itself as the translation: 0.25, not the -0.25 that a
// full rebuild would give.
TEST_F(TexEnvTest, PlacementComponentWithoutRotationIgnoresThePivot)
{
    TexEnv env;
    env.SetPivot(0.5f, 0.5f);
    env.SetScale(2, 2);
    EXPECT_FLOAT_EQ(-0.5f, env.matrix[12]);   // the full rebuild applies the pivot
    env.SetPlacementComponent(TexEnv::kPlacementOffsetX, 0.25f);
    EXPECT_EQ(0.25f, env.matrix[12]);
    EXPECT_EQ(2.0f, env.matrix[0]);
    env.SetRotation(90);
    env.SetPlacementComponent(TexEnv::kPlacementOffsetX, 0.25f);
    // With a rotation the component rebuilds the whole matrix.
    EXPECT_NEAR(0.5f + 0.25f - 0.5f * 0 * 2 - 0.5f * 1 * 2, env.matrix[12], 1e-6f);
}

TEST_F(TexEnvTest, AssignTextureTakesUVScaleMipBiasAndJoinsTheUserList)
{
    VorlexTestTexture* texture = VorlexTestTexture::Make(kTexDim2D, 32, 8);
    texture->SetUVScale(Vector2f(0.5f, 0.5f));
    texture->SetMipMapBias(-0.5f);
    TexEnv env;
    // A 2D texture in a cube property logs one error, yet the assignment still goes through, as
    // the checks on the IDs show.
    env.declaredDimension = kTexDimCUBE;
    Vector4f texel(0, 0, 0, 0);
    LogCapture log;
    env.AssignTexture(texture, &texel);
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("Error assigning 2D texture to cubemap texture property: Dimensions must match", log.Entries()[0].message);
    EXPECT_EQ("External/vorlex/Library/texenv", log.Entries()[0].file);
    EXPECT_EQ(318, log.Entries()[0].line);
    EXPECT_EQ(texture->GetTextureID(), env.assignedTextureID);
    EXPECT_EQ(texture->GetTextureID(), env.effectiveTextureID);
    EXPECT_EQ(0.5f, env.uvScale.x);
    EXPECT_EQ(-0.5f, env.mipBias);
    EXPECT_EQ(1 / 32.0f, texel.x);
    EXPECT_EQ(8.0f, texel.w);
    EXPECT_EQ(1u, texture->GetTexEnvUserCount());
    // The new bias reaches the environments in the texture's user list, so env changes without
    // another assignment.
    texture->SetMipMapBias(1.0f);
    EXPECT_EQ(1.0f, env.mipBias);

    // A copy joins the list beside its source.
    TexEnv copy;
    copy.CopyTexEnv(env);
    EXPECT_EQ(2u, texture->GetTexEnvUserCount());
    EXPECT_EQ(texture->GetTextureID(), copy.assignedTextureID);

    // No texture: the assignment clears, the list stays.
    env.AssignTexture(nullptr);
    EXPECT_EQ(0u, env.assignedTextureID);
    EXPECT_EQ(0, env.dimension);
    EXPECT_EQ(1.0f, env.uvScale.x);
    EXPECT_TRUE(env.IsInTextureUserList());

    // A bare ID comes without a texture object, so env leaves the user list and only the effective
    // ID is set.
    env.SetTextureIDWithUVScale(77, 0.25f, 0.5f);
    EXPECT_EQ(77u, env.effectiveTextureID);
    EXPECT_EQ(0u, env.assignedTextureID);
    EXPECT_FALSE(env.IsInTextureUserList());
    EXPECT_EQ(0.25f, env.uvScale.x);
    // Destroying the texture must unlink copy, its remaining user, or copy would keep a link to a
    // dead object.
    DestroySingleObject(texture);
    EXPECT_FALSE(copy.IsInTextureUserList());
}

// With texture ID 0 the effective ID comes from another environment, named by
// defaultTextureNameID, while the assigned ID stays 0. An ordinary ID finds it in the global sheet
// (55); an ID with the built-in texture bits finds it in the device's table (66).
TEST_F(TexEnvTest, NoTextureTakesTheEnvironmentOfTheDefaultName)
{
    const int whiteID = GetShaderPropertyID("_TestWhite");
    GetGlobalProperties()->GetOrCreateTexEnv(whiteID).texEnv->SetTextureRaw(55, kTexDim2D, nullptr, nullptr);
    TexEnv env;
    env.defaultTextureNameID = whiteID;
    env.SetTextureRaw(0, 0, nullptr, nullptr);
    EXPECT_EQ(55u, env.effectiveTextureID);
    EXPECT_EQ(0u, env.assignedTextureID);

    TexEnv builtin;
    builtin.SetTextureRaw(66, kTexDim2D, nullptr, nullptr);
    m_Device.builtinParamValues.texEnvs[kShaderTexEnvLightmap] = &builtin;
    env.defaultTextureNameID = kShaderPropBuiltinTextureBits | kShaderTexEnvLightmap;
    env.SetTextureRaw(0, 0, nullptr, nullptr);
    EXPECT_EQ(66u, env.effectiveTextureID);
    // The table holds the address of the local builtin, so the entry is cleared before that object
    // goes out of scope.
    m_Device.builtinParamValues.texEnvs[kShaderTexEnvLightmap] = nullptr;
}

TEST_F(TexEnvTest, InitFromPropertyDefault)
{
    Vorlex::TexturePropertyDefault d;
    d.defaultName = "white";
    d.matrixName = "_TexMatrix";
    d.dimension = kTexDimCUBE;
    d.texGenMode = kTexGenCubeReflect;
    TexEnv env;
    env.SetScale(2, 2);
    env.InitFromPropertyDefault(d);
    EXPECT_EQ(GetShaderPropertyID("white"), env.defaultTextureNameID);
    EXPECT_EQ(GetShaderPropertyID("_TexMatrix"), env.matrixPropertyID);
    // A matrix property rules out the identity flag even with the placement at its defaults, since
    // the matrix comes from a sheet passed in later.
    EXPECT_FALSE(env.identityMatrix);
    EXPECT_EQ(kTexDimCUBE, env.dimension);
    EXPECT_EQ(kTexDimCUBE, env.declaredDimension);
    EXPECT_EQ(kTexGenCubeReflect, env.texGenMode);
    EXPECT_EQ(1.0f, env.GetPlacement(TexEnv::kPlacementScaleX));
    d.matrixName.clear();
    env.InitFromPropertyDefault(d);
    EXPECT_EQ(-1, env.matrixPropertyID);
    EXPECT_TRUE(env.identityMatrix);
}

// Each default ID is 100 plus its dimension, so the bound ID tells which slot was used. kTexDimAny
// has a slot of its own, 105, but is bound as a 2D texture.
TEST_F(TexEnvTest, PrepareFallsBackToTheGreyDefaultOfTheDeclaredDimension)
{
    for (int d = 0; d < 6; ++d)
        SetDefaultTextureIDForDimension(d, 100 + d);
    struct Case { int declared; int boundID; int dimension; };
    const Case cases[] = {
        {kTexDimAny, 105, kTexDim2D},
        {kTexDim2D, 102, kTexDim2D},
        // A cube property without a texture binds the cube default as a cube map.
        {kTexDimCUBE, 104, kTexDimCUBE},
        {kTexDim3D, 103, kTexDim3D},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.declared);
        TexEnv env;
        env.declaredDimension = c.declared;
        env.AssignTexture(nullptr);
        TexEnvBinding b;
        env.PrepareTextureUnit(7, nullptr, b);
        EXPECT_EQ(c.boundID, b.textureID);
        EXPECT_EQ(c.dimension, b.GetDimension());
        EXPECT_EQ(7, b.propertyID);
        // The fallback is written back into the environment as well as into the binding.
        EXPECT_EQ(static_cast<TextureID>(c.boundID), env.effectiveTextureID);
        EXPECT_EQ(c.dimension, env.dimension);
    }
}

TEST_F(TexEnvTest, PrepareAppliesUVScaleMatrixPropertyTexGenAndBias)
{
    const int matrixID = GetShaderPropertyID("_PrepMatrix");
    Vorlex::PropertySheet sheet;
    float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1};
    sheet.SetMatrix(matrixID, m);

    struct Case { float uvx, uvy; int matrixProperty; bool identity; float m0, m5, m12, m13; };
    // The UV scale applies after the property matrix and so scales its translation too: in the
    // last row the diagonal is 2 * 0.5 = 1 and 2 * 0.25 = 0.5, and the translation of (1, 1)
    // becomes (0.5, 0.25).
    const Case cases[] = {
        {1, 1, -1, true, 1, 1, 0, 0},
        {0.5f, 0.5f, -1, false, 0.5f, 0.5f, 0, 0},
        {1, 1, matrixID, false, 2, 2, 1, 1},
        {0.5f, 0.25f, matrixID, false, 1, 0.5f, 0.5f, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uvx + c.matrixProperty);
        TexEnv env;
        env.SetTextureRaw(9, kTexDim2D, nullptr, nullptr);
        env.uvScale = Vector2f(c.uvx, c.uvy);
        env.matrixPropertyID = c.matrixProperty;
        env.mipBias = -1.5f;
        env.SetTexGenMode(kTexGenEyeLinear);
        TexEnvBinding b;
        env.PrepareTextureUnit(3, &sheet, b);
        EXPECT_EQ(c.identity, b.IsIdentity());
        EXPECT_EQ(c.m0, b.matrix[0]);
        EXPECT_EQ(c.m5, b.matrix[5]);
        EXPECT_EQ(c.m12, b.matrix[12]);
        EXPECT_EQ(c.m13, b.matrix[13]);
        EXPECT_EQ(kTexGenEyeLinear, b.GetTexGenMode());
        EXPECT_EQ(kTexDim2D, b.GetDimension());
        EXPECT_EQ(-1.5f, b.bias);
    }
}

TEST_F(TexEnvTest, ApplyToDeviceSkipsTheTransformFromUnitEight)
{
    TexEnv env;
    env.SetTextureRaw(12, kTexDim2D, nullptr, nullptr);
    env.mipBias = 0.5f;
    TexEnvBinding b;
    env.PrepareTextureUnit(1, nullptr, b);
    // Units 7 and 8 lie on either side of the limit: below 8 a transform goes between texture and
    // bias, from 8 on only those two calls are made.
    for (int unit : {0, 7, 8})
    {
        SCOPED_TRACE(unit);
        m_Device.ClearCalls();
        TexEnv::ApplyTextureUnitToDevice(m_Device, unit, b);
        const std::vector<std::string>& calls = m_Device.Calls();
        ASSERT_EQ(unit < 8 ? 3u : 2u, calls.size());
        EXPECT_EQ(0u, calls[0].find("SetTexture(" + std::to_string(unit) + ",12,2"));
        if (unit < 8)
        {
            EXPECT_EQ(0u, calls[1].find("SetTextureTransform(" + std::to_string(unit) + ",2,0,1"));
        }
        EXPECT_EQ(0u, calls.back().find("SetTextureBias(" + std::to_string(unit) + ",0.5"));
    }
}

TEST_F(TexEnvTest, DimensionSupportFollowsTheCapabilities)
{
    // The capabilities are global, so a full copy is taken here and restored after the loop.
    const GraphicsCaps saved = gGraphicsCaps;
    struct Case { bool has3D, hasCube; int dimension; bool supported; };
    const Case cases[] = {
        {false, false, kTexDim3D, false}, {true, false, kTexDim3D, true},  {false, false, kTexDimCUBE, false},
        {false, true, kTexDimCUBE, true}, {false, false, kTexDim2D, true}, {false, false, kTexDimAny, true},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.has3DTextures = c.has3D;
        gGraphicsCaps.hasCubeTextures = c.hasCube;
        EXPECT_EQ(c.supported, Vorlex::IsTextureDimensionSupported(c.dimension)) << c.dimension;
    }
    gGraphicsCaps = saved;
}
} // namespace
