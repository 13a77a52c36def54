#pragma once
// What the graphics device can do. One process-wide record: its defaults are
// in place before any engine code runs, the device factory overwrites them
// once from the live GL context, and everything else only reads it.
#include <string>

enum
{
    kTextureFormatCount = 37,       // texture format numbers 0-36
    kRenderTextureFormatCount = 8,  // render-texture format numbers 0-7
};

struct GraphicsCapabilities
{
    GraphicsCapabilities();

    std::string rendererString;
    std::string vendorString;
    std::string driverVersionString;
    std::string fixedVersionString;   // the version scripts are shown: a copy of the driver version
    std::string driverLibraryString;  // never set, never read

    int vendorID;
    int rendererID;
    int shaderCaps;                   // shader capability level
    float videoMemoryMB;
    int maxLights;
    int maxAnisoLevel;
    int maxTexImageUnits;             // texture units a GPU program may sample
    int maxTexCoords;
    int maxTextureUnits;
    int maxTextureSize;
    int maxCubeMapSize;
    int maxRenderTextureSize;

    bool hasAnisoFilter;
    bool hasMipLevelBias;
    bool hasMipMaxLevel;
    bool hasFixedFunction;
    bool hasVertexPrograms;
    bool hasAdvancedRenderingPaths;
    bool hasMultiSample;
    bool hasBlendColorFactors;
    bool hasSeparateAlphaBlend;
    bool unreadFlag0;                 // filled by the devices, consulted nowhere
    bool compressTexturesOnLoad;
    bool unreadFlag1;
    bool unreadFlag2;
    bool hasRenderTextureMipmaps;
    bool unreadFlag3;

    bool supportsTextureFormat[kTextureFormatCount];
    bool supportsRenderTextureFormat[kRenderTextureFormatCount];

    bool hasCubeTextures;
    bool has3DTextures;
    int npotSupport;                  // 0 none, 1 restricted, 2 full
    bool hasRenderToTexture;
    bool hasRenderToCubemap;
    bool hasStencilInDepthTexture;    // packed depth-stencil
    bool hasNativeDepthTexture;
    bool hasNativeDepthStencilTexture;
    bool hasShadowMapDepthTexture;    // depth render textures of format 3
    bool hasStencil;
    bool forwardMultiTexture;
    bool needsVertexColorSwap;        // vertex colours stored B, G, R, A
    bool hasRGBMLightmaps;            // RGBM-encoded lightmaps; neither ES device has them

    // Filled and read only by the OpenGL ES 1.1 device.
    struct GLES
    {
        bool hasVertexArrayObject;
        bool hasMapbuffer;
        bool hasDepth24;
        bool isPowerVR;
    } gles;
    // Filled and read only by the OpenGL ES 2.0 device.
    struct GLES20
    {
        bool hasVertexArrayObject;
        bool hasMapbuffer;
        bool hasDepth24;
        bool isPowerVR;
        int maxVertexAttributes;
    } gles20;

    bool forbidsFullScreen;           // the screen manager then asks for windowed mode
    // Third: cube-map rendering of cameras; sixth: render-texture creation;
    // seventh: dynamic batching of mesh renderers. The others are not read.
    bool trailingFlags[7];
};

// The device code calls the record by its short name.
typedef GraphicsCapabilities GraphicsCaps;

extern GraphicsCapabilities gGraphicsCaps;
inline GraphicsCapabilities& GetGraphicsCaps() { return gGraphicsCaps; }

// Whether the name occurs as a whole word in a space-separated list (the GL
// extension string). False for a null or empty name, a name holding a space,
// or a null list.
bool IsWordInList(const char* list, const char* name);
