// Replacement rendering on the recording device: the replacement subshader
// chosen by the value of the objects' own "RenderType" tag, every object
// with the first subshader when no tag is given, nearer first within a
// subshader, each pass of the replacement subshader drawn under the
// object's matrix.
#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"

namespace
{
typedef std::vector<std::string> Lines;

std::string TaggedShader(const char* name, const char* renderType)
{
    const std::string tags = renderType != nullptr ? std::string("Tags { \"RenderType\" = \"") + renderType + "\" } " : "";
    return std::string("Shader \"") + name + "\" { SubShader { " + tags +
           "Pass { SetTexture [_MainTex] { combine texture } } } }";
}

// Subshader 0 for "Opaque" with one pass, 1 for "Transparent" with two.
const char kReplacement[] =
    "Shader \"Tests/Replacement\" {"
    " SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { SetTexture [_MainTex] { combine texture } } }"
    " SubShader { Tags { \"RenderType\" = \"Transparent\" }"
    "  Pass { SetTexture [_MainTex] { combine texture } } Pass { SetTexture [_MainTex] { combine texture } } } }";

class ReplacementTest : public RenderLoopTest
{
protected:
    void Render(const std::string& tag)
    {
        m_World->device.ClearCalls();
        VisibleNodes nodes = AllNodes();
        RenderWithReplacement(nodes, m_Replacement->GetShader(), tag);
    }

    Zorva::Material* m_Replacement = nullptr;
};
} // namespace

TEST_F(ReplacementTest, TheObjectsRenderTypeChoosesTheSubshader)
{
    m_Replacement = NewMaterial(kReplacement);
    NewRenderer("far-opaque", Vector3f(0, 0, 9), NewMaterial(TaggedShader("Tests/O1", "Opaque")));
    NewRenderer("glass", Vector3f(0, 0, 4), NewMaterial(TaggedShader("Tests/T", "Transparent")));
    NewRenderer("untagged", Vector3f(0, 0, 2), NewMaterial(TaggedShader("Tests/U", nullptr)));
    NewRenderer("other", Vector3f(0, 0, 2), NewMaterial(TaggedShader("Tests/X", "Glow")));
    LoopRenderer& near = NewRenderer("near-opaque", Vector3f(0, 0, 3), NewMaterial(TaggedShader("Tests/O2", "Opaque")));
    near.subsets = { 6 };

    // Subshader 0 nearer first, then subshader 1 once per pass; no tag or no
    // matching subshader: not drawn.
    Render("RenderType");
    EXPECT_EQ((Lines{ "draw near-opaque/6", "draw far-opaque/0", "draw glass/0", "draw glass/0" }), Draws());
    // Without a tag everything draws with the first subshader, nearer first.
    Render("");
    EXPECT_EQ((Lines{ "draw untagged/0", "draw other/0", "draw near-opaque/6", "draw glass/0", "draw far-opaque/0" }),
              Draws());
}

TEST_F(ReplacementTest, EachDrawIsUnderTheObjectsMatrixWithUnitScale)
{
    m_Replacement = NewMaterial(kReplacement);
    LoopRenderer& object = NewRenderer("object", Vector3f(2, 3, 9), NewMaterial(TaggedShader("Tests/O", "Opaque")));
    object.node.invScale = 0.25f;
    object.node.transformType = 8;
    SetObjectScaleOnDevice(0.25f);
    Render("RenderType");
    const Lines calls = m_World->device.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("draw object/0", calls.back());
    // The world matrix and the flipped winding of the object, just before its draw.
    EXPECT_EQ(2.0f, m_World->device.GetWorldMatrix()[12]);
    EXPECT_EQ(3.0f, m_World->device.GetWorldMatrix()[13]);
    EXPECT_EQ("SetNormalizationAndFrontFace(0,1)", calls[calls.size() - 2]);
    EXPECT_EQ(1.0f, BuiltinVector("zorva_Scale").x);
}
