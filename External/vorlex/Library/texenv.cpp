/*
 * Turns a texture and its placement into what a device binds. Placement setters store their
 * numbers in one array and update the texture matrix from it. Assigning a texture picks the device
 * texture to sample, or a fallback, and enters the environment in the texture's user list, so that
 * later uv scale and mip bias changes reach it. PrepareTextureUnit packs the result into a
 * TexEnvBinding, and ApplyTextureUnitToDevice sends that record on without needing the
 * environment. The placement setters can clear the identity flag but do not set it again;
 * resetting, initialising or copying can.
 */
#include "External/vorlex/Library/texenv.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "External/vorlex/Library/ParserRecords.h"
#include "External/vorlex/Library/PropertyLookup.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The single-precision value nearest to 10^-6.
const float kPlacementEpsilon = 1e-6f;
// The dimension message keeps the line it has always been reported with.
const int kDimensionMismatchLine = 318;

// One per texture dimension, 0 to kTexDimAny.
const int kTextureDimensionCount = kTexDimAny + 1;
TextureID gDefaultTextureIDs[kTextureDimensionCount] = {};
} // namespace

// Returns 0 for a dimension out of range as well as for one with no texture registered yet, so
// callers need not check the range.
TextureID GetDefaultTextureIDForDimension(int dimension)
{
    return dimension >= 0 && dimension < kTextureDimensionCount ? gDefaultTextureIDs[dimension] : 0;
}

void SetDefaultTextureIDForDimension(int dimension, TextureID textureID)
{
    if (dimension >= 0 && dimension < kTextureDimensionCount)
        gDefaultTextureIDs[dimension] = textureID;
}

namespace Vorlex
{
const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    static_assert(std::size(kNames) == kTextureDimensionCount, "one name per texture dimension");
    return dimension >= 0 && dimension < kTextureDimensionCount ? kNames[dimension] : "unknown";
}

// Only 3D and cube textures depend on the device's capabilities; any other value, even one outside
// the known dimensions, counts as supported.
bool IsTextureDimensionSupported(int dimension)
{
    if (dimension == kTexDim3D)
        return gGraphicsCaps.has3DTextures;
    if (dimension == kTexDimCUBE)
        return gGraphicsCaps.hasCubeTextures;
    return true;
}

TexEnv::TexEnv()
    : dimension(0), declaredDimension(kTexDimAny), assignedTextureID(0), effectiveTextureID(0),
      scaleOffsetTarget(nullptr), uvScale(1.0f, 1.0f), mipBias(0.0f), matrix(Matrix4x4fIdentityTag()),
      matrixPropertyID(-1), placement{1, 1, 0, 0, 0, 0, 0}, identityMatrix(true), texGenMode(0),
      defaultTextureNameID(-1)
{
    ResetPlacement();
}

// Also drops a matrix property, so the environment's own matrix is used again. The loop relies on
// the enum's order: after the two scales, indexes 2 to 6 are offset, pivot and rotation, which all
// rest at 0.
void TexEnv::ResetPlacement()
{
    matrixPropertyID = -1;
    matrix.SetIdentity();
    identityMatrix = true;
    placement[kPlacementScaleX] = placement[kPlacementScaleY] = 1.0f;
    for (int i = kPlacementOffsetX; i < kPlacementCount; ++i)
        placement[i] = 0.0f;
}

void TexEnv::InitFromPropertyDefault(const TexturePropertyDefault& d)
{
    // Leaving the list first keeps the former texture's later uv scale and mip bias changes from
    // overwriting the values set below.
    GetTextureUserNode().RemoveFromList();
    assignedTextureID = 0;
    // Zero makes PrepareTextureUnit choose the default texture of the declared dimension, unless a
    // texture is assigned before that.
    effectiveTextureID = 0;
    defaultTextureNameID = GetShaderPropertyID(d.defaultName.c_str());
    matrix.SetIdentity();
    matrixPropertyID = d.matrixName.empty() ? -1 : GetShaderPropertyID(d.matrixName.c_str());
    placement[kPlacementScaleX] = placement[kPlacementScaleY] = 1.0f;
    for (int i = kPlacementOffsetX; i < kPlacementCount; ++i)
        placement[i] = 0.0f;
    uvScale = Vector2f(1.0f, 1.0f);
    mipBias = 0.0f;
    // With a matrix property the contents are known only when the unit is prepared, so the matrix
    // cannot be called the identity here.
    identityMatrix = d.matrixName.empty();
    texGenMode = d.texGenMode;
    dimension = declaredDimension = d.dimension;
}

void TexEnv::CopyTexEnv(const TexEnv& from)
{
    dimension = from.dimension;
    declaredDimension = from.declaredDimension;
    assignedTextureID = from.assignedTextureID;
    effectiveTextureID = from.effectiveTextureID;
    ListNode<TextureUser>& source = const_cast<TexEnv&>(from).GetTextureUserNode();
    // The copy samples the same texture, so it must hear of the same changes. Copying onto itself
    // must not relink the node beside itself.
    if (source.IsInList() && &from != this)
        IntrusiveList::InsertBefore(*source.GetNext(), GetTextureUserNode());
    // This still points at the source's "_ST" vector. A caller copying between sheets has to aim
    // it at its own, as the PropertySheet copy constructor does.
    scaleOffsetTarget = from.scaleOffsetTarget;
    uvScale = from.uvScale;
    mipBias = from.mipBias;
    matrix = from.matrix;
    matrixPropertyID = from.matrixPropertyID;
    std::memcpy(placement, from.placement, sizeof(placement));
    identityMatrix = from.identityMatrix;
    texGenMode = from.texGenMode;
    defaultTextureNameID = from.defaultTextureNameID;
}

// Assigns without checking the dimension. An ID of 0 means no texture of its own: the one named by
// defaultTextureNameID is looked up instead, among the device's built-in environments if the ID is
// marked built-in, else in the global properties.
void TexEnv::SetTextureRaw(TextureID textureID, int dim, Texture* texture, Vector4f* scaleOffset)
{
    assignedTextureID = textureID;
    scaleOffsetTarget = scaleOffset;
    if (textureID != 0)
        effectiveTextureID = textureID;
    else
    {
        const TexEnv* fallback = nullptr;
        if (defaultTextureNameID != -1 && (defaultTextureNameID & kShaderPropBuiltinKindMask) != 0)
        {
            const int index = defaultTextureNameID & kShaderPropBuiltinIndexMask;
            GfxDevice* device = GetGfxDevicePtr();
            if (device != nullptr && index < kShaderTexEnvCount)
                fallback = device->builtinParamValues.texEnvs[index];
        }
        else if (GetGlobalProperties() != nullptr)
            fallback = GetGlobalProperties()->GetTexEnv(defaultTextureNameID);
        // The fallback's texture is read once, at this moment. If it is 0 too, PrepareTextureUnit
        // fills in the default later.
        effectiveTextureID = fallback != nullptr ? fallback->effectiveTextureID : 0;
    }
    dimension = dim;
    // Neutral values come first, so that an assignment without a Texture object does not keep the
    // scale and bias of the previous one.
    uvScale = Vector2f(1.0f, 1.0f);
    mipBias = 0.0f;
    if (texture != nullptr)
    {
        uvScale = texture->GetUVScale();
        mipBias = texture->GetMipMapBias();
        texture->AddTexEnvUser(*this);
    }
}

// Passes no "_ST" target, so a later uv scale change updates only uvScale. A sheet that wants its
// companion kept in step calls SetTextureRaw with the vector instead.
void TexEnv::AssignTexture(Texture* texture, Vector4f* outTexelSize)
{
    if (texture == nullptr)
    {
        SetTextureRaw(0, 0, nullptr, nullptr);
        return;
    }
    SetTextureRaw(texture->GetTextureID(), texture->GetDimension(), texture, nullptr);
    // The texture is already assigned here; a mismatch is reported but does not undo it.
    if (declaredDimension != kTexDimAny && texture->GetDimension() != declaredDimension)
    {
        ErrorStringAtLine(FormatString("Error assigning %s texture to %s texture property: Dimensions must match",
                                       GetTextureDimensionName(texture->GetDimension()),
                                       GetTextureDimensionName(declaredDimension)),
                          kDimensionMismatchLine);
    }
    if (outTexelSize != nullptr)
    {
        const Vector2f& texel = texture->GetTexelSize();
        *outTexelSize = Vector4f(texel.x, texel.y, (float)texture->GetGLWidth(), (float)texture->GetGLHeight());
    }
}

void TexEnv::SetTextureIDWithUVScale(TextureID textureID, float uvScaleX, float uvScaleY)
{
    effectiveTextureID = textureID;
    mipBias = 0.0f;
    // No Texture object stands behind this ID, so the environment leaves the list; otherwise the
    // former texture could still change the scale and bias given here.
    GetTextureUserNode().RemoveFromList();
    uvScale = Vector2f(uvScaleX, uvScaleY);
    scaleOffsetTarget = nullptr;
}

// Reached through the texture's user list. With a placement scale of 2 and a new uv scale of 0.5,
// "_ST" gets 1 in x, and the offset is written unscaled.
void TexEnv::OnTextureUVScale(const Vector2f& scale)
{
    uvScale = scale;
    if (scaleOffsetTarget != nullptr)
        *scaleOffsetTarget = Vector4f(placement[kPlacementScaleX] * scale.x, placement[kPlacementScaleY] * scale.y,
                                      placement[kPlacementOffsetX], placement[kPlacementOffsetY]);
}

// Scales about the pivot, rotates about it, then offsets.
void TexEnv::RebuildMatrix()
{
    const float sx = placement[kPlacementScaleX], sy = placement[kPlacementScaleY];
    const float ox = placement[kPlacementOffsetX], oy = placement[kPlacementOffsetY];
    const float px = placement[kPlacementPivotX], py = placement[kPlacementPivotY];
    const float a = placement[kPlacementRotation];
    float c = 1.0f, s = 0.0f;
    // Skipping the trigonometry keeps sine and cosine at exactly 0 and 1 for an unrotated texture.
    if (a != 0.0f)
    {
        // Degrees to radians: 90 / 360 * 2 * 3.1415927 is about 1.5708.
        const float r = a / 360.0f * 2.0f * 3.1415927f;
        s = std::sin(r);
        c = std::cos(r);
    }
    float* m = matrix.GetPtr();
    m[0] = c * sx;  m[1] = -s * sx; m[2] = 0.0f;  m[3] = 0.0f;
    m[4] = s * sy;  m[5] = c * sy;  m[6] = 0.0f;  m[7] = 0.0f;
    m[8] = 0.0f;    m[9] = 0.0f;    m[10] = 1.0f; m[11] = 0.0f;
    // Elements 12 and 13 are the translation, chosen so that the pivot lands on itself plus the
    // offset. With scale 2, pivot 0.5 and no rotation or offset, m[12] is 0.5 - 0.5 * 2 = -0.5, so
    // u = 0.5 stays 0.5 and u = 1 becomes 1.5.
    m[12] = px + ox - px * c * sx - py * s * sy;
    m[13] = py + oy + px * s * sx - py * c * sy;
    m[14] = 0.0f;   m[15] = 1.0f;
}

void TexEnv::SetPlacementComponent(int index, float value)
{
    // Cleared whatever the value is, so even a scale of 1 set this way is treated as a real
    // matrix.
    identityMatrix = false;
    placement[index] = value;
    if (placement[kPlacementRotation] != 0.0f)
    {
        RebuildMatrix();
        return;
    }
    // Without rotation only the scale and offset entries change; the pivot
    // is not applied on this path.
    matrix.Get(0, 0) = placement[kPlacementScaleX];
    matrix.Get(1, 1) = placement[kPlacementScaleY];
    matrix.Get(0, 3) = placement[kPlacementOffsetX];
    matrix.Get(1, 3) = placement[kPlacementOffsetY];
}

// The identity flag needs no change: with scale 1 and no rotation the pivot terms cancel, and any
// other scale or rotation has cleared the flag itself.
void TexEnv::SetPivot(float x, float y)
{
    placement[kPlacementPivotX] = x;
    placement[kPlacementPivotY] = y;
    RebuildMatrix();
}

void TexEnv::SetRotation(float degrees)
{
    placement[kPlacementRotation] = degrees;
    // An angle below the threshold is still stored and built into the matrix, but does not clear
    // the flag.
    if (std::fabs(degrees) >= kPlacementEpsilon)
        identityMatrix = false;
    RebuildMatrix();
}

void TexEnv::SetOffset(float x, float y)
{
    // Both values must be near zero to be snapped; one larger value keeps the other exactly as
    // given. Snapping leaves the flag as it was.
    if (std::fabs(x) < kPlacementEpsilon && std::fabs(y) < kPlacementEpsilon)
        x = y = 0.0f;
    else
        identityMatrix = false;
    placement[kPlacementOffsetX] = x;
    placement[kPlacementOffsetY] = y;
    RebuildMatrix();
}

void TexEnv::SetScale(float x, float y)
{
    // The neutral scale is 1, so the distance from 1 is tested. A pair such as 1 and 2 is stored
    // unchanged and clears the flag.
    if (std::fabs(x - 1.0f) < kPlacementEpsilon && std::fabs(y - 1.0f) < kPlacementEpsilon)
        x = y = 1.0f;
    else
        identityMatrix = false;
    placement[kPlacementScaleX] = x;
    placement[kPlacementScaleY] = y;
    RebuildMatrix();
}

// Replaces the matrix but not the placement array, so a later SetScale, SetOffset, SetPivot or
// SetRotation rebuilds it from the old placement and discards this one.
void TexEnv::SetMatrix(const float m[16])
{
    matrixPropertyID = -1;
    matrix = Matrix4x4f(m);
    identityMatrix = false;
}

// Fills every field of the record. It can also change the environment: a default texture chosen
// here is kept for later calls.
void TexEnv::PrepareTextureUnit(int propertyID, const PropertySheet* sheet, TexEnvBinding& out)
{
    if (effectiveTextureID == 0)
    {
        effectiveTextureID = GetDefaultTextureIDForDimension(declaredDimension);
        // The grey default is bound with the property's own dimension (a cube
        // property's default is a cube map); only "any" binds as 2D.
        if (dimension == 0 || dimension == kTexDimAny)
            dimension = declaredDimension != kTexDimAny ? declaredDimension : kTexDim2D;
    }
    out.textureID = static_cast<int32_t>(effectiveTextureID);
    out.propertyID = propertyID;
    out.dimensionAndTexGen = static_cast<uint8_t>(dimension & 0x0F);
    if (matrixPropertyID == -1)
        std::memcpy(out.matrix, matrix.GetPtr(), sizeof(out.matrix));
    else
        std::memcpy(out.matrix, LookupMatrix(sheet, matrixPropertyID).GetPtr(), sizeof(out.matrix));
    // A matrix taken from a property is not compared with the identity, so it counts as a general
    // one whatever it holds.
    bool identity = identityMatrix && matrixPropertyID == -1;
    if (uvScale.x != 1.0f || uvScale.y != 1.0f)
    {
        identity = false;
        for (int column = 0; column < 4; ++column)
        {
            // Scales the first two rows, which applies uvScale after the texture matrix. A scale
            // of 2 and an offset of 0.5 with a uvScale of 0.5 become 1 and 0.25.
            out.matrix[column * 4 + 0] *= uvScale.x;
            out.matrix[column * 4 + 1] *= uvScale.y;
        }
    }
    out.flags = identity ? 1 : 0;
    // The low four bits were assigned above, so the mode can simply be merged in: dimension 2 with
    // mode 3 gives 0x32.
    out.dimensionAndTexGen |= static_cast<uint8_t>((texGenMode & 0x0F) << 4);
    out.bias = mipBias;
}

void TexEnv::ApplyTextureUnitToDevice(GfxDevice& device, int unit, const TexEnvBinding& b)
{
    device.SetTexture(unit, static_cast<TextureID>(b.textureID), b.GetDimension());
    // Units from 8 upwards get their texture and bias but no transform or coordinate generation
    // from here.
    if (unit < 8)
        device.SetTextureTransform(unit, b.GetDimension(), static_cast<TexGenMode>(b.GetTexGenMode()), b.IsIdentity(),
                                   b.matrix);
    device.SetTextureBias(unit, b.bias);
}
} // namespace Vorlex
