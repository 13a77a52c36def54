/*
 * Exercises program creation from source text: a prefix such as !!GLES picks the kind, the global
 * device's renderer decides whether it can run, and the result is cached by text. A fake GLSL
 * factory replaces compilation, so that compiles and deletions can be counted in globals which the
 * fixture resets. The cache and its statistics outlive a single test, so they are compared with
 * values taken at the start. The last test checks how parameters are sorted and how many bytes
 * their values take.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
int gCompiled = 0;
int gDeleted = 0;
std::string gLastSource;

// Stands in for the ES 2.0 device's GLSL programs: "compiles" anything, and
// fails on text holding "broken".
class FakeGlslProgram : public GpuProgramGL
{
public:
    explicit FakeGlslProgram(const std::string& source) : GpuProgramGL(source)
    {
        m_ProgramType = kGpuProgramGLSL;
        // A failed compile is a flag on a live object, not an exception or a null pointer.
        m_NotSupported = source.find("broken") != std::string::npos;
        ++gCompiled;
    }
    ~FakeGlslProgram() override { ++gDeleted; }
    void ApplyDeviceHook() override {}
};

GpuProgram* MakeFakeGlsl(const std::string& source)
{
    gLastSource = source;
    return new FakeGlslProgram(source);
}

class GpuProgramTests : public ::testing::Test
{
protected:
    explicit GpuProgramTests(GfxDeviceRenderer kind = kGfxRendererOpenGLES20) : m_Device(kind), m_Scoped(m_Device) {}
    void SetUp() override
    {
        SetGlslProgramFactory(MakeFakeGlsl);
        gCompiled = gDeleted = 0;
    }
    // The factory is global; clearing it keeps the fake out of later tests.
    void TearDown() override { SetGlslProgramFactory(nullptr); }

    // Members are built in this order and destroyed in reverse, so the device exists before it is
    // installed and is still alive when the former one is restored.
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scoped;
};

TEST_F(GpuProgramTests, SameTextSharesOneProgramUntilTheLastRelease)
{
    const std::string text = "!!GLESshared program";
    const GpuProgramCacheStats before = GetGpuProgramCacheStats();
    const size_t entriesBefore = GetGpuProgramCacheSize();

    GpuProgram* first = CreateGpuProgram(text, nullptr);
    ASSERT_NE(nullptr, first);
    // The prefix is cut off before the text reaches the factory.
    EXPECT_EQ("shared program", gLastSource);
    EXPECT_EQ(kGpuProgramGLSL, first->GetType());
    EXPECT_TRUE(IsSupported(first));
    GpuProgram* second = CreateGpuProgram(text, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(2, first->GetRefCount());
    EXPECT_EQ(1, gCompiled);
    EXPECT_EQ(before.insertions + 1, GetGpuProgramCacheStats().insertions);
    EXPECT_EQ(before.reuses + 1, GetGpuProgramCacheStats().reuses);
    EXPECT_EQ(entriesBefore + 1, GetGpuProgramCacheSize());

    // Two owners hold the program, so this release only lowers the count; the second one deletes
    // the program, tells the device and removes the cache entry.
    ReleaseGpuProgram(first);
    EXPECT_EQ(0, gDeleted);
    m_Device.ClearCalls();
    ReleaseGpuProgram(second);
    EXPECT_EQ(1, gDeleted);
    EXPECT_EQ(1, m_Device.CountCalls("OnGpuProgramDeleted"));
    EXPECT_EQ(entriesBefore, GetGpuProgramCacheSize());

    // The entry went with the program: the next request compiles again.
    GpuProgram* third = CreateGpuProgram(text, nullptr);
    EXPECT_EQ(2, gCompiled);
    EXPECT_EQ(1, third->GetRefCount());
    ReleaseGpuProgram(third);
}

// Unlike an unusable text, a failed compile gives an object, which the caller must still release.
// Null is accepted both as a query and as a release.
TEST_F(GpuProgramTests, AFailedCompileStillGivesAProgramThatIsNotSupported)
{
    GpuProgram* program = CreateGpuProgram("!!GLESbroken", nullptr);
    ASSERT_NE(nullptr, program);
    EXPECT_FALSE(IsSupported(program));
    EXPECT_FALSE(IsSupported(nullptr));
    ReleaseGpuProgram(program);
    ReleaseGpuProgram(nullptr);
}

struct TextCase
{
    const char* text;
    bool supported;
};

TEST_F(GpuProgramTests, IsProgramSupportedByKind)
{
    // Texts of no known kind count as supported, so that they go on to CreateGpuProgram, which
    // reports them.
    const TextCase cases[] = {
        {"!!GLES void main(){}", true},
        {"!!ARBvp1.0 MOV", false}, {"3.0-!!ARBvp1.0", false}, {"!!ARBfp1.0", false}, {"3.0-!!ARBfp1.0", false},
        {"!!GLSL", false}, {"vs_1_1", false}, {"vs_2_0", false}, {"vs_3_0", false}, {"ps_2_0", false},
        {"ps_3_0", false}, {"vs_dx11", false}, {"ps_dx11", false}, {"vs_360", false}, {"ps_360", false},
        {"sce_vp_rsx", false}, {"sce_fp_rsx", false}, {"agal_vs", false}, {"agal_ps", false},
        {"!!error", true},   // so that creation reports it
        {"nonsense", true},
        {"", true},
        {"!!GLE", true},     // shorter than any prefix: unrecognised
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.supported, IsProgramSupported(c.text)) << "\"" << c.text << "\"";

    LogCapture log;
    EXPECT_FALSE(IsProgramSupported("!!ATIfs1.0 x"));
    EXPECT_NE(std::string::npos, log.ConsoleText().find("@TODO: found ATIfs1.0 shader; those are not supported anymore\n"));
}

TEST_F(GpuProgramTests, TextsThatGiveNoProgramAndWhatTheyReport)
{
    struct Case
    {
        const char* text;
        const char* error;    // added to the error list, or null
        const char* console;  // printed, or null
    };
    // Known kinds this device can't run give null in silence. An unrecognised text is quoted up to
    // ten characters, so "unknown text!" appears as "unknown te". Each text must be new to the
    // cache, since a repeat reports nothing.
    const Case cases[] = {
        {"!!ARBvp1.0 quiet", nullptr, nullptr},
        {"vs_2_0 quiet", nullptr, nullptr},
        {"!!error compile failed", nullptr, "Shader had programs with errors, disabling subshader\n"},
        {"!!ATIfs1.0 old", nullptr, "@TODO: found ATIfs1.0 shader; those are not supported anymore\n"},
        {"unknown text!", "Unrecognized program string: unknown te ...", nullptr},
        {"ab", "Unrecognized program string: ab ...", nullptr},
        {"", "Empty program string", nullptr},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        std::vector<std::string> errors;
        EXPECT_EQ(nullptr, CreateGpuProgram(c.text, &errors)) << c.text;
        const std::vector<std::string> expectedErrors = c.error ? std::vector<std::string>{c.error} : std::vector<std::string>();
        EXPECT_EQ(expectedErrors, errors) << c.text;
        EXPECT_EQ(c.console ? c.console : "", log.ConsoleText()) << c.text;

        // Remembered as unusable: asked again, nothing is re-examined or reported.
        LogCapture again;
        errors.clear();
        EXPECT_EQ(nullptr, CreateGpuProgram(c.text, &errors));
        EXPECT_TRUE(errors.empty()) << c.text;
        EXPECT_EQ("", again.ConsoleText()) << c.text;
    }
    EXPECT_EQ(0, gCompiled);
}

class GpuProgramOnFixedFunctionDeviceTests : public GpuProgramTests
{
protected:
    GpuProgramOnFixedFunctionDeviceTests() : GpuProgramTests(kGfxRendererOpenGLES) {}
};

TEST_F(GpuProgramOnFixedFunctionDeviceTests, GLESTextGivesNoProgram)
{
    const std::string text = "!!GLES on the fixed-function device";
    EXPECT_FALSE(IsProgramSupported(text));
    const GpuProgramCacheStats before = GetGpuProgramCacheStats();
    EXPECT_EQ(nullptr, CreateGpuProgram(text, nullptr));
    EXPECT_EQ(nullptr, CreateGpuProgram(text, nullptr));
    EXPECT_EQ(0, gCompiled);
    // The null result is stored once, and finding it again isn't counted as a reuse.
    EXPECT_EQ(before.insertions + 1, GetGpuProgramCacheStats().insertions);
    EXPECT_EQ(before.reuses, GetGpuProgramCacheStats().reuses);
}

TEST(GpuProgramParametersTests, ParametersAndTheirValueSizes)
{
    GpuProgramParameters params;
    // A built-in name fills its slot in the matrix table, and so adds neither a list entry nor
    // value bytes.
    params.AddMatrixParam(3, "glstate_matrix_mvp", 4, 4);
    EXPECT_EQ(3, params.builtinMatrixTable.params[kShaderInstanceMatMVP].location);
    EXPECT_EQ(4, params.builtinMatrixTable.params[kShaderInstanceMatMVP].rows);
    EXPECT_TRUE(params.matrixParams.empty());
    EXPECT_EQ(0, params.valuesSize);

    params.AddMatrixParam(5, "_Projector", 4, 4);
    params.AddVectorParam(6, 4, "_Color");
    params.AddVectorParam(7, 1, "_Time");
    params.AddTextureParam(0, "_MainTex", 2);
    // In the order of the calls: 16 floats for the matrix, 16 bytes for each vector whether it has
    // 4 components or 1, and 80 for the texture, 176 in all.
    EXPECT_EQ(64 + 16 + 16 + 80, params.valuesSize);

    ASSERT_EQ(1u, params.matrixParams.size());
    EXPECT_EQ(5, params.matrixParams[0].index);
    EXPECT_EQ(GetShaderPropertyID("_Projector"), params.matrixParams[0].nameID);
    // High bits tag these IDs: this one has 0x80000000 with 7 below it, and _Time has 0x40000000
    // with 48. The cast is needed because the unsigned value is beyond the range of int, so the ID
    // is negative.
    EXPECT_EQ(int(0x80000000u | 7), params.matrixParams[0].nameID);
    ASSERT_EQ(2u, params.vectorParams.size());
    EXPECT_EQ(GetShaderPropertyID("_Color"), params.vectorParams[0].nameID);
    EXPECT_EQ(4, params.vectorParams[0].dim);
    EXPECT_EQ(0x40000000 | 48, params.vectorParams[1].nameID);
    ASSERT_EQ(1u, params.textureParams.size());
    EXPECT_EQ(GetShaderPropertyID("_MainTex"), params.textureParams[0].nameID);
    EXPECT_EQ(2, params.textureParams[0].dim);
}
} // namespace
