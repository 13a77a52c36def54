#pragma once
// What a parse of shader text builds: the parsed shader with its properties,
// subshaders and passes, each pass with the render state it inherited and
// set, its texture stages and its GPU sub-programs. The run-time shader is
// built from these records; they keep names where the run time keeps IDs.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "External/vorlex/Library/ShaderTags.h"

// A float, or the float property (ID) it comes from when propertyID is not -1.
struct FloatOrProperty
{
    float value = 0.0f;
    int propertyID = -1;
};

// Four components, or the vector property that gives the whole colour when
// propertyID is not -1 (the components are then (0, -1)). The parser keeps
// the referenced property's name beside its ID.
struct ColorOrProperty
{
    FloatOrProperty r, g, b, a;
    int propertyID = -1;
    std::string name;

    void SetValues(float red, float green, float blue, float alpha)
    {
        r.value = red; g.value = green; b.value = blue; a.value = alpha;
        r.propertyID = g.propertyID = b.propertyID = a.propertyID = -1;
        propertyID = -1;
        name.clear();
    }
};

// One fixed-function texture stage. The combiner words follow the layout of
// CombinerWordLayout (GfxDeviceTypes.h); the defaults are "texture" for
// colour and "texture alpha" for alpha.
struct TextureStage
{
    int texturePropertyID = -1;
    int matrixPropertyID = -1;
    uint32_t colorCombiner = 0x01010000;
    uint32_t alphaCombiner = 0x01050004;
    ColorOrProperty constantColor;   // (0, 0, 0, 0)
    bool constantColorSet = false;
};

namespace Vorlex
{
enum { kParserChannelTargetCount = 29 };

// Which source channel feeds which input target, as the parser records it:
// a target may be bound to -1 (a name that is no source channel).
struct ParserChannelAssigns
{
    int sources[kParserChannelTargetCount];
    uint32_t targetMask = 0;
    uint32_t sourceMask = 0;

    ParserChannelAssigns()
    {
        for (int& source : sources)
            source = -1;
    }
    void Bind(int source, int target)
    {
        sources[target] = source;
        targetMask |= 1u << target;
        if (source >= 0 && source < 32)
            sourceMask |= 1u << source;
    }
    void MergeFrom(const ParserChannelAssigns& other)
    {
        for (int target = 0; target < kParserChannelTargetCount; ++target)
            if (other.targetMask & (1u << target))
                Bind(other.sources[target], target);
    }
};

// The render state of one block while parsing, in the order a pass copies it.
struct ParserState
{
    std::string name;
    int depthTest = 4;                // CompareFunction: less or equal
    int alphaTest = 0;                // off
    FloatOrProperty alphaRef;
    FloatOrProperty shininess;
    int cull = 2;                     // CullMode: back faces
    bool depthWrite = true;
    bool lighting = false;
    bool alphaToMask = false;
    int srcBlend = 1, dstBlend = 0, srcBlendAlpha = 1, dstBlendAlpha = 0;  // BlendMode: one, zero
    uint32_t colorMask = 15;          // R 8, G 4, B 2, A 1
    ColorOrProperty constantColor;
    ColorOrProperty diffuse, ambient, specular, emission;
    bool separateSpecular = false;
    FloatOrProperty fogStart, fogEnd, fogDensity;
    ColorOrProperty fogColor;
    int fogMode = -1;                 // FogMode; -1 the scene's
    float offsetFactor = 0.0f, offsetUnits = 0.0f;
    int colorMaterial = 0;            // ColorMaterialMode: none
    ParserChannelAssigns channels;
    ShaderTagMap tags;
    int lod = 0;

    // The state a parse starts from: the colours (0, 0, 0, 1) and fog taken
    // from the scene's fog properties.
    static ParserState MakeRoot();
};

enum ParserPropertyKind
{
    kParserPropertyColor = 0,
    kParserPropertyVector = 1,
    kParserPropertyFloat = 2,
    kParserPropertyRange = 3,
    kParserPropertyTexture = 4,
};

struct TexturePropertyDefault
{
    std::string matrixName;
    std::string defaultName;
    int dimension = 5;                // any
    int texGenMode = 0;
};

// values: colour and vector the four components; float the value; range
// default, minimum, maximum.
struct ParserProperty
{
    std::string name;
    std::string description;
    int kind = kParserPropertyColor;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    TexturePropertyDefault texture;
};

// One API's variant of a GPU program.
struct ParsedSubProgram
{
    struct VectorParam { std::string name; int index; int dim; };
    struct MatrixParam { std::string name; int index; int rowCount; };
    struct TextureParam { std::string name; int unit; int dim; };
    struct ConstantBuffer
    {
        std::string name;
        std::vector<MatrixParam> matrixParams;
        std::vector<VectorParam> vectorParams;
        int size;
    };
    struct ConstantBufferBinding { std::string name; int index; };

    std::string text;
    ParserChannelAssigns channels;
    uint32_t keywords = 0;
    std::vector<VectorParam> vectorParams;
    std::vector<MatrixParam> matrixParams;
    std::vector<TextureParam> textureParams;
    std::vector<ConstantBuffer> constantBuffers;
    std::vector<ConstantBufferBinding> constantBufferBindings;

    ParsedSubProgram()
    {
        vectorParams.reserve(8);
        matrixParams.reserve(4);
        textureParams.reserve(4);
    }
};

typedef std::vector<std::unique_ptr<ParsedSubProgram>> ParsedSubProgramList;

enum ParserPassKind
{
    kParserPassNormal = 0,
    kParserPassUse = 1,
    kParserPassGrab = 2,
};

class ParserBasePass
{
public:
    explicit ParserBasePass(int passKind) : kind(passKind) {}
    virtual ~ParserBasePass() {}

    int kind;
};

class ParserUsePass : public ParserBasePass
{
public:
    explicit ParserUsePass(std::string reference) : ParserBasePass(kParserPassUse), reference(std::move(reference)) {}

    std::string reference;   // shader name, "/", pass name, as written
};

class ParserGrabPass : public ParserBasePass
{
public:
    ParserGrabPass() : ParserBasePass(kParserPassGrab) {}

    std::string name;          // upper-cased
    std::string textureName;   // empty: "_GrabTexture"
    ShaderTagMap tags;
};

enum { kParserProgramSlotCount = 3, kParserProgramSlotVertex = 1, kParserProgramSlotFragment = 2 };

class ParserPass : public ParserBasePass
{
public:
    ParserPass() : ParserBasePass(kParserPassNormal) {}

    ParserState state;
    std::vector<TextureStage> stages;
    // Null when the pass has no program of that slot; slot 0 is never filled.
    std::unique_ptr<ParsedSubProgramList> programs[kParserProgramSlotCount];
};

struct ParsedSubShader
{
    std::vector<std::unique_ptr<ParserBasePass>> passes;
    ShaderTagMap tags;
    int lod = 0;
};

struct ParsedShader
{
    std::vector<ParserProperty> properties;
    std::vector<std::unique_ptr<ParsedSubShader>> subShaders;
    std::string name;
    std::string fallbackName;   // empty: none
    std::vector<std::pair<std::string, std::string>> dependencies;   // (dependency name, shader name)
    bool fallbackOff = false;
};
} // namespace Vorlex
