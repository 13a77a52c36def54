// Text assets the builder takes from a file's bytes: whatever the file
// holds (zeros, bytes that are no UTF-8, nothing) loads back whole, beside a
// text asset written from its quoted text; the forms it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Serialize/TextAsset.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
const char* const kPath = "sharedassets0.assets";

// Binary mode keeps newlines from being translated on Windows, and writing by size carries zeros
// through. The stream closes on return, so the file is complete before the builder reads it.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Writes the sources and a description naming them, builds and loads the bundle, then compares
// each text with the bytes it started from.
TEST(TextAssetSources, ASourceFileLoadsBackByteForByte)
{
    // The explicit lengths matter: built from a plain literal, a string would end at its first
    // zero. "Zero" has 6 + 1 + 5 + 1 = 13 bytes. "Invalid" has a byte that UTF-8 does not use, a
    // lead byte followed by "(", and a three-byte sequence cut short; its length of 14 takes in
    // the literal's closing zero.
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "Valid", "caf\xc3\xa9 \xe2\x82\xac\n\tline two" },
        { "Invalid", std::string("\xff\xfe\xc3(\x80 half \xe2\x82", 14) },
        { "Zero", std::string("before\0after\0", 13) },
        { "Empty", std::string() },
    };
    TemporaryFolder sources, output;
    std::filesystem::create_directories(sources.Path() + "/Text");
    std::string text = std::string("file \"") + kPath + "\"\n";
    for (const auto& c : cases)
    {
        // The description gives the path as Text/name.bin, relative to the folder the description
        // itself is in.
        WriteBytes(sources.Path() + "/Text/" + c.name + ".bin", c.bytes);
        text += std::string("object TextAsset name=") + c.name + "\n  m_Name = \"" + c.name + "\"\n  source = \"Text/" +
                c.name + ".bin\"\n";
    }
    // Escaped twice: the description holds backslash sequences, which its parser turns into a tab,
    // one backslash and a newline.
    text += "object TextAsset name=Quoted\n  m_Name = \"Quoted\"\n  m_Script = \"a\\tb\\\\c\\n\"\n";
    const std::string descriptionPath = sources.Path() + "/texts.bundle.txt";
    WriteBytes(descriptionPath, text);

    BundleDescription bundle;
    std::string error;
    ASSERT_TRUE(ParseBundleDescriptionFile(descriptionPath, bundle, &error)) << error;
    std::vector<BuiltFile> built;
    ASSERT_TRUE(BuildBundleFiles(bundle, built, &error)) << error;
    ASSERT_TRUE(BuildBundle(bundle, output.Path(), &error)) << error;
    LoadedBundle loaded(output.Path() + "/Data", { kPath });
    ASSERT_TRUE(loaded.IsOpen());
    for (const auto& c : cases)
    {
        const BuiltObject* object = FindBuiltObject(built.at(0), c.name);
        ASSERT_NE(nullptr, object) << c.name;
        const TextAsset* asset = loaded.Get<TextAsset>(kPath, object->localID);
        ASSERT_NE(nullptr, asset) << c.name;
        // String equality goes by length and content, so bytes after a zero count too.
        EXPECT_EQ(c.bytes, asset->GetScript()) << c.name;
        EXPECT_STREQ(c.name, asset->GetName());
        EXPECT_EQ(loaded.StoredBytes(kPath, object->localID), loaded.RewrittenBytes(kPath, object->localID)) << c.name;
    }
    const TextAsset* quoted = loaded.Get<TextAsset>(kPath, FindBuiltObject(built.at(0), "Quoted")->localID);
    ASSERT_NE(nullptr, quoted);
    EXPECT_EQ("a\tb\\c\n", quoted->GetScript());
}

TEST(TextAssetSources, RefusesSourcesThatNameNoReadableFile)
{
    const std::string head = std::string("file \"") + kPath + "\"\nobject TextAsset name=T\n  m_Name = \"T\"\n";
    // The last case names a missing file as well as m_Script and still expects the message about
    // both, so that check has to come before the file is read.
    const RefusalCase cases[] = {
        { "  source = \"\"\n", "test.txt:4: a text asset's source is the name of the file it holds" },
        { "  source = 12\n", "test.txt:4: a text asset's source is the name of the file it holds" },
        { "  source = (\"checker\", 4)\n", "test.txt:4: a text asset's source is the name of the file it holds" },
        { "  source = \"Text/missing.bin\"\n", "test.txt:4: Text/missing.bin: cannot be read" },
        { "  source = \"Text/missing.bin\"\n  m_Script = \"both\"\n",
          "test.txt:4: a text asset takes its text from its source or from m_Script, not both" },
    };
    for (const RefusalCase& c : cases)
        EXPECT_EQ(c.message, BuildText(head + c.text)) << c.text;
}
} // namespace
