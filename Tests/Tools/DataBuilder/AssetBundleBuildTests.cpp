// An asset bundle's table of contents as the builder writes it from the
// described assets, read back through the engine's reader; its refusals;
// and a streamed clip's bytes, beside the file in a bundle folder but
// inside the file of a bundle packed into a web stream.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
// The order of the objects matters to the tests, which fetch them by number: the AssetBundle is 1,
// and the seven objects here make one appended to the text number 8. Crate gives no name of its
// own for the table, Hero gives "Hero Prefab", and Paint reaches Crate through its texture, so
// that both naming and shared references are covered.
const char kKit[] = "file \"CustomAssetBundle-Kit\"\n"
                    "object AssetBundle\n  m_Name = \"Kit\"\n"
                    "  assets = [@Crate, (\"Hero Prefab\", @Hero), @Paint]\n  mainAsset = @Hero\n"
                    "object Texture2D name=Crate\n  m_Name = \"Crate\"\n"
                    "  source = (\"checker\", 2, 2, 1, (0, 0, 0, 255), (255, 255, 255, 255))\n"
                    "object Material name=Paint\n  m_Name = \"Paint\"\n"
                    "  m_SavedProperties.m_TexEnvs = [((\"_MainTex\"), (@Crate, (1, 1), (0, 0)))]\n"
                    "object GameObject name=Hero\n  m_Name = \"Hero\"\n  m_Component = [(4, @Hero.Transform), (114, @Hero.Marker)]\n"
                    "object Transform name=Hero.Transform\n  m_GameObject = @Hero\n"
                    "object MonoBehaviour name=Hero.Marker\n  m_GameObject = @Hero\n  m_Script = @Marker\n"
                    "object MonoScript name=Marker\n  m_Name = \"KitMarker\"\n  m_ClassName = \"KitMarker\"\n"
                    "  m_Namespace = \"Kit\"\n  m_AssemblyName = \"Kit.dll\"\n";

// Builds the text into a folder and opens its files.
struct BuiltBundle
{
    // Failures are recorded with EXPECT because the ASSERT macros return from the function and
    // cannot be used in a constructor. Construction goes on after a failed build, so a test has to
    // check IsOpen() before it reads objects.
    explicit BuiltBundle(const std::string& text, const std::vector<std::string>& paths)
    {
        BundleDescription bundle;
        std::string error;
        EXPECT_TRUE(ParseBundleDescription(text, "test.txt", bundle, &error)) << error;
        EXPECT_TRUE(BuildBundle(bundle, folder.Path(), &error)) << error;
        loaded.reset(new LoadedBundle(folder.Path() + "/Data", paths));
    }
    // Declared before loaded, so it is destroyed after it: the bundle lets go of its files before
    // their folder is removed.
    TemporaryFolder folder;
    std::unique_ptr<LoadedBundle> loaded;
};

// "Class:name" of the objects a stretch of the preload table holds.
std::vector<std::string> Names(const AssetBundle& bundle, int first, int count)
{
    std::vector<std::string> names;
    // The second bound cuts off a stretch that runs past the table, so a wrong size shows up as a
    // list that differs from the expected one instead of a read out of range.
    for (int i = first; i < first + count && i < static_cast<int>(bundle.m_PreloadTable.size()); ++i)
    {
        Object* object = bundle.m_PreloadTable[i].Dereference();
        names.push_back(object == nullptr ? "null" : std::string(object->GetClassName()) + ":" + object->GetName());
    }
    return names;
}

// Checks the container's names, each asset's stretch of the preload table, the main asset and the
// script list. The stretches are compared by content first and then by position, so a wrong order
// and a wrong start fail separately.
TEST(AssetBundleBuild, TheTableOfContentsComesFromTheAssetsAndWhatTheyReference)
{
    BuiltBundle built(kKit, { "CustomAssetBundle-Kit" });
    ASSERT_TRUE(built.loaded->IsOpen());
    AssetBundle* bundle = built.loaded->Get<AssetBundle>("CustomAssetBundle-Kit", 1);
    ASSERT_NE(nullptr, bundle);

    // Lower-cased names in name order, each asset with the objects it
    // reaches, breadth first; the main asset has a stretch of its own.
    std::vector<std::string> names;
    // Hero comes first, then its two components in listed order, then the script that only the
    // second component refers to. A component goes by its game object's name, hence
    // "Transform:Hero".
    const std::vector<std::string> kHero = { "GameObject:Hero", "Transform:Hero", "MonoBehaviour:Hero",
                                             "MonoScript:KitMarker" };
    for (const auto& entry : bundle->m_Container)
        names.push_back(entry.first);
    EXPECT_EQ((std::vector<std::string>{ "crate", "hero prefab", "paint" }), names);
    const struct
    {
        const char* name;
        std::vector<std::string> range;
    } expected[] = {
        { "crate", { "Texture2D:Crate" } },
        { "hero prefab", kHero },
        { "paint", { "Material:Paint", "Texture2D:Crate" } },
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.name);
        const AssetBundle::AssetInfo* info = bundle->FindAsset(e.name);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(e.range, Names(*bundle, info->preloadIndex, info->preloadSize));
        // The first entry of a stretch is the asset itself, with what it refers to after it.
        EXPECT_EQ(bundle->m_PreloadTable[info->preloadIndex].GetInstanceID(), info->asset.GetInstanceID());
    }
    // The stretches follow each other in the order the assets are listed.
    EXPECT_EQ(0, bundle->FindAsset("crate")->preloadIndex);
    // Each start is the sum of the sizes before it: crate takes 1 entry, hero prefab 4 and paint
    // 2, which gives 0, 1, 5 and then 7 for the main asset. Its own 4 entries, a second copy of
    // Hero's, bring the table to 11.
    EXPECT_EQ(1, bundle->FindAsset("hero prefab")->preloadIndex);
    EXPECT_EQ(5, bundle->FindAsset("paint")->preloadIndex);
    EXPECT_EQ(7, bundle->m_MainAsset.preloadIndex);
    EXPECT_EQ(kHero, Names(*bundle, bundle->m_MainAsset.preloadIndex, bundle->m_MainAsset.preloadSize));
    EXPECT_EQ(11u, bundle->m_PreloadTable.size());

    // Every script of the bundle, by name, namespace and assembly.
    ASSERT_EQ(1u, bundle->m_ScriptCompatibility.size());
    EXPECT_EQ("KitMarker", bundle->m_ScriptCompatibility[0].className);
    EXPECT_EQ("Kit", bundle->m_ScriptCompatibility[0].nameSpace);
    EXPECT_EQ("Kit.dll", bundle->m_ScriptCompatibility[0].assemblyName);
}

TEST(AssetBundleBuild, TablesTheDescriptionGivesAreKeptAsGiven)
{
    // The second AssetBundle lists an asset but also spells out both tables. Its container entry
    // claims entries 3 to 6 of a table that is empty, which the builder must neither fill in nor
    // correct.
    BuiltBundle built(std::string(kKit) + "object AssetBundle name=Damaged\n  assets = [@Crate]\n"
                                          "  m_PreloadTable = []\n  m_Container = [(\"Crate\", (3, 4, @Crate))]\n",
                      { "CustomAssetBundle-Kit" });
    ASSERT_TRUE(built.loaded->IsOpen());
    AssetBundle* damaged = built.loaded->Get<AssetBundle>("CustomAssetBundle-Kit", 8);
    ASSERT_NE(nullptr, damaged);
    EXPECT_TRUE(damaged->m_PreloadTable.empty());
    ASSERT_EQ(1u, damaged->m_Container.size());
    // The capital letter stays: a given container is not lower-cased as a generated one is.
    EXPECT_EQ("Crate", damaged->m_Container.begin()->first);
    EXPECT_EQ(3, damaged->m_Container.begin()->second.preloadIndex);
    EXPECT_EQ(4, damaged->m_Container.begin()->second.preloadSize);
}

TEST(AssetBundleBuild, RefusesAssetsThatAreNoObjectsOfTheBundle)
{
    // In turn: a reference outside an array, a string in place of a reference, a reference to an
    // object that does not exist, and a number as the main asset. Each bad value stands on the
    // third line, hence "test.txt:3".
    const RefusalCase cases[] = {
        { "file \"CustomAssetBundle-A\"\nobject AssetBundle\n  assets = @A\nobject Texture2D name=A\n",
          "test.txt:3: a bundle's assets are an array" },
        { "file \"CustomAssetBundle-A\"\nobject AssetBundle\n  assets = [\"A\"]\nobject Texture2D name=A\n",
          "test.txt:3: a bundle's asset is an @object of the bundle" },
        { "file \"CustomAssetBundle-A\"\nobject AssetBundle\n  assets = [@B]\nobject Texture2D name=A\n",
          "test.txt:3: a bundle's asset is an @object of the bundle" },
        { "file \"CustomAssetBundle-A\"\nobject AssetBundle\n  mainAsset = 3\n",
          "test.txt:3: a bundle's asset is an @object of the bundle" },
    };
    for (const RefusalCase& c : cases)
        EXPECT_EQ(c.message, BuildText(c.text)) << c.text;
}

// Builds one description in both layouts and compares where the sound ends up, then loads the web
// file alone to show that the clip can still find its bytes.
TEST(AssetBundleBuild, AStreamedClipsBytesGoInsideTheFileOfAWebBundleOnly)
{
    const std::string text = "file \"CustomAssetBundle-Sound\"\n"
                             "object AudioClip name=Tone\n  m_Name = \"Tone\"\n  m_Stream = 2\n"
                             "  source = (\"sine\", 440, 0.25, 48000, 1, 0.5, \"wav\")\n";
    BundleDescription bundle;
    std::string error;
    ASSERT_TRUE(ParseBundleDescription(text, "test.txt", bundle, &error)) << error;
    std::vector<BuiltFile> folderFiles, webFiles;
    ASSERT_TRUE(BuildBundleFiles(bundle, folderFiles, &error, kDataFolderLayout)) << error;
    ASSERT_TRUE(BuildBundleFiles(bundle, webFiles, &error, kWebStreamLayout)) << error;
    ASSERT_EQ(1u, folderFiles.size());
    ASSERT_EQ(1u, webFiles.size());
    const size_t sound = folderFiles[0].streamedImage.size();
    // A quarter of a second at 48000 Hz is 12000 samples, and at 16 bits each they take 24000
    // bytes, so the bound leaves ample room while ruling out an empty or cut sound.
    EXPECT_GT(sound, 12000u);
    EXPECT_TRUE(webFiles[0].streamedImage.empty());
    // Smaller than the sound alone, so the folder layout's file cannot also hold a copy of it; the
    // web file has to be larger for the opposite reason.
    EXPECT_LT(folderFiles[0].bytes.size(), sound);
    EXPECT_GT(webFiles[0].bytes.size(), sound);

    // The engine reads the clip's bytes from the file itself.
    TemporaryFolder folder;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the bundle is opened. Nothing is written beside the file, which leaves it as the one source
    // for the sound.
    std::ofstream(folder.Path() + "/CustomAssetBundle-Sound", std::ios::binary)
        .write(reinterpret_cast<const char*>(webFiles[0].bytes.data()), static_cast<std::streamsize>(webFiles[0].bytes.size()));
    LoadedBundle loaded(folder.Path(), { "CustomAssetBundle-Sound" });
    ASSERT_TRUE(loaded.IsOpen());
    AudioClip* clip = loaded.Get<AudioClip>("CustomAssetBundle-Sound", 1);
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(2, clip->GetStream());
    // The size is compared with that of the folder layout's separate image, so both layouts must
    // carry the same amount of sound.
    EXPECT_EQ(sound, clip->GetAudioData().size());
}
}
