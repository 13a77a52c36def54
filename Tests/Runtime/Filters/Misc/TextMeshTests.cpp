// Text meshes: the mesh built from the layout, rebuilt only on change, the
// renderer given the mesh when one is added or after loading, and the mesh
// going with the component.
#include <gtest/gtest.h>

#include <map>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

namespace
{
// The mesh renderers' own hook, with the hand-overs each renderer received counted.
TextMeshRendererHooks gRendererHooks = {};
// The key is the component's address, which a later test may reuse, so SetUp empties the map.
// Reading a renderer that was never given a mesh yields 0.
std::map<Component*, int> gAssignments;

// Counts first and then forwards to the hook that was installed before, so the renderer really
// receives its mesh while the count is kept. With no earlier hook the call is only counted.
void CountedSetSharedMesh(Component& renderer, Mesh* mesh)
{
    ++gAssignments[&renderer];
    if (gRendererHooks.setSharedMesh != nullptr)
        gRendererHooks.setSharedMesh(renderer, mesh);
}

Mesh* SharedMeshOf(MeshRenderer& renderer)
{
    return renderer.GetSharedMesh();
}

// The one scene start-up of this program (its font and layout tests too).
const bool gEnvironment = AddSceneTestEnvironment(nullptr);

class TextMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The setter returns the hooks it replaces; they are kept both for forwarding and for
        // TearDown. This comes before any component exists, so no hand-over goes uncounted.
        previousHooks = SetTextMeshRendererHooks(TextMeshRendererHooks{ &CountedSetSharedMesh });
        gRendererHooks = previousHooks;
        gAssignments.clear();
        font = NewPixelFont();
        go = NewGameObject("Label");
        // Activated before components are added, because an inactive object's text mesh does not
        // hand its mesh to a renderer.
        go->Activate();
    }
    void TearDown() override
    {
        // The object goes before the font its text mesh refers to, and the hooks are put back
        // last, once no component of this test is left to use them.
        DestroyGameObjectAndComponents(go);
        DestroyTestFont(font);
        SetTextMeshRendererHooks(previousHooks);
    }

    TextMesh* AddTextMesh()
    {
        TextMesh* textMesh = Object::Produce<TextMesh>();
        textMesh->Reset();
        // The font is set before the component joins the object, so the text mesh already has it
        // when it is added. The object then destroys the component in TearDown.
        textMesh->SetFont(PPtr<Font>(font));
        go->AddComponentInternal(textMesh);
        return textMesh;
    }
    MeshRenderer* AddRenderer()
    {
        MeshRenderer* renderer = Object::Produce<MeshRenderer>();
        renderer->Reset();
        // Adding the renderer sends the message on which a text mesh already on the object hands
        // over its mesh, so whether AddTextMesh or this runs first matters.
        go->AddComponentInternal(renderer);
        return renderer;
    }

    TextMeshRendererHooks previousHooks;
    Font* font = nullptr;
    GameObject* go = nullptr;
};
} // namespace

TEST_F(TextMeshTest, DefaultsAndStoredForm)
{
    TextMesh* textMesh = AddTextMesh();
    EXPECT_EQ(textMesh->GetCharacterSize(), 1.0f);
    EXPECT_EQ(textMesh->GetLineSpacing(), 1.0f);
    EXPECT_EQ(textMesh->GetTabSize(), 4.0f);
    EXPECT_EQ(textMesh->GetAnchor(), 0);
    std::vector<std::string> fields;
    for (const SerializedField& field : SerializedFields(*textMesh))
        fields.push_back(field.name + " " + field.type);
    // Names, types and order are all compared, so renaming, retyping or moving a stored field
    // fails here.
    EXPECT_EQ(fields, (std::vector<std::string>{ "m_GameObject PPtr<GameObject>", "m_Text string", "m_OffsetZ float",
                                                 "m_CharacterSize float", "m_LineSpacing float", "m_Anchor SInt16",
                                                 "m_Alignment SInt16", "m_TabSize float", "m_FontSize int",
                                                 "m_FontStyle int", "m_Font PPtr<Font>" }));
}

TEST_F(TextMeshTest, RebuildsOnlyOnChange)
{
    TextMesh* textMesh = AddTextMesh();
    // Taken after creation, so the checks below count only the rebuilds the setters cause.
    const int start = textMesh->GetRebuildCount();
    textMesh->SetText("ab");
    EXPECT_EQ(textMesh->GetRebuildCount(), start + 1);
    textMesh->SetText("ab");
    textMesh->SetFont(PPtr<Font>(font));
    textMesh->SetOffsetZ(0);
    textMesh->SetAlignment(0);
    textMesh->SetAnchor(0);
    // Character size 1, line spacing 1 and tab size 4 are the defaults, so these calls change
    // nothing even though the test has not set them before.
    textMesh->SetCharacterSize(1);
    textMesh->SetLineSpacing(1);
    textMesh->SetTabSize(4);
    textMesh->SetFontSize(0);
    textMesh->SetFontStyle(0);
    EXPECT_EQ(textMesh->GetRebuildCount(), start + 1) << "the same values again rebuild nothing";
    // Seven real changes, one rebuild each: start + 1 from the first text plus 7 gives start + 8.
    textMesh->SetText("abc");
    textMesh->SetOffsetZ(1);
    textMesh->SetAlignment(1);
    textMesh->SetAnchor(4);
    textMesh->SetCharacterSize(2);
    textMesh->SetLineSpacing(2);
    textMesh->SetTabSize(2);
    EXPECT_EQ(textMesh->GetRebuildCount(), start + 8);
    // Three characters with four vertices each.
    EXPECT_EQ(textMesh->GetMesh()->GetVertexCount(), 12u);
}

TEST_F(TextMeshTest, BitmapFontsAreATenthOfTheirPixels)
{
    TextMesh* textMesh = AddTextMesh();
    textMesh->SetText("a");
    const Mesh& mesh = *textMesh->GetMesh();
    ASSERT_EQ(mesh.GetVertexCount(), 4u);
    // At a tenth of a unit per pixel, x = 0.5 is 5 pixels, and y = -0.2 and -0.8 lie 2 and 8
    // pixels below the origin.
    EXPECT_FLOAT_EQ(mesh.GetVertices()[1].x, 0.5f);
    EXPECT_FLOAT_EQ(mesh.GetVertices()[1].y, -0.2f);
    EXPECT_FLOAT_EQ(mesh.GetVertices()[2].y, -0.8f);
    EXPECT_EQ(mesh.GetUV()[0], Vector2f(0, 0.75f));
    EXPECT_EQ(mesh.GetTotalIndexCount(), 6u);

    // A grid font's cells are one unit each at character size 1.
    Font* grid = NewGridFont();
    textMesh->SetFont(PPtr<Font>(grid));
    textMesh->SetText("AB");
    EXPECT_FLOAT_EQ(textMesh->GetMesh()->GetVertices()[1].x, 1.0f);
    // Vertex 4 is the first of the second character's quad, so its x shows how far A advanced.
    EXPECT_FLOAT_EQ(textMesh->GetMesh()->GetVertices()[4].x, 1.0f) << "A advances its own factor 0.5 x 2";
    // Tabs are tab size x the font's tab unit (character 9: 2 units) x scale.
    textMesh->SetText("\tB");
    // Tab size 4 x 2 units x scale 1 = 8.
    EXPECT_FLOAT_EQ(textMesh->GetMesh()->GetVertices()[0].x, 8.0f);
    // The text mesh gets the fixture's font back before the grid font is destroyed, so it never
    // refers to a dead one.
    textMesh->SetFont(PPtr<Font>(font));
    DestroyTestFont(grid);
}

TEST_F(TextMeshTest, MiddleCenterIsCenteredOnTheOrigin)
{
    TextMesh* textMesh = AddTextMesh();
    textMesh->SetOffsetZ(-3.0f);
    // Anchor 4 centres the text in both x and y; the z offset moves it independently of the
    // anchor.
    textMesh->SetAnchor(4);
    textMesh->SetText("ab\nW");
    const AABB& bounds = textMesh->GetMesh()->GetBounds();
    EXPECT_FLOAT_EQ(bounds.GetCenter().x, 0.0f);
    EXPECT_FLOAT_EQ(bounds.GetCenter().y, 0.0f);
    EXPECT_FLOAT_EQ(bounds.GetCenter().z, -3.0f);
    // An extent is half a size: 11 pixels are 1.1 units, giving 0.55, and 2 x 12 pixels are 2.4
    // units, giving 1.2.
    EXPECT_FLOAT_EQ(bounds.GetExtent().x, 0.55f) << "ab is 11 pixels wide";
    EXPECT_FLOAT_EQ(bounds.GetExtent().y, 1.2f) << "two lines of 12";
    // The newline is a code unit too, so the four units of the text give 4 x 4 = 16.
    EXPECT_EQ(textMesh->GetMesh()->GetSubMesh(0).vertexCount, 16u) << "every code unit's four vertices";
}

TEST_F(TextMeshTest, RendererTakesTheMesh)
{
    // Added after the text mesh: the message hands it the mesh.
    TextMesh* textMesh = AddTextMesh();
    MeshRenderer* renderer = AddRenderer();
    EXPECT_EQ(SharedMeshOf(*renderer), textMesh->GetMeshIfCreated());
    // Needed beside the equality above, which two null pointers would also pass.
    EXPECT_NE(SharedMeshOf(*renderer), nullptr);

    // Inactive: rebuilt by setters, not attached until loaded while active.
    go->Deactivate(0);
    // The mesh is taken away by hand, so that a later hand-over to this renderer can be seen.
    renderer->SetSharedMesh(PPtr<Mesh>());
    MeshRenderer* second = AddRenderer();
    EXPECT_EQ(SharedMeshOf(*second), nullptr);
    textMesh->AttachMeshToRenderer();
    EXPECT_EQ(SharedMeshOf(*renderer), nullptr);
    go->Activate();
    // From here the count covers PostLoad alone.
    gAssignments.clear();
    textMesh->PostLoad(0);
    EXPECT_EQ(SharedMeshOf(*renderer), textMesh->GetMeshIfCreated());
    EXPECT_EQ(gAssignments[renderer], 2) << "attached, then given the mesh again by the rebuild";
}

TEST_F(TextMeshTest, FontLoadsRebuildEveryTextMesh)
{
    TextMesh* textMesh = AddTextMesh();
    textMesh->SetText("ab");
    const int before = textMesh->GetRebuildCount();
    font->PostLoad(0);
    EXPECT_EQ(textMesh->GetRebuildCount(), before + 1);
    // The argument 1 has bit 0 set, so the count stays where the first load left it.
    font->PostLoad(1);
    EXPECT_EQ(textMesh->GetRebuildCount(), before + 1) << "load mode bit 0 rebuilds nothing";
}

TEST_F(TextMeshTest, TheMeshGoesWithTheComponent)
{
    TextMesh* textMesh = AddTextMesh();
    textMesh->SetText("ab");
    // The ID is read while the mesh is alive, since the pointer cannot be used after the component
    // is destroyed.
    const int meshID = textMesh->GetMesh()->GetInstanceID();
    EXPECT_EQ(textMesh->GetMesh()->GetHideFlags(), 13);
    // Without this the null result after the destruction would prove nothing.
    ASSERT_NE(Object::FindInstanceInMemory(meshID), nullptr);
    ASSERT_TRUE(DestroyObjectImmediateChecked(textMesh));
    EXPECT_EQ(Object::FindInstanceInMemory(meshID), nullptr);
    // The text mesh was the only component, so TearDown finds an empty object.
    EXPECT_EQ(go->GetComponentCount(), 0);
}
