#pragma once
// The colour and depth surfaces of render textures on OpenGL ES 2.0, made
// current through attachments of the device's one framebuffer object, and
// grabs of the current target into a render texture.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceGLES20;
struct RenderSurfaceGLES20;

// Null when render textures are not supported, the size is not a power of
// two without support for other sizes, or the format cannot be rendered to.
// The surface's bytes are added to outBytes.
RenderSurfaceGLES20* CreateColorSurfaceGLES20(GfxDeviceGLES20& device, TextureID textureID, int width, int height,
                                              int format, bool isPowerOfTwo, bool isCube, bool mipMaps, int& outBytes);
RenderSurfaceGLES20* CreateDepthSurfaceGLES20(GfxDeviceGLES20& device, TextureID textureID, int width, int height,
                                              int depthFormat, bool isPowerOfTwo, int& outBytes);
// Destroying the active surface first makes the screen current.
void DestroySurfaceGLES20(GfxDeviceGLES20& device, RenderSurfaceGLES20*& surface);
// A null colour or depth surface is the screen. False when nothing changed.
bool SetRenderTargetsGLES20(GfxDeviceGLES20& device, RenderSurfaceGLES20* color, RenderSurfaceGLES20* depth, int face);
// Copies a rectangle of the current target into the colour surface's texture.
void GrabIntoRenderTextureGLES20(GfxDeviceGLES20& device, RenderSurfaceGLES20* color, RenderSurfaceGLES20* depth,
                                 int x, int y, int width, int height);
