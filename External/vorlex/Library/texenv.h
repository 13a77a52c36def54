#pragma once
// The value of one texture property: the device texture it samples, its
// placement compiled into a texture matrix, its texture-coordinate
// generation, and the uv scale and mip bias it takes from the texture. The
// devices turn one into a per-unit binding record and apply that.
#include <cstdint>

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;

namespace Vorlex
{
class PropertySheet;
struct TexturePropertyDefault;

// What a device applies to one texture unit.
struct TexEnvBinding
{
    float matrix[16];
    int32_t textureID;
    int32_t propertyID;
    float bias;
    uint8_t dimensionAndTexGen;   // dimension in bits 0-3, texgen mode in bits 4-7
    uint8_t flags;                // bit 0: the matrix is the identity

    int GetDimension() const { return dimensionAndTexGen & 0x0F; }
    int GetTexGenMode() const { return dimensionAndTexGen >> 4; }
    bool IsIdentity() const { return (flags & 1) != 0; }
};

class TexEnv final : public TextureUser
{
public:
    enum { kPlacementScaleX, kPlacementScaleY, kPlacementOffsetX, kPlacementOffsetY,
           kPlacementPivotX, kPlacementPivotY, kPlacementRotation, kPlacementCount };

    TexEnv();
    ~TexEnv() = default;

    void ResetPlacement();
    void InitFromPropertyDefault(const TexturePropertyDefault& propertyDefault);
    // Every field; a copy of an environment in a texture's user list joins
    // that list beside it.
    void CopyTexEnv(const TexEnv& from);

    // No texture: the assignment is cleared. The optional out vector takes
    // the texture's "_TexelSize" value.
    void AssignTexture(Texture* texture, Vector4f* outTexelSize = nullptr);
    void SetTextureRaw(TextureID textureID, int dimension, Texture* texture, Vector4f* scaleOffset);
    // For device textures that are no Texture objects.
    void SetTextureIDWithUVScale(TextureID textureID, float uvScaleX, float uvScaleY);

    // Index 0-3: scale x, scale y, offset x, offset y.
    void SetPlacementComponent(int index, float value);
    void SetPivot(float x, float y);
    void SetRotation(float degrees);
    void SetOffset(float x, float y);
    void SetScale(float x, float y);
    void SetMatrix(const float matrix[16]);
    void SetTexGenMode(int mode) { texGenMode = mode; }

    void PrepareTextureUnit(int propertyID, const PropertySheet* sheet, TexEnvBinding& out);
    static void ApplyTextureUnitToDevice(GfxDevice& device, int unit, const TexEnvBinding& binding);

    float GetPlacement(int index) const { return placement[index]; }
    bool IsInTextureUserList() { return GetTextureUserNode().IsInList(); }

    void OnTextureMipBias(float bias) override { mipBias = bias; }
    void OnTextureUVScale(const Vector2f& scale) override;

    int32_t dimension;
    int32_t declaredDimension;
    TextureID assignedTextureID;
    TextureID effectiveTextureID;
    Vector4f* scaleOffsetTarget;
    Vector2f uvScale;
    float mipBias;
    Matrix4x4f matrix;
    int32_t matrixPropertyID;
    float placement[kPlacementCount];
    bool identityMatrix;
    int32_t texGenMode;
    int32_t defaultTextureNameID;

private:
    void RebuildMatrix();
};

bool IsTextureDimensionSupported(int dimension);
// "NONE", "1D", "2D", "3D", "cubemap", "any"; "unknown" outside 0-5.
const char* GetTextureDimensionName(int dimension);
} // namespace Vorlex

// The device texture of the grey default texture of a dimension, which the
// built-in textures register when they are made; 0 before that.
TextureID GetDefaultTextureIDForDimension(int dimension);
void SetDefaultTextureIDForDimension(int dimension, TextureID textureID);
