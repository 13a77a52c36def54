#pragma once
// What a camera's render reaches in the areas below it, and what those
// areas ask of the camera being rendered: render textures and the temporary
// pool, shaders found by name, the global shader properties, cubemap
// read-backs; the grab pass's current camera; the script behaviours that
// want "OnRenderObject" and those whose "OnRenderImage" is an image effect
// of the camera on their game object. The player installs them at start-up.

// Installs the camera render hooks of render textures, shaders and global
// properties (the render loop's entries are left as they are), the grab
// pass hooks and the behaviours' render-object and image-effect registration.
void InstallCameraServices();
