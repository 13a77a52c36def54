// The shader references the reference passes see: a shader's dependencies
// and fallback (reported, never stored), a material's shader and the
// registry's entries; and what unloading unused assets keeps because of them.
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "External/vorlex/Library/intshader.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Misc/SettingsTestSupport.h"
#include "Tests/Support/RecordingIDFunctor.h"

using Zorva::Material;

namespace
{
const char kBase[] = "Shader \"Tests/Base\" { SubShader { Pass { } } }";
const char kBillboard[] = "Shader \"Tests/Billboard\" { SubShader { Pass { Cull Off } } }";
const char kUnused[] = "Shader \"Tests/Unused\" { SubShader { Pass { } } }";
// Its own subshader cannot run, so it draws with its fallback's.
const char kUser[] =
    "Shader \"Tests/User\" {\n"
    "SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES #error\" } } } }\n"
    "Dependency \"BillboardShader\" = \"Tests/Billboard\"\n"
    "Dependency \"Missing\" = \"Tests/Nowhere\"\n"
    "Fallback \"Tests/Base\"\n"
    "}\n";

class ShaderReferenceTest : public ShaderAssetTest
{
protected:
    static std::vector<int> Seen(Object& object)
    {
        RecordingIDFunctor seen;
        ReferenceRemapTransfer pass(&seen, 0, false);
        object.TransferRemap(pass);
        return seen.ids;
    }
};
} // namespace

TEST_F(ShaderReferenceTest, AShaderReportsItsDependenciesAndFallbackWithoutStoringThem)
{
    Shader* base = MakeRegisteredShader(kBase);
    Shader* billboard = MakeRegisteredShader(kBillboard);
    Shader* user = MakeRegisteredShader(kUser);
    ASSERT_TRUE(user->IsSupported());
    const Bytes stored = WriteFields(*user);

    // "usedScriptsPPtrHack" (the fallback, then the dependency found), then "m_Fallback".
    EXPECT_EQ((std::vector<int>{ base->GetInstanceID(), billboard->GetInstanceID(), base->GetInstanceID() }),
              Seen(*user));
    // Neither is a stored field, and a pass that writes back changes nothing.
    EXPECT_EQ((std::vector<std::string>{ "m_Name", "m_Script", "m_PathName" }), FieldNames(TypeTreeFields(*user)));
    std::vector<InstanceIDRemapPair> table = { { base->GetInstanceID(), 1 }, { billboard->GetInstanceID(), 3 } };
    std::sort(table.begin(), table.end());
    RemapObjectReferences(*user, table, 0);
    EXPECT_EQ(stored, WriteFields(*user));
    EXPECT_EQ((std::vector<int>{ base->GetInstanceID(), billboard->GetInstanceID(), base->GetInstanceID() }),
              Seen(*user));

    // A shader without either reports nothing; one whose fallback is not
    // registered a null fallback; a reloaded one the same as before.
    EXPECT_EQ(std::vector<int>(), Seen(*base));
    Shader* orphan = MakeShader("Shader \"Tests/Orphan\" { SubShader { Pass { } } Fallback \"Tests/Nowhere\" }");
    EXPECT_EQ(std::vector<int>{ 0 }, Seen(*orphan));
    Shader::ReloadAllShaders();
    EXPECT_EQ((std::vector<int>{ base->GetInstanceID(), billboard->GetInstanceID(), base->GetInstanceID() }),
              Seen(*user));
}

TEST_F(ShaderReferenceTest, MaterialAndRegistryReferencesGoThroughTheSharedRemap)
{
    Shader* base = MakeRegisteredShader(kBase);
    Shader* billboard = MakeRegisteredShader(kBillboard);
    Material* material = Track(Material::CreateFromShader(base, 0));
    EXPECT_EQ((std::vector<int>{ base->GetInstanceID() }), Seen(*material));
    // The registry's entries in ascending reference order.
    std::vector<int> entries = { base->GetInstanceID(), billboard->GetInstanceID() };
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, Seen(*m_Mapper));

    // A pass that writes back moves the material to the other shader; the
    // registry is shown its entries but keeps them.
    std::vector<InstanceIDRemapPair> table = { { base->GetInstanceID(), billboard->GetInstanceID() },
                                               { billboard->GetInstanceID(), base->GetInstanceID() } };
    std::sort(table.begin(), table.end());
    RemapObjectReferences(*material, table, 0);
    EXPECT_EQ(billboard->GetInstanceID(), material->GetShaderReference().GetInstanceID());
    RemapObjectReferences(*m_Mapper, table, 0);
    EXPECT_EQ(base, m_Mapper->FindShader("Tests/Base"));
    EXPECT_EQ(billboard, m_Mapper->FindShader("Tests/Billboard"));
}

TEST_F(ShaderReferenceTest, UnloadingUnusedAssetsKeepsTheFallbackAndDependenciesOfAKeptShader)
{
    Shader* base = MakeRegisteredShader(kBase);
    Shader* billboard = MakeRegisteredShader(kBillboard);
    Shader* unused = MakeRegisteredShader(kUnused);
    Shader* user = MakeRegisteredShader(kUser);
    Material* material = Track(Material::CreateFromShader(user, 0));
    material->SetHideFlags(4);   // kept alive: a root of the collection
    const int unusedID = unused->GetInstanceID();

    GarbageCollectSharedAssets(true);
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(unusedID));
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), unusedID));
    for (Shader* kept : { base, billboard, user })
        EXPECT_EQ(kept, Object::FindInstanceInMemory(kept->GetInstanceID())) << kept->GetName();
    // The destroyed shader left the registry; the others are still found.
    EXPECT_EQ(nullptr, m_Mapper->FindShader("Tests/Unused"));
    EXPECT_EQ(base, m_Mapper->FindShader("Tests/Base"));
}
