// Materials as tables of property values over their shader's defaults, their
// queues, copies and instances, per-draw property blocks and their stored form.
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"

#include <cstring>

#include <gtest/gtest.h>

#include "External/vorlex/Library/intshader.h"
#include "External/vorlex/Library/properties.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Misc/SettingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

using Zorva::Material;

namespace
{
// The tests compare against these values: _Gloss 2, green 0.5, the Transparent queue, which is
// 3000, and two passes.
const char kTinted[] =
    "Shader \"Tests/Tinted\" {\n"
    "Properties {\n"
    "  _Color (\"Color\", Color) = (1, 0.5, 0.25, 1)\n"
    "  _Gloss (\"Gloss\", Float) = 2\n"
    "  _MainTex (\"Base\", 2D) = \"white\" { }\n"
    "}\n"
    "SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { } Pass { } } }\n";
// Shares just _Gloss with kTinted but defaults it to 7 instead of 2, and names no queue, which
// gives 2000. A test that switches between the two shaders can so tell a kept value from a
// default.
const char kOther[] = "Shader \"Tests/Other\" { Properties { _Gloss (\"Gloss\", Float) = 7 } SubShader { Pass { } } }";

int ID(const char* name)
{
    return GetShaderPropertyID(name);
}

class MaterialTest : public ShaderAssetTest
{
protected:
    // CreateFromShader names the material after its shader, which the name checks below rely on.
    Material* NewTinted() { return Track(Material::CreateFromShader(MakeShader(kTinted), 0)); }
};
} // namespace

TEST_F(MaterialTest, FreshMaterialUsesTheDefaultShader)
{
    Material* material = Track(Material::NewMaterial());
    EXPECT_EQ(Shader::GetDefaultShader(), material->GetShader());
    EXPECT_EQ(2000, material->GetRenderQueue());
    EXPECT_EQ(1, material->GetPassCount());
    // The && asks HasProperty only when a sheet exists, so the check passes both without a sheet
    // and with one that lacks _Gloss.
    EXPECT_FALSE(material->HasPropertySheet() && material->HasProperty(ID("_Gloss")));
}

// A material keeps saved values and a live sheet. Setting a declared property reaches both;
// setting an undeclared one reaches only the sheet, which BuildProperties makes anew from the
// saved values.
TEST_F(MaterialTest, DeclaredPropertiesAreSavedUndeclaredLiveUntilTheRebuild)
{
    Material* material = NewTinted();
    EXPECT_EQ("Tests/Tinted", std::string(material->GetName()));
    EXPECT_EQ(3000, material->GetRenderQueue());
    EXPECT_EQ(2, material->GetPassCount());
    EXPECT_FLOAT_EQ(2.0f, material->GetFloat(ID("_Gloss")));
    EXPECT_FLOAT_EQ(0.5f, material->GetColor(ID("_Color")).g);

    material->SetFloat(ID("_Gloss"), 4.0f);
    material->SetFloat(ID("_Undeclared"), 9.0f);
    // at() throws on a missing entry, where operator[] would add one to the material under test.
    EXPECT_FLOAT_EQ(4.0f, material->GetSavedProperties().m_Floats.at(FastPropertyName(ID("_Gloss"))));
    EXPECT_EQ(0u, material->GetSavedProperties().m_Floats.count(FastPropertyName(ID("_Undeclared"))));
    EXPECT_FLOAT_EQ(9.0f, material->GetFloat(ID("_Undeclared")));
    material->BuildProperties();
    EXPECT_FLOAT_EQ(4.0f, material->GetFloat(ID("_Gloss")));
    // The 9 was never saved, so the rebuild dropped it, and reading an unknown float gives 0
    // instead of failing.
    EXPECT_FLOAT_EQ(0.0f, material->GetFloat(ID("_Undeclared")));

    // The saved value survives a shader that declares it, and another's default is not taken over it.
    material->SetShader(MakeShader(kOther));
    // 4 is neither shader's default (2 and 7), so it can only be the saved value. The queue was
    // not customized and follows the new shader from 3000 to 2000.
    EXPECT_FLOAT_EQ(4.0f, material->GetFloat(ID("_Gloss")));
    EXPECT_EQ(2000, material->GetRenderQueue());
}

TEST_F(MaterialTest, TextureSetOnAPropertyWithoutASavedEntryIsNotReturned)
{
    Material* material = NewTinted();
    // The declared default "white" is not handed back as a texture: until one is assigned the
    // getter returns null.
    EXPECT_EQ(nullptr, material->GetTexture(ID("_MainTex")));
    // The scale can be set while no texture is assigned, and it reaches the live value and the
    // saved entry alike.
    material->SetTextureScale(ID("_MainTex"), Vector2f(2.0f, 3.0f));
    EXPECT_EQ(Vector2f(2.0f, 3.0f), material->GetTextureScale(ID("_MainTex")));
    EXPECT_EQ(Vector2f(2.0f, 3.0f), material->GetSavedProperties().m_TexEnvs.at(FastPropertyName(ID("_MainTex"))).m_Scale);
    // An unknown name gives the neutral scale (1, 1) and a null texture.
    EXPECT_EQ(Vector2f(1.0f, 1.0f), material->GetTextureScale(ID("_Missing")));
    EXPECT_EQ(nullptr, material->GetTexture(ID("_Missing")));
}

// Once set, the custom queue belongs to the material: 2500 outlasts another shader, a rebuild, a
// copy from a material whose queue is 3000, and the loss of the shader.
TEST_F(MaterialTest, CustomQueueSurvivesShaderChangesAndCopies)
{
    Material* material = NewTinted();
    material->SetCustomRenderQueue(2500);
    material->SetShader(MakeShader(kOther));
    EXPECT_EQ(2500, material->GetRenderQueue());
    material->BuildProperties();
    EXPECT_EQ(2500, material->GetRenderQueue());
    Material* source = NewTinted();
    material->CopyPropertiesFromMaterial(*source);
    EXPECT_EQ(2500, material->GetRenderQueue());
    // The copy does bring the values: this is the source's 2, not the 7 of the shader in use.
    EXPECT_FLOAT_EQ(2.0f, material->GetFloat(ID("_Gloss")));
    material->SetShader(nullptr);
    EXPECT_EQ(2500, material->GetRenderQueue());

    // Without the custom bit the copy takes its own shader's queue.
    Material* follower = Track(Material::CreateFromShader(MakeShader(kOther), 0));
    follower->CopyPropertiesFromMaterial(*source);
    // The source's 3000 is not taken over; only its property values are.
    EXPECT_EQ(2000, follower->GetRenderQueue());

    // A clone starts without the custom bit.
    Material* clone = Track(Material::CloneMaterial(*material, 0));
    // The order matters. The first clone was taken while the material had no shader and falls to
    // 2000; the second is taken after kTinted is set and gets its 3000. Neither takes the custom
    // 2500.
    material->SetShader(MakeShader(kTinted));
    Material* tintedClone = Track(Material::CloneMaterial(*material, 0));
    EXPECT_EQ(2000, clone->GetRenderQueue());
    EXPECT_EQ(3000, tintedClone->GetRenderQueue());
    EXPECT_FLOAT_EQ(2.0f, tintedClone->GetFloat(ID("_Gloss")));
}

TEST_F(MaterialTest, InstancesCarryOwnersAndNames)
{
    Material* shared = NewTinted();
    shared->SetCustomRenderQueue(2100);
    GameObject* first = static_cast<GameObject*>(Object::Produce<GameObject>());
    GameObject* second = static_cast<GameObject*>(Object::Produce<GameObject>());
    m_Objects.push_back(first->GetInstanceID());
    m_Objects.push_back(second->GetInstanceID());
    // Starts after the setup, so the count of 0 below speaks of the first instance alone.
    LogCapture log;
    Material* instance = Track(Material::InstantiateForOwner(shared, first, true));
    EXPECT_EQ(0u, log.Count());
    EXPECT_EQ("Tests/Tinted (Instance)", std::string(instance->GetName()));
    EXPECT_EQ(first->GetInstanceID(), instance->GetOwner());
    // Unlike a clone, an instance keeps the custom queue: 2100, not the shader's 3000.
    EXPECT_EQ(2100, instance->GetRenderQueue());
    // When the owner already matches, the same material comes back and no second instance is made.
    EXPECT_EQ(instance, Material::InstantiateForOwner(instance, first, true));
    // Outside play mode, an instance made without the no-warning flag is reported.
    SetWorldPlaying(false);
    // The instance belongs to first, so asking for second makes an instance of an instance, and
    // the suffix is added once more.
    Material* again = Track(Material::InstantiateForOwner(instance, second, false));
    // Play mode is restored before the checks, because a failing ASSERT leaves the test at once
    // and would keep it off for later tests.
    SetWorldPlaying(true);
    EXPECT_EQ("Tests/Tinted (Instance) (Instance)", std::string(again->GetName()));
    ASSERT_EQ(1u, log.CountContaining("Instantiating material due to calling renderer.material during edit mode."));
    // The warning points at the new owner, not at the material. The ASSERT above makes sure there
    // is an entry to index.
    EXPECT_EQ(second->GetInstanceID(), log.Entries()[0].instanceID);
    EXPECT_EQ(369, log.Entries()[0].line);
}

TEST_F(MaterialTest, PropertyBlockCapacityAndCorruptKinds)
{
    MaterialPropertyBlock block;
    // An entry is a property ID, a kind and the value, with no padding since each member has four
    // bytes: 12 bytes for a float (kind 0), 24 for a vector (kind 1).
    struct FloatEntry { int32_t id, kind; float value; } floatEntry = { ID("_Gloss"), 0, 5.0f };
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(block.AppendBytes(&floatEntry, sizeof(floatEntry))) << i;
    EXPECT_EQ(192, block.GetUsedBytes());
    // Sixteen entries of 12 bytes use 192. The next one does not fit and is refused whole, so the
    // used count does not move.
    EXPECT_FALSE(block.AppendBytes(&floatEntry, sizeof(floatEntry)));
    EXPECT_EQ(192, block.GetUsedBytes());

    block.Clear();
    struct VectorEntry { int32_t id, kind; float v[4]; };
    const VectorEntry a = { ID("_Color"), 1, { 0.1f, 0.2f, 0.3f, 0.4f } };
    const VectorEntry b = { ID("_Extra"), 1, { 1, 2, 3, 4 } };
    // Kind 7 has no known size, so the entries after it cannot be found and reading ends there.
    // The valid 5 that follows is lost with it: _Gloss keeps its default 2, while the two vectors
    // before it are applied.
    const FloatEntry corrupt = { ID("_Gloss"), 7, 8.0f };
    ASSERT_TRUE(block.AppendBytes(&a, sizeof(a)));
    ASSERT_TRUE(block.AppendBytes(&b, sizeof(b)));
    ASSERT_TRUE(block.AppendBytes(&corrupt, sizeof(corrupt)));
    ASSERT_TRUE(block.AppendBytes(&floatEntry, sizeof(floatEntry)));
    Material* material = NewTinted();
    block.ApplyToMaterial(*material);
    EXPECT_FLOAT_EQ(0.3f, material->GetColor(ID("_Color")).b);
    // The shader does not declare _Extra, yet a block can still set it on the material.
    EXPECT_FLOAT_EQ(4.0f, material->GetColor(ID("_Extra")).a);
    EXPECT_FLOAT_EQ(2.0f, material->GetFloat(ID("_Gloss")));

    // An entry cut off by the used bytes is not read.
    MaterialPropertyBlock cut;
    ASSERT_TRUE(cut.AppendBytes(&a, 16));
    block.Clear();
    cut.ApplyToMaterial(*material);
    EXPECT_FLOAT_EQ(0.3f, material->GetColor(ID("_Color")).b);
    MaterialPropertyBlock cutVector;
    VectorEntry changed = a;
    changed.v[2] = 0.9f;
    // 20 bytes hold the ID, the kind and three of the four floats, so the changed 0.9 lies inside
    // the used bytes. The colour still reads 0.3: an entry is applied whole or not at all.
    ASSERT_TRUE(cutVector.AppendBytes(&changed, 20));
    cutVector.ApplyToMaterial(*material);
    EXPECT_FLOAT_EQ(0.3f, material->GetColor(ID("_Color")).b);
}

TEST_F(MaterialTest, StoredLayoutIsByteExactAndKeepsTheFirstOfARepeatedName)
{
    Material* material = Track(Material::NewMaterial());
    material->SetName("M");
    // Emptied so that the bytes can hold nothing but the three entries set below.
    material->GetSavedProperties().Clear();
    material->GetSavedProperties().m_Floats[FastPropertyName(ID("_Gloss"))] = 1.5f;
    material->GetSavedProperties().m_Colors[FastPropertyName(ID("_Color"))] = ColorRGBAf(1, 0, 0, 1);
    ZorvaTexEnv texEnv;
    texEnv.m_Scale = Vector2f(2, 2);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName(ID("_MainTex"))] = texEnv;

    StreamBuilder expected;
    // An empty reference takes two zero words, the file ID and the path ID.
    expected.String("M").Int(0).Int(0);                                  // m_Name, m_Shader
    expected.Int(1).String("_MainTex").Int(0).Int(0)                     // m_TexEnvs: m_Texture
        .Float(2).Float(2).Float(0).Float(0);                            // m_Scale, m_Offset
    expected.Int(1).String("_Gloss").Float(1.5f);                        // m_Floats
    expected.Int(1).String("_Color").Float(1).Float(0).Float(0).Float(1);  // m_Colors
    EXPECT_EQ(expected.Get(), WriteFields(*material));

    StreamBuilder repeated;
    // The three zeros after the name are the two words of m_Shader and the count of an empty
    // m_TexEnvs; the last zero is the count of m_Colors.
    repeated.String("R").Int(0).Int(0).Int(0)
        .Int(2).String("_Gloss").Float(3).String("_Gloss").Float(4)
        .Int(0);
    Material* read = Track(Material::NewMaterial());
    ASSERT_TRUE(LoadFields(*read, repeated.Get()));
    EXPECT_EQ("R", std::string(read->GetName()));
    ASSERT_EQ(1u, read->GetSavedProperties().m_Floats.size());
    // Of the two _Gloss entries, 3 and then 4, the first is kept and the later one ignored.
    EXPECT_FLOAT_EQ(3.0f, read->GetSavedProperties().m_Floats.begin()->second);
    // Loading fills the saved properties only; the live sheet is not built by it.
    EXPECT_FALSE(read->HasPropertySheet());

    const std::vector<FieldNode> fields = TypeTreeFields(*material);
    ASSERT_EQ(3u, fields.size());
    EXPECT_EQ("m_Shader", fields[1].name);
    EXPECT_EQ("PPtr<Shader>", fields[1].type);
    EXPECT_EQ("ZorvaPropertySheet", fields[2].type);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<std::string>{ "m_TexEnvs", "m_Floats", "m_Colors" }),
              FieldNames(TypeTreeFields(*material, "m_SavedProperties")));

    // The versions: the material's 3, its saved properties' 2; a texture
    // property's record holds its texture, scale and offset in that order.
    TypeTree tree;
    GenerateTypeTree(*material, tree);
    EXPECT_EQ(3, tree.m_Version);
    const TypeTree* saved = FindTypeTreeByPath(tree, "m_SavedProperties");
    ASSERT_NE(nullptr, saved);
    EXPECT_EQ(2, saved->m_Version);
    // The path runs through the map's Array and its data pair to second, the value stored under
    // each name.
    const TypeTree* texEnvNode = FindTypeTreeByPath(tree, "m_SavedProperties.m_TexEnvs.Array.data.second");
    ASSERT_NE(nullptr, texEnvNode);
    EXPECT_EQ("ZorvaTexEnv", texEnvNode->m_Type);
    std::vector<std::string> texEnvFields;
    for (const TypeTree& child : texEnvNode->m_Children)
        texEnvFields.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ((std::vector<std::string>{ "m_Texture:PPtr<Texture>", "m_Scale:Vector2f", "m_Offset:Vector2f" }),
              texEnvFields);
}

TEST_F(MaterialTest, RegistryStoredLayout)
{
    Shader* a = MakeShader(kOther);
    m_Mapper->AddShader(a, "Tests/Other");
    const Bytes bytes = WriteFields(*m_Mapper);
    StreamBuilder expected;
    // One entry: the reference first, then the name. Without a file the instance ID takes the
    // place of the file ID, and the path ID is 0.
    expected.Int(1).Int(a->GetInstanceID()).Int(0).String("Tests/Other");
    EXPECT_EQ(expected.Get(), bytes);
    const std::vector<FieldNode> fields = TypeTreeFields(*m_Mapper);
    ASSERT_EQ(1u, fields.size());
    EXPECT_EQ("NameToObjectMap", fields[0].type);
}
