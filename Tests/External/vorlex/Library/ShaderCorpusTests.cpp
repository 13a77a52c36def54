// Every shader text of Tests/Fixtures/Shaders (and its Errors folder) parsed
// for the OpenGL ES 2.0 renderer, its records and error list dumped and
// compared with the golden dump beside it (<name>.dump). Running the test
// program with ZORVA_UPDATE_SHADER_DUMPS=1 rewrites the dumps instead; check
// every changed line by hand before committing one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderParser.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/External/vorlex/Library/ParsedShaderDump.h"

namespace
{
namespace fs = std::filesystem;

std::string ReadWholeFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

std::vector<fs::path> CorpusFiles()
{
    std::vector<fs::path> files;
    const fs::path root = fs::path(ZORVA_FIXTURES_DIR) / "Shaders";
    for (const fs::path& folder : {root, root / "Errors"})
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".vorlex")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ParseAndDump(const std::string& text)
{
    // Tag IDs and keyword indices past the built-in ones count in order of
    // first use; every file starts from empty registries.
    ClearShaderTags();
    ClearShaderKeywords();
    ShaderErrors errors;
    std::unique_ptr<Vorlex::ParsedShader> shader =
        Vorlex::ParseShaderText(text.data(), text.size(), kGfxRendererOpenGLES20, errors);
    return DumpParsedShader(shader.get()) + "errors:\n" + DumpShaderErrors(errors);
}

TEST(ShaderCorpusTests, EveryTextParsesIntoItsGoldenDump)
{
    const std::vector<fs::path> files = CorpusFiles();
    ASSERT_GE(files.size(), 20u);
    const bool update = getenv("ZORVA_UPDATE_SHADER_DUMPS") != nullptr;
    for (const fs::path& file : files)
    {
        const std::string dump = ParseAndDump(ReadWholeFile(file));
        fs::path golden = file;
        golden.replace_extension(".dump");
        if (update)
        {
            std::ofstream(golden, std::ios::binary) << dump;
            continue;
        }
        ASSERT_TRUE(fs::exists(golden)) << golden;
        EXPECT_EQ(ReadWholeFile(golden), dump) << file;
    }
}

// The texts of the main folder all parse without errors (warnings aside);
// every text of the error folder reports at least one error.
TEST(ShaderCorpusTests, ErrorsOnlyInTheErrorFolder)
{
    for (const fs::path& file : CorpusFiles())
    {
        const std::string text = ReadWholeFile(file);
        ShaderErrors errors;
        std::unique_ptr<Vorlex::ParsedShader> shader =
            Vorlex::ParseShaderText(text.data(), text.size(), kGfxRendererOpenGLES20, errors);
        const bool inErrorFolder = file.parent_path().filename() == "Errors";
        EXPECT_EQ(inErrorFolder, HasShaderErrors(errors)) << file;
        if (!inErrorFolder)
        {
            EXPECT_NE(nullptr, shader) << file;
        }
    }
}
} // namespace
