#pragma once
// What the terrain renderers' tests on the recording device share: a render
// manager in its slot and a camera of its own (60 degrees, 0.3 to 3000),
// the game time reset, shaders registered from the terrain fixtures or from
// the content, objects destroyed after the test, small textures, meshes and
// game objects with a mesh renderer, the one-frame renderers queued for the
// camera and their property blocks. A program that uses it gets the scene
// start-up from it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"

class Camera;
class GameObject;
class IntermediateRenderer;
class Mesh;
class RenderManager;
class TerrainData;
struct DetailPrototype;
class Texture2D;

// The text of a shader file: from Tests/Fixtures/Terrain ("Diffuse") or
// from Content/Shaders ("TerrainDetailWaving").
std::string TerrainFixtureShaderText(const char* name);
std::string ContentShaderText(const char* name);

// One entry of a one-frame renderer's property block as it was given.
struct BlockEntry
{
    int id, kind;
    std::vector<float> values;
};
std::vector<BlockEntry> PropertyBlockEntries(const IntermediateRenderer& renderer);
// The entries equal the named values, in order.
void ExpectBlockEntries(const std::vector<BlockEntry>& entries,
                        const std::vector<std::pair<const char*, std::vector<float>>>& expected, float tolerance = 1e-5f);

// The terrain engine's shaders in Content/Shaders.
extern const char* const kTerrainContentShaders[10];

// Programs ("!!GLES") stand in on the recording device as on ES 2.0.
class TerrainRenderTest : public ShaderAssetTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The device then takes no programs, as on ES 1.1: shaders registered
    // afterwards fall back to their fixed-function subshaders.
    void WithoutPrograms();

    void RegisterFixtureShaders(std::initializer_list<const char*> names);
    void RegisterContentShaders(std::initializer_list<const char*> names);
    void RegisterAllContentShaders();

    // Destroyed after the test, last kept first (game objects with their components).
    template<class T> T* Keep(T* object)
    {
        m_Kept.push_back(object);
        return object;
    }
    TerrainData* NewTerrain(int resolution, const Vector3f& size, float periodsX = 2.0f, float periodsZ = 3.0f);
    Texture2D* SolidTexture(int size, ColorRGBA32 colour);
    // A texture whose left half is one colour and right half the other,
    // uploaded (its mipmaps, box-filtered, when asked for).
    Texture2D* SplitTexture(int size, ColorRGBA32 left, ColorRGBA32 right, bool mipMaps = false);
    // Four vertices, normals up, texture coordinates, one triangle per submesh.
    Mesh* QuadMesh(int submeshes = 1);
    // A game object with a Transform, a MeshFilter of the mesh and a
    // MeshRenderer of the materials.
    GameObject& MeshObject(const char* name, Mesh* mesh, const std::vector<Zorva::Material*>& materials);

    // A material on the fixture shader "Tests/Terrain/Plain" (registered on first use).
    Zorva::Material* PlainMaterial();
    // A billboard quad taller than wide, a vertex-lit mesh of two
    // triangles (a prefab), a waving quad: one prototype of each mode.
    std::vector<DetailPrototype> ThreeDetailModes();

    // A tree standing on the origin, width x height, of two submeshes, both
    // double-sided crosses of two quads: a trunk (a fifth of the width, up
    // to half the height) and a crown (the whole width, from 0.3 of the
    // height to the top).
    Mesh* TreeMesh(float width, float height);
    // A tree prefab of that mesh: bark on "Zorva/Terrain/Tree Bark" and
    // leaves on "Zorva/Terrain/Tree Leaves" with the cut-off, each textured
    // in its colour (the content tree shaders registered first).
    GameObject& TreePrefab(const char* name, float width, float height, ColorRGBA32 bark, ColorRGBA32 leaves,
                           float cutoff = 0.3f);

    void Look(const Vector3f& position, const Quaternionf& rotation);
    void ClearQueued();
    std::vector<IntermediateRenderer*> Queued() const;

    RenderManager* m_Manager = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<Object*> m_Kept;
};
