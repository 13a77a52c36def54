#pragma once
// Render surfaces of the OpenGL ES 1.1 device on the framebuffer-object
// extension, the render-target switch, grabs of the screen, and reading
// pixels back. The render-target state is process-wide: the active colour
// and depth surfaces and face, the screen's framebuffer (read once when
// first needed) and the device's one framebuffer object.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceGLES;
class ImageReference;

struct RenderSurfaceGLES : RenderSurfaceBase
{
    TextureID textureID = 0;        // 0: none
    int width = 0;
    int height = 0;
    bool isPowerOfTwo = false;
    bool isColor = true;
    unsigned int renderbuffer = 0;  // 0: none
    int format = 0;                 // render-texture format for colour, depth format for depth
    bool isCube = false;
    bool mipMaps = false;
};

// Null (0 bytes) for surfaces this device cannot render into.
RenderSurfaceHandle CreateRenderColorSurfaceGLES(GfxDeviceGLES& device, TextureID textureID, int width, int height,
                                                 int format, bool isPowerOfTwo, bool isCube, bool mipMaps, int& outBytes);
RenderSurfaceHandle CreateRenderDepthSurfaceGLES(GfxDeviceGLES& device, TextureID textureID, int width, int height,
                                                 int depthFormat, bool isPowerOfTwo, bool shadowMap, int& outBytes);
// Deletes the surface's GL objects, frees it and clears the reference; an
// active surface gives the screen back as the target first.
void DestroyRenderSurfaceGLES(GfxDeviceGLES& device, RenderSurfaceHandle& surface);
// False when the surfaces and face are the active ones already.
bool SetRenderTargetsGLES(GfxDeviceGLES& device, RenderSurfaceHandle color, RenderSurfaceHandle depth, int face);
RenderSurfaceGLES* GetActiveColorSurfaceGLES();
RenderSurfaceGLES* GetActiveDepthSurfaceGLES();
bool IsActiveColorSurfaceDepthGLES();
int GetDefaultRenderTextureFormatGLES();
void GrabIntoRenderTextureGLES(GfxDeviceGLES& device, RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                               int width, int height);
bool ReadbackImageGLES(ImageReference& image, int x, int y, int width, int height, int destX, int destY);
// Forgets the render-target state (a device made on a new context).
void ResetRenderTargetStateGLES();
// Deletes the framebuffer object, then forgets the state (the device goes,
// its context current).
void ReleaseRenderTargetStateGLES();
// The device's framebuffer object; 0 until one is needed.
unsigned int GetRenderTargetFramebufferGLES();
