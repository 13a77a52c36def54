#pragma once
// Graphics devices are made from a table: one creator per graphics API, each
// defined in its backend's folder, picked by the API number of the context
// the shell made. Nothing outside this area names a backend.
class GfxDevice;

// The API numbers of the shell's GL contexts.
enum GfxDeviceAPI
{
    kGfxDeviceAPIOpenGLES11 = 1,
    kGfxDeviceAPIOpenGLES20 = 2,
};

// Each probes the current context into the capabilities and makes its
// device: OpenGL ES 2.0 (Runtime/GfxDevice/GLES20), OpenGL ES 1.1
// (Runtime/GfxDevice/opengles).
GfxDevice* CreateGfxDeviceGLES20();
GfxDevice* CreateGfxDeviceGLES();

// The device for the API, made by its creator; null for an API with no
// device.
GfxDevice* CreateGfxDeviceForAPI(int api);

// The start-up's factory: makes the window and the GL context, then the
// device for the context's API; null on failure. The engine's platform
// layer installs it.
typedef GfxDevice* (*GfxDeviceContextFactory)();
void SetGfxDeviceContextFactory(GfxDeviceContextFactory factory);
// Makes the installed factory's device the global device; false when there
// is none, or no factory.
bool InitializeGfxDevice();
// Deletes the device InitializeGfxDevice made (none made: nothing), and
// clears the global device if it is that one; called while the device's
// context is current, so that what the device made in it is freed.
void DestroyGfxDevice();
