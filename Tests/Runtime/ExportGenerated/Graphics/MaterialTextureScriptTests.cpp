// Scripts' shaders, materials, property blocks and textures on the script
// host and the recording device, with the edge cases of each call as tables.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// As a namespace-scope constant it is initialised before the tests run, which is when the
// environment has to be added.
const bool gEnvironment = AddMonoTestEnvironment();

const char kDiffuse[] = "Shader \"Diffuse\" { SubShader { Pass { } } }";

// Lets the managed probe see how full a block is. A block without a native part gives -1, which
// cannot be confused with the 0 of an empty one.
int BlockUsedBytes(MonoObject* block)
{
    // Relies on the managed class keeping its native pointer in its first field. A field put in
    // front of it would be read as the pointer instead.
    MaterialPropertyBlock* native = static_cast<MaterialPropertyBlock*>(ScriptingObjectFirstField(block));
    return native != nullptr ? native->GetUsedBytes() : -1;
}

// SetUp calls this for each test, but the static flag lets the registration happen once per
// process. It has to come before the probe first calls BlockUsedBytes.
void RegisterBlockProbe()
{
    static bool registered = false;
    if (!registered)
        AddInternalCall("MaterialTextureProbe::BlockUsedBytes", reinterpret_cast<const void*>(&BlockUsedBytes));
    registered = true;
}

// Meant for comparing before with after, so objects that already exist do not disturb a test. Only
// the returned count is used, and the list is dropped.
size_t CountObjects(int classID)
{
    std::vector<Object*> objects;
    return size_t(Object::FindAllDerivedObjects(classID, &objects, false));
}

// The calls under test are made in the managed MaterialTextureProbe. A test names a probe method,
// receives its answers as a flat list of numbers and compares that list with a table, and checks
// native state or the log where the script cannot see the effect.
class MaterialTextureScriptTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        RegisterBlockProbe();
        // The capabilities are set by hand after the base class has prepared its own state, so the
        // size and format checks meet the same limits in each test.
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.maxRenderTextureSize = 2048;
        gGraphicsCaps.maxTextureSize = 2048;
        gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
        gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth] = true;
        gGraphicsCaps.hasRenderTextureMipmaps = true;
        MakeRegisteredShader(kDiffuse);
    }
    // Cleanup is a script call, so it runs before the base class takes its environment down.
    void TearDown() override
    {
        Ask("Cleanup");
        ShaderAssetTest::TearDown();
    }
    // The answers are doubles throughout: truth values come as 1 or 0 and exceptions as the codes
    // below, so only the position in the list tells what a number means.
    std::vector<double> Ask(const char* method, const std::vector<double>& arguments = {})
    {
        return CallProbe("MaterialTextureProbe", method, arguments);
    }
};

// How a probed call ended: without an exception, or by the kind of exception it raised. They are
// doubles so that they can stand in the same lists as ordinary answers.
const double kNone = 0, kNullReference = 1, kZorva = 2, kSecurity = 3, kOther = 4;

// ---------------------------------------------------------------- materials

TEST_F(MaterialTextureScriptTest, MissingPropertiesReadAsDefaultsAndTheShortcutsAreTheNamedProperties)
{
    const std::vector<double> o = Ask("MissingAndShortcuts");
    // The checks below index up to 46, so a shorter answer has to stop the test here.
    ASSERT_EQ(47u, o.size());
    EXPECT_EQ(0.0, o[0]);
    EXPECT_EQ(std::vector<double>(4, 0.0), std::vector<double>(o.begin() + 1, o.begin() + 5));
    // In a 4 x 4 matrix stored flat, the indices 0, 5, 10 and 15 are the diagonal, so a missing
    // matrix reads as the identity.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i % 5 == 0 ? 1.0 : 0.0, o[5 + i]) << "matrix element " << i;
    EXPECT_EQ((std::vector<double>{ 1, 1, 0, 0 }), std::vector<double>(o.begin() + 21, o.begin() + 25));
    EXPECT_EQ(1.0, o[25]) << "GetTexture of a missing property is null";
    EXPECT_EQ(0.0, o[26]) << "HasProperty of a missing property";
    EXPECT_EQ(1.0, o[27]);
    EXPECT_EQ(2.0, o[28]) << "the shader's default";
    // The expected values are float literals widened to double, because the material stores
    // floats. A plain 0.1 differs from 0.1f in its later digits and would fail the exact
    // comparison.
    EXPECT_EQ((std::vector<double>{ 0.1f, 0.2f, 0.3f, 0.4f }), std::vector<double>(o.begin() + 29, o.begin() + 33));
    EXPECT_EQ((std::vector<double>{ 2, 1, 0.25, 0.5 }), std::vector<double>(o.begin() + 33, o.begin() + 37));
    // A vector through the colour: unchanged, beyond 0..1 too.
    EXPECT_EQ((std::vector<double>{ 0.5, 2.5, -1, 7, 0.5, 7 }), std::vector<double>(o.begin() + 37, o.begin() + 43));
    EXPECT_EQ(1.0, o[43]) << "the main texture";
    EXPECT_EQ(1.0, o[44]) << "the short GetTag gives the empty string";
    EXPECT_EQ(1.0, o[45]) << "the default of the long GetTag";
    EXPECT_EQ(3.0, o[46]) << "a null name is the empty name";
}

TEST_F(MaterialTextureScriptTest, AScriptsQueueIsKeptAcrossAShaderChange)
{
    // The queue is 2000 before the script sets it, 3000 after that, and still 3000 once the shader
    // has been changed.
    EXPECT_EQ((std::vector<double>{ 2000, 3000, 3000, 2 }), Ask("QueueAcrossShaderChange", { 3000 }));
}

TEST_F(MaterialTextureScriptTest, SetPassRefusesPassesOutsideThePassList)
{
    struct Case
    {
        int pass;
        double result;
        bool logged;
    };
    // With two passes, 1 is the last valid index and 2 the first refused. The smallest int is
    // written as a subtraction because 2147483648 does not fit an int literal.
    const Case cases[] = { { 0, 1, false }, { 1, 1, false }, { 2, 0, true }, { 3, 0, true }, { -1, 0, true },
                           { -2147483647 - 1, 0, true } };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(std::vector<double>{ c.result }, Ask("SetPasses", { double(c.pass) })) << c.pass;
        const std::string message = "Trying to access pass " + std::to_string(c.pass) +
                                    ", but material 'Tests/ScriptGlossy' subshader (0) has only 2 valid passes.";
        // The message contains the pass number, so the count belongs to this row's call. Valid
        // passes must not log it.
        EXPECT_EQ(c.logged ? 1u : 0u, log.CountContaining(message)) << c.pass;
    }
}

TEST_F(MaterialTextureScriptTest, LerpClampsTBetweenTheTwoMaterials)
{
    struct Case
    {
        double t;
        double gloss;
        double red;
    };
    // Gloss runs from 2 to 10 and red from 1 to 0, so t = 0.5 gives 2 + 0.5 * 8 = 6 and 0.5.
    // Without the clamp, t = 2 would give 18 and -1, and t = -1 would give -6 and 2.
    const Case cases[] = { { -1, 2, 1 }, { 0, 2, 1 }, { 0.5, 6, 0.5 }, { 1, 10, 0 }, { 2, 10, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ((std::vector<double>{ c.gloss, c.red }), Ask("Lerp", { c.t })) << c.t;
}

TEST_F(MaterialTextureScriptTest, CopiesAreIndependentAndMissingMaterialsAreRefused)
{
    LogCapture log;
    const std::vector<double> o = Ask("CopiesAndNulls");
    // source green, copy green, same name, null copy source (no exception),
    // gloss kept, gloss copied, null sources, null and destroyed receivers.
    EXPECT_EQ((std::vector<double>{ 0.5, 1, 1, kNone, 9, 2, kNullReference, kNullReference, kNullReference,
                                    kNullReference, kNullReference }),
              o);
    // Copying from a null material is the one case that logs and goes on. The other null and
    // destroyed materials in the list raise, and add nothing to this count.
    EXPECT_EQ(1u, log.CountContaining("Trying to copy properties from null material."));
}

TEST_F(MaterialTextureScriptTest, AMaterialFromShaderTextThatDoesNotParseGetsTheErrorShader)
{
    LogCapture log;
    EXPECT_EQ((std::vector<double>{ 1, 1, 1, 0 }), Ask("FromShaderText"));
}

// ---------------------------------------------------------------- shaders

TEST_F(MaterialTextureScriptTest, ShadersAreFoundByTheirCurrentAndTheirOldName)
{
    EXPECT_EQ((std::vector<double>{ 1, 1, 1 }), Ask("FindShaders"));
}

TEST_F(MaterialTextureScriptTest, KeywordsAreBitsOfTheEnabledMaskAndNamesMapToIDs)
{
    // The mask is global and may hold bits from earlier tests. Clearing it allows the exact
    // comparison with a single bit below.
    g_ShaderKeywords.mask = 0;
    const std::vector<double> o = Ask("Keywords");
    const int a = GetShaderKeywordIndex("TESTS_KEYWORD_A");
    const int b = GetShaderKeywordIndex("TESTS_KEYWORD_B");
    // Equality, not a bit test: A is on, and neither B nor the name that was only disabled may
    // have left a bit. If A had index 3, the mask would be 8.
    EXPECT_EQ(1u << a, g_ShaderKeywords.mask);
    EXPECT_NE(a, b);
    // The name disabled without ever being on was registered too.
    EXPECT_NE(kShaderKeywordOverflowIndex, GetShaderKeywordIndex("TESTS_KEYWORD_NEVER_ON"));
    ASSERT_EQ(2u, o.size());
    EXPECT_EQ(GetShaderPropertyID("_Color"), int(o[0]));
    EXPECT_EQ(GetShaderPropertyID(std::string(300, 'p').c_str()), int(o[1])) << "a long name takes the heap route";
}

TEST_F(MaterialTextureScriptTest, KeywordNamesPastTheThirtyFirstShareTheLastBit)
{
    g_ShaderKeywords.mask = 0;
    // Looking up a new name registers it, so this loop uses up the free indices until a name gets
    // the overflow index. The limit of 40 lies above the mask's 32 bits and ends the loop if that
    // index never comes.
    for (int i = 0; GetShaderKeywordIndex("TESTS_FILL_" + std::to_string(i)) != kShaderKeywordOverflowIndex; ++i)
        ASSERT_LT(i, 40);
    Ask("Keywords");
    // Both new names found the registry full and share its last bit, so
    // disabling the second switched the first off too.
    EXPECT_EQ(kShaderKeywordOverflowIndex, GetShaderKeywordIndex("TESTS_KEYWORD_A"));
    // Enabling A sets the shared bit and disabling B clears the same bit, so nothing remains.
    EXPECT_EQ(0u, g_ShaderKeywords.mask);
}

TEST_F(MaterialTextureScriptTest, GlobalPropertiesAndLevelsOfDetail)
{
    const std::vector<double> o = Ask("Globals");
    EXPECT_EQ((std::vector<double>{ 300, 200, kNullReference }), o);
    // The values set by the script are read from the native sheet itself, so a setter and a getter
    // that were wrong in the same way could not cover for each other.
    Vorlex::PropertySheet* globals = GetGlobalProperties();
    ASSERT_NE(nullptr, globals);
    EXPECT_EQ(1.5f, globals->GetFloat(GetShaderPropertyID("_TestsGlobalFloat")));
    const Vector4f* color = globals->GetVector(GetShaderPropertyID("_TestsGlobalColor"));
    const Vector4f* vector = globals->GetVector(GetShaderPropertyID("_TestsGlobalVector"));
    // The sheet gives pointers, which are checked before the comparisons below dereference them.
    ASSERT_TRUE(color != nullptr && vector != nullptr);
    // The colour arrives as 1, 2, 3, 4, so values above 1 are not clamped on the way.
    EXPECT_EQ(Vector4f(1, 2, 3, 4), *color);
    EXPECT_EQ(Vector4f(5, 6, 7, 8), *vector);
    EXPECT_NE(nullptr, globals->GetMatrix(GetShaderPropertyID("_TestsGlobalMatrix")));
    Vorlex::TexEnv* env = globals->GetTexEnv(GetShaderPropertyID("_TestsGlobalTex"));
    ASSERT_NE(nullptr, env);
    EXPECT_EQ(int(kTexGenCubeReflect), env->texGenMode);
}

// ---------------------------------------------------------------- property blocks

TEST_F(MaterialTextureScriptTest, APropertyBlockHolds192BytesAndDropsWhatDoesNotFit)
{
    // One kind of entry is added count times, one more than fits, so the last addition tests the
    // overflow.
    struct Case
    {
        int count;
        int kind;
        int entryBytes;
        int fits;
    };
    // The limits follow from 192 bytes: 192 / 12 = 16, 192 / 24 = 8, and 192 / 72 = 2 with 48
    // bytes left over.
    const Case cases[] = { { 17, 0, 12, 16 }, { 9, 1, 24, 8 }, { 9, 2, 24, 8 }, { 3, 3, 72, 2 } };
    for (const Case& c : cases)
    {
        // The used size after each addition, which stops growing at the limit. For the 72-byte
        // kind that is 72, 144, 144, and the 0 added at the end is the size of an emptied block.
        std::vector<double> expected;
        for (int i = 1; i <= c.count; ++i)
            expected.push_back(std::min(i, c.fits) * c.entryBytes);
        expected.push_back(0);
        EXPECT_EQ(expected, Ask("BlockCapacity", { double(c.count), double(c.kind) })) << "kind " << c.kind;
    }
    // Five vectors and a matrix fill it exactly; with a float between, the
    // matrix is dropped and floats still fill the rest.
    EXPECT_EQ((std::vector<double>{ 192, 132, 192 }), Ask("BlockMixes"));
}

TEST_F(MaterialTextureScriptTest, AReleasedBlockRaisesAndCollectedBlocksAreFreedOnTheMainThread)
{
    EXPECT_EQ(std::vector<double>(4, kNullReference), Ask("ReleasedBlock"));
    // Leaves fifty blocks without a reference, so that the collections below have finalisers to
    // run. No values are compared here: the collections only have to finish.
    Ask("DropBlocks", { 50 });
    CollectGarbageAndRunFinalizers();
    // The releases wait for the main thread, then run.
    CollectGarbageAndRunReleases();
}

// ---------------------------------------------------------------- textures

TEST_F(MaterialTextureScriptTest, TextureCreationRefusesInvalidSizesAndFormatsLeavingNothingBehind)
{
    struct Case
    {
        double width, height, format, mipmap;
        double code;
    };
    // Each side may be 10000 at most, so 10001 is refused on either side. 0 x 0 is accepted, while
    // negative sizes and the formats 0 and 99 raise.
    const Case cases[] = {
        { 4, 4, 5, 1, kNone }, { 0, 0, 5, 0, kNone }, { -1, 4, 5, 0, kZorva }, { 4, -1, 5, 0, kZorva },
        { 10001, 4, 5, 0, kZorva }, { 4, 4, 99, 0, kZorva }, { 4, 4, 0, 0, kZorva }, { 10000, 10001, 1, 0, kZorva },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // Counted again for each row. A refused creation must give the same count afterwards, so a
        // native texture left behind by a raised exception is noticed.
        const size_t before = CountObjects(ClassID(Texture2D));
        const std::vector<double> o = Ask("CreateTexture", { c.width, c.height, c.format, c.mipmap });
        ASSERT_FALSE(o.empty());
        EXPECT_EQ(c.code, o[0]) << c.width << "x" << c.height << " format " << c.format;
        EXPECT_EQ(before + (c.code == kNone ? 1 : 0), CountObjects(ClassID(Texture2D))) << c.width << "x" << c.height;
        // Removes the texture of an accepted row before the next row counts.
        Ask("Cleanup");
    }
    EXPECT_EQ((std::vector<double>{ kNone, 5, 16 }), Ask("CreateCubemap", { 16, 5, 1 }));
    // Taken after the accepted cubemap, so only the two refused ones below could change it.
    const size_t before = CountObjects(ClassID(Texture2D));
    LogCapture log;
    EXPECT_EQ(std::vector<double>{ kZorva }, Ask("CreateCubemap", { 12, 5, 0 })) << "not a power of two";
    EXPECT_EQ(std::vector<double>{ kZorva }, Ask("CreateCubemap", { 16, 99, 0 }));
    EXPECT_EQ(before, CountObjects(ClassID(Texture2D)));
}

TEST_F(MaterialTextureScriptTest, TheTwoArgumentTextureIsARGB32WithMipmapsAndItsWidthCannotBeSet)
{
    const std::vector<double> o = Ask("TwoArgumentTexture");
    ASSERT_EQ(4u, o.size());
    EXPECT_EQ(5, o[0]);
    EXPECT_GT(o[1], 1);
    // Setting the width raises an exception of none of the named kinds, and the next answer shows
    // that the width is still 4.
    EXPECT_EQ(kOther, o[2]);
    EXPECT_EQ(4, o[3]);
}

TEST_F(MaterialTextureScriptTest, WholeLevelsTakeTheirSizeFromLevelZeroShiftedModulo32)
{
    // A shift count is taken modulo 32, so level 32 shifts by 0 and gives 4 * 16 = 64 pixels.
    // Level 2 gives 1 x 4, with the width held at 1 where the shift alone would make it smaller.
    LogCapture log;
    const std::vector<double> o = Ask("WholeLevels");
    // level 3 of 4 x 16: 1 x 2; level 32 is level 0's size, refused; level
    // 2 is 1 x 4; level 10 clamps both sides to 1 and is refused, its one
    // pixel black and clear.
    EXPECT_EQ((std::vector<double>{ kNone, 2, 1, 1, 64, 4, 1, 0 }), o);
    // One message each for level 32 and level 10. Both calls still return an array of the computed
    // size.
    EXPECT_EQ(2u, log.CountContaining("Invalid mip level"));
}

TEST_F(MaterialTextureScriptTest, PixelBlocksAreRefusedWhenNegativeOrOutsideTheLevel)
{
    // A block is x, y, width, height and level. The length is that of the returned array, with -1
    // for a refusal, so an empty block, 0, differs from a refused one.
    struct Case
    {
        std::vector<double> block;
        double length;
    };
    // Two rows aim at overflow in 32 bits: 65536 * 65536 wraps to 0, which would pass for an empty
    // block, and 46341 * 46341 = 2147488281 lies just above the largest int and wraps to a
    // negative number. Both must be refused by their sides, not by the product.
    const Case cases[] = {
        { { 0, 0, 8, 8, 0 }, 64 },        { { 2, 3, 4, 5, 0 }, 20 },     { { 0, 0, 4, 4, 1 }, 16 },
        { { 0, 0, 0, 5, 0 }, 0 },         { { 0, 0, -1, 4, 0 }, -1 },    { { 0, 0, 4, -4, 0 }, -1 },
        { { 6, 0, 4, 4, 0 }, -1 },        { { 0, 0, 8, 8, 1 }, -1 },     { { -1, 0, 2, 2, 0 }, -1 },
        { { 0, 0, 65536, 65536, 0 }, -1 }, { { 0, 0, 46341, 46341, 0 }, -1 },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(std::vector<double>{ c.length }, Ask("Block", c.block))
            << c.block[0] << "," << c.block[1] << " " << c.block[2] << "x" << c.block[3] << " level " << c.block[4];
    }
}

// Whole levels read back as written, as ordinary new arrays, whether the
// array is large enough to be written with streaming stores (a 256 x 128
// level: 128 KB; 181 x 97: 70,228 bytes, an odd count) or not (their level
// 1s), in the formats that convert by shuffling bytes and in one that does
// not (RGB24).
TEST_F(MaterialTextureScriptTest, WholeLevelsReadBackAsWrittenIntoNewArrays)
{
    struct Case
    {
        double format, width, height, level;
    };
    const double kRGB24 = 3, kRGBA32 = 4, kARGB32 = 5;
    const Case cases[] = { { kARGB32, 256, 128, 0 }, { kARGB32, 256, 128, 1 }, { kRGBA32, 256, 128, 0 },
                           { kRGBA32, 256, 128, 1 }, { kARGB32, 181, 97, 0 },  { kARGB32, 181, 97, 1 },
                           { kRGB24, 256, 128, 0 } };
    for (const Case& c : cases)
    {
        // A level's sides are halved once per level, rounded down and kept at 1 or more. For 181 x
        // 97 at level 1 that is 90 x 48 = 4320 pixels.
        const double pixels = std::max(1.0, std::floor(c.width / (1 << int(c.level)))) *
                              std::max(1.0, std::floor(c.height / (1 << int(c.level))));
        EXPECT_EQ((std::vector<double>{ 1, pixels, pixels, 0, 1 }),
                  Ask("PixelRoundTrip", { c.format, c.width, c.height, c.level }))
            << "format " << c.format << ", " << c.width << "x" << c.height << " level " << c.level;
    }
}

// A refused array leaves the level as it was: level 0 holds the zeros
// written first, the other levels the zeros of a new texture.
TEST_F(MaterialTextureScriptTest, SetPixels32ReadsAWholeLevelFromAnArrayLongEnough)
{
    // The length is that of the array passed in, where -1 stands for a null array. Red is what the
    // level holds afterwards: 200 if it was written, 0 if not.
    struct Case
    {
        double level, length;
        double code, red;
    };
    // 4 x 4 with mipmaps: levels of 16, 4 and 1 colours.
    const Case cases[] = { { 0, 16, kNone, 200 }, { 1, 4, kNone, 200 },  { 2, 1, kNone, 200 }, { 0, 20, kNone, 200 },
                           { 0, 15, kZorva, 0 },  { 1, 0, kZorva, 0 },    { 0, -1, kNullReference, 0 },
                           { 5, 16, kNone, 0 } };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ((std::vector<double>{ c.code, c.red }), Ask("SetPixels32", { c.level, c.length }))
            << "level " << c.level << " length " << c.length;
    }
}

TEST_F(MaterialTextureScriptTest, AnUnreadableTextureRefusesPixelCallsButStillResizes)
{
    LogCapture log;
    const std::vector<double> o = Ask("Readability");
    // The first and ninth answers are calls that succeed, the seven between them are refused pixel
    // calls, and the closing 8 is a size after the resize.
    EXPECT_EQ((std::vector<double>{ kNone, kZorva, kZorva, kZorva, kZorva, kZorva, kZorva, kZorva, kNone, 8 }), o);
    EXPECT_EQ(1u, log.CountContaining("Texture is not readable."));
    EXPECT_EQ(0u, log.CountContaining("is not readable, the texture memory")) << "raised, not logged";
}

TEST_F(MaterialTextureScriptTest, AnUnauthorisedTextureMayBeWrittenButNotRead)
{
    // The script keeps the texture and gives out its instance id, because the read permission is
    // changed from the native side here.
    const std::vector<double> id = Ask("LendTexture", { 4, 4 });
    ASSERT_EQ(1u, id.size());
    // An id that belongs to nothing, or to an object of another type, gives null and stops the
    // test at the next check.
    Texture2D* texture = dynamic_cast<Texture2D*>(Object::FindInstanceInMemory(int(id[0])));
    ASSERT_NE(nullptr, texture);
    texture->SetReadAllowed(false);
    EXPECT_EQ((std::vector<double>{ kSecurity, kNone, kSecurity, kNone }), Ask("UseLentTexture"));
    // The texture is readable again before the screen is locked, so the refusal checked below can
    // only come from the screen's flag. The same fourth call succeeded above.
    texture->SetReadAllowed(true);
    SetScreenReadAllowed(false);
    EXPECT_EQ(kSecurity, Ask("UseLentTexture")[3]) << "reading the screen";
    // The flag is global, so it is restored for the tests that follow.
    SetScreenReadAllowed(true);
}

TEST_F(MaterialTextureScriptTest, ResizeKeepsTheFormatAndRefusesCompressedFormats)
{
    LogCapture log;
    // The first resize succeeds, gives 8 x 8 and keeps format 5. The one to a compressed format
    // answers 0 and leaves the width at 8.
    EXPECT_EQ((std::vector<double>{ 1, 8, 8, 5, 0, 8 }), Ask("Resize"));
    EXPECT_EQ(1u, log.CountContaining("Can't resize to a compressed texture format"));
}

// The PNG read back with libpng: width, height, colour type and RGBA rows top first.
struct DecodedPNG
{
    // A width of 0 means that the header could not be read. Empty rgba with a width set means that
    // the pixels could not.
    png_uint_32 width = 0, height = 0;
    int colorType = -1;
    std::vector<uint8_t> rgba;
};

DecodedPNG DecodePNG(const std::vector<double>& bytes)
{
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    DecodedPNG out;
    png_image image;
    // libpng's simplified interface expects a zeroed structure with only the version filled in
    // before reading begins.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return out;
    out.width = image.width;
    out.height = image.height;
    // Read before the format is overwritten below. After that the alpha flag would be set for RGB
    // files too.
    out.colorType = (image.format & PNG_FORMAT_FLAG_ALPHA) ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    image.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows, which the index arithmetic of the test
    // relies on. No background colour is needed because the output keeps its alpha.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr))
        out.rgba.clear();
    return out;
}

TEST_F(MaterialTextureScriptTest, EncodeToPNGGivesAFileLibpngReadsBackPixelForPixel)
{
    struct Case
    {
        int format;
        int colorType;
    };
    const Case cases[] = { { 5, PNG_COLOR_TYPE_RGBA }, { 3, PNG_COLOR_TYPE_RGB } };
    for (const Case& c : cases)
    {
        const DecodedPNG png = DecodePNG(Ask("EncodePicture", { double(c.format) }));
        ASSERT_EQ(3u, png.width) << c.format;
        ASSERT_EQ(2u, png.height);
        EXPECT_EQ(c.colorType, png.colorType);
        // 3 x 2 pixels of 4 bytes. The loops below read up to the last byte.
        ASSERT_EQ(24u, png.rgba.size());
        // Top row first in the file: y = 1 (green 255), then y = 0.
        for (int row = 0; row < 2; ++row)
        {
            for (int x = 0; x < 3; ++x)
            {
                // Four bytes a pixel and three pixels a row: row 1, x 2 starts at (3 + 2) * 4 =
                // 20.
                const uint8_t* p = &png.rgba[(row * 3 + x) * 4];
                EXPECT_EQ(x == 0 ? 0 : x == 1 ? 128 : 255, p[0]) << "format " << c.format << " x " << x;
                EXPECT_EQ(row == 0 ? 255 : 0, p[1]);
                EXPECT_EQ(128, p[2]);
                // An RGB file has no alpha, and converting it to RGBA fills in 255, so one
                // expectation serves both formats.
                EXPECT_EQ(255, p[3]);
            }
        }
    }
    LogCapture log;
    // The probe answers a single -1 when the encoder gives no data, which no byte of a real file
    // could be.
    EXPECT_EQ(std::vector<double>{ -1 }, Ask("EncodePicture", { 1 })) << "Alpha8";
    EXPECT_EQ(std::vector<double>{ -1 }, Ask("EncodePicture", { 4 })) << "RGBA32";
    EXPECT_EQ(2u, log.CountContaining("Unsupported image format - the texture needs to be ARGB32 or RGB24"));
}

// Opened as binary so that line-end bytes are not translated. A file that cannot be opened gives
// an empty list, and the rows that expect a picture then fail.
std::vector<double> FixtureBytes(const char* name)
{
    std::ifstream file(std::string(ZORVA_IMAGE_FIXTURES_DIR) + "/" + name, std::ios::binary);
    return std::vector<double>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(MaterialTextureScriptTest, LoadImageDecodesJPEGAndPNGAndLeavesThePlaceholderForAnythingElse)
{
    struct Case
    {
        std::vector<double> data;
        double loaded;
        double format;
    };
    const std::vector<double> garbage = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    // The JPEG becomes RGB24 (3) and the PNG ARGB32 (5). Data that cannot be decoded, including
    // none at all, leaves an 8 x 8 texture of format 3.
    const Case cases[] = {
        { FixtureBytes("colour.jpg"), 1, 3 },
        { FixtureBytes("one-pixel.png"), 1, 5 },
        { garbage, 0, 3 },
        { {}, 0, 3 },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        const std::vector<double> o = Ask("LoadImage", c.data);
        ASSERT_EQ(5u, o.size());
        EXPECT_EQ(c.loaded, o[0]) << c.data.size() << " bytes";
        EXPECT_EQ(c.format, o[3]);
        if (c.loaded == 0)
        {
            EXPECT_EQ(8, o[1]);
            EXPECT_EQ(8, o[2]);
        }
    }
}

TEST_F(MaterialTextureScriptTest, PackTexturesLeavesOutAnUnreadableInputAndPacksTheOthers)
{
    LogCapture log;
    const std::vector<double> o = Ask("Pack", { 0 });
    // The atlas's width and height, four rectangles of x, y, width and height, and a last flag: 2
    // + 16 + 1 = 19.
    ASSERT_EQ(19u, o.size());
    EXPECT_EQ(1u, log.CountContaining("Texture atlas needs textures to have Readable flag set!"));
    // Two 64 x 64 side by side in 128 x 64; the unreadable one empty; the
    // repeated one shares its first place.
    EXPECT_EQ(128, o[0]);
    EXPECT_EQ(64, o[1]);
    // Rectangles are fractions of the atlas: 64 of 128 pixels across is 0.5, and 64 of 64 down is
    // 1.
    EXPECT_EQ((std::vector<double>{ 0, 0, 0.5, 1 }), std::vector<double>(o.begin() + 2, o.begin() + 6));
    EXPECT_EQ((std::vector<double>{ 0, 0, 0, 0 }), std::vector<double>(o.begin() + 6, o.begin() + 10));
    EXPECT_EQ((std::vector<double>{ 0.5, 0, 0.5, 1 }), std::vector<double>(o.begin() + 10, o.begin() + 14));
    EXPECT_EQ(std::vector<double>(o.begin() + 2, o.begin() + 6), std::vector<double>(o.begin() + 14, o.begin() + 18));
    EXPECT_EQ(1, o[18]) << "the red texture's texels are in its place";
}

TEST_F(MaterialTextureScriptTest, CubemapFacesAreSeparateImages)
{
    const std::vector<double> o = Ask("CubemapFaces");
    ASSERT_EQ(8u, o.size());
    for (int face = 0; face < 6; ++face)
        EXPECT_NEAR(face / 5.0, o[face], 1.0 / 255) << face;
    EXPECT_EQ(1, o[6]);
    EXPECT_EQ(4, o[7]) << "level 3 of 16 is 2 x 2";
}

TEST_F(MaterialTextureScriptTest, CompressLeavesTheTextureAsItWasAndStillChecksItsReceiver)
{
    LogCapture log;
    EXPECT_EQ((std::vector<double>{ kNone, kNone, 5, 128, kNone, kNullReference }), Ask("Compress"));
    // No entry of any kind is allowed, so leaving the texture uncompressed happens without a
    // warning.
    EXPECT_EQ(0u, log.Entries().size());
}

TEST_F(MaterialTextureScriptTest, ARenderTextureMadeByAScriptsConstructorIsMarkedSo)
{
    const std::vector<double> id = Ask("NewRenderTexture");
    ASSERT_EQ(1u, id.size());
    // The mark is a native property, so the object is looked up by the id the script returned.
    RenderTexture* made = dynamic_cast<RenderTexture*>(Object::FindInstanceInMemory(int(id[0])));
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(made->IsCreatedByScript());
    EXPECT_FALSE(made->IsTemporary());
    // One the engine makes is not.
    RenderTexture* engines = Object::Produce<RenderTexture>();
    engines->Reset();
    EXPECT_FALSE(engines->IsCreatedByScript());
    // Made here and not by the probe, so it is destroyed by hand.
    DestroySingleObject(engines);
}

TEST_F(MaterialTextureScriptTest, RenderTextureDepthBitsAndSettingsRefusedOnceCreated)
{
    LogCapture log;
    const std::vector<double> o = Ask("RenderTextureSettings");
    // The slices below run to the end of the list, so its length is fixed first.
    ASSERT_EQ(18u, o.size());
    EXPECT_EQ(16, o[0]);
    // The texture reports the format the device uses by default, not the "default" placeholder it
    // was asked for.
    EXPECT_EQ(m_Device.GetDefaultRenderTextureFormat(), int(o[1])) << "the default format replaced";
    EXPECT_EQ(0, o[2]);
    EXPECT_EQ((std::vector<double>{ 16, 24, 0, 16, 24, 0 }), std::vector<double>(o.begin() + 3, o.begin() + 9));
    EXPECT_EQ(1, o[9]) << "64 x 32";
    EXPECT_EQ(1, o[10]) << "setting it changes nothing";
    EXPECT_EQ((std::vector<double>{ 1, 1, 64, 24, 0, 0, 128 }), std::vector<double>(o.begin() + 11, o.end()));
    // Changing a created texture is logged, not raised, and each of the three settings must have
    // been refused exactly once.
    EXPECT_EQ(1u, log.CountContaining("Resizing of render texture that is loaded not supported!"));
    EXPECT_EQ(1u, log.CountContaining("Setting depth of render texture that is loaded not supported!"));
    EXPECT_EQ(1u, log.CountContaining("Setting mipmap mode of render texture that is loaded not supported!"));
}
} // namespace
