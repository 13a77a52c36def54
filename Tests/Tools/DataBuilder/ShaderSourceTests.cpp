// Shaders the builder makes from shader text files, the materials described
// with them, the shader registry of mainData, and the built-in shaders and
// materials of the default resources, read back through the engine's reader.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderParser.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
// Declares the two properties, _Color and _MainTex, that the material Red gives saved values for.
const char kTinted[] =
    "Shader \"Tests/Tinted\" {\n"
    "Properties {\n"
    "  _Color (\"Color\", Color) = (1, 1, 1, 1)\n"
    "  _MainTex (\"Base\", 2D) = \"white\" { }\n"
    "}\n"
    "SubShader { Pass { Color [_Color] SetTexture [_MainTex] { combine texture * primary } } }\n"
    "}\n";
// The smallest text used here that still parses. Several tests share it where the content of the
// shader does not matter.
const char kPlain[] = "Shader \"Tests/Plain\" { SubShader { Pass { } } }\n";

// A description and the shader texts beside it, built into a folder.
class ShaderBundle
{
public:
    // Puts a shader text where a source = line of the description can name it. Has to be called
    // before the Build that uses the text.
    void AddText(const std::string& name, const std::string& text)
    {
        // Binary mode keeps the line ends as they are, since the text is later compared whole. The
        // temporary stream is closed at the end of the statement, so the file is complete when the
        // builder opens it.
        std::ofstream(m_Folder.Path() + "/" + name, std::ios::binary) << text;
    }

    // "" or the builder's message, with the folder's path taken out.
    std::string Build(const std::string& description)
    {
        BundleDescription bundle;
        std::string error;
        // The description is never written to disk, but it is parsed under a path in the folder,
        // beside the shader texts. A failed parse skips the build, so the error is that of the
        // first step to fail.
        if (!ParseBundleDescription(description, m_Folder.Path() + "/test.txt", bundle, &error) ||
            !BuildBundle(bundle, m_Folder.Path(), &error))
        {
            // Loops because one message can hold several paths, as when the registry's refusal
            // names both the shader's line and its own. The extra 1 takes out the slash, so
            // <folder>/test.txt:3 becomes test.txt:3.
            for (size_t at; (at = error.find(m_Folder.Path() + "/")) != std::string::npos;)
                error.erase(at, m_Folder.Path().size() + 1);
            return error;
        }
        return std::string();
    }

    // Opens files of the last successful Build. The reference is good until the next Load or the
    // end of this object, as each call replaces the bundle held.
    LoadedBundle& Load(const std::vector<std::string>& paths)
    {
        m_Loaded.reset(new LoadedBundle(m_Folder.Path() + "/Data", paths));
        return *m_Loaded;
    }

private:
    // Declared before m_Loaded so that it is destroyed after it: the loaded bundle goes first,
    // while the folder it was read from still exists.
    TemporaryFolder m_Folder;
    std::unique_ptr<LoadedBundle> m_Loaded;
};

// The name that a shader text gives itself, found by parsing it. A text that fails gives a marker
// that no expected name equals, so the failure shows up in the caller's comparison.
std::string ParsedName(const std::string& text)
{
    ShaderErrors errors;
    std::unique_ptr<Vorlex::ParsedShader> parsed =
        Vorlex::ParseShaderText(text.data(), text.size(), kGfxRendererOpenGLES20, errors);
    // A result alone is not enough, since errors in the grammar's actions leave the parse running
    // to its end.
    return parsed != nullptr && !errors.HasErrors() ? parsed->name : "<does not parse>";
}

// Spreads shaders over three files to see which of them the registry in mainData lists, and under
// which name. The material Red then checks that its shader, texture and saved values survive the
// trip.
TEST(ShaderSources, ShadersMaterialsAndTheRegistry)
{
    ShaderBundle bundle;
    bundle.AddText("tinted.shader", kTinted);
    bundle.AddText("plain.shader", kPlain);
    bundle.AddText("builtin.shader", "Shader \"Tests/Builtin\" { SubShader { Pass { } } }\n");
    bundle.AddText("depth.shader", "Shader \"Hidden/Camera-DepthTexture\" { SubShader { Pass { } } }\n");
    // Objects here are numbered from 1 in each file in the order described, so
    // sharedassets0.assets holds Tinted as 1, Plain as 2, Checker as 3 and Red as 4. The lookups
    // below depend on that order.
    ASSERT_EQ("", bundle.Build("file \"mainData\"\n"
                               "object ScriptMapper\n"
                               "file \"sharedassets0.assets\"\n"
                               "object Shader name=Tinted\n"
                               "  source = \"tinted.shader\"\n"
                               "object Shader name=Plain\n"
                               "  m_Name = \"Kept.shader\"\n"
                               "  source = \"plain.shader\"\n"
                               "object Texture2D name=Checker\n"
                               "  source = (\"checker\", 2, 2, 1, (255, 0, 0, 255), (0, 0, 255, 255))\n"
                               "object Material name=Red\n"
                               "  m_Name = \"Red\"\n"
                               "  m_Shader = @Tinted\n"
                               "  m_SavedProperties.m_TexEnvs = [((\"_MainTex\"), (@Checker, (2, 3), (0.5, 0.25)))]\n"
                               "  m_SavedProperties.m_Floats = [((\"_Shininess\"), 0.75)]\n"
                               "  m_SavedProperties.m_Colors = [((\"_Color\"), (1, 0, 0, 1))]\n"
                               "file \"zorva default resources\"\n"
                               "object Shader name=Builtin\n"
                               "  source = \"builtin.shader\"\n"
                               "object Shader name=Depth\n"
                               "  source = \"depth.shader\"\n"));
    LoadedBundle& loaded = bundle.Load({ "mainData", "sharedassets0.assets", "zorva default resources" });
    ASSERT_TRUE(loaded.IsOpen());

    // The text is kept whole; the object is named by its text unless described.
    Shader* tinted = loaded.Get<Shader>("sharedassets0.assets", 1);
    Shader* plain = loaded.Get<Shader>("sharedassets0.assets", 2);
    Shader* builtin = loaded.Get<Shader>("zorva default resources", 1);
    ASSERT_NE(nullptr, tinted);
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, builtin);
    EXPECT_EQ(kTinted, tinted->GetScript());
    // The path name is the source exactly as the description writes it, without the folder.
    EXPECT_EQ("tinted.shader", tinted->GetPathName());
    // Tinted has no m_Name and so takes the name in its text, while Plain keeps the one described
    // for it.
    EXPECT_STREQ("Tests/Tinted", tinted->NamedObject::GetName());
    EXPECT_STREQ("Kept.shader", plain->NamedObject::GetName());
    EXPECT_EQ(kPlain, plain->GetScript());

    // The registry lists the bundle's shaders by their texts' names; the
    // built-in ones are found through their own table, except those the
    // cameras find by name.
    ScriptMapper* registry = loaded.Get<ScriptMapper>("mainData", ManagerContext::kScriptMapper + 1);
    ASSERT_NE(nullptr, registry);
    const NameToObjectMap::ObjectToName& listed = registry->GetShaders().GetObjectToName();
    // Of the four shaders three are listed: Tinted, Plain and Depth.
    ASSERT_EQ(3u, listed.size());
    EXPECT_EQ("Tests/Tinted", listed.at(PPtr<Shader>::FromInstanceID(tinted->GetInstanceID())));
    // Plain is listed by the name in its text although the object itself is called Kept.shader.
    EXPECT_EQ("Tests/Plain", listed.at(PPtr<Shader>::FromInstanceID(plain->GetInstanceID())));
    Shader* depth = loaded.Get<Shader>("zorva default resources", 2);
    ASSERT_NE(nullptr, depth);
    EXPECT_EQ(depth, registry->FindShader("Hidden/Camera-DepthTexture"));
    // Builtin was built into the same file as Depth, but the registry must not know it.
    EXPECT_EQ(nullptr, registry->FindShader("Tests/Builtin"));
    // The map from names back to shaders must have an entry for each of the three as well.
    EXPECT_EQ(3u, registry->GetShaders().GetNameToObject().size());

    Zorva::Material* red = loaded.Get<Zorva::Material>("sharedassets0.assets", 4);
    ASSERT_NE(nullptr, red);
    EXPECT_EQ(tinted->GetInstanceID(), red->GetShaderReference().GetInstanceID());
    const ZorvaPropertySheet& saved = red->GetSavedProperties();
    ASSERT_EQ(1u, saved.m_TexEnvs.size());
    // A described texture entry is the texture, then its scale, then its offset: (@Checker, (2,
    // 3), (0.5, 0.25)).
    const ZorvaTexEnv& texEnv = saved.m_TexEnvs.begin()->second;
    EXPECT_STREQ("_MainTex", saved.m_TexEnvs.begin()->first.GetName());
    // Checker is the third object of the file.
    EXPECT_EQ(loaded.Get<Texture2D>("sharedassets0.assets", 3)->GetInstanceID(), texEnv.m_Texture.GetInstanceID());
    EXPECT_EQ(2.0f, texEnv.m_Scale.x);
    EXPECT_EQ(3.0f, texEnv.m_Scale.y);
    EXPECT_EQ(0.5f, texEnv.m_Offset.x);
    EXPECT_EQ(0.25f, texEnv.m_Offset.y);
    ASSERT_EQ(1u, saved.m_Floats.size());
    EXPECT_STREQ("_Shininess", saved.m_Floats.begin()->first.GetName());
    EXPECT_EQ(0.75f, saved.m_Floats.begin()->second);
    ASSERT_EQ(1u, saved.m_Colors.size());
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), saved.m_Colors.begin()->second);
}

// Once the description fills m_ObjectToName itself, the builder adds nothing to it. Unlisted stays
// out, and Plain keeps the described name in place of the Tests/Plain of its text.
TEST(ShaderSources, ARegistryThatListsItsOwnShadersKeepsThem)
{
    ShaderBundle bundle;
    bundle.AddText("plain.shader", kPlain);
    // Both shaders are made from the same text, so what sets them apart is the registry's own
    // list.
    ASSERT_EQ("", bundle.Build("file \"mainData\"\n"
                               "object ScriptMapper\n"
                               "  m_Shaders.m_ObjectToName = [(@Plain, \"Other Name\")]\n"
                               "object Shader name=Plain\n"
                               "  source = \"plain.shader\"\n"
                               "object Shader name=Unlisted\n"
                               "  source = \"plain.shader\"\n"));
    LoadedBundle& loaded = bundle.Load({ "mainData" });
    ASSERT_TRUE(loaded.IsOpen());
    ScriptMapper* registry = loaded.Get<ScriptMapper>("mainData", ManagerContext::kScriptMapper + 1);
    ASSERT_NE(nullptr, registry);
    const NameToObjectMap::ObjectToName& listed = registry->GetShaders().GetObjectToName();
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ("Other Name", listed.begin()->second);
}

TEST(ShaderSources, TextsThatDoNotParseAreRefusedWithTheirErrors)
{
    // One folder serves all the cases. The texts are written once, and each case builds its own
    // description beside them.
    ShaderBundle bundle;
    // The error sits on the third line, where Cull stands without a value.
    bundle.AddText("grammar.shader", "Shader \"Tests/Grammar\" {\nSubShader {\n  Pass { Cull }\n}\n}\n");
    bundle.AddText("empty.shader", "");
    // Errors of the grammar's actions do not stop the parse: every one is listed.
    bundle.AddText("action.shader", "Shader \"Tests/Action\" {\nSubShader { Pass {\n  Program \"tp\" { }\n"
                                    "  Program \"vp\" { }\n  Program \"vp\" { }\n} }\n}\n");
    bundle.AddText("plain.shader", kPlain);
    const RefusalCase cases[] = {
        { "file \"a\"\nobject Shader\n", "test.txt:2: a Shader needs its text: source = \"<file>.shader\"" },
        { "file \"a\"\nobject Shader\n  source = 3\n", "test.txt:3: a shader's source is the name of its text file" },
        { "file \"a\"\nobject Shader\n  source = \"missing.shader\"\n", "test.txt:3: missing.shader: cannot be read" },
        { "file \"a\"\nobject Shader\n\n  source = \"grammar.shader\"\n",
          "test.txt:4: the shader text has errors:\n  grammar.shader:3: Parse error: syntax error" },
        { "file \"a\"\nobject Shader\n  source = \"empty.shader\"\n",
          "test.txt:3: the shader text has errors:\n  empty.shader:1: Parse error: syntax error" },
        { "file \"a\"\nobject Shader\n  source = \"action.shader\"\n",
          "test.txt:3: the shader text has errors:\n  action.shader:3: Shader program had errors\n"
          "  action.shader:5: Shader program of type 'vp' already exists" },
        // The registry lists shaders by reference.
        { "file \"mainData\"\nobject ScriptMapper\nobject Shader\n  source = \"plain.shader\"\n",
          "test.txt:3: a shader of the bundle needs a name= for the shader registry of test.txt:2 to list it" },
    };
    for (const RefusalCase& c : cases)
    {
        const std::string message = bundle.Build(c.text);
        EXPECT_EQ(c.message, message) << c.text;
    }
}

// Fetches built-in resources by fixed local IDs, so a resource that is renumbered or renamed in
// the default resources fails here.
TEST(ShaderSources, TheDefaultResourcesCarryTheBuiltinShadersAndMaterials)
{
    DefaultResources loaded;
    // The remaining checks need a bundle that was built and opened, so an error ends the test
    // here.
    ASSERT_EQ("", loaded.Error());

    // The local IDs and names of the engine's table of built-in resources,
    // and the names the texts give.
    struct Row
    {
        // A built-in shader goes by two names: the resource name, which its object carries, and
        // the name its text declares. Number 7, for one, is the object Normal-Diffuse.shader,
        // whose text says Diffuse.
        int localID;
        const char* resourceName;
        const char* shaderName;
    };
    const Row shaders[] = {
        { 6, "Normal-VertexLit.shader", "VertexLit" },
        { 1, "Normal-DiffuseFast.shader", "Diffuse Fast" },
        { 7, "Normal-Diffuse.shader", "Diffuse" },
        { 66, "Internal-BlitCopy.shader", "Hidden/BlitCopy" },
        { 61, "Camera-DepthTexture.shader", "Hidden/Camera-DepthTexture" },
        { 62, "Camera-DepthNormalTexture.shader", "Hidden/Camera-DepthNormalTexture" },
        { 101, "Flare.shader", "FX/Flare" },
        { 105, "Internal-Halo.shader", "Hidden/Internal-Halo" },
        { 200, "Particle Add.shader", "Particles/Additive" },
        { 10101, "Font.shader", "GUI/Text Shader" },
    };
    for (const Row& row : shaders)
    {
        SCOPED_TRACE(row.resourceName);
        Shader* shader = loaded.Get<Shader>(row.localID);
        ASSERT_NE(nullptr, shader);
        EXPECT_STREQ(row.resourceName, shader->NamedObject::GetName());
        // The text in the bundle is parsed again, which shows that it is still a valid shader as
        // well as what it is called.
        EXPECT_EQ(row.shaderName, ParsedName(shader->GetScript()));
    }

    Zorva::Material* diffuse = loaded.Get<Zorva::Material>(10302);
    ASSERT_NE(nullptr, diffuse);
    EXPECT_STREQ("Default-Diffuse.mat", diffuse->NamedObject::GetName());
    // Local ID 7 is Normal-Diffuse.shader in the table above.
    EXPECT_EQ(loaded.Get<Shader>(7)->GetInstanceID(), diffuse->GetShaderReference().GetInstanceID());

    // The default font draws with its own material, on its glyph atlas.
    Zorva::Material* text = loaded.Get<Zorva::Material>(10100);
    // Four resources have to agree: the font 10102 uses the material 10100, which draws with the
    // shader 10101 and the texture 10103.
    Font* font = loaded.Get<Font>(10102);
    ASSERT_NE(nullptr, text);
    ASSERT_NE(nullptr, font);
    EXPECT_STREQ("Arial.ttf", text->NamedObject::GetName());
    EXPECT_EQ(loaded.Get<Shader>(10101)->GetInstanceID(), text->GetShaderReference().GetInstanceID());
    // The font gives its material as an instance ID, so the two are compared by ID.
    EXPECT_EQ(text->GetInstanceID(), font->GetDefaultMaterialInstanceID());
    const ZorvaPropertySheet::TexEnvMap& texEnvs = text->GetSavedProperties().m_TexEnvs;
    // Exactly one texture entry is expected, so begin() below is the atlas.
    ASSERT_EQ(1u, texEnvs.size());
    EXPECT_EQ(loaded.Get<Texture2D>(10103)->GetInstanceID(), texEnvs.begin()->second.m_Texture.GetInstanceID());
}
} // namespace
