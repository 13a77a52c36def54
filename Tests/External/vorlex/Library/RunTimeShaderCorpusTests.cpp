// Every shader text of Tests/Fixtures/Shaders built into its run-time shader
// on the recording device (the corpus files standing in for the shader
// registry), dumped and compared with the golden dump beside it
// (<name>.runtime). Running with ZORVA_UPDATE_SHADER_DUMPS=1 rewrites them;
// check every changed line by hand before committing one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "External/vorlex/Library/ProgramVariantSet.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderParser.h"
#include "External/vorlex/Library/ShaderState.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "External/vorlex/Library/pass.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/External/vorlex/Library/ParsedShaderDump.h"
#include "Tests/External/vorlex/Library/RunTimeShaderDump.h"
#include "Tests/External/vorlex/Library/RunTimeShaderTable.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
namespace fs = std::filesystem;

std::string ReadWholeFile(const fs::path& path)
{
    // Binary mode keeps the bytes as they are on disk, so a golden file is compared without any
    // line ending translation. A file that can't be opened reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

std::vector<fs::path> CorpusFiles()
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(ZORVA_FIXTURES_DIR) / "Shaders"))
        if (entry.path().extension() == ".vorlex")
            files.push_back(entry.path());
    // directory_iterator promises no order, so the paths are sorted to visit the corpus in the
    // same sequence on each run.
    std::sort(files.begin(), files.end());
    return files;
}

// Members are built before SetUp and destroyed after TearDown, so the shader library starts and
// ends while m_Device and m_Scope exist. m_Scope takes m_Device and so has to be declared after
// it.
class RunTimeCorpus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearShaderTags();
        ClearShaderKeywords();
        InitializeShaderLibrary();
        SetGLES20LikeCaps();
    }
    void TearDown() override { CleanupShaderLibrary(); }

    ScopedGraphicsCaps m_Caps;
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope{m_Device};
};

// The source file and line of each log call go into the text, so moving a logging statement in the
// library changes the golden dumps that contain it.
std::string DumpLog(const LogCapture& log)
{
    std::string out;
    for (const CapturedLogEntry& entry : log.Entries())
        out += FormatString("log %s:%d %s\n", entry.file.c_str(), entry.line, entry.message.c_str());
    out += "console:\n" + log.ConsoleText();
    return out;
}
} // namespace

TEST_F(RunTimeCorpus, EveryTextBuildsIntoItsGoldenDump)
{
    // Only the presence of the variable counts: set to 0 or to nothing, it still turns rewriting
    // on.
    const bool update = getenv("ZORVA_UPDATE_SHADER_DUMPS") != nullptr;
    const std::vector<fs::path> files = CorpusFiles();
    // Without a lower bound, an empty fixture folder would pass with nothing compared.
    ASSERT_GE(files.size(), 14u);
    for (const fs::path& file : files)
    {
        // Each file builds in a table of its own, so what it finds by name
        // is built for it in the order it asks.
        std::string dump;
        {
            // Tag IDs and keyword indices count in order of first use.
            ClearShaderTags();
            ClearShaderKeywords();
            // Declared before the table, so it exists while AddCorpus and Get run and outlives the
            // table.
            LogCapture log;
            RunTimeShaderTable table;
            table.AddCorpus();
            // The lookup goes by the name declared inside the text, which need not match the file
            // name.
            const std::string name = DeclaredShaderName(ReadWholeFile(file));
            Vorlex::IntShader* shader = table.Get(name);
            // A shader that fails to build is a result too: "no shader" is followed by its errors
            // and log, and the golden file holds all of it.
            dump = shader != nullptr ? RunTimeShaderDumper().Dump(*shader) : std::string("no shader\n");
            dump += "errors:\n" + DumpShaderErrors(table.GetErrors(name)) + DumpLog(log);
        }
        // The table went out of scope with the block above, so a pass or variant set still counted
        // here is held by a leaked reference. Both checks also run when the dumps are being
        // rewritten.
        EXPECT_EQ(Vorlex::Pass::GetLiveCount(), 0) << file;
        EXPECT_EQ(Vorlex::ProgramVariantSet::GetLiveCount(), 0) << file;
        fs::path golden = file;
        golden.replace_extension(".runtime");
        if (update)
        {
            // The temporary stream is flushed and closed at the end of this statement. Nothing is
            // compared in this mode.
            std::ofstream(golden, std::ios::binary) << dump;
            continue;
        }
        // A missing golden file ends the whole test here, while a differing one is reported below
        // and the loop goes on.
        ASSERT_TRUE(fs::exists(golden)) << golden;
        EXPECT_EQ(ReadWholeFile(golden), dump) << file;
    }
}

// Every pass state of the corpus through the device's interning: equal
// descriptions give one object, and each object holds its description.
TEST_F(RunTimeCorpus, EveryParsedStateBuildsIntoInternedDeviceStates)
{
    // Each map keeps the first object met for a description, across all files, so sharing is
    // checked between shaders as well as within one.
    std::map<GfxBlendState, const DeviceBlendState*> blends;
    std::map<GfxDepthState, const DeviceDepthState*> depths;
    std::map<GfxRasterState, const DeviceRasterState*> rasters;
    int states = 0;
    for (const fs::path& file : CorpusFiles())
    {
        const std::string text = ReadWholeFile(file);
        ShaderErrors errors;
        std::unique_ptr<Vorlex::ParsedShader> parsed =
            Vorlex::ParseShaderText(text.data(), text.size(), kGfxRendererOpenGLES20, errors);
        ASSERT_NE(parsed, nullptr) << file;
        for (const auto& subShader : parsed->subShaders)
            for (const auto& pass : subShader->passes)
            {
                // Only normal passes may be cast to ParserPass below; the other kinds are skipped
                // and not counted.
                if (pass->kind != Vorlex::kParserPassNormal)
                    continue;
                const Vorlex::ParserState& source = static_cast<const Vorlex::ParserPass&>(*pass).state;
                Vorlex::ShaderState state;
                Vorlex::BuildShaderState(source, state);
                ++states;
                ASSERT_NE(state.blendState, nullptr);
                EXPECT_EQ(state.blendState->sourceState.srcBlend, source.srcBlend);
                EXPECT_EQ(state.blendState->sourceState.dstBlendAlpha, source.dstBlendAlpha);
                EXPECT_EQ(state.blendState->sourceState.renderTargetWriteMask, source.colorMask);
                EXPECT_EQ(state.blendState->sourceState.alphaTest, source.alphaTest);
                EXPECT_EQ(state.depthState->sourceState.depthFunc, source.depthTest);
                EXPECT_EQ(state.depthState->sourceState.depthWrite, source.depthWrite);
                EXPECT_EQ(state.rasterState->sourceState.cullMode, source.cull);
                EXPECT_EQ(state.rasterState->sourceState.slopeScaledDepthBias, source.offsetFactor);
                // emplace inserts nothing when the description is already present and returns the
                // older entry. If a second pass has an equal blend description but got another
                // object, the first pointer comes back and the comparison fails.
                EXPECT_EQ(blends.emplace(state.blendState->sourceState, state.blendState).first->second, state.blendState);
                EXPECT_EQ(depths.emplace(state.depthState->sourceState, state.depthState).first->second, state.depthState);
                EXPECT_EQ(rasters.emplace(state.rasterState->sourceState, state.rasterState).first->second, state.rasterState);
            }
    }
    EXPECT_GE(states, 25);
    // Distinct descriptions got distinct objects.
    std::set<const void*> objects;
    // If two descriptions shared an object, the set would end up smaller than the map, say 4
    // objects for 5 descriptions.
    for (const auto& b : blends) objects.insert(b.second);
    EXPECT_EQ(objects.size(), blends.size());
    // With too few different states in the corpus, the interning checks above would prove little.
    EXPECT_GT(blends.size(), 3u);
    EXPECT_GT(rasters.size(), 1u);
}
