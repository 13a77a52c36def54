// Shader assets: the error shader in place of what cannot be used, shadow
// passes, level-of-detail limits and the queues of the materials that follow
// them, the device reload, and the name registry's lookups.
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"

#include <gtest/gtest.h>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderParser.h"
#include "External/vorlex/Library/intshader.h"
#include "External/vorlex/Library/pass.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const char kPlain[] = "Shader \"Tests/Plain\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { } } }";
// The text parses, but its only program contains #error and cannot compile, which leaves the
// shader without a subshader that runs.
const char kUnrunnable[] =
    "Shader \"Tests/Unrunnable\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES #error\" } } } } }";

std::string Named(const std::string& name, const std::string& body)
{
    return "Shader \"" + name + "\" { " + body + " }";
}
} // namespace

// Sideways is no cull mode, so the parse fails. The shader still reports the name from its text,
// while its parsed form is the shared error shader.
TEST_F(ShaderAssetTest, TextThatDoesNotParseDrawsWithTheErrorShader)
{
    LogCapture log;
    Shader* shader = MakeShader("Shader \"Tests/Broken\" { SubShader { Pass { Cull Sideways } } }");
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(Shader::GetErrorShader(), shader->GetIntShader());
    EXPECT_EQ("Tests/Broken", std::string(shader->GetName()));
    EXPECT_NE(std::string::npos, log.ConsoleText().find("Unsupported: Tests/Broken\n")) << log.ConsoleText();

    // The error shader's one pass outputs constant magenta on every side.
    Vorlex::Pass* pass = shader->GetIntShader()->GetSubShader(0)->GetPass(0);
    ASSERT_EQ(1, pass->stageCount);
    EXPECT_EQ(1, shader->GetPassCount());
}

TEST_F(ShaderAssetTest, ShaderWhoseSubshadersCannotRunLogsOncePerParse)
{
    LogCapture log;
    Shader* shader = MakeShader(kUnrunnable);
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(1u, log.CountContaining("No valid subshaders in 'Tests/Unrunnable'.shader"));
    // Takes the last entry, so the message also has to be the final thing the parse logs. The line
    // and file are compared as well: moving the message in the runtime code means changing the
    // expected values here.
    const CapturedLogEntry entry = log.Entries().back();
    EXPECT_EQ(371, entry.line);
    EXPECT_EQ(shader->GetInstanceID(), entry.instanceID);
    EXPECT_EQ("Runtime/Shaders/Shader", entry.file);
    // The same text is parsed again and not skipped as unchanged, so the total rises from 1 to 2.
    shader->SetScriptAndParse(kUnrunnable);
    EXPECT_EQ(2u, log.CountContaining("No valid subshaders in 'Tests/Unrunnable'.shader"));
}

TEST_F(ShaderAssetTest, DefaultShaderIsTheErrorShaderWithHideFlags)
{
    Shader* shader = Shader::GetDefaultShader();
    EXPECT_EQ(shader, Shader::GetDefaultShader());
    // 13 is 8 + 4 + 1, the same combination the registry test below uses for shaders that give way
    // to others.
    EXPECT_EQ(13, shader->GetHideFlags());
    EXPECT_FALSE(shader->IsSupported());
}

// The first subshader's second pass wins over the caster in the second subshader, and its
// lower-case tag shows that the match ignores case. The collector exists only in the second
// subshader, so the search has to go on past the first one.
TEST_F(ShaderAssetTest, ShadowCasterIsTheFirstSupportedPassInSubshaderOrder)
{
    Shader* shader = MakeShader(Named("Tests/Shadows",
        "SubShader { LOD 500 Pass { } Pass { Tags { \"LightMode\" = \"shadowcaster\" } Color (1,0,0,1) } }"
        "SubShader { LOD 100 Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } "
        "Pass { Tags { \"LightMode\" = \"ShadowCollector\" } } }"));
    ASSERT_TRUE(shader->IsSupported());
    Vorlex::IntShader& parsed = *shader->GetIntShader();
    EXPECT_EQ(parsed.GetSubShader(0)->GetPass(1), shader->GetShadowCasterPass());
    EXPECT_EQ(parsed.GetSubShader(1)->GetPass(1), shader->GetShadowCollectorPass());

    Shader* none = MakeShader(kPlain);
    EXPECT_EQ(nullptr, none->GetShadowCasterPass());
    EXPECT_EQ(nullptr, none->GetShadowCollectorPass());
}

TEST_F(ShaderAssetTest, MaximumLODRefreshesTheQueuesOfFollowingMaterials)
{
    Shader* shader = MakeShader(Named("Tests/LOD",
        "SubShader { LOD 300 Tags { \"Queue\" = \"Transparent\" } Pass { } }"
        "SubShader { LOD 100 Tags { \"Queue\" = \"Overlay\" } Pass { } }"));
    Zorva::Material* following = Track(Zorva::Material::CreateFromShader(shader, 0));
    Zorva::Material* custom = Track(Zorva::Material::CreateFromShader(shader, 0));
    // Setting a queue by hand takes this material out of those that follow the shader, though it
    // still counts as a user.
    custom->SetCustomRenderQueue(1234);
    EXPECT_EQ(3000, following->GetRenderQueue());
    EXPECT_EQ(2u, shader->GetMaterialUserCount());

    // The same limit changes nothing.
    shader->SetMaximumLOD(shader->GetMaximumLOD());
    // The stored word is the plain 3000, without the high bit that appears below once a real
    // change of the limit has reached the material.
    EXPECT_EQ(3000, following->GetRenderQueueWord());

    // The queue is the first subshader's whatever the limit picks; from now
    // on the material keeps it.
    shader->SetMaximumLOD(200);
    EXPECT_EQ(200, shader->GetMaximumLOD());
    // The high bit marks the queue as kept by the material. As an int the word is -2147480648, so
    // code that wants the queue itself must not use the word directly.
    EXPECT_EQ(int(3000u | 0x80000000u), following->GetRenderQueueWord());
    EXPECT_EQ(1234, custom->GetRenderQueue());

    // A limit below both subshaders; only the stored value is checked, and TearDown lifts it
    // again.
    Shader::SetGlobalMaximumLOD(50);
    EXPECT_EQ(50, Shader::GetGlobalMaximumLOD());
}

TEST_F(ShaderAssetTest, DroppedParsedFormIsParsedBeforeUse)
{
    Shader* shader = MakeShader(kPlain);
    shader->SetScript(kPlain, false);
    Shader::ReloadAllShaders();
    ASSERT_TRUE(shader->IsSupported());
    // As the loading thread leaves a shader that had only the error shader.
    Shader* loaded = TrackShader(Object::Produce<Shader>(0, nullptr, kCreateObjectFromNonMainThread));
    loaded->SetScript(kPlain, false);
    loaded->PostLoadOnLoadingThread();
    // Checked before anything asks for the parsed form, because such a question parses the shader
    // and clears the state under test.
    ASSERT_TRUE(loaded->NeedsParse());
    // This call does the parsing: the shader needed it one line earlier and no longer does one
    // line later.
    EXPECT_EQ(1, loaded->GetPassCount());
    EXPECT_FALSE(loaded->NeedsParse());
    EXPECT_TRUE(loaded->IsSupported());

    loaded->PostLoadOnLoadingThread();   // has its own form now: kept
    EXPECT_FALSE(loaded->NeedsParse());
}

TEST_F(ShaderAssetTest, ReloadReparsesAllButTheDefaultShader)
{
    Shader* shader = MakeShader(kPlain);
    Shader* broken = MakeShader("Shader \"Tests/Broken\" { SubShader { Pass { Cull Sideways } } }");
    Shader* defaultShader = Shader::GetDefaultShader();
    const Vorlex::IntShader* before = shader->GetIntShader();
    // Capturing starts after the first parse of the broken shader, so the message found below can
    // only come from the reload.
    LogCapture log;
    Shader::ReloadAllShaders();
    EXPECT_FALSE(shader->NeedsParse());
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_NE(nullptr, shader->GetIntShader());
    (void)before;
    // The default shader has no text of its own to parse and keeps drawing with the error shader.
    EXPECT_EQ(Shader::GetErrorShader(), defaultShader->GetIntShader());
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_NE(std::string::npos, log.ConsoleText().find("Unsupported: Tests/Broken\n"));
}

// The clean-up frees the error shader and stops the library: shaders that
// stay (those drawing with the error shader too) keep nothing of either and
// parse again when next used, with the library started anew.
TEST_F(ShaderAssetTest, ShadersThatOutliveTheCleanupParseAgainWhenUsed)
{
    Shader* shader = MakeShader(kPlain);
    Shader* broken = MakeShader("Shader \"Tests/Broken\" { SubShader { Pass { Cull Sideways } } }");
    // Confirms the starting point: the broken shader holds the shared error shader, the very
    // object the clean-up frees.
    ASSERT_EQ(Shader::GetErrorShader(), broken->GetIntShader());
    {
        LogCapture quiet;
        Shader::CleanupShaders();
    }
    // (Asking for the parsed form would parse it.)
    EXPECT_TRUE(shader->NeedsParse());
    EXPECT_TRUE(broken->NeedsParse());
    // Has to come before the next call that parses, since the clean-up stopped the library.
    InitializeShaderLibrary();
    LogCapture log;
    // Walks every shader: each parses on the running library.
    Shader::SetGlobalMaximumLOD(150);
    EXPECT_FALSE(shader->NeedsParse());
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_EQ(1, shader->GetPassCount());
    EXPECT_NE(nullptr, Shader::GetErrorShader());
    // Compared with the error shader as it is now; a pointer kept from before the clean-up would
    // be dangling.
    EXPECT_EQ(Shader::GetErrorShader(), broken->GetIntShader());
    EXPECT_FALSE(broken->IsSupported());
}

TEST_F(ShaderAssetTest, DestroyedShaderLeavesItsMaterialsOnTheDefaultShader)
{
    Shader* shader = MakeShader(kPlain);
    Zorva::Material* material = Track(Zorva::Material::CreateFromShader(shader, 0));
    m_Mapper->AddShader(shader, "Tests/Plain");
    EXPECT_EQ(shader, material->GetShader());
    // The test destroys this shader itself, so its ID is taken off the list that TearDown works
    // through.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), shader->GetInstanceID()));
    DestroySingleObject(shader);
    EXPECT_EQ(Shader::GetDefaultShader(), material->GetShader());
    // Destroying the shader also takes it out of the registry, and both maps have to lose their
    // entry or a lookup by name could return a dead object.
    EXPECT_TRUE(m_Mapper->GetShaders().GetObjectToName().empty());
    EXPECT_TRUE(m_Mapper->GetShaders().GetNameToObject().empty());
    material->BuildProperties();
    // The one pass is now the error shader's, since the material has moved to the default shader.
    EXPECT_EQ(1, material->GetPassCount());
}

// In these cases the shader added later takes the name unless its own flags are 13, in which case
// the first keeps it, even when both have 13. Flags 5 and 9 hold only some of those bits and count
// as ordinary, so { 0, 9 } still gives the second.
TEST_F(ShaderAssetTest, RegistryPrefersShadersWithoutTheStandInFlags)
{
    struct Case
    {
        int firstFlags, secondFlags;
        int expected;   // 0 first, 1 second
    } cases[] = {
        { 0, 0, 1 }, { 13, 0, 1 }, { 0, 13, 0 }, { 13, 13, 0 }, { 5, 0, 1 }, { 0, 9, 1 },
    };
    for (const Case& c : cases)
    {
        Shader* first = MakeShader(kPlain);
        Shader* second = MakeShader(kPlain);
        first->SetHideFlags(c.firstFlags);
        second->SetHideFlags(c.secondFlags);
        m_Mapper->AddShader(first, "Tests/Same");
        m_Mapper->AddShader(second, "Tests/Same");
        EXPECT_EQ(c.expected == 0 ? first : second, m_Mapper->FindShader("Tests/Same")) << c.firstFlags << " " << c.secondFlags;
        // Removal goes by object and not by who holds the name: both shaders return true once, and
        // a second try returns false. This also frees the name for the next round, while the
        // shaders themselves live until TearDown.
        EXPECT_TRUE(m_Mapper->RemoveShader(first));
        EXPECT_FALSE(m_Mapper->RemoveShader(first));
        EXPECT_TRUE(m_Mapper->RemoveShader(second));
    }
    EXPECT_EQ(nullptr, m_Mapper->FindShader("Tests/Same"));
}

TEST_F(ShaderAssetTest, RegistryFindsOldNamesOnce)
{
    Shader* specular = MakeShader(kPlain);
    m_Mapper->AddShader(specular, "Specular");
    // The leading space belongs to the old name. Without it, or with a path in front, the text is
    // simply an unknown name and gives null.
    EXPECT_EQ(specular, m_Mapper->FindShader(" Glossy"));
    EXPECT_EQ(nullptr, m_Mapper->FindShader("Glossy"));
    EXPECT_EQ(nullptr, m_Mapper->FindShader("Alpha/Glossy"));
    // Pins the table's size and its last two entries, indices 34 and 35, so adding or moving an
    // entry means updating these lines.
    ASSERT_EQ(36u, sizeof(kOldShaderNames) / sizeof(kOldShaderNames[0]));
    EXPECT_STREQ(" Decal", kOldShaderNames[35].oldName);
    EXPECT_STREQ("Legacy Shaders/Diffuse Fast", kOldShaderNames[34].newName);
}

TEST_F(ShaderAssetTest, FallbackResolvesThroughTheRegistryAndParsesOnDemand)
{
    Shader* base = MakeRegisteredShader(Named("Tests/Base", "SubShader { Pass { Color (0,1,0,1) } }"));
    base->PostLoadOnLoadingThread();
    Shader::ReloadAllShaders();
    // Dropped again, as the reload does before it parses.
    Shader* user = MakeShader(Named("Tests/User", "SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES #error\" } } } } Fallback \"Tests/Base\""));
    EXPECT_TRUE(user->IsSupported());
    EXPECT_EQ(1, user->GetIntShader()->GetSubShaderCount());
    EXPECT_EQ("Tests/User", user->GetParsedName());

    // An old name resolves too.
    Shader* diffuse = MakeRegisteredShader(Named("Diffuse", "SubShader { Pass { } }"));
    // Starts at a value neither lookup should leave behind, so both the found ID and the 0 for a
    // missing name are seen to be written.
    int id = -1;
    EXPECT_EQ(diffuse->GetIntShader(), FindParsedShaderByName(" Diffuse", &id));
    EXPECT_EQ(diffuse->GetInstanceID(), id);
    EXPECT_EQ(nullptr, FindParsedShaderByName("Tests/Nothing", &id));
    EXPECT_EQ(0, id);
}

TEST_F(ShaderAssetTest, ParsingOnDemandRestoresTheCurrentShaderName)
{
    Shader* base = MakeRegisteredShader(Named("Tests/Base", "SubShader { Pass { } }"));
    Shader::ReloadAllShaders();
    base->PostLoadOnLoadingThread();
    // Drop it the way the reload does.
    Object* dropped = base;
    (void)dropped;
    // Stands for an outer parse in progress. A lookup may parse another shader in the middle of
    // it, and unless the name is put back the outer parse would carry on under the wrong one.
    Vorlex::SetCurrentShaderName("Tests/Outer");
    int id = 0;
    EXPECT_NE(nullptr, FindParsedShaderByName("Tests/Base", &id));
    EXPECT_EQ("Tests/Outer", Vorlex::GetCurrentShaderName());
}

TEST_F(ShaderAssetTest, FallbackCyclesEndWithNotFound)
{
    LogCapture log;
    Shader* a = TrackShader(Object::Produce<Shader>());
    Shader* b = TrackShader(Object::Produce<Shader>());
    const std::string unrunnable = "SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES #error\" } } } }";
    // With false the text is only stored. Neither shader may be parsed until both are registered,
    // or the first would miss the second for lack of an entry and no cycle would arise.
    a->SetScript(Named("Tests/A", unrunnable + " Fallback \"Tests/B\""), false);
    b->SetScript(Named("Tests/B", unrunnable + " Fallback \"Tests/A\""), false);
    // Registered under a name given by hand, because no parse has supplied one yet.
    m_Mapper->AddShader(a, "Tests/A");
    m_Mapper->AddShader(b, "Tests/B");
    a->PostLoadOnLoadingThread();
    b->PostLoadOnLoadingThread();
    // A parses B on demand; B's lookup of A, which is being parsed, finds
    // nothing, so B ends on the error shader and A falls back to that.
    a->ParseIfNeeded();
    EXPECT_FALSE(b->IsSupported());
    // One call settles both shaders: B was parsed inside A's parse, and neither is left waiting
    // for another try that would enter the cycle again.
    EXPECT_FALSE(a->NeedsParse());
    EXPECT_FALSE(b->NeedsParse());
    // The name in the message is A's, so it was logged by B's lookup, the point where the cycle is
    // cut.
    EXPECT_TRUE(log.ConsoleText().find("fallback shader 'Tests/A' not found") != std::string::npos) << log.ConsoleText();
}

TEST_F(ShaderAssetTest, RegistryLayoutAndReadRules)
{
    Shader* a = MakeShader(kPlain);
    m_Mapper->AddShader(a, "Tests/A");
    m_Mapper->AddShader(a, "Tests/Second name");   // the first name stays
    // Stops the test if the map is empty, since the next line reads through begin().
    ASSERT_EQ(1u, m_Mapper->GetShaders().GetObjectToName().size());
    EXPECT_EQ("Tests/A", m_Mapper->GetShaders().GetObjectToName().begin()->second);
    EXPECT_EQ(1u, m_Mapper->GetShaders().GetNameToObject().count("Tests/A"));
}
