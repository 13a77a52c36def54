#pragma once
// The pictures a described Texture2D is made from. Its `source` names
//     a PNG or JPEG file:    source = "Art/board.png"   (beside the description)
//     a checkerboard:        source = ("checker", width, height, cell, (r, g, b, a), (r, g, b, a))
//     a gradient:            source = ("gradient", width, height, (r, g, b, a), (r, g, b, a) [, "vertical"])
//     a radial falloff:      source = ("falloff", width, height)   (the default spot cookie's, every channel)
//     a framed fill:         source = ("frame", width, height, rim, (r, g, b, a) fill, (r, g, b, a) rim)
// (a checker starts with the first colour at the bottom left; a gradient
// runs left to right, or bottom to top). The picture is decoded with the
// engine's own loader and stored in the uncompressed format of the
// described m_TextureFormat (Alpha8, ARGB4444, RGB24, RGBA32, ARGB32 or
// RGB565; the loader's own format when none is given), with the mip chain
// of the described m_MipMap.
#include <string>

#include "Tools/DataBuilder/BundleDescription.h"

class Texture2D;

// The pseudo-field that names the picture; it is no serialized field.
bool IsTextureSourceField(const FieldAssignment& field);

// Fills the texture from the description's source; nothing when it names
// none. On failure reason tells why and line is the offending line.
bool FillTextureFromSource(Texture2D& texture, const ObjectDescription& description, std::string& reason, int& line);
