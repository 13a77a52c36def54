#pragma once
// What a presented frame of a lit level must show, worked out here from the
// level's description with the light equations, independently of the
// engine: a camera's ray through each pixel centre hits the level's meshes
// (the data builder's primitives, placed in the world); the hit point's
// colour is the vertex lighting of the hit triangle's corners, clamped,
// interpolated across the triangle and doubled onto the texel, or, on a
// lightmapped object, twice the bilinear lightmap (baked here from the same
// lights) times the texel.
#include <functional>
#include <string>
#include <vector>

#include "Tests/Support/PNGTestReader.h"

struct LitSceneCamera
{
    // An unrotated camera looking down +z.
    double position[3] = { 0, 0, 0 };
    double fieldOfView = 60;
    int width = 480, height = 320;
};

struct LitSceneLight
{
    bool directional = false;
    double position[3] = { 0, 0, 0 };
    // Where a directional light's light travels.
    double travel[3] = { 0, 0, 1 };
    double colour[3] = { 1, 1, 1 };
    double intensity = 1;
    double range = 10;
};

LitSceneLight DirectionalLitLight(const double (&travel)[3], const double (&colour)[3], double intensity);
LitSceneLight PointLitLight(const double (&position)[3], const double (&colour)[3], double intensity, double range);

// A texture as a function of its level-0 texel coordinates; `cell` is the
// size of its plain squares, or 0 for a plain texture.
struct LitSceneTexture
{
    int size = 8;
    int cell = 0;
    std::function<void(int x, int y, double rgb[3])> texel;
};

// A checker of squares of `cell` texels whose first colour is at the bottom left.
LitSceneTexture CheckerLitTexture(int size, int cell, const int (&first)[3], const int (&second)[3]);

struct LitSceneObject
{
    std::string what;
    // A primitive of the data builder ("plane", "cube", "quad").
    std::string mesh;
    double position[3] = { 0, 0, 0 };
    double scale[3] = { 1, 1, 1 };
    double colour[3] = { 1, 1, 1 };
    double tiling[2] = { 1, 1 };
    LitSceneTexture texture;
    // A lightmap of this many texels (0: none), baked where the renderer's
    // tiling and offset place the uv in it; black elsewhere.
    int lightmapWidth = 0, lightmapHeight = 0;
    double lightmapTilingOffset[4] = { 1, 1, 0, 0 };
};

// An object of white material, untiled and not lightmapped.
LitSceneObject PlacedLitObject(const char* what, const char* mesh, const double (&position)[3], const double (&scale)[3],
                               const LitSceneTexture& texture);

struct LitScene
{
    LitSceneCamera camera;
    double ambient[3] = { 0.2, 0.2, 0.2 };
    std::vector<LitSceneLight> lights;
    std::vector<LitSceneObject> objects;
};

struct LitSample
{
    int x = 0, y = 0;
    int expected[3] = { 0, 0, 0 };
};

// The pixels of the object at index `object` that a frame must show
// within a rounding step: its triangle is the nearest hit, the texel under
// the pixel centre lies well inside a plain square of the texture and the
// pixel's footprint keeps the sampled mip levels inside that square.
std::vector<LitSample> ComputeLitSamples(const LitScene& scene, size_t object);

// The number of samples whose pixel differs from its expectation by more
// than tolerance in some channel; each miss is described in `misses`.
int CountLitMisses(const PNGTestImage& frame, const std::vector<LitSample>& samples, int tolerance, std::string& misses);

// The default game's level (Content/Game.bundle.txt) as the equations see
// it: the main camera, the sun, the lamp, the ambient; the ground, the two
// blocks on the vertex-lit shader, the lightmapped panel and the block on
// the forward shader.
LitScene DefaultGameLitScene();
