#pragma once
// The scripts' terrain tests on the script host: the recording device with
// the terrain shaders of the content (and the base map's "Diffuse" of the
// terrain fixtures), a render manager, two cameras "Eye" and "Other", a
// physics manager on the kit, and the built-in terrain script's asset. The
// C# side (TerrainProbe) makes the terrains; the test culls the cameras as
// the render manager does and reads the native renderers through the
// addresses the probes give.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"

class Camera;
class DetailRenderer;
class RenderManager;
class TerrainRenderer;
class TreeRenderer;
struct TerrainPatch;

// One per-camera record of a terrain as the probe reads it.
struct TerrainRecord
{
    int cameraID;
    int lastUsedFrame;
    TerrainRenderer* terrain;
    TreeRenderer* trees;
    DetailRenderer* details;
};

// One renderer a cull queued: its mesh's vertex count, its layer and its
// property block's bytes.
struct QueuedDraw
{
    int vertices;
    int layer;
    std::vector<uint8_t> block;
    bool operator==(const QueuedDraw& other) const
    {
        return vertices == other.vertices && layer == other.layer && block == other.block;
    }
};

class TerrainScriptTest : public ShaderAssetTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<double> Probe(const char* method, const std::vector<double>& arguments = {});
    // TerrainProbe.Scene: count terrains of the resolution, trees in the first.
    void Scene(int count, int resolution = 129, int trees = 0);
    std::vector<TerrainRecord> Records(int terrain);

    // The camera's cull as the render manager runs it: it is the current
    // camera, then it culls; what was queued is taken off again.
    void Cull(Camera& camera);
    // What the last cull queued for the camera, before it was taken off.
    const std::vector<QueuedDraw>& LastQueued() const { return m_LastQueued; }
    // What is queued for the camera, taken off.
    static std::vector<QueuedDraw> TakeQueued(Camera& camera);
    // Rendered frames on.
    void AdvanceFrames(int count);

    RenderManager* m_Manager = nullptr;
    Camera* m_Eye = nullptr;
    Camera* m_Other = nullptr;

private:
    Camera* NewCamera(const char* name, const Vector3f& position, const Quaternionf& rotation);
    std::vector<int> m_CameraObjects;
    std::vector<QueuedDraw> m_LastQueued;
};

// The patches a renderer drew at its last cull.
std::vector<const TerrainPatch*> DrawnPatches(const TerrainRenderer& renderer);

// What a probe traced as raised for a null reference with no message.
extern const char* const kNullReference;
