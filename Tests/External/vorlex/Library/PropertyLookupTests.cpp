/*
 * Checks how a shader property ID becomes a value: the given sheet is asked first, then the global
 * sheet, then a default for the kind of value. Built-in IDs skip both sheets and read the tables
 * of the current device. Texture environments must also fit the wanted dimension, which adds a
 * further step through a default name. The cases fill a local sheet, the global sheet and a
 * recording device with different values, so that the result tells which source answered. The
 * Resolve functions at the end build on the same look-ups.
 */
#include "External/vorlex/Library/PropertyLookup.h"

#include <gtest/gtest.h>

#include "External/vorlex/Library/ParserRecords.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
using namespace Vorlex;

class PropertyLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeShaderLibrary();
        // The library has to be initialized before its global sheet is fetched, and this pointer
        // must not be used after the cleanup in TearDown.
        m_Global = GetGlobalProperties();
    }
    void TearDown() override
    {
        // Each case starts from a fresh global sheet.
        CleanupShaderLibrary();
        // The fit test stores the address of a local environment in this table. That local is gone
        // by the time TearDown runs, so the slots must not keep it.
        for (int i = 0; i < kShaderTexEnvCount; ++i)
            m_Device.builtinParamValues.texEnvs[i] = nullptr;
    }

    RecordingGfxDevice m_Device;
    // Declared after the device so that it is destroyed first, while the device it refers to still
    // exists.
    ScopedGfxDevice m_Scope{m_Device};
    PropertySheet* m_Global = nullptr;
};

TEST_F(PropertyLookupTest, SheetThenGlobalThenDefault)
{
    PropertySheet sheet;
    const int both = GetShaderPropertyID("_LookupBoth");
    const int globalOnly = GetShaderPropertyID("_LookupGlobalOnly");
    const int absent = GetShaderPropertyID("_LookupAbsent");
    sheet.SetFloat(both, 1.0f);
    sheet.SetVector(both, 1, 1, 1, 1);
    m_Global->SetFloat(both, 2.0f);
    m_Global->SetFloat(globalOnly, 3.0f);
    m_Global->SetVector(globalOnly, 3, 3, 3, 3);
    const float m[16] = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1};
    m_Global->SetMatrix(globalOnly, m);

    struct Case { const PropertySheet* sheet; int id; float f; float v; float m0; };
    // Each kind of value falls through on its own. In the second row the global sheet holds the ID
    // only as a float, so the float is 2 while the vector is zero and the matrix is identity.
    const Case cases[] = {
        {&sheet, both, 1, 1, 1},
        {nullptr, both, 2, 0, 1},
        {&sheet, globalOnly, 3, 3, 3},
        {&sheet, absent, 0, 0, 1},
        {&sheet, kShaderPropertyNone, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.f, LookupFloat(c.sheet, c.id));
        EXPECT_EQ(c.v, LookupVector(c.sheet, c.id).x);
        EXPECT_EQ(c.m0, LookupMatrix(c.sheet, c.id)[0]);
        // The last diagonal element is 1 both in the identity and in the matrix set above, so one
        // expectation serves every row.
        EXPECT_EQ(1.0f, LookupMatrix(c.sheet, c.id)[15]);
    }
}

TEST_F(PropertyLookupTest, BuiltinIDsReadTheDeviceAndStayInsideItsTables)
{
    m_Device.builtinParamValues.vectors[kShaderVecFFColor] = Vector4f(0.5f, 0.25f, 0, 1);
    m_Device.builtinParamValues.vectors[3] = Vector4f(7, 0, 0, 0);
    m_Device.builtinParamValues.matrices[3][0] = 4.0f;
    struct Case { int id; float f; float v; float m0; };
    // The index in the ID is applied to the table of the wanted kind of value, whatever kind the
    // ID itself names. Matrix ID 3 therefore answers 4 from matrix 3, but 7 as a float or vector,
    // from vector 3. A float is the vector's x. An index past the table gives zero or identity.
    const Case cases[] = {
        // Index 74 lies past the matrix table: the matrix lookup answers identity.
        {kShaderPropBuiltinVectorBit | kShaderVecFFColor, 0.5f, 0.5f, 1},
        {kShaderPropBuiltinMatrixBit | 3, 7, 7, 4},
        // A texture ID past the vector table (index 90 fits, 95 does not).
        {kShaderPropBuiltinTextureBits | 95, 0, 0, 1},
        {kShaderPropBuiltinMatrixBit | 200, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.f, LookupFloat(nullptr, c.id));
        EXPECT_EQ(c.v, LookupVector(nullptr, c.id).x);
        EXPECT_EQ(c.m0, LookupMatrix(nullptr, c.id)[0]);
    }
    // A sheet never answers a built-in ID.
    PropertySheet sheet;
    sheet.SetVector(kShaderPropBuiltinVectorBit | kShaderVecFFColor, 9, 9, 9, 9);
    // The sheet does store the 9s under this ID, yet the look-up goes to the device and finds 0.5.
    EXPECT_EQ(0.5f, LookupVector(&sheet, kShaderPropBuiltinVectorBit | kShaderVecFFColor).x);
}

// An environment fits when it has a texture and its dimension is the wanted one, or any dimension
// is wanted. The sources carry different texture IDs and dimensions, so each row can be met by one
// of them only.
TEST_F(PropertyLookupTest, TexEnvFitRules)
{
    const int id = GetShaderPropertyID("_LookupTex");
    const int defaultName = GetShaderPropertyID("_LookupDefaultName");
    PropertySheet sheet;
    TexEnv* own = sheet.GetOrCreateTexEnv(id).texEnv;
    own->SetTextureRaw(10, kTexDim2D, nullptr, nullptr);
    own->defaultTextureNameID = defaultName;
    TexEnv* global = m_Global->GetOrCreateTexEnv(id).texEnv;
    global->SetTextureRaw(20, kTexDimCUBE, nullptr, nullptr);
    TexEnv* byName = m_Global->GetOrCreateTexEnv(defaultName).texEnv;
    byName->SetTextureRaw(30, kTexDim3D, nullptr, nullptr);
    TexEnv builtin;
    builtin.SetTextureRaw(40, kTexDim2D, nullptr, nullptr);
    m_Device.builtinParamValues.texEnvs[kShaderTexEnvLightmap] = &builtin;
    const int builtinID = kShaderPropBuiltinTextureBits | kShaderTexEnvLightmap;

    struct Case { int id; int dimension; const TexEnv* expected; };
    // A built-in environment of the wrong dimension is not replaced from a sheet; the default for
    // the wanted dimension answers.
    const Case cases[] = {
        {id, kTexDimAny, own},
        {id, kTexDim2D, own},
        // The sheet's 2D does not fit a cube: the global sheet's does.
        {id, kTexDimCUBE, global},
        // Neither fits 3D: the sheet environment's default name does.
        {id, kTexDim3D, byName},
        {GetShaderPropertyID("_LookupNowhere"), kTexDim2D, GetDefaultTexEnv(kTexDim2D)},
        {builtinID, kTexDim2D, &builtin},
        {builtinID, kTexDimCUBE, GetDefaultTexEnv(kTexDimCUBE)},
        {kShaderPropertyNone, kTexDimAny, GetDefaultTexEnv(kTexDimAny)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dimension);
        EXPECT_EQ(c.expected, LookupTexEnv(&sheet, c.id, c.dimension));
    }
    // An environment without a texture never fits.
    own->SetTextureRaw(0, kTexDim2D, nullptr, nullptr);
    // The sheet's environment is now without a texture, the global one is a cube and the one found
    // by default name is 3D, so a 2D request ends at the default.
    EXPECT_EQ(GetDefaultTexEnv(kTexDim2D), LookupTexEnv(&sheet, id, kTexDim2D));

    int dimension = 0, texGen = 0;
    own->SetTexGenMode(kTexGenSphereMap);
    // The mode look-up has no fit rule: it reports the sheet's environment although its texture ID
    // is 0.
    LookupTexEnvMode(&sheet, id, &dimension, &texGen);
    EXPECT_EQ(kTexDim2D, dimension);
    EXPECT_EQ(kTexGenSphereMap, texGen);
    LookupTexEnvMode(&sheet, GetShaderPropertyID("_LookupNowhere"), &dimension, &texGen);
    // An ID found nowhere sets both outputs to -1, overwriting the values left from the call
    // before.
    EXPECT_EQ(-1, dimension);
    EXPECT_EQ(-1, texGen);
    LookupTexEnvMode(nullptr, builtinID, &dimension, &texGen);
    EXPECT_EQ(kTexDim2D, dimension);
}

TEST_F(PropertyLookupTest, ResolveReadsAColourReferenceAsAVector)
{
    PropertySheet sheet;
    const int id = GetShaderPropertyID("_LookupColor");
    sheet.SetFloat(id, 5.0f);
    ColorOrProperty c;
    c.SetValues(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(0.3f, ResolveColor(c, &sheet).z);
    // A reference on a single component reads the float map, so green becomes 5 while the other
    // components keep their literal values.
    c.g.propertyID = id;
    EXPECT_EQ(5.0f, ResolveColor(c, &sheet).y);
    // A reference on the whole colour takes precedence over the components. The ID has no vector
    // yet, so the result is zero, neither the literal 0.1 nor the float 5.
    c.propertyID = id;
    // The float map is not consulted for a colour.
    EXPECT_EQ(0.0f, ResolveColor(c, &sheet).x);
    sheet.SetVector(id, 1, 2, 3, 4);
    EXPECT_EQ(4.0f, ResolveColor(c, &sheet).w);
    FloatOrProperty f;
    f.value = 2.0f;
    EXPECT_EQ(2.0f, ResolveFloat(f, &sheet));
    f.propertyID = id;
    // The ID now holds both a float and a vector, and a float reference still takes the float.
    EXPECT_EQ(5.0f, ResolveFloat(f, &sheet));
}
} // namespace
