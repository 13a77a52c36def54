/*
 * Bakes the lightmap of one mesh renderer on the CPU, from the object descriptions of a bundle.
 * BakeLightmapTexture checks the source, finds the renderer and the file it lies in, and gathers
 * its mesh in world space, the lights that bake onto its layer and the ambient colour. For each
 * texel centre, PointAt then finds the surface point with those lightmap coordinates and LightAt
 * sums the direct light there, without testing for shadows. Absent fields keep their defaults,
 * while malformed numbers stop the bake with a reason.
 */
#include "Tools/DataBuilder/LightmapSources.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Tools/DataBuilder/MeshSources.h"

namespace
{
// One message answers for every way the source tuple can be malformed.
const char kLightmapSourceForm[] = "a lightmap source is (\"lightmap\", width, height, @MeshRenderer), sizes 1 to 4096";

// ---------------------------------------------------------------- reading the level's descriptions
const ObjectDescription* FindNamed(const BundleDescription& bundle, const std::string& name, const FileDescription** in)
{
    // The first match in file order wins, so a name is expected to be unique in the bundle. The
    // results point into the bundle, which must stay unchanged while they are in use.
    for (const FileDescription& file : bundle.files)
        for (const ObjectDescription& object : file.objects)
            if (object.name == name)
            {
                if (in != nullptr)
                    *in = &file;
                return &object;
            }
    return nullptr;
}

// The path is compared as one whole text, so a nested field is asked for as
// "m_CullingMask.m_Bits". If a field is assigned twice, the first assignment is the one found.
const DescribedValue* FieldOf(const ObjectDescription& object, const char* name)
{
    for (const FieldAssignment& field : object.fields)
        if (field.pathText == name)
            return &field.value;
    return nullptr;
}

// The whole text has to be a number: "1.5x" is refused, and so is a value too large for a float,
// which strtof turns into infinity. On failure out is untouched.
bool ReadFloat(const DescribedValue& value, float& out)
{
    if (value.kind != DescribedValue::kNumber)
        return false;
    char* end = nullptr;
    const float number = std::strtof(value.text.c_str(), &end);
    if (end == value.text.c_str() || *end != '\0' || !std::isfinite(number))
        return false;
    out = number;
    return true;
}

// A number or a tuple of `count` numbers; absent fields keep `out`.
bool ReadFloats(const ObjectDescription& object, const char* name, float* out, size_t count, std::string& reason)
{
    const DescribedValue* value = FieldOf(object, name);
    if (value == nullptr)
        return true;
    // A single value must be a plain number, not a tuple of one. For tuples the size is checked
    // before an item is read, and a bad item can leave the earlier ones already written to out.
    bool good = count == 1 ? ReadFloat(*value, out[0]) : value->kind == DescribedValue::kTuple && value->items.size() == count;
    for (size_t i = 0; good && count > 1 && i < count; ++i)
        good = ReadFloat(value->items[i], out[i]);
    if (!good)
        reason = "'" + object.name + "'." + name + " is not " + (count == 1 ? "a number" : std::to_string(count) + " numbers");
    return good;
}

// A whole number (decimal or 0x hex); absent fields keep `out`.
bool ReadBits(const ObjectDescription& object, const char* name, uint32_t& out, std::string& reason)
{
    const DescribedValue* value = FieldOf(object, name);
    if (value == nullptr)
        return true;
    char* end = nullptr;
    // Parsing in 64 bits makes values beyond 32 bits visible to the range check: 0xFFFFFFFF passes
    // and 4294967296 is refused.
    const unsigned long long number = std::strtoull(value->text.c_str(), &end, 0);
    if (value->kind != DescribedValue::kNumber || end == value->text.c_str() || *end != '\0' || number > 0xFFFFFFFFull)
    {
        reason = "'" + object.name + "'." + name + " is not a 32-bit whole number";
        return false;
    }
    out = uint32_t(number);
    return true;
}

// A field that is absent or not a boolean gives the fallback without a reason, unlike the number
// readers.
bool ReadBool(const ObjectDescription& object, const char* name, bool fallback)
{
    const DescribedValue* value = FieldOf(object, name);
    return value != nullptr && value->kind == DescribedValue::kBool ? value->boolean : fallback;
}

// An empty result stands for both an absent field and one that is not a reference; callers test
// for emptiness.
std::string ReferenceOf(const ObjectDescription& object, const char* name)
{
    const DescribedValue* value = FieldOf(object, name);
    return value != nullptr && value->kind == DescribedValue::kReference ? value->text : std::string();
}

// The first object of the class in the file whose m_GameObject names the game object.
const ObjectDescription* ComponentOf(const FileDescription& level, const std::string& gameObject, const char* className)
{
    for (const ObjectDescription& object : level.objects)
        if (object.className == className && ReferenceOf(object, "m_GameObject") == gameObject)
            return &object;
    return nullptr;
}

// Starts as the identity placement, so a Transform that leaves out a field gets no move, no turn
// or a scale of one.
struct Placement
{
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity;
    Vector3f scale = Vector3f::one;
};

// A root object's placement from its Transform.
bool ReadPlacement(const FileDescription& level, const std::string& gameObject, Placement& out, std::string& reason)
{
    const ObjectDescription* transform = ComponentOf(level, gameObject, "Transform");
    if (transform == nullptr)
    {
        reason = "'" + gameObject + "' has no Transform in its level";
        return false;
    }
    // Local values equal world values only for an object without a father. No chain of parents is
    // multiplied out here, so a child is refused rather than put in the wrong place.
    if (!ReferenceOf(*transform, "m_Father").empty())
    {
        reason = "the lightmap baker places root objects only, and '" + transform->name + "' has a father";
        return false;
    }
    // In the order x, y, z, w, with the identity rotation as the default.
    float rotation[4] = { 0, 0, 0, 1 };
    if (!ReadFloats(*transform, "m_LocalPosition", out.position.GetPtr(), 3, reason) ||
        !ReadFloats(*transform, "m_LocalRotation", rotation, 4, reason) ||
        !ReadFloats(*transform, "m_LocalScale", out.scale.GetPtr(), 3, reason))
        return false;
    // Written values are rarely of exact unit length, and rotating by a quaternion that is not
    // would also scale the result.
    out.rotation = QuaternionNormalizeSafe(Quaternionf(rotation[0], rotation[1], rotation[2], rotation[3]));
    return true;
}

// A light reduced to what LightAt needs: the intensity is already multiplied into the colour and
// the spot angle is stored as a cosine, so neither is worked out again for each texel.
struct BakedLight
{
    int type = kLightPoint;
    Vector3f position = Vector3f::zero;
    // Where its light travels (directional and spot lights).
    Vector3f travel = Vector3f::zAxis;
    float colour[3] = { 1, 1, 1 };
    float range = 10;
    float cosHalfSpot = 0;
};

// The engine's defaults of a class, from a freshly reset object.
template<class T> std::unique_ptr<T, void (*)(Object*)> ResetObject()
{
    // The object goes back through DestroySingleObject when the pointer leaves scope, so callers
    // must copy what they need from it before then.
    std::unique_ptr<T, void (*)(Object*)> object(Object::Produce<T>(), &DestroySingleObject);
    object->Reset();
    return object;
}

// The level's lights that bake onto an object of the layer.
bool ReadLights(const FileDescription& level, uint32_t layer, std::vector<BakedLight>& lights, std::string& reason)
{
    const auto defaults = ResetObject<Light>();
    for (const ObjectDescription& object : level.objects)
    {
        // A light that does not mention m_Enabled counts as enabled.
        if (object.className != "Light" || !ReadBool(object, "m_Enabled", true))
            continue;
        // Type and mode are small whole numbers, which a float holds exactly, so they can go
        // through ReadFloats and still be compared with ==.
        float type = float(defaults->GetType()), mode = float(defaults->GetLightmapping());
        float intensity = defaults->GetIntensity(), spotAngle = defaults->GetSpotAngle();
        const ColorRGBAf& c = defaults->GetColor();
        float colour[4] = { c.r, c.g, c.b, c.a };
        BakedLight light;
        light.range = defaults->GetRange();
        // Bit n of the mask admits layer n: layer 8 needs 0x100. A layer of 32 or more has no bit
        // and gets no lights, a test that also keeps the shift below within its defined range.
        uint32_t cullingMask = defaults->GetCullingMask();
        if (!ReadBits(object, "m_CullingMask.m_Bits", cullingMask, reason))
            return false;
        // These are read before the light is filtered, so a malformed field stops the bake even in
        // a light that would not be baked.
        if (!ReadFloats(object, "m_Type", &type, 1, reason) || !ReadFloats(object, "m_Lightmapping", &mode, 1, reason) ||
            !ReadFloats(object, "m_Intensity", &intensity, 1, reason) || !ReadFloats(object, "m_Color", colour, 4, reason) ||
            !ReadFloats(object, "m_Range", &light.range, 1, reason) || !ReadFloats(object, "m_SpotAngle", &spotAngle, 1, reason))
            return false;
        // Realtime-only lights stay out of the lightmap, and so do lights that
        // do not light the object's layer.
        if ((mode != 1 && mode != 2) || layer >= 32 || (cullingMask & (1u << layer)) == 0)
            continue;
        // Read only for lights that bake, so a realtime light may hang under a father without
        // stopping the bake.
        Placement placement;
        if (!ReadPlacement(level, ReferenceOf(object, "m_GameObject"), placement, reason))
            return false;
        light.type = int(type);
        light.position = placement.position;
        // A light shines along its own z axis, turned here into world space.
        light.travel = RotateVectorByQuat(placement.rotation, Vector3f::zAxis);
        // The angle is held between 1 and 179 degrees, halved and turned into radians: 60 degrees
        // gives cos 30, about 0.866.
        light.cosHalfSpot = std::cos(std::min(std::max(spotAngle, 1.0f), 179.0f) * 0.5f * kPI / 180.0f);
        // Intensity is held between 0 and 8, and the colour's fourth number goes unused.
        for (int i = 0; i < 3; ++i)
            light.colour[i] = colour[i] * std::min(std::max(intensity, 0.0f), 8.0f);
        lights.push_back(light);
    }
    return true;
}

// ---------------------------------------------------------------- the surface
struct SurfacePoint
{
    Vector3f position;
    Vector3f normal;
};

// The renderer's mesh in world space, with its lightmap coordinates.
struct BakedSurface
{
    // The first three lists run in step, one entry for each vertex, and triangles holds three
    // indices into them for each triangle. PointAt indexes them without checks.
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> lightmapUV;
    std::vector<uint32_t> triangles;

    // The point whose lightmap coordinates are uv; false when no triangle covers it.
    bool PointAt(const Vector2f& uv, SurfacePoint& out) const
    {
        // The first triangle that covers uv wins, so where lightmap coordinates overlap the order
        // of the triangles decides. The search is linear and runs once for each texel, which makes
        // large meshes in large lightmaps slow.
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const uint32_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
            const Vector2f a = lightmapUV[i0], b = lightmapUV[i1], c = lightmapUV[i2];
            // Twice the signed area of the triangle in lightmap space. The sign cancels in the
            // divisions below, so both windings work; triangles with almost no area are skipped
            // because the division would blow up.
            const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
            if (std::fabs(area) < 1e-12f)
                continue;
            // Barycentric weights of uv. With corners (0,0), (1,0) and (0,1), the point (0.25,
            // 0.5) gives w1 0.25, w2 0.5 and w0 0.25.
            const float w1 = ((uv.x - a.x) * (c.y - a.y) - (c.x - a.x) * (uv.y - a.y)) / area;
            const float w2 = ((b.x - a.x) * (uv.y - a.y) - (uv.x - a.x) * (b.y - a.y)) / area;
            const float w0 = 1.0f - w1 - w2;
            // A little slack, so that a texel centre on the edge between two triangles is not lost
            // to rounding in both.
            const float edge = -1e-6f;
            if (w0 < edge || w1 < edge || w2 < edge)
                continue;
            out.position = positions[i0] * w0 + positions[i1] * w1 + positions[i2] * w2;
            // A blend of unit normals is shorter than one where they differ, so it is normalised
            // before it is used for lighting.
            out.normal = NormalizeSafe(normals[i0] * w0 + normals[i1] * w1 + normals[i2] * w2);
            return true;
        }
        return false;
    }
};

// Goes from the renderer's game object to its MeshFilter, then to the mesh and its source, and
// turns the vertices into world space. Nothing is cleared first, so out has to arrive empty.
bool ReadSurface(const BundleDescription& bundle, const ObjectDescription& renderer, const FileDescription& level,
                 BakedSurface& out, std::string& reason)
{
    const std::string gameObject = ReferenceOf(renderer, "m_GameObject");
    const ObjectDescription* filter = ComponentOf(level, gameObject, "MeshFilter");
    // The filter must lie in the renderer's own level file, while the mesh it names may be in
    // another file of the bundle.
    const ObjectDescription* mesh = filter != nullptr ? FindNamed(bundle, ReferenceOf(*filter, "m_Mesh"), nullptr) : nullptr;
    if (mesh == nullptr || mesh->meshSource.empty())
    {
        reason = "'" + gameObject + "' has no MeshFilter naming a mesh made from a source";
        return false;
    }
    MeshSource source;
    if (mesh->meshSourceIsFile)
    {
        // A mesh file is named relative to the folder of the description that mentions it, not to
        // the working directory.
        const std::filesystem::path path = std::filesystem::path(mesh->sourceName).parent_path() / mesh->meshSource;
        if (!ReadMeshSourceFile(path.string(), source, &reason))
            return false;
    }
    else if (!MakePrimitiveMesh(mesh->meshSource, source))
    {
        reason = "unknown primitive '" + mesh->meshSource + "'";
        return false;
    }
    if (source.normals.size() != source.vertices.size())
    {
        reason = "the mesh of '" + gameObject + "' has no normals to light";
        return false;
    }
    // The second uv set is preferred when it covers every vertex; otherwise the first one places
    // the lightmap. The reference avoids a copy and lives as long as source.
    const std::vector<Vector2f>& uv = source.uv2.size() == source.vertices.size() ? source.uv2 : source.uv;
    if (uv.size() != source.vertices.size())
    {
        reason = "the mesh of '" + gameObject + "' has no uv to place a lightmap by";
        return false;
    }
    Placement placement;
    // Tiling in the first two numbers, offset in the last two; the default leaves the uv
    // unchanged.
    float tilingOffset[4] = { 1, 1, 0, 0 };
    if (!ReadPlacement(level, gameObject, placement, reason) ||
        !ReadFloats(renderer, "m_LightmapTilingOffset", tilingOffset, 4, reason))
        return false;
    for (size_t i = 0; i < source.vertices.size(); ++i)
    {
        // Scale comes first, then rotation, then position; another order would stretch the mesh
        // along the wrong axes or swing it around the origin.
        out.positions.push_back(RotateVectorByQuat(placement.rotation, Scale(source.vertices[i], placement.scale)) +
                                placement.position);
        // Normals go by the inverse scale, as the engine renormalises them.
        const Vector3f n = source.normals[i];
        // Dividing by the scale keeps a normal at right angles to a surface stretched unevenly:
        // under a scale of (2, 1, 1), the direction (1, 1, 0) becomes (0.5, 1, 0) before it is
        // normalised.
        const Vector3f scaledNormal(n.x / placement.scale.x, n.y / placement.scale.y, n.z / placement.scale.z);
        out.normals.push_back(NormalizeSafe(RotateVectorByQuat(placement.rotation, scaledNormal)));
        // A uv of 1 with tiling 0.5 and offset 0.25 lands at 0.75, the far edge of this renderer's
        // part of the lightmap.
        out.lightmapUV.push_back(Vector2f(uv[i].x * tilingOffset[0] + tilingOffset[2], uv[i].y * tilingOffset[1] + tilingOffset[3]));
    }
    for (const MeshSourceSubMesh& submesh : source.submeshes)
    {
        if (submesh.strip)
        {
            // A strip 0, 1, 2, 3 becomes the triangles 0, 1, 2 and 1, 2, 3. Every second one has
            // its winding reversed, which does not matter here: PointAt takes either winding and
            // the normals come from the vertices.
            for (size_t i = 2; i < submesh.indices.size(); ++i)
                out.triangles.insert(out.triangles.end(), { submesh.indices[i - 2], submesh.indices[i - 1], submesh.indices[i] });
            continue;
        }
        out.triangles.insert(out.triangles.end(), submesh.indices.begin(), submesh.indices.end());
    }
    return true;
}

// Half the light at a point of the surface (see the header).
void LightAt(const SurfacePoint& point, const std::vector<BakedLight>& lights, const ColorRGBAf& ambient, float out[3])
{
    // Ambient light is the starting value and does not depend on the normal; an ambient of 0.4
    // starts the sum at 0.2.
    out[0] = ambient.r * 0.5f;
    out[1] = ambient.g * 0.5f;
    out[2] = ambient.b * 0.5f;
    for (const BakedLight& light : lights)
    {
        // The reverse of the light's travel, which holds for directional lights; for the other
        // types it is replaced below by the direction to the light's position.
        Vector3f toLight = -light.travel;
        float attenuation = 1.0f;
        if (light.type != kLightDirectional)
        {
            const Vector3f offset = light.position - point.position;
            const float distanceSq = SqrMagnitude(offset);
            toLight = NormalizeSafe(offset);
            // The falloff takes the squared ratio of distance to range, so no square root is
            // needed: 5 units into a range of 10 gives 0.25. A range of 0 gives no light instead
            // of a division by zero.
            attenuation = light.range > 0 ? LightAttenuateNormalized(distanceSq / (light.range * light.range)) : 0.0f;
            // A smaller cosine means a wider angle, so a point outside the cone gets nothing. The
            // cone has a hard edge, without a soft rim.
            if (light.type == kLightSpot && Dot(-toLight, light.travel) < light.cosHalfSpot)
                attenuation = 0.0f;
        }
        // A surface turned away from the light has a negative dot product, which is held at 0 so
        // that it cannot take light from the sum.
        const float share = std::max(0.0f, Dot(point.normal, toLight)) * attenuation;
        for (int c = 0; c < 3; ++c)
            out[c] += light.colour[c] * share;
    }
}

uint8_t ToByte(float value)
{
    return uint8_t(std::lround(std::min(std::max(value, 0.0f), 1.0f) * 255.0f));
}
} // namespace

// Only the leading "lightmap" decides, so a tuple with wrong sizes or a missing item is still
// recognised and BakeLightmapTexture can report the proper form. The renderer's name is empty
// unless there are four items.
bool IsLightmapTextureSource(const DescribedValue& source, std::string* rendererName)
{
    if (source.kind != DescribedValue::kTuple || source.items.empty() || source.items[0].kind != DescribedValue::kString ||
        source.items[0].text != "lightmap")
        return false;
    if (rendererName != nullptr)
        *rendererName = source.items.size() == 4 ? source.items[3].text : std::string();
    return true;
}

bool BakeLightmapTexture(Texture2D& texture, const ObjectDescription& description, const DescribedValue& source,
                         const BundleDescription& bundle, std::string& reason)
{
    float size[2] = { 0, 0 };
    // The item count is tested first, because the later conditions index the items. The comparison
    // with floor refuses sizes such as 64.5.
    if (source.items.size() != 4 || !ReadFloat(source.items[1], size[0]) || !ReadFloat(source.items[2], size[1]) ||
        size[0] < 1 || size[0] > 4096 || size[1] < 1 || size[1] > 4096 || size[0] != std::floor(size[0]) ||
        size[1] != std::floor(size[1]) || source.items[3].kind != DescribedValue::kReference)
    {
        reason = kLightmapSourceForm;
        return false;
    }
    const int width = int(size[0]), height = int(size[1]);
    // FindNamed sets this to the file that holds the renderer; the Transforms, lights and render
    // settings are all looked up in that same file.
    const FileDescription* level = nullptr;
    const ObjectDescription* renderer = FindNamed(bundle, source.items[3].text, &level);
    if (renderer == nullptr || renderer->className != "MeshRenderer")
    {
        reason = "'" + source.items[3].text + "' is not a MeshRenderer of the bundle";
        return false;
    }
    BakedSurface surface;
    std::vector<BakedLight> lights;
    // Stays 0 when the game object is not found or does not give a layer.
    uint32_t layer = 0;
    const ObjectDescription* gameObject = FindNamed(bundle, ReferenceOf(*renderer, "m_GameObject"), nullptr);
    if ((gameObject != nullptr && !ReadBits(*gameObject, "m_Layer", layer, reason)) ||
        !ReadSurface(bundle, *renderer, *level, surface, reason) || !ReadLights(*level, layer, lights, reason))
        return false;
    // The colour is copied out here, because the temporary RenderSettings is destroyed at the end
    // of this statement.
    ColorRGBAf ambient = ResetObject<RenderSettings>()->GetAmbientLight();
    // Each RenderSettings object in the level is applied in turn, so the last one that gives an
    // ambient light decides.
    for (const ObjectDescription& object : level->objects)
        if (object.className == "RenderSettings" && !ReadFloats(object, "m_AmbientLight", ambient.GetPtr(), 4, reason))
            return false;

    float format = kTexFormatRGB24;
    if (!ReadFloats(description, "m_TextureFormat", &format, 1, reason))
        return false;
    if (format != kTexFormatRGB24 && format != kTexFormatRGBA32)
    {
        reason = "a baked lightmap takes the format 3 (RGB24) or 4 (RGBA32)";
        return false;
    }
    const bool mipMaps = ReadBool(description, "m_MipMap", false);
    // The picture is always RGBA32, whatever the texture's format, so each row can be written as
    // ColorRGBA32 texels; the blit at the end converts.
    Image picture(width, height, kTexFormatRGBA32);
    for (int y = 0; y < height; ++y)
    {
        ColorRGBA32* row = reinterpret_cast<ColorRGBA32*>(picture.GetRowPtr(y));
        for (int x = 0; x < width; ++x)
        {
            SurfacePoint point;
            // Stays at zero when no triangle covers the texel, which leaves it black and opaque.
            float light[3] = { 0, 0, 0 };
            // Samples the texel's centre: in a width of 64, the first column asks for u = 0.5 / 64
            // = 0.0078125.
            if (surface.PointAt(Vector2f((x + 0.5f) / width, (y + 0.5f) / height), point))
                LightAt(point, lights, ambient, light);
            row[x] = ColorRGBA32(ToByte(light[0]), ToByte(light[1]), ToByte(light[2]), 255);
        }
    }
    // Refers to the texture's own top mip level, so the blit below writes straight into the
    // texture. It can be fetched only after InitTexture has set the texture up.
    ImageReference level0;
    if (!texture.InitTexture(width, height, int(format), mipMaps ? kTextureInitMipMaps : 0, 1) ||
        !texture.GetImageReference(&level0, 0, 0))
    {
        reason = "the texture cannot hold the lightmap";
        return false;
    }
    BlitImage(level0, picture, kImageBlitNoScaling);
    // Has to follow the blit, since the smaller levels are made from the top one.
    texture.RebuildMipMaps();
    return true;
}
