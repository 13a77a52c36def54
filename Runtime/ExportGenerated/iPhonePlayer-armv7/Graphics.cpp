// Internal calls of the shader, material, property-block and texture classes.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Graphics.generated.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/intshader.h"
#include "External/vorlex/Library/pass.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/SubShader.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/Camera/ObjectSetup.h"
#include "Runtime/ExportGenerated/ScriptingPropertyNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Misc/PlayerLevelState.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/GUI/GUITexture.h"
#include <climits>

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"

#include "Runtime/Filters/ParticleRenderer.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/ExportGenerated/GraphicsScripting.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Utilities/MemoryCopy.h"

using Zorva::Material;

namespace
{
// Takes one %s, the texture's name, which CheckReadable supplies as its only argument. The text is
// used as a format string, so a placeholder added or removed here needs the same change in that
// call.
const char* const kTextureNotReadable = "Texture '%s' is not readable, the texture memory can not be accessed from "
                                        "scripts. You can make the texture readable in the Texture Import Settings.";
// Passed as the argument of a "%s" format in CreateTextureForScript, not as the format itself. It
// does not say which of the width, height and format was refused.
const char* const kInvalidTextureParameters = "Failed to create texture because of invalid parameters.";

// Returns a reference, so callers have no null to test. It serves the object a script calls on and
// also arguments that must be there, such as the two ends of Lerp or the source of a copy
// constructor. Arguments that may be null go through ScriptingWrapperTo instead, which gives a
// pointer.
Material& MaterialReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Material>(self);
}

// Raises before anything changes: the readable flag, then read access.
void CheckReadable(const Texture2D& texture)
{
    if (!texture.IsReadable())
        RaiseZorvaException(kTextureNotReadable, texture.GetName());
}

// A separate condition from readability: a texture can have its pixels in memory and still be
// closed to scripts. The calls that hand pixel data back (GetPixel, GetPixelBilinear, GetPixels,
// GetPixels32, EncodeToPNG) run it after ReadableTexture. The writing calls run only the readable
// test.
void CheckReadAccess(const Texture2D& texture)
{
    if (!texture.IsReadAllowed())
        RaiseSecurityException("No read access to the texture data: %s", texture.GetName());
}

// Resolves the receiver and tests the readable flag in one step. A caller that starts with it
// raises before it has looked at its other arguments or changed the texture.
Texture2D& ReadableTexture(MonoObject* self)
{
    Texture2D& texture = ScriptingWrapperToReceiver<Texture2D>(self);
    CheckReadable(texture);
    return texture;
}

// Each level halves the side and the result stops at 1: a side of 256 gives 32 at level 3 and,
// since 256 >> 10 is 0, gives 1 at level 10. The mask keeps the shift within 0 to 31, because
// shifting an int by 32 or more, or by a negative amount, is undefined. A level outside the
// texture still gets a number, so callers that must refuse one ask IsValidMipLevel first.
int LevelSide(int size, int mipLevel)
{
    return std::max(size >> (mipLevel & 31), 1);
}

// Levels count from 0, the full-size one, so a texture with 9 levels accepts 0 to 8.
bool IsValidMipLevel(const Texture2D& texture, int mipLevel)
{
    return mipLevel >= 0 && mipLevel < texture.CountMipmaps();
}

// The count comes in as 64 bits but is narrowed to int for the array length, so it has to fit
// already. GetPixels refuses anything above 0x7FFFFFFF before it gets here.
MonoArray* NewColorArray(int64_t count)
{
    return CreateScriptingArray(GetMonoManager().GetCommonClasses().color, int(count));
}

// Creation of a script's texture: a refused size or format destroys the
// half-made object before the exception, and the managed object stays unbound.
void CreateTextureForScript(MonoObject* mono, Texture2D* texture, int width, int height, int format, bool mipmap,
                            int imageCount)
{
    texture->Reset();
    // imageCount is 1 for a Texture2D and 6 for the faces of a Cubemap. On failure the texture is
    // destroyed here because nothing else refers to it yet, and the raise that follows does not
    // return.
    if (!texture->InitTexture(width, height, format, mipmap ? kTextureInitMipMaps : 0, imageCount))
    {
        DestroySingleObject(texture);
        RaiseZorvaException("%s", kInvalidTextureParameters);
    }
    // Binding waits until the storage exists, so a failed creation cannot leave the managed object
    // pointing at a destroyed texture. PostLoad then runs on an object that is both initialised
    // and bound.
    BindScriptingWrapper(mono, texture);
    texture->PostLoad(4);
}

// The common last step of the three material constructors. The material is marked to outlive level
// loads before the managed object is tied to it. It marks the material only; a shader created
// along with it has to be marked by the caller.
void BindNewMaterial(MonoObject* mono, Material* material)
{
    DontDestroyOnLoadIfPlaying(material);
    BindScriptingWrapper(mono, material);
}

// ---------------------------------------------------------------- property blocks

MaterialPropertyBlock& PropertyBlock(MonoObject* self)
{
    // The handle is turned straight into a reference, so the managed object must have been through
    // InitBlock and not yet through DestroyBlock, which clears the handle.
    return *static_cast<MaterialPropertyBlock*>(ScriptingObjectToNativeHandle(self));
}

// Has the void* signature that QueueReleaseFromFinalizer calls back. Blocks are reference counted:
// Release gives up one reference, and the block is deleted only when it reports true, so another
// holder keeps it alive.
void ReleasePropertyBlock(void* record)
{
    MaterialPropertyBlock* block = static_cast<MaterialPropertyBlock*>(record);
    if (block->Release())
        delete block;
}

// Vectors and colours share this path, so a colour is stored as an ordinary vector with r, g, b, a
// in the places of x, y, z, w. The order of the four values is all that carries the meaning.
void AppendVectorEntry(MaterialPropertyBlock& block, int id, const float values[4])
{
    block.AddVector(id, Vector4f(values[0], values[1], values[2], values[3]));
}

// ---------------------------------------------------------------- render textures

RenderTexture& RenderTextureReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<RenderTexture>(self);
}
} // namespace

// ================================================================ Shader

extern "C" MonoObject* ZorvaEngine_Shader_Find(MonoString* name)
{
    // Without a script mapper the answer is null rather than an error. A name the mapper does not
    // know takes the other branch and is answered by whatever FindShader returns.
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper ? ObjectToScriptingWrapper(mapper->FindShader(ScriptingStringToStdString(name))) : nullptr;
}

extern "C" MonoObject* ZorvaEngine_Shader_FindBuiltin(MonoString* name)
{
    // Searches the built-in resources by class and name and does not go through the script mapper,
    // so the same name can give a different answer here than in Shader.Find.
    return ObjectToScriptingWrapper(GetBuiltinResourceManager().GetResource(ClassID(Shader), ScriptingStringToStdString(name)));
}

extern "C" void ZorvaEngine_Shader_EnableKeyword(MonoString* keyword)
{
    EnableKeyword(ScriptingStringToStdString(keyword));
}

extern "C" void ZorvaEngine_Shader_DisableKeyword(MonoString* keyword)
{
    DisableKeyword(ScriptingStringToStdString(keyword));
}

extern "C" MonoBoolean ZorvaEngine_Shader_get_isSupported(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Shader>(self).IsSupported();
}

extern "C" int ZorvaEngine_Shader_get_maximumLOD(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Shader>(self).GetMaximumLOD();
}

extern "C" void ZorvaEngine_Shader_set_maximumLOD(MonoObject* self, int value)
{
    ScriptingWrapperToReceiver<Shader>(self).SetMaximumLOD(value);
}

extern "C" int ZorvaEngine_Shader_get_globalMaximumLOD()
{
    return Shader::GetGlobalMaximumLOD();
}

extern "C" void ZorvaEngine_Shader_set_globalMaximumLOD(int value)
{
    Shader::SetGlobalMaximumLOD(value);
}

extern "C" int ZorvaEngine_Shader_get_renderQueue(MonoObject* self)
{
    // A shader with no parsed form has no queue of its own to report, so the default material
    // queue stands in for it.
    Vorlex::IntShader* parsed = ScriptingWrapperToReceiver<Shader>(self).GetIntShader();
    return parsed != nullptr ? parsed->queue : int(Material::kDefaultQueue);
}

// The colour goes into the global sheet as four floats under the property's ID. When there is no
// global sheet the call does nothing, and the name is not even turned into an ID; the other
// SetGlobal calls follow the same pattern.
extern "C" void ZorvaEngine_Shader_INTERNAL_CALL_SetGlobalColor(MonoString* propertyName, ColorRGBAf* color)
{
    if (Vorlex::PropertySheet* sheet = GetGlobalProperties())
        sheet->SetVector(ScriptingStringToPropertyID(propertyName), color->r, color->g, color->b, color->a);
}

extern "C" void ZorvaEngine_Shader_SetGlobalFloat(MonoString* propertyName, float value)
{
    if (Vorlex::PropertySheet* sheet = GetGlobalProperties())
        sheet->SetFloat(ScriptingStringToPropertyID(propertyName), value);
}

extern "C" void ZorvaEngine_Shader_SetGlobalTexture(MonoString* propertyName, MonoObject* tex)
{
    // The texture is resolved as a required object, and before the sheet is looked at. The sheet
    // is therefore handed the address of a real texture, not a null, and a bad argument is noticed
    // even when there is no sheet to write to.
    Texture& texture = ScriptingWrapperToReceiver<Texture>(tex);
    if (Vorlex::PropertySheet* sheet = GetGlobalProperties())
        sheet->SetTexture(ScriptingStringToPropertyID(propertyName), &texture);
}

extern "C" void ZorvaEngine_Shader_INTERNAL_CALL_SetGlobalMatrix(MonoString* propertyName, Matrix4x4f* mat)
{
    if (Vorlex::PropertySheet* sheet = GetGlobalProperties())
        sheet->SetMatrix(ScriptingStringToPropertyID(propertyName), mat->GetPtr());
}

extern "C" void ZorvaEngine_Shader_SetGlobalTexGenMode(MonoString* propertyName, int mode)
{
    if (Vorlex::PropertySheet* sheet = GetGlobalProperties())
    {
        // GetOrCreateTexEnv adds an entry when the property has none, so a script can choose the
        // texture coordinate generation before it has set any texture under that name.
        Vorlex::TexEnvEntry& entry = sheet->GetOrCreateTexEnv(ScriptingStringToPropertyID(propertyName));
        entry.texEnv->SetTexGenMode(mode);
    }
}

extern "C" void ZorvaEngine_Shader_SetGlobalTextureMatrixName(MonoString* propertyName, MonoString* matrixName)
{
    if (Vorlex::PropertySheet* sheet = GetGlobalProperties())
    {
        Vorlex::TexEnvEntry& entry = sheet->GetOrCreateTexEnv(ScriptingStringToPropertyID(propertyName));
        // The two fields have to change together: the ID names the matrix to use, and
        // identityMatrix must be cleared or the entry would still be marked as having no
        // transform.
        entry.texEnv->matrixPropertyID = ScriptingStringToPropertyID(matrixName);
        entry.texEnv->identityMatrix = false;
    }
}

// The number returned here is what the MaterialPropertyBlock calls take as nameID. The Material
// calls accept the string and look up the ID on each call.
extern "C" int ZorvaEngine_Shader_PropertyToID(MonoString* name)
{
    return ScriptingStringToPropertyID(name);
}

extern "C" void ZorvaEngine_Shader_WarmupAllShaders()
{
    // Warming up needs a graphics device. On the early return no pass has been replaced, so the
    // pass a script set is left in place as well.
    if (GetGfxDevicePtr() == nullptr)
        return;
    WarmupAllShaders();
    // The warm-up's passes replaced the one a script set.
    ClearScriptPass();
}

// ================================================================ Material

extern "C" MonoObject* ZorvaEngine_Material_get_shader(MonoObject* self)
{
    return ObjectToScriptingWrapper(MaterialReceiver(self).GetShader());
}

extern "C" void ZorvaEngine_Material_set_shader(MonoObject* self, MonoObject* value)
{
    // The pointer form of the conversion is used, so a script may assign null and SetShader
    // receives a null pointer.
    MaterialReceiver(self).SetShader(ScriptingWrapperTo<Shader>(value));
}

// The INTERNAL_CALL form receives structures by address, while GetColor below returns its colour
// by value. Both shapes have to match the managed declarations exactly, since nothing checks them
// when the call is bound.
extern "C" void ZorvaEngine_Material_INTERNAL_CALL_SetColor(MonoObject* self, MonoString* propertyName, ColorRGBAf* color)
{
    MaterialReceiver(self).SetColor(ScriptingStringToPropertyID(propertyName), *color);
}

extern "C" ColorRGBAf ZorvaEngine_Material_GetColor(MonoObject* self, MonoString* propertyName)
{
    return MaterialReceiver(self).GetColor(ScriptingStringToPropertyID(propertyName));
}

extern "C" void ZorvaEngine_Material_SetTexture(MonoObject* self, MonoString* propertyName, MonoObject* texture)
{
    MaterialReceiver(self).SetTexture(ScriptingStringToPropertyID(propertyName), ScriptingWrapperTo<Texture>(texture));
}

extern "C" MonoObject* ZorvaEngine_Material_GetTexture(MonoObject* self, MonoString* propertyName)
{
    return ObjectToScriptingWrapper(MaterialReceiver(self).GetTexture(ScriptingStringToPropertyID(propertyName)));
}

// The vector is returned through output, which the caller must provide. The offset, scale and
// pivot readers share this form, while the offset and scale setters take their vector by address
// in the INTERNAL_CALL style.
extern "C" void ZorvaEngine_Material_Internal_GetTextureOffset(MonoObject* mat, MonoString* name, Vector2f* output)
{
    *output = MaterialReceiver(mat).GetTextureOffset(ScriptingStringToPropertyID(name));
}

extern "C" void ZorvaEngine_Material_Internal_GetTextureScale(MonoObject* mat, MonoString* name, Vector2f* output)
{
    *output = MaterialReceiver(mat).GetTextureScale(ScriptingStringToPropertyID(name));
}

extern "C" void ZorvaEngine_Material_Internal_GetTexturePivot(MonoObject* mat, MonoString* name, Vector2f* output)
{
    *output = MaterialReceiver(mat).GetTexturePivot(ScriptingStringToPropertyID(name));
}

extern "C" void ZorvaEngine_Material_INTERNAL_CALL_SetTextureOffset(MonoObject* self, MonoString* propertyName,
                                                                   Vector2f* offset)
{
    MaterialReceiver(self).SetTextureOffset(ScriptingStringToPropertyID(propertyName), *offset);
}

extern "C" void ZorvaEngine_Material_INTERNAL_CALL_SetTextureScale(MonoObject* self, MonoString* propertyName,
                                                                  Vector2f* scale)
{
    MaterialReceiver(self).SetTextureScale(ScriptingStringToPropertyID(propertyName), *scale);
}

extern "C" void ZorvaEngine_Material_INTERNAL_CALL_SetMatrix(MonoObject* self, MonoString* propertyName,
                                                            Matrix4x4f* matrix)
{
    MaterialReceiver(self).SetMatrix(ScriptingStringToPropertyID(propertyName), *matrix);
}

extern "C" Matrix4x4f ZorvaEngine_Material_GetMatrix(MonoObject* self, MonoString* propertyName)
{
    return MaterialReceiver(self).GetMatrix(ScriptingStringToPropertyID(propertyName));
}

extern "C" void ZorvaEngine_Material_SetFloat(MonoObject* self, MonoString* propertyName, float value)
{
    MaterialReceiver(self).SetFloat(ScriptingStringToPropertyID(propertyName), value);
}

extern "C" float ZorvaEngine_Material_GetFloat(MonoObject* self, MonoString* propertyName)
{
    return MaterialReceiver(self).GetFloat(ScriptingStringToPropertyID(propertyName));
}

extern "C" MonoBoolean ZorvaEngine_Material_HasProperty(MonoObject* self, MonoString* propertyName)
{
    return MaterialReceiver(self).HasProperty(ScriptingStringToPropertyID(propertyName));
}

extern "C" MonoString* ZorvaEngine_Material_GetTag(MonoObject* self, MonoString* tag, MonoBoolean searchFallbacks,
                                                   MonoString* defaultValue)
{
    // The receiver is resolved on its own before the strings for the tag and the default are
    // converted, so nothing has been allocated if that step raises.
    Material& material = MaterialReceiver(self);
    // The flag is inverted on the way in: scripts say whether to search the fallbacks, the native
    // call takes the opposite. A script's true therefore arrives as false.
    return CreateScriptingStringFromStd(material.GetTag(ScriptingStringToStdString(tag), !searchFallbacks,
                                                        ScriptingStringToStdString(defaultValue)));
}

extern "C" void ZorvaEngine_Material_Lerp(MonoObject* self, MonoObject* start, MonoObject* end, float t)
{
    // All three materials are resolved before anything is written, so a missing end leaves the
    // receiver's properties untouched.
    Material& from = MaterialReceiver(start);
    Material& to = MaterialReceiver(end);
    Material& material = MaterialReceiver(self);
    // The blend stays between the two ends: 1.5 becomes 1 and -0.2 becomes 0, so values are not
    // extrapolated.
    t = std::min(std::max(t, 0.0f), 1.0f);
    // Only the property sheets are blended. The receiver's shader is not passed in and stays as it
    // was.
    Vorlex::PropertySheet::Lerp(material.GetProperties(), from.GetProperties(), to.GetProperties(), t);
}

extern "C" int ZorvaEngine_Material_get_passCount(MonoObject* self)
{
    return MaterialReceiver(self).GetPassCount();
}

// A negative pass is refused like one past the passes.
extern "C" MonoBoolean ZorvaEngine_Material_SetPass(MonoObject* self, int pass)
{
    // Besides reporting success, this is how a script sets the pass that Graphics.DrawMeshNow and
    // Renderer.Render later look for. Those two refuse to draw until a pass has been set, and
    // Shader.WarmupAllShaders clears it again.
    return SetMaterialPassForScript(MaterialReceiver(self), pass);
}

extern "C" int ZorvaEngine_Material_get_renderQueue(MonoObject* self)
{
    return MaterialReceiver(self).GetRenderQueue();
}

extern "C" void ZorvaEngine_Material_set_renderQueue(MonoObject* self, int value)
{
    // Writes the material's custom queue, whereas the getter above asks for the queue through
    // GetRenderQueue.
    MaterialReceiver(self).SetCustomRenderQueue(value);
}

extern "C" void ZorvaEngine_Material_Internal_CreateWithString(MonoObject* mono, MonoString* contents)
{
    // Creating from source text produces two objects, a shader and the material that uses it.
    // BindNewMaterial marks only the material, so the shader is marked here first; otherwise a
    // level load could remove the shader from under a material that survived.
    Material* material = Material::CreateFromShaderText(ScriptingStringToStdString(contents), 0);
    DontDestroyOnLoadIfPlaying(material->GetShader());
    BindNewMaterial(mono, material);
}

extern "C" void ZorvaEngine_Material_Internal_CreateWithShader(MonoObject* mono, MonoObject* shader)
{
    // The shader is resolved before the material is created, so a missing shader cannot leave an
    // unbound material behind. The copying constructor below keeps the same order.
    Shader& source = ScriptingWrapperToReceiver<Shader>(shader);
    BindNewMaterial(mono, Material::CreateFromShader(&source, 0));
}

extern "C" void ZorvaEngine_Material_Internal_CreateWithMaterial(MonoObject* mono, MonoObject* source)
{
    Material& from = MaterialReceiver(source);
    BindNewMaterial(mono, Material::CloneMaterial(from, 0));
}

extern "C" void ZorvaEngine_Material_CopyPropertiesFromMaterial(MonoObject* self, MonoObject* mat)
{
    // Null is expected here, hence the pointer conversion. It is logged and the call ends before
    // the receiver is even resolved, leaving the receiver's properties alone.
    Material* source = ScriptingWrapperTo<Material>(mat);
    if (source == nullptr)
    {
        ErrorString("Trying to copy properties from null material.");
        return;
    }
    MaterialReceiver(self).CopyPropertiesFromMaterial(*source);
}

// ================================================================ MaterialPropertyBlock

extern "C" void ZorvaEngine_MaterialPropertyBlock_InitBlock(MonoObject* self)
{
    // The constructor made the block with its one reference.
    ScriptingObjectFirstField(self) = new MaterialPropertyBlock();
}

// Runs on the collector's finalizer thread: the handle is cleared at once
// and the block released on the main thread.
extern "C" void ZorvaEngine_MaterialPropertyBlock_DestroyBlock(MonoObject* self)
{
    void* block = ScriptingObjectFirstField(self);
    ScriptingObjectFirstField(self) = nullptr;
    // A second call, or an object that had no block, finds null and queues nothing. Since the
    // field was cleared just above, the reference taken in InitBlock is given back once.
    if (block != nullptr)
        QueueReleaseFromFinalizer(&ReleasePropertyBlock, block);
}

extern "C" void ZorvaEngine_MaterialPropertyBlock_AddFloat(MonoObject* self, int nameID, float value)
{
    PropertyBlock(self).AddFloat(nameID, value);
}

extern "C" void ZorvaEngine_MaterialPropertyBlock_INTERNAL_CALL_AddVector(MonoObject* self, int nameID, Vector4f* value)
{
    const float values[4] = { value->x, value->y, value->z, value->w };
    AppendVectorEntry(PropertyBlock(self), nameID, values);
}

extern "C" void ZorvaEngine_MaterialPropertyBlock_INTERNAL_CALL_AddColor(MonoObject* self, int nameID, ColorRGBAf* value)
{
    const float values[4] = { value->r, value->g, value->b, value->a };
    AppendVectorEntry(PropertyBlock(self), nameID, values);
}

// The parameter named block is the managed object, like self in the neighbouring calls;
// PropertyBlock turns it into the native block.
extern "C" void ZorvaEngine_MaterialPropertyBlock_INTERNAL_CALL_AddMatrix(MonoObject* block, int nameID, Matrix4x4f* value)
{
    PropertyBlock(block).AddMatrix(nameID, *value);
}

extern "C" void ZorvaEngine_MaterialPropertyBlock_Clear(MonoObject* self)
{
    PropertyBlock(self).Clear();
}

// ================================================================ Texture

extern "C" int ZorvaEngine_Texture_get_masterTextureLimit()
{
    // The same setting is exposed again as QualitySettings.masterTextureLimit, so a write through
    // either name is seen through both. Anisotropic filtering is shared between the two classes in
    // the same way.
    return GetMasterTextureLimit();
}

extern "C" void ZorvaEngine_Texture_set_masterTextureLimit(int value)
{
    SetMasterTextureLimit(value, true);
}

extern "C" int ZorvaEngine_Texture_get_anisotropicFiltering()
{
    return GetAnisotropicFilteringMode();
}

extern "C" void ZorvaEngine_Texture_set_anisotropicFiltering(int value)
{
    SetAnisotropicFilteringMode(value);
}

extern "C" int ZorvaEngine_Texture_Internal_GetWidth(MonoObject* mono)
{
    return ScriptingWrapperToReceiver<Texture>(mono).GetDataWidth();
}

extern "C" int ZorvaEngine_Texture_Internal_GetHeight(MonoObject* mono)
{
    return ScriptingWrapperToReceiver<Texture>(mono).GetDataHeight();
}

extern "C" int ZorvaEngine_Texture_get_filterMode(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Texture>(self).GetFilterMode();
}

extern "C" void ZorvaEngine_Texture_set_filterMode(MonoObject* self, int value)
{
    // Modes cross the boundary as plain integers and are not range-checked here, so what an
    // unknown number does is decided by the texture's own setter. Wrap mode and anisotropic level
    // work the same way.
    ScriptingWrapperToReceiver<Texture>(self).SetFilterMode(value);
}

extern "C" int ZorvaEngine_Texture_get_anisoLevel(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Texture>(self).GetAnisoLevel();
}

extern "C" void ZorvaEngine_Texture_set_anisoLevel(MonoObject* self, int value)
{
    ScriptingWrapperToReceiver<Texture>(self).SetAnisoLevel(value);
}

extern "C" int ZorvaEngine_Texture_get_wrapMode(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Texture>(self).GetWrapMode();
}

extern "C" void ZorvaEngine_Texture_set_wrapMode(MonoObject* self, int value)
{
    ScriptingWrapperToReceiver<Texture>(self).SetWrapMode(value);
}

extern "C" float ZorvaEngine_Texture_get_mipMapBias(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Texture>(self).GetMipMapBias();
}

extern "C" void ZorvaEngine_Texture_set_mipMapBias(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<Texture>(self).SetMipMapBias(value);
}

extern "C" void ZorvaEngine_Texture_Internal_GetTexelSize(MonoObject* tex, Vector2f* output)
{
    *output = ScriptingWrapperToReceiver<Texture>(tex).GetTexelSize();
}

extern "C" int ZorvaEngine_Texture_GetNativeTextureID(MonoObject* self)
{
    // The device's texture identifier is narrowed to a signed int to fit the managed return type.
    return int(ScriptingWrapperToReceiver<Texture>(self).GetTextureID());
}

// ================================================================ Texture2D

extern "C" void ZorvaEngine_Texture2D_Internal_Create(MonoObject* mono, int width, int height, int format,
                                                     MonoBoolean mipmap)
{
    CreateTextureForScript(mono, Object::Produce<Texture2D>(), width, height, format, mipmap != 0, 1);
}

extern "C" int ZorvaEngine_Texture2D_get_mipmapCount(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Texture2D>(self).CountMipmaps();
}

extern "C" int ZorvaEngine_Texture2D_get_format(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Texture2D>(self).GetTextureFormat();
}

extern "C" void ZorvaEngine_Texture2D_INTERNAL_CALL_SetPixel(MonoObject* self, int x, int y, ColorRGBAf* color)
{
    // The leading 0 is the image index. A Texture2D has a single image, so it is fixed here, while
    // the Cubemap calls pass a face in that position.
    ReadableTexture(self).SetPixel(0, x, y, *color);
}

extern "C" ColorRGBAf ZorvaEngine_Texture2D_GetPixel(MonoObject* self, int x, int y)
{
    Texture2D& texture = ReadableTexture(self);
    CheckReadAccess(texture);
    return texture.GetPixel(0, x, y);
}

extern "C" ColorRGBAf ZorvaEngine_Texture2D_GetPixelBilinear(MonoObject* self, float u, float v)
{
    // The two tests run in this order for each reading call, so a texture that fails both reports
    // that it is not readable rather than the missing permission.
    Texture2D& texture = ReadableTexture(self);
    CheckReadAccess(texture);
    return texture.GetPixelBilinear(0, u, v);
}

extern "C" void ZorvaEngine_Texture2D_SetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight,
                                               MonoArray* colors, int miplevel)
{
    Texture2D& texture = ReadableTexture(self);
    // A null array counts as empty. The address of element 0 is taken only when there is at least
    // one element, because an empty array has no such element to point at; the same idiom recurs
    // wherever an array is passed down.
    const int count = GetScriptingArrayLengthOrZero(colors);
    const ColorRGBAf* data = count > 0 ? &GetScriptingArrayElement<ColorRGBAf>(colors, 0) : nullptr;
    // The number of colours travels with the pointer, so the texture can compare it with the block
    // it has been asked to fill.
    texture.SetPixels(x, y, blockWidth, blockHeight, data, count, miplevel);
}

// The whole level comes from the array: a missing or short one writes nothing.
extern "C" void ZorvaEngine_Texture2D_SetPixels32(MonoObject* self, MonoArray* colors, int miplevel)
{
    Texture2D& texture = ReadableTexture(self);
    if (colors == nullptr)
        RaiseNullReferenceException();
    // A level the texture does not have is logged and ignored, while a null or short array raises.
    // The level is tested first because the colour count below is worked out from it.
    if (!IsValidMipLevel(texture, miplevel))
    {
        ErrorString("Invalid mip level");
        return;
    }
    const int count = GetScriptingArrayLength(colors);
    // For a 256 by 128 texture at level 2 the sides are 64 and 32, so 2048 colours are needed. One
    // side is widened to 64 bits before the multiplication, so the product cannot wrap.
    const int64_t needed = int64_t(LevelSide(texture.GetDataWidth(), miplevel)) * LevelSide(texture.GetDataHeight(), miplevel);
    // A longer array is accepted, since only a count below the level's size is refused.
    if (count < needed)
        RaiseZorvaException("SetPixels32 needs %lld colors for mip level %d, the array holds %d", (long long)needed,
                            miplevel, count);
    texture.SetPixels32(miplevel, count > 0 ? &GetScriptingArrayElement<ColorRGBA32>(colors, 0) : nullptr, count);
}

extern "C" MonoBoolean ZorvaEngine_Texture2D_LoadImage(MonoObject* self, MonoArray* data)
{
    Texture2D& texture = ScriptingWrapperToReceiver<Texture2D>(self);
    const int size = GetScriptingArrayLengthOrZero(data);
    const uint8_t* bytes = size > 0 ? &GetScriptingArrayElement<uint8_t>(data, 0) : nullptr;
    // The format is read before either decoder touches the texture, so the flag describes the
    // texture as the script created it. It is used only on the path where nothing could be
    // decoded.
    const int format = texture.GetTextureFormat();
    const bool compress = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    // JPEG is tried first, and PNG only if that fails, because || stops at the first success. Null
    // or empty data goes through the same two attempts with a size of 0.
    if (LoadJPEGIntoTexture(texture, bytes, size) || LoadPNGIntoTexture(texture, bytes, size))
    {
        // The decoders fill the image, and this brings the mipmaps and the texture data in line
        // with it before success is reported.
        texture.UpdateImageDataAndMipMaps();
        return true;
    }
    // Nothing to decode: the loader leaves its placeholder picture.
    LoadImageIntoTexture(texture, nullptr, 0, compress);
    // The script is told the load failed even though the texture has been given a picture, so the
    // return value is the only sign of the failure.
    return false;
}

// Negative sizes and blocks outside the level are refused before anything
// is allocated; the count is taken in 64 bits.
extern "C" MonoArray* ZorvaEngine_Texture2D_GetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight,
                                                     int miplevel)
{
    Texture2D& texture = ReadableTexture(self);
    CheckReadAccess(texture);
    if (blockWidth < 0 || blockHeight < 0)
    {
        ErrorString("GetPixels called with a negative block size");
        return nullptr;
    }
    // Widening first matters: a block of 65536 by 65536 is 4294967296 pixels, which would wrap to
    // 0 in 32 bits and look like an empty request. Managed array lengths are ints, so a larger
    // count ends in null.
    const int64_t count = int64_t(blockWidth) * blockHeight;
    if (count > 0x7FFFFFFF)
        return nullptr;
    if (IsValidMipLevel(texture, miplevel))
    {
        // The block is measured against the level and not the whole texture: at level 1 a 256 by
        // 128 texture is 128 by 64.
        const int levelWidth = LevelSide(texture.GetDataWidth(), miplevel);
        const int levelHeight = LevelSide(texture.GetDataHeight(), miplevel);
        // The block's far edges are added in 64 bits so that a large x cannot wrap round to a
        // small sum. With a level width of 128, x = 100 and a width of 28 reach exactly 128 and
        // are allowed; a width of 29 is refused.
        if (x < 0 || y < 0 || int64_t(x) + blockWidth > levelWidth || int64_t(y) + blockHeight > levelHeight)
        {
            ErrorString("GetPixels called with a block outside the texture level");
            return nullptr;
        }
    }
    MonoArray* array = NewColorArray(count);
    // A block with a zero side gives an empty array. The texture is still called, with no
    // destination, because element 0 does not exist.
    if (count > 0)
        texture.GetPixels(x, y, blockWidth, blockHeight, miplevel, &GetScriptingArrayElement<ColorRGBAf>(array, 0));
    else
        texture.GetPixels(x, y, blockWidth, blockHeight, miplevel, nullptr);
    return array;
}

extern "C" MonoArray* ZorvaEngine_Texture2D_GetPixels32(MonoObject* self, int miplevel)
{
    Texture2D& texture = ReadableTexture(self);
    CheckReadAccess(texture);
    const int width = LevelSide(texture.GetDataWidth(), miplevel);
    const int height = LevelSide(texture.GetDataHeight(), miplevel);
    // Both sides are at least 1, as LevelSide guarantees, so the array has at least one element
    // and taking the address of element 0 below is valid.
    const int count = width * height;
    // This kind of array is not relied on to be zeroed, since the whole of it is about to be
    // written. That is why the failing case further down has to clear it by hand.
    MonoArray* array = CreateScriptingArrayToFill(GetMonoManager().GetCommonClasses().color32, count);
    ColorRGBA32* pixels = &GetScriptingArrayElement<ColorRGBA32>(array, 0);
    // A level the texture cannot give reads as black, as from a cleared array.
    if (!texture.GetPixels32(miplevel, pixels, kImageBlitIntoFreshMemory) && count > 0)
        std::memset(pixels, 0, size_t(count) * sizeof(ColorRGBA32));
    return array;
}

extern "C" void ZorvaEngine_Texture2D_Apply(MonoObject* self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    // The mono booleans are bytes that count as true for any non-zero value; comparing with 0
    // turns them into proper C++ bools.
    ReadableTexture(self).Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}

extern "C" MonoBoolean ZorvaEngine_Texture2D_INTERNAL_CALL_Resize(MonoObject* self, int width, int height, int format,
                                                                 MonoBoolean hasMipMap)
{
    return ScriptingWrapperToReceiver<Texture2D>(self).ResizeFromScript(width, height, format, hasMipMap != 0);
}

extern "C" MonoBoolean ZorvaEngine_Texture2D_Internal_ResizeWH(MonoObject* self, int width, int height)
{
    Texture2D& texture = ReadableTexture(self);
    // Only the size changes: the current format and mipmap choice are read back and passed to the
    // same routine the full resize uses. The result tells the script whether the resize went
    // through.
    return texture.ResizeFromScript(width, height, texture.GetTextureFormat(), texture.HasMipMap());
}

// Nothing is compressed on this platform, but the receiver is still checked.
extern "C" void ZorvaEngine_Texture2D_INTERNAL_CALL_Compress(MonoObject* self, MonoBoolean)
{
    ScriptingWrapperToReceiver<Texture2D>(self);
}

extern "C" MonoArray* ZorvaEngine_Texture2D_PackTextures(MonoObject* self, MonoArray* textures, int padding,
                                                        int maximumAtlasSize, MonoBoolean makeNoLongerReadable)
{
    const int count = GetScriptingArrayLengthOrZero(textures);
    // One rectangle is reserved for each entry of the input, including entries that turn out to be
    // unusable, so that rectangle i belongs to texture i.
    MonoArray* rects = CreateScriptingArray(GetMonoManager().GetCommonClasses().rect, count);
    // Resolving the receiver can raise, and such a raise leaves without running C++ destructors,
    // so it has to come before the vector is built.
    Texture2D& atlas = ScriptingWrapperToReceiver<Texture2D>(self);
    // Only now is anything owned: every raise is behind us.
    std::vector<Texture2D*> inputs(count, nullptr);
    for (int i = 0; i < count; ++i)
    {
        Texture2D* texture = ScriptingWrapperTo<Texture2D>(GetScriptingArrayElement<MonoObject*>(textures, i));
        // An unreadable texture does not stop the packing. It is logged and its slot becomes null,
        // the same as a missing entry, which keeps the later indices where they were.
        if (texture != nullptr && !texture->IsReadable())
        {
            ErrorString("Texture atlas needs textures to have Readable flag set!");
            texture = nullptr;
        }
        inputs[i] = texture;
    }
    const bool packed = PackTexturesIntoAtlas(atlas, maximumAtlasSize, count, inputs.data(),
                                              count > 0 ? &GetScriptingArrayElement<Rectf>(rects, 0) : nullptr, padding,
                                              true, makeNoLongerReadable != 0);
    // When packing fails the script gets null. The rectangle array already made is then
    // unreferenced and is left to the collector.
    return packed ? rects : nullptr;
}

extern "C" void ZorvaEngine_Texture2D_INTERNAL_CALL_ReadPixels(MonoObject* self, Rectf* source, int destX, int destY,
                                                              MonoBoolean recalculateMipMaps)
{
    Texture2D& texture = ReadableTexture(self);
    // Two different permissions are involved: the texture must be readable because its pixels are
    // rewritten, and reading the screen must be allowed. CheckReadAccess is not needed, as no
    // pixel of the texture is returned.
    if (!IsScreenReadAllowed())
        RaiseSecurityException("Reading from the screen is not allowed when you have used a downloaded texture "
                               "without proper crossdomain.xml authorization");
    // Some devices deliver the screen upside down, and the texture is told to turn the rows round
    // while copying. Without a device there is nothing to ask, and no flip is requested.
    const bool flip = GetGfxDevicePtr() != nullptr && GetGfxDevice().ReadbackNeedsVerticalFlip();
    // The rectangle arrives as floats and each part is cut towards zero, so an x of 10.9 reads
    // from column 10 and a width of 99.5 covers 99 columns.
    texture.ReadPixels(0, int(source->x), int(source->y), int(source->width), int(source->height), destX, destY, flip,
                       recalculateMipMaps != 0);
}

extern "C" MonoArray* ZorvaEngine_Texture2D_EncodeToPNG(MonoObject* self)
{
    Texture2D& texture = ReadableTexture(self);
    CheckReadAccess(texture);
    // Declared after both checks, so nothing is owned when one of them raises. The encoded bytes
    // are copied into a managed array at the end and the vector is freed on return.
    std::vector<uint8_t> png;
    if (!texture.EncodeToPNG(png))
        return nullptr;
    return CreateScriptingArrayFromData(png.data(), int(png.size()), GetMonoManager().GetCommonClasses().byteClass);
}

// ================================================================ Cubemap

extern "C" void ZorvaEngine_Cubemap_INTERNAL_CALL_SetPixel(MonoObject* self, int face, int x, int y, ColorRGBAf* color)
{
    // The face comes first in the single-pixel calls, but last in the block calls SetPixels and
    // GetPixels below.
    ScriptingWrapperToReceiver<Cubemap>(self).SetPixel(face, x, y, *color);
}

extern "C" ColorRGBAf ZorvaEngine_Cubemap_GetPixel(MonoObject* self, int face, int x, int y)
{
    return ScriptingWrapperToReceiver<Cubemap>(self).GetPixel(face, x, y);
}

extern "C" MonoArray* ZorvaEngine_Cubemap_GetPixels(MonoObject* self, int face, int miplevel)
{
    Cubemap& cubemap = ScriptingWrapperToReceiver<Cubemap>(self);
    // Faces are square, so one side is enough. For a cubemap of 128 at level 1 the side is 64 and
    // the array holds 4096 colours; the whole face is read, starting at 0, 0.
    const int side = LevelSide(cubemap.GetDataWidth(), miplevel);
    MonoArray* array = NewColorArray(int64_t(side) * side);
    cubemap.GetPixels(0, 0, side, side, miplevel, &GetScriptingArrayElement<ColorRGBAf>(array, 0), face);
    return array;
}

extern "C" void ZorvaEngine_Cubemap_SetPixels(MonoObject* self, MonoArray* colors, int face, int miplevel)
{
    Cubemap& cubemap = ScriptingWrapperToReceiver<Cubemap>(self);
    const int side = LevelSide(cubemap.GetDataWidth(), miplevel);
    // The count is passed on with the pointer, and null or empty input becomes a null pointer with
    // a count of 0. The target is the whole face at that level, so a script cannot write just part
    // of it through this call.
    const int count = GetScriptingArrayLengthOrZero(colors);
    cubemap.SetPixels(0, 0, side, side, count > 0 ? &GetScriptingArrayElement<ColorRGBAf>(colors, 0) : nullptr, count,
                      miplevel, face);
}

extern "C" void ZorvaEngine_Cubemap_Apply(MonoObject* self, MonoBoolean updateMipmaps)
{
    Cubemap& cubemap = ScriptingWrapperToReceiver<Cubemap>(self);
    // With the flag the smaller levels are rebuilt along with the update. Without it only the
    // image data is updated, which leaves levels a script has written itself as they are.
    if (updateMipmaps)
        cubemap.UpdateImageDataAndMipMaps();
    else
        cubemap.UpdateImageData();
}

extern "C" int ZorvaEngine_Cubemap_get_format(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Cubemap>(self).GetTextureFormat();
}

extern "C" void ZorvaEngine_Cubemap_Internal_Create(MonoObject* mono, int size, int format, MonoBoolean mipmap)
{
    // One size serves for both width and height, and six images are requested, one for each face.
    CreateTextureForScript(mono, Object::Produce<Cubemap>(), size, size, format, mipmap != 0, 6);
}

// ================================================================ RenderTexture

extern "C" void ZorvaEngine_RenderTexture_Internal_CreateRenderTexture(MonoObject* self)
{
    RenderTexture* texture = Object::Produce<RenderTexture>();
    // Marked as script-made straight after creation, ahead of Reset and binding. No size or format
    // is given at this point: they arrive through the setters below, and the surface is made by
    // the separate Create call.
    texture->SetCreatedByScript(true);
    texture->Reset();
    BindScriptingWrapper(self, texture);
    texture->PostLoad(4);
}

extern "C" MonoObject* ZorvaEngine_RenderTexture_GetTemporary(int width, int height, int depthBuffer, int format)
{
    // Temporary textures belong to the render buffer manager, so without one there is nothing to
    // hand out and the script gets null. A texture obtained here goes back through
    // ReleaseTemporary, which asks the same manager.
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // The script gives the depth as a number of bits, and DepthBitsToFormat turns it into the
    // engine's depth format, as the depth setter below also does.
    return ObjectToScriptingWrapper(manager->GetTempBuffer(width, height, DepthBitsToFormat(depthBuffer), format, false, true));
}

extern "C" void ZorvaEngine_RenderTexture_ReleaseTemporary(MonoObject* temp)
{
    // A manager that no longer exists is accepted silently, so a script releasing its textures
    // late does not fail. The pointer conversion lets a null or destroyed texture through to the
    // manager as null.
    if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
        manager->ReleaseTempBuffer(ScriptingWrapperTo<RenderTexture>(temp));
}

extern "C" int ZorvaEngine_RenderTexture_Internal_GetWidth(MonoObject* mono)
{
    return RenderTextureReceiver(mono).GetWidth();
}

extern "C" void ZorvaEngine_RenderTexture_Internal_SetWidth(MonoObject* mono, int width)
{
    RenderTextureReceiver(mono).SetWidth(width);
}

extern "C" int ZorvaEngine_RenderTexture_Internal_GetHeight(MonoObject* mono)
{
    return RenderTextureReceiver(mono).GetHeight();
}

extern "C" void ZorvaEngine_RenderTexture_Internal_SetHeight(MonoObject* mono, int height)
{
    RenderTextureReceiver(mono).SetHeight(height);
}

extern "C" int ZorvaEngine_RenderTexture_get_depth(MonoObject* self)
{
    // Indexed by depth format, giving the bits scripts work with: format 1 reads as 16 and format
    // 2 as 24. It is the reverse of the conversion in the setter, so the two have to be kept in
    // step.
    static const int kBits[] = { 0, 16, 24 };
    const int format = RenderTextureReceiver(self).GetDepthFormat();
    // A format outside the table reads as 0 bits instead of indexing past its end.
    return format >= 0 && format <= 2 ? kBits[format] : 0;
}

extern "C" void ZorvaEngine_RenderTexture_set_depth(MonoObject* self, int value)
{
    RenderTextureReceiver(self).SetDepthFormat(DepthBitsToFormat(value));
}

extern "C" MonoBoolean ZorvaEngine_RenderTexture_get_isPowerOfTwo(MonoObject* self)
{
    return RenderTextureReceiver(self).IsPowerOfTwo();
}

extern "C" void ZorvaEngine_RenderTexture_set_isPowerOfTwo(MonoObject* self, MonoBoolean)
{
    RenderTextureReceiver(self);
}

extern "C" int ZorvaEngine_RenderTexture_get_format(MonoObject* self)
{
    return RenderTextureReceiver(self).GetColorFormat();
}

extern "C" void ZorvaEngine_RenderTexture_set_format(MonoObject* self, int value)
{
    RenderTextureReceiver(self).SetColorFormat(value);
}

extern "C" MonoBoolean ZorvaEngine_RenderTexture_get_useMipMap(MonoObject* self)
{
    return RenderTextureReceiver(self).GetMipMap();
}

extern "C" void ZorvaEngine_RenderTexture_set_useMipMap(MonoObject* self, MonoBoolean value)
{
    RenderTextureReceiver(self).SetMipMap(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_RenderTexture_get_isCubemap(MonoObject* self)
{
    return RenderTextureReceiver(self).IsCubemap();
}

extern "C" void ZorvaEngine_RenderTexture_set_isCubemap(MonoObject* self, MonoBoolean value)
{
    RenderTextureReceiver(self).SetCubemap(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_RenderTexture_INTERNAL_CALL_Create(MonoObject* self)
{
    RenderTexture& texture = RenderTextureReceiver(self);
    // Success is judged by asking the texture afterwards whether it has been created, not by a
    // result from Create itself.
    texture.Create();
    return texture.IsCreated();
}

extern "C" void ZorvaEngine_RenderTexture_INTERNAL_CALL_Release(MonoObject* self)
{
    RenderTextureReceiver(self).Release();
}

extern "C" MonoBoolean ZorvaEngine_RenderTexture_INTERNAL_CALL_IsCreated(MonoObject* self)
{
    return RenderTextureReceiver(self).IsCreated();
}

extern "C" void ZorvaEngine_RenderTexture_INTERNAL_CALL_DiscardContents(MonoObject* self)
{
    RenderTextureReceiver(self);
}

extern "C" void ZorvaEngine_RenderTexture_SetGlobalShaderProperty(MonoObject* self, MonoString* propertyName)
{
    // The receiver is resolved in its own statement, before the property name is converted into a
    // string.
    RenderTexture& texture = RenderTextureReceiver(self);
    texture.SetGlobalShaderProperty(ScriptingStringToStdString(propertyName));
}

extern "C" MonoObject* ZorvaEngine_RenderTexture_get_active()
{
    return ObjectToScriptingWrapper(GetActiveRenderTexture());
}

extern "C" void ZorvaEngine_RenderTexture_set_active(MonoObject* value)
{
    // Null is a legal value here, which is why the pointer conversion is used and not the receiver
    // one.
    RenderTexture::SetActive(ScriptingWrapperTo<RenderTexture>(value), -1, 0);
}

extern "C" MonoBoolean ZorvaEngine_RenderTexture_get_enabled()
{
    // Reading asks whether render textures are available, while the setter only changes a switch.
    // These are different questions, so a script that sets true may still read false.
    return AreRenderTexturesAvailable();
}

extern "C" void ZorvaEngine_RenderTexture_set_enabled(MonoBoolean value)
{
    SetRenderTexturesEnabled(value != 0);
}

extern "C" void ZorvaEngine_RenderTexture_Internal_GetTexelOffset(MonoObject* tex, Vector2f* output)
{
    RenderTexture& texture = RenderTextureReceiver(tex);
    // On a device with the half-texel rule the offset is half of each texel size: for a 256-wide
    // texture with a texel size of 1/256 that is 1/512. Other devices, and the case with no
    // device, get zero, so scripts can add the result without testing the platform.
    if (GetGfxDevicePtr() != nullptr && GetGfxDevice().usesHalfTexelOffset)
        *output = Vector2f(texture.GetTexelSize().x * 0.5f, texture.GetTexelSize().y * 0.5f);
    else
        *output = Vector2f(0.0f, 0.0f);
}

// ---------------------------------------------------------------- GUI elements, fonts and text meshes

namespace
{
// The camera's pixel rectangle, or the whole window's without a camera.
Rectf GUIElementCameraRect(MonoObject* camera)
{
    if (Camera* resolved = ScriptingWrapperTo<Camera>(camera))
        return resolved->GetScreenViewportRect();
    return GetRenderManagerWindowRect();
}

// A stored reference is the argument's instance ID, 0 for null.
int StoredInstanceID(MonoObject* value)
{
    return value != nullptr ? GetScriptingWrapperInstanceID(value) : 0;
}

// A GUI text without a material takes the default font's.
Material* DefaultGUITextMaterial()
{
    // Looked up on each call and not cached. It may come back null, and the caller has to allow
    // for that.
    return static_cast<Material*>(GetBuiltinResourceManager().GetResource(ClassID(Material), "Arial.ttf"));
}
} // namespace

// ================================================================ GUIElement

extern "C" Rectf ZorvaEngine_GUIElement_GetScreenRect(MonoObject* self, MonoObject* camera)
{
    GUIElement& element = ScriptingWrapperToReceiver<GUIElement>(self);
    return element.GetScreenRect(GUIElementCameraRect(camera));
}

extern "C" MonoBoolean ZorvaEngine_GUIElement_INTERNAL_CALL_HitTest(MonoObject* element, Vector3f* screenPosition,
                                                                    MonoObject* camera)
{
    GUIElement& resolved = ScriptingWrapperToReceiver<GUIElement>(element);
    // Only x and y of the screen position take part; z is dropped. The rectangle comes from the
    // same helper GetScreenRect uses, so both calls agree on where the element is.
    return resolved.HitTest(Vector2f(screenPosition->x, screenPosition->y), GUIElementCameraRect(camera));
}

// ================================================================ GUITexture

extern "C" void ZorvaEngine_GUITexture_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = ScriptingWrapperToReceiver<GUITexture>(self).GetColor();
}

extern "C" void ZorvaEngine_GUITexture_INTERNAL_set_color(MonoObject* self, ColorRGBAf* value)
{
    ScriptingWrapperToReceiver<GUITexture>(self).SetColor(*value);
}

extern "C" void ZorvaEngine_GUITexture_INTERNAL_get_pixelInset(MonoObject* self, Rectf* value)
{
    *value = ScriptingWrapperToReceiver<GUITexture>(self).GetPixelInset();
}

extern "C" void ZorvaEngine_GUITexture_INTERNAL_set_pixelInset(MonoObject* self, Rectf* value)
{
    ScriptingWrapperToReceiver<GUITexture>(self).SetPixelInset(*value);
}

extern "C" MonoObject* ZorvaEngine_GUITexture_get_texture(MonoObject* self)
{
    // The element stores a reference, not a pointer, so it is resolved on each read. A texture
    // that has since been destroyed therefore reads as missing.
    return ObjectToScriptingWrapper(ScriptingWrapperToReceiver<GUITexture>(self).GetTextureReference().Dereference());
}

extern "C" void ZorvaEngine_GUITexture_set_texture(MonoObject* self, MonoObject* value)
{
    GUITexture& texture = ScriptingWrapperToReceiver<GUITexture>(self);
    // Here the texture object is resolved first and the reference is built from it, unlike the
    // font setter further down, which stores the instance ID without looking at the object.
    texture.SetTexture(PPtr<Texture>(ScriptingWrapperTo<Texture>(value)));
}

// ================================================================ GUIText

extern "C" MonoString* ZorvaEngine_GUIText_get_text(MonoObject* self)
{
    return CreateScriptingStringFromStd(ScriptingWrapperToReceiver<GUIText>(self).GetText());
}

extern "C" void ZorvaEngine_GUIText_set_text(MonoObject* self, MonoString* value)
{
    // The receiver has its own statement so that it is resolved before the temporary std::string
    // exists. A raise does not run C++ destructors, and a string made first would leak its memory.
    GUIText& text = ScriptingWrapperToReceiver<GUIText>(self);
    text.SetText(ScriptingStringToStdString(value));
}

extern "C" int ZorvaEngine_GUIText_get_alignment(MonoObject* self)
{
    return ScriptingWrapperToReceiver<GUIText>(self).GetAlignment();
}

extern "C" void ZorvaEngine_GUIText_set_alignment(MonoObject* self, int value)
{
    // The value is narrowed to 16 bits for storage, so only the low half survives: 65538 would be
    // kept as 2. The anchor setter below and the TextMesh versions of both do the same.
    ScriptingWrapperToReceiver<GUIText>(self).SetAlignment(int16_t(value));
}

extern "C" int ZorvaEngine_GUIText_get_anchor(MonoObject* self)
{
    return ScriptingWrapperToReceiver<GUIText>(self).GetAnchor();
}

extern "C" void ZorvaEngine_GUIText_set_anchor(MonoObject* self, int value)
{
    ScriptingWrapperToReceiver<GUIText>(self).SetAnchor(int16_t(value));
}

extern "C" float ZorvaEngine_GUIText_get_lineSpacing(MonoObject* self)
{
    return ScriptingWrapperToReceiver<GUIText>(self).GetLineSpacing();
}

extern "C" void ZorvaEngine_GUIText_set_lineSpacing(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<GUIText>(self).SetLineSpacing(value);
}

extern "C" float ZorvaEngine_GUIText_get_tabSize(MonoObject* self)
{
    return ScriptingWrapperToReceiver<GUIText>(self).GetTabSize();
}

extern "C" void ZorvaEngine_GUIText_set_tabSize(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<GUIText>(self).SetTabSize(value);
}

extern "C" int ZorvaEngine_GUIText_get_fontSize(MonoObject* self)
{
    return ScriptingWrapperToReceiver<GUIText>(self).GetFontSize();
}

extern "C" void ZorvaEngine_GUIText_set_fontSize(MonoObject* self, int value)
{
    // The size is passed on as given, with no lower limit applied at this level.
    ScriptingWrapperToReceiver<GUIText>(self).SetFontSize(value);
}

extern "C" int ZorvaEngine_GUIText_get_fontStyle(MonoObject* self)
{
    return ScriptingWrapperToReceiver<GUIText>(self).GetFontStyle();
}

extern "C" void ZorvaEngine_GUIText_set_fontStyle(MonoObject* self, int value)
{
    ScriptingWrapperToReceiver<GUIText>(self).SetFontStyle(value);
}

extern "C" void ZorvaEngine_GUIText_Internal_GetPixelOffset(MonoObject* self, Vector2f* output)
{
    *output = ScriptingWrapperToReceiver<GUIText>(self).GetPixelOffset();
}

extern "C" void ZorvaEngine_GUIText_INTERNAL_CALL_Internal_SetPixelOffset(MonoObject* text, Vector2f* p)
{
    ScriptingWrapperToReceiver<GUIText>(text).SetPixelOffset(*p);
}

extern "C" MonoObject* ZorvaEngine_GUIText_get_font(MonoObject* self)
{
    return ObjectToScriptingWrapper(ScriptingWrapperToReceiver<GUIText>(self).GetFont());
}

extern "C" void ZorvaEngine_GUIText_set_font(MonoObject* self, MonoObject* value)
{
    GUIText& text = ScriptingWrapperToReceiver<GUIText>(self);
    // The font is stored by instance ID without being resolved, so a reference to a font that is
    // not loaded at the moment is kept as it is. Null becomes ID 0.
    text.SetFont(PPtr<Font>::FromInstanceID(StoredInstanceID(value)));
}

// The text's own instance of its material, made on the first read and kept;
// without a material of its own, an instance of the default font's. None
// when that is missing too, and nothing is stored then.
extern "C" MonoObject* ZorvaEngine_GUIText_get_material(MonoObject* self)
{
    GUIText& text = ScriptingWrapperToReceiver<GUIText>(self);
    Material* material = text.GetMaterialReference().Dereference();
    // The default material is only a source to copy from. It is not stored in the text as such;
    // what gets stored is the instance made from it below.
    if (material == nullptr)
        material = DefaultGUITextMaterial();
    if (material == nullptr)
        return nullptr;
    // InstantiateForOwner returns the same pointer when the text already has its own instance, and
    // a new one otherwise. Passing the text as the owner is what lets the next read recognise the
    // instance.
    Material* instance = Material::InstantiateForOwner(material, &text, true);
    // Stored only when a new instance was made. This is what makes repeated reads return one
    // material: the first read saves the copy, the second finds it and skips the store.
    if (instance != material)
        text.SetMaterial(PPtr<Material>(instance));
    return ObjectToScriptingWrapper(instance);
}

extern "C" void ZorvaEngine_GUIText_set_material(MonoObject* self, MonoObject* value)
{
    GUIText& text = ScriptingWrapperToReceiver<GUIText>(self);
    // The material is stored as given and not copied. Assigning null removes it, and the next read
    // of the property then starts from the default font's material.
    text.SetMaterial(PPtr<Material>(ScriptingWrapperTo<Material>(value)));
}

// ================================================================ Font

extern "C" MonoObject* ZorvaEngine_Font_get_material(MonoObject* self)
{
    Font& font = ScriptingWrapperToReceiver<Font>(self);
    // The font holds just the material's instance ID, so each read goes through a temporary
    // reference to find the object. A stale ID gives the script a missing material, not a dangling
    // pointer.
    return ObjectToScriptingWrapper(PPtr<Material>::FromInstanceID(font.GetDefaultMaterialInstanceID()).Dereference());
}

extern "C" void ZorvaEngine_Font_set_material(MonoObject* self, MonoObject* value)
{
    // Stores the number alone and does not resolve the material; null is saved as 0.
    ScriptingWrapperToReceiver<Font>(self).SetDefaultMaterialInstanceID(StoredInstanceID(value));
}

extern "C" MonoArray* ZorvaEngine_Font_get_fontNames(MonoObject* self)
{
    const std::vector<std::string>& names = ScriptingWrapperToReceiver<Font>(self).GetFontNames();
    MonoArray* array = CreateScriptingArray(GetMonoManager().GetCommonClasses().string, int(names.size()));
    // References are stored with mono_array_setref and not by plain assignment, so that the
    // collector learns about each write into the array.
    for (size_t i = 0; i < names.size(); ++i)
        mono_array_setref(array, i, CreateScriptingStringFromStd(names[i]));
    return array;
}

extern "C" void ZorvaEngine_Font_set_fontNames(MonoObject* self, MonoArray* value)
{
    Font& font = ScriptingWrapperToReceiver<Font>(self);
    std::vector<std::string> names;
    // A null array counts as an empty one and so clears the list. The names are collected first
    // and handed over together, so the font does not see a half-filled list.
    const int count = GetScriptingArrayLengthOrZero(value);
    for (int i = 0; i < count; ++i)
        names.push_back(ScriptingStringToStdString(mono_array_get(value, MonoString*, i)));
    font.SetFontNames(names);
}

extern "C" MonoBoolean ZorvaEngine_Font_HasCharacter(MonoObject* self, uint16_t c)
{
    Font& font = ScriptingWrapperToReceiver<Font>(self);
    // A dynamic font answers false for any character, because && stops before its glyphs are asked
    // about. Only fonts with a fixed character set are really searched.
    return !font.IsDynamic() && font.HasCharacter(c, 0, 0);
}

// ================================================================ GUILayer

extern "C" MonoObject* ZorvaEngine_GUILayer_INTERNAL_CALL_HitTest(MonoObject* layer, Vector3f* screenPosition)
{
    GUILayer& resolved = ScriptingWrapperToReceiver<GUILayer>(layer);
    // As in the element's own HitTest, z is ignored. The result is the element that was hit, or
    // nothing when the layer reports none.
    return ObjectToScriptingWrapper(resolved.HitTest(Vector2f(screenPosition->x, screenPosition->y)));
}

// ================================================================ TextMesh

extern "C" MonoString* ZorvaEngine_TextMesh_get_text(MonoObject* self)
{
    return CreateScriptingStringFromStd(ScriptingWrapperToReceiver<TextMesh>(self).GetText());
}

extern "C" void ZorvaEngine_TextMesh_set_text(MonoObject* self, MonoString* value)
{
    // Resolved first for the same reason as in the GUIText setter: the string conversion should
    // not happen until the receiver is known to be good.
    TextMesh& textMesh = ScriptingWrapperToReceiver<TextMesh>(self);
    textMesh.SetText(ScriptingStringToStdString(value));
}

extern "C" MonoObject* ZorvaEngine_TextMesh_get_font(MonoObject* self)
{
    return ObjectToScriptingWrapper(ScriptingWrapperToReceiver<TextMesh>(self).GetFont());
}

extern "C" void ZorvaEngine_TextMesh_set_font(MonoObject* self, MonoObject* value)
{
    TextMesh& textMesh = ScriptingWrapperToReceiver<TextMesh>(self);
    // Stored by instance ID, as for GUIText, so the font need not be resolved for the assignment
    // to work.
    textMesh.SetFont(PPtr<Font>::FromInstanceID(StoredInstanceID(value)));
}

extern "C" int ZorvaEngine_TextMesh_get_fontSize(MonoObject* self)
{
    return ScriptingWrapperToReceiver<TextMesh>(self).GetFontSize();
}

extern "C" void ZorvaEngine_TextMesh_set_fontSize(MonoObject* self, int value)
{
    ScriptingWrapperToReceiver<TextMesh>(self).SetFontSize(value);
}

extern "C" int ZorvaEngine_TextMesh_get_fontStyle(MonoObject* self)
{
    return ScriptingWrapperToReceiver<TextMesh>(self).GetFontStyle();
}

extern "C" void ZorvaEngine_TextMesh_set_fontStyle(MonoObject* self, int value)
{
    ScriptingWrapperToReceiver<TextMesh>(self).SetFontStyle(value);
}

extern "C" float ZorvaEngine_TextMesh_get_offsetZ(MonoObject* self)
{
    return ScriptingWrapperToReceiver<TextMesh>(self).GetOffsetZ();
}

extern "C" void ZorvaEngine_TextMesh_set_offsetZ(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<TextMesh>(self).SetOffsetZ(value);
}

extern "C" float ZorvaEngine_TextMesh_get_characterSize(MonoObject* self)
{
    return ScriptingWrapperToReceiver<TextMesh>(self).GetCharacterSize();
}

extern "C" void ZorvaEngine_TextMesh_set_characterSize(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<TextMesh>(self).SetCharacterSize(value);
}

extern "C" float ZorvaEngine_TextMesh_get_lineSpacing(MonoObject* self)
{
    return ScriptingWrapperToReceiver<TextMesh>(self).GetLineSpacing();
}

extern "C" void ZorvaEngine_TextMesh_set_lineSpacing(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<TextMesh>(self).SetLineSpacing(value);
}

extern "C" float ZorvaEngine_TextMesh_get_tabSize(MonoObject* self)
{
    return ScriptingWrapperToReceiver<TextMesh>(self).GetTabSize();
}

extern "C" void ZorvaEngine_TextMesh_set_tabSize(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<TextMesh>(self).SetTabSize(value);
}

extern "C" int ZorvaEngine_TextMesh_get_alignment(MonoObject* self)
{
    return ScriptingWrapperToReceiver<TextMesh>(self).GetAlignment();
}

extern "C" void ZorvaEngine_TextMesh_set_alignment(MonoObject* self, int value)
{
    // Narrowed to 16 bits like the GUIText alignment, so the two text classes treat an oversized
    // number alike.
    ScriptingWrapperToReceiver<TextMesh>(self).SetAlignment(int16_t(value));
}

extern "C" int ZorvaEngine_TextMesh_get_anchor(MonoObject* self)
{
    return ScriptingWrapperToReceiver<TextMesh>(self).GetAnchor();
}

extern "C" void ZorvaEngine_TextMesh_set_anchor(MonoObject* self, int value)
{
    ScriptingWrapperToReceiver<TextMesh>(self).SetAnchor(int16_t(value));
}

// ---------------------------------------------------------------- meshes
// Mesh, MeshFilter, SkinnedMeshRenderer, Renderer, LensFlare, Projector,
// Skybox and OcclusionArea.

namespace
{
// The line the missing-pass error of Renderer.Render names.
const int kRenderWithoutPassLine = 1506;

Mesh& MeshReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Mesh>(self);
}

Renderer& RendererReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Renderer>(self);
}

int InstanceIDOrZero(MonoObject* object)
{
    return object != nullptr ? GetScriptingWrapperInstanceID(object) : 0;
}

// A per-vertex channel sized by the vertex count; empty when the channel is.
// A channel shorter than the vertex count leaves its missing elements zero.
template<class T> MonoArray* VertexChannelToArray(const Mesh& mesh, const Mesh::MeshArray<T>& channel, MonoClass* klass)
{
    // A mesh without this channel gives an array of length 0 and not one full of zeros, so a
    // script can tell missing data from data that happens to be zero.
    if (channel.empty())
        return CreateScriptingArray(klass, 0);
    const size_t count = mesh.GetVertexCount();
    // The length is the vertex count whatever the channel holds, so scripts can index all channels
    // with the same vertex number.
    MonoArray* array = CreateScriptingArrayToFill(klass, int(count));
    if (count > 0)
    {
        // With 100 vertices and 60 stored elements, 60 are copied and the remaining 40 are
        // cleared; with 120 stored only the first 100 are taken. The clearing is needed because
        // this array is not assumed to start zeroed.
        const size_t copied = std::min(count, channel.size());
        // Elements are copied as raw bytes with a stride of sizeof(T), so T must have exactly the
        // size and field order of the managed class passed as klass.
        char* elements = GetScriptingArrayElementAddress(array, sizeof(T), 0);
        CopyMemoryBlock(elements, channel.data(), copied * sizeof(T));
        std::memset(elements + copied * sizeof(T), 0, (count - copied) * sizeof(T));
    }
    return array;
}

// The elements of a script's array, none for null or empty.
template<class T> const T* ArrayElements(MonoArray* array, size_t& count)
{
    // count is set on each path, so a caller may pass it on without testing the pointer. The
    // elements are read in place as T, which means the managed element type has to match T in
    // layout, and the pointer is good only while the managed array is alive.
    count = size_t(GetScriptingArrayLengthOrZero(array));
    return count > 0 ? reinterpret_cast<const T*>(GetScriptingArrayElementAddress(array, sizeof(T), 0)) : nullptr;
}

MonoArray* IndexListToArray(const Mesh::IndexList& indices)
{
    // An empty list is passed as a null source with length 0, which gives the script an empty
    // array instead of null.
    return CreateScriptingArrayFromData(indices.empty() ? nullptr : indices.data(), int(indices.size()),
                                        GetMonoManager().GetCommonClasses().int32);
}

void SetTrianglesFromArray(MonoObject* self, MonoArray* indices, int submesh, bool strip)
{
    Mesh& mesh = MeshReceiver(self);
    size_t count = 0;
    const uint32_t* elements = ArrayElements<uint32_t>(indices, count);
    // The submesh number is converted to unsigned, so a negative one arrives as a very large
    // index: -1 becomes 4294967295. Null or empty indices are passed on as a count of 0.
    mesh.SetTrianglesFromScript(elements, uint32_t(count), uint32_t(submesh), strip);
}

// Where a combine entry's fields sit inside an element of the script's array.
struct CombineInstanceLayout
{
    // -1 marks a field that was not found, the same value ValueFieldOffset returns. It cannot be
    // 0, because the first field of a structure really does sit at offset 0.
    int mesh = -1;
    int submesh = -1;
    int placement = -1;
    // The distance between entries as the runtime lays them out. It includes padding, so it cannot
    // be replaced by adding up the field sizes.
    size_t elementSize = 0;
};

// The runtime reports offsets as if the structure were boxed. With an 8-byte object header, a
// field reported at 8 is at 0 inside an array element, and one reported at 12 is at 4.
int ValueFieldOffset(MonoClass* klass, const char* field)
{
    MonoClassField* found = mono_class_get_field_from_name(klass, field);
    // A value type's field offsets count the object header of its boxed form.
    return found != nullptr ? int(mono_field_get_offset(found)) - int(sizeof(MonoObject)) : -1;
}

bool GetCombineInstanceLayout(MonoArray* array, CombineInstanceLayout& layout)
{
    // The element class is taken from the array itself, so the layout matches whatever type the
    // script's array really has. The array must not be null; the one caller gets here only with at
    // least one entry.
    MonoClass* klass = mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
    layout.mesh = ValueFieldOffset(klass, "m_SourceMesh");
    layout.submesh = ValueFieldOffset(klass, "m_SourceSubmesh");
    layout.placement = ValueFieldOffset(klass, "m_Placement");
    layout.elementSize = size_t(mono_class_array_element_size(klass));
    // All three fields are needed, so a single missing one makes the whole layout unusable.
    return layout.mesh >= 0 && layout.submesh >= 0 && layout.placement >= 0;
}

MonoArray* MaterialsToArray(Renderer& renderer, bool instantiate)
{
    const int count = renderer.GetMaterialCount();
    // The class bound to the engine's materials: the engine image's Material, without a lookup by name.
    MonoArray* array = CreateScriptingArray(GetMonoManager().GetCommonClass(ClassID(Material)), count);
    for (int i = 0; i < count; ++i)
    {
        // The flag separates the two script properties: materials asks for an instance in each
        // slot, which the renderer may have to create, while sharedMaterials returns what the
        // slots already refer to.
        Material* material = instantiate ? renderer.GetInstantiatedMaterial(i, false) : renderer.GetMaterial(i).Dereference();
        mono_array_setref(array, i, ObjectToScriptingWrapper(material));
    }
    return array;
}

void SetMaterialsFromArray(MonoObject* self, MonoArray* materials)
{
    Renderer& renderer = RendererReceiver(self);
    // Null raises instead of clearing the slots. An empty array is the way to ask for none, and
    // leaves the renderer with a material count of 0.
    if (materials == nullptr)
        RaiseNullReferenceExceptionFormat("material array is null");
    const int count = GetScriptingArrayLength(materials);
    // The slots are resized first because SetMaterialAt writes into an existing slot. A shorter
    // array than before drops the extra ones.
    renderer.SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
        renderer.SetMaterialAt(PPtr<Material>(ScriptingWrapperTo<Material>(mono_array_get(materials, MonoObject*, i))), i);
}

void SetFirstMaterial(MonoObject* self, MonoObject* material)
{
    Renderer& renderer = RendererReceiver(self);
    // Makes room for slot 0 without disturbing the others: a renderer with no materials goes to 1,
    // one with 3 keeps 3. Both material and sharedMaterial are written through here, so assigning
    // either makes no copy.
    renderer.SetMaterialCount(std::max(renderer.GetMaterialCount(), 1));
    renderer.SetMaterialAt(PPtr<Material>::FromInstanceID(InstanceIDOrZero(material)), 0);
}

Projector& ProjectorReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Projector>(self);
}

LensFlare& LensFlareReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<LensFlare>(self);
}

SkinnedMeshRenderer& SkinReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<SkinnedMeshRenderer>(self);
}

OcclusionArea& OcclusionAreaReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<OcclusionArea>(self);
}
} // namespace

// ================================================================ Mesh

extern "C" void ZorvaEngine_Mesh_Internal_Create(MonoObject* mono)
{
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    // The mesh is completed and marked before binding, so the managed object gets a mesh that has
    // been through all its set-up. The texture constructors bind first and call PostLoad last.
    mesh->PostLoad(4);
    DontDestroyOnLoadIfPlaying(mesh);
    BindScriptingWrapper(mono, mesh);
}

extern "C" void ZorvaEngine_Mesh_INTERNAL_CALL_Clear(MonoObject* self)
{
    MeshReceiver(self).Clear();
}

extern "C" MonoArray* ZorvaEngine_Mesh_get_vertices(MonoObject* self)
{
    Mesh& mesh = MeshReceiver(self);
    // Vertices go through the same helper as the other channels. Its element class has to be the
    // managed twin of the channel's type, here three floats.
    return VertexChannelToArray(mesh, mesh.GetVertices(), GetMonoManager().GetCommonClasses().vector3);
}

extern "C" void ZorvaEngine_Mesh_set_vertices(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshReceiver(self);
    // A missing array raises here, while an empty one is passed on as a count of 0. Tangents have
    // the same rule; normals, both sets of texture coordinates, colours and bone weights accept
    // null as empty.
    if (value == nullptr)
        RaiseNullReferenceException();
    size_t count = 0;
    const Vector3f* elements = ArrayElements<Vector3f>(value, count);
    mesh.SetVertices(elements, count);
}

extern "C" MonoArray* ZorvaEngine_Mesh_get_normals(MonoObject* self)
{
    Mesh& mesh = MeshReceiver(self);
    return VertexChannelToArray(mesh, mesh.GetNormals(), GetMonoManager().GetCommonClasses().vector3);
}

extern "C" void ZorvaEngine_Mesh_set_normals(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshReceiver(self);
    // There is no null test, so a script can remove the normals by assigning null as well as by
    // assigning an empty array.
    size_t count = 0;
    const Vector3f* elements = ArrayElements<Vector3f>(value, count);
    mesh.SetNormals(elements, count);
}

extern "C" MonoArray* ZorvaEngine_Mesh_get_tangents(MonoObject* self)
{
    Mesh& mesh = MeshReceiver(self);
    return VertexChannelToArray(mesh, mesh.GetTangents(), GetMonoManager().GetCommonClasses().vector4);
}

extern "C" void ZorvaEngine_Mesh_set_tangents(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshReceiver(self);
    // Unlike the normals above, tangents must be given as an array; an empty one is still
    // accepted.
    if (value == nullptr)
        RaiseNullReferenceException();
    size_t count = 0;
    const Vector4f* elements = ArrayElements<Vector4f>(value, count);
    mesh.SetTangents(elements, count);
}

extern "C" MonoArray* ZorvaEngine_Mesh_get_uv(MonoObject* self)
{
    Mesh& mesh = MeshReceiver(self);
    return VertexChannelToArray(mesh, mesh.GetUV(), GetMonoManager().GetCommonClasses().vector2);
}

extern "C" void ZorvaEngine_Mesh_set_uv(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshReceiver(self);
    size_t count = 0;
    const Vector2f* elements = ArrayElements<Vector2f>(value, count);
    mesh.SetUV(elements, count);
}

extern "C" MonoArray* ZorvaEngine_Mesh_get_uv2(MonoObject* self)
{
    Mesh& mesh = MeshReceiver(self);
    return VertexChannelToArray(mesh, mesh.GetUV2(), GetMonoManager().GetCommonClasses().vector2);
}

extern "C" void ZorvaEngine_Mesh_set_uv2(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshReceiver(self);
    size_t count = 0;
    const Vector2f* elements = ArrayElements<Vector2f>(value, count);
    mesh.SetUV2(elements, count);
}

extern "C" MonoArray* ZorvaEngine_Mesh_get_colors(MonoObject* self)
{
    Mesh& mesh = MeshReceiver(self);
    // Colours are kept as four bytes but scripts expect four floats, so this channel cannot use
    // the raw copy of VertexChannelToArray and is converted element by element.
    const Mesh::MeshArray<ColorRGBA32>& colors = mesh.GetColors();
    MonoClass* klass = GetMonoManager().GetCommonClasses().color;
    if (colors.empty() || colors.data() == nullptr)
        return CreateScriptingArray(klass, 0);
    // The array has one colour for each vertex, but only as many are written as the mesh holds.
    // With 100 vertices and 80 colours, the last 20 elements are not touched by the loop.
    const size_t count = std::min(mesh.GetVertexCount(), colors.size());
    MonoArray* array = CreateScriptingArray(klass, int(mesh.GetVertexCount()));
    for (size_t i = 0; i < count; ++i)
    {
        const ColorRGBA32& c = colors[i];
        // Dividing by 255 maps 0 to 0.0, 51 to 0.2 and 255 to exactly 1.0.
        GetScriptingArrayElement<ColorRGBAf>(array, int(i)) =
            ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
    return array;
}

extern "C" void ZorvaEngine_Mesh_set_colors(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshReceiver(self);
    size_t count = 0;
    const ColorRGBAf* elements = ArrayElements<ColorRGBAf>(value, count);
    // Scripts write floats and the getter returns bytes divided by 255, so a colour read back can
    // differ slightly from the one assigned.
    mesh.SetColors(elements, count);
}

extern "C" void ZorvaEngine_Mesh_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    *value = MeshReceiver(self).GetBounds();
}

extern "C" void ZorvaEngine_Mesh_INTERNAL_set_bounds(MonoObject* self, AABB* value)
{
    MeshReceiver(self).SetBounds(*value);
}

extern "C" void ZorvaEngine_Mesh_INTERNAL_CALL_RecalculateBounds(MonoObject* self)
{
    MeshReceiver(self).RecalculateBounds();
}

extern "C" void ZorvaEngine_Mesh_INTERNAL_CALL_RecalculateNormals(MonoObject* self)
{
    MeshReceiver(self).RecalculateNormals();
}

extern "C" void ZorvaEngine_Mesh_INTERNAL_CALL_Optimize(MonoObject* self)
{
    MeshReceiver(self).Optimize();
}

extern "C" MonoArray* ZorvaEngine_Mesh_get_triangles(MonoObject* self)
{
    Mesh& mesh = MeshReceiver(self);
    Mesh::IndexList triangles;
    // Asks for the triangles of the mesh without naming a submesh, whereas GetTriangles below asks
    // for one submesh. The list is local and is copied into the managed array.
    mesh.GetTriangles(triangles);
    return IndexListToArray(triangles);
}

extern "C" void ZorvaEngine_Mesh_set_triangles(MonoObject* self, MonoArray* value)
{
    // The mesh is cut down to one submesh first, so the new list replaces the triangles of all the
    // others as well. Scripts that want several submeshes set subMeshCount and then call
    // SetTriangles for each.
    MeshReceiver(self).SetSubMeshCount(1);
    SetTrianglesFromArray(self, value, 0, false);
}

extern "C" MonoArray* ZorvaEngine_Mesh_GetTriangles(MonoObject* self, int submesh)
{
    Mesh& mesh = MeshReceiver(self);
    Mesh::IndexList triangles;
    // The number goes through uint32_t before size_t, so a negative submesh becomes a large
    // positive index of the same value on 32-bit and 64-bit builds.
    mesh.GetSubMeshTriangles(triangles, size_t(uint32_t(submesh)));
    return IndexListToArray(triangles);
}

extern "C" void ZorvaEngine_Mesh_SetTriangles(MonoObject* self, MonoArray* triangles, int submesh)
{
    SetTrianglesFromArray(self, triangles, submesh, false);
}

extern "C" void ZorvaEngine_Mesh_SetTrianglesDontRebuildCollisionTriangles(MonoObject* self, MonoArray* indices,
                                                                           MonoBoolean isStrip, int submesh)
{
    Mesh& mesh = MeshReceiver(self);
    size_t count = 0;
    const uint32_t* elements = ArrayElements<uint32_t>(indices, count);
    // Goes to SetIndices and not to SetTrianglesFromScript, which is the path SetTriangles and
    // SetTriangleStrip share. The strip choice becomes a flag here, with 0 meaning a plain
    // triangle list.
    mesh.SetIndices(elements, uint32_t(count), uint32_t(submesh), isStrip ? int(kMeshIndicesStrip) : 0);
}

extern "C" void ZorvaEngine_Mesh_SetTriangleStrip(MonoObject* self, MonoArray* triangles, int submesh)
{
    SetTrianglesFromArray(self, triangles, submesh, true);
}

extern "C" MonoArray* ZorvaEngine_Mesh_GetTriangleStrip(MonoObject* self, int submesh)
{
    Mesh& mesh = MeshReceiver(self);
    Mesh::IndexList strip;
    mesh.GetSubMeshTriangleStrip(strip, size_t(uint32_t(submesh)));
    // Returns the strip's own indices, which are not triples: after the first triangle, each
    // further index adds one more.
    return IndexListToArray(strip);
}

extern "C" int ZorvaEngine_Mesh_get_vertexCount(MonoObject* self)
{
    return int(MeshReceiver(self).GetVertexCount());
}

extern "C" int ZorvaEngine_Mesh_get_subMeshCount(MonoObject* self)
{
    return int(MeshReceiver(self).GetSubMeshCount());
}

// A negative count would read as billions of submeshes.
extern "C" void ZorvaEngine_Mesh_set_subMeshCount(MonoObject* self, int value)
{
    Mesh& mesh = MeshReceiver(self);
    // After the error the mesh keeps the submeshes it had. Zero is let through as a valid count.
    if (value < 0)
    {
        ErrorStringObject("Mesh.subMeshCount can not be negative.", &mesh);
        return;
    }
    mesh.SetSubMeshCount(size_t(value));
}

// Entries hold a managed reference, so each is read at the runtime's field
// offsets; a null or destroyed mesh becomes a null entry.
extern "C" void ZorvaEngine_Mesh_CombineMeshes(MonoObject* self, MonoArray* combine, MonoBoolean mergeSubMeshes,
                                               MonoBoolean useMatrices)
{
    Mesh& output = MeshReceiver(self);
    const int count = GetScriptingArrayLengthOrZero(combine);
    CombineInstanceLayout layout;
    // With no entries there is no need to know the layout, and combine may even be null, so the
    // lookup is skipped. The combine below then runs with an empty list.
    if (count > 0 && !GetCombineInstanceLayout(combine, layout))
    {
        ErrorString("CombineInstance has none of the fields the engine reads.");
        return;
    }
    std::vector<CombineInstance> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        // Steps by the runtime's element size, which need not equal the size of the native
        // CombineInstance, so the array cannot simply be indexed as that type.
        const char* element = GetScriptingArrayElementAddress(combine, layout.elementSize, i);
        MonoObject* mesh = *reinterpret_cast<MonoObject* const*>(element + layout.mesh);
        entries[i].mesh = ScriptingWrapperTo<Mesh>(mesh);
        // The submesh index and the matrix are plain data and are copied bytewise, 4 bytes and 16
        // floats. The mesh field is different: it holds a managed reference that has to be turned
        // into a native pointer.
        std::memcpy(&entries[i].subMeshIndex, element + layout.submesh, sizeof(int));
        std::memcpy(entries[i].transform.GetPtr(), element + layout.placement, sizeof(float) * 16);
    }
    CombineMeshes(entries, output, mergeSubMeshes != 0, useMatrices != 0);
}

extern "C" MonoArray* ZorvaEngine_Mesh_get_boneWeights(MonoObject* self)
{
    Mesh& mesh = MeshReceiver(self);
    // The weights are copied as raw BoneInfluence elements, so that structure and the managed bone
    // weight must stay identical in layout. The setter below depends on the same match.
    return VertexChannelToArray(mesh, mesh.GetBoneWeights(), GetMonoManager().GetCommonClasses().boneWeight);
}

extern "C" void ZorvaEngine_Mesh_set_boneWeights(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshReceiver(self);
    size_t count = 0;
    const BoneInfluence* elements = ArrayElements<BoneInfluence>(value, count);
    mesh.SetBoneWeights(elements, count);
}

extern "C" MonoArray* ZorvaEngine_Mesh_get_bindposes(MonoObject* self)
{
    // There is one pose for each bone and not for each vertex, so the array takes its length from
    // the list itself and does not go through VertexChannelToArray.
    const Mesh::MeshArray<Matrix4x4f>& poses = MeshReceiver(self).GetBindposes();
    return CreateScriptingArrayFromData(poses.empty() ? nullptr : poses.data(), int(poses.size()),
                                        GetMonoManager().GetCommonClasses().matrix4x4);
}

extern "C" void ZorvaEngine_Mesh_set_bindposes(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshReceiver(self);
    size_t count = 0;
    const Matrix4x4f* elements = ArrayElements<Matrix4x4f>(value, count);
    mesh.SetBindposes(elements, count);
}

// ================================================================ MeshFilter

extern "C" MonoObject* ZorvaEngine_MeshFilter_get_mesh(MonoObject* self)
{
    // Goes through GetInstantiatedMesh, while sharedMesh below only resolves the reference already
    // stored. Reading this property can therefore change the filter; reading sharedMesh does not.
    return ObjectToScriptingWrapper(ScriptingWrapperToReceiver<MeshFilter>(self).GetInstantiatedMesh());
}

extern "C" void ZorvaEngine_MeshFilter_set_mesh(MonoObject* self, MonoObject* value)
{
    // Both setters end in SetSharedMesh and neither copies the mesh. They differ in that this one
    // resolves the object first and the sharedMesh one stores just its instance ID.
    ScriptingWrapperToReceiver<MeshFilter>(self).SetSharedMesh(ScriptingWrapperTo<Mesh>(value));
}

extern "C" MonoObject* ZorvaEngine_MeshFilter_get_sharedMesh(MonoObject* self)
{
    return ObjectToScriptingWrapper(ScriptingWrapperToReceiver<MeshFilter>(self).GetSharedMesh().Dereference());
}

extern "C" void ZorvaEngine_MeshFilter_set_sharedMesh(MonoObject* self, MonoObject* value)
{
    ScriptingWrapperToReceiver<MeshFilter>(self).SetSharedMesh(PPtr<Mesh>::FromInstanceID(InstanceIDOrZero(value)));
}

// ================================================================ SkinnedMeshRenderer

extern "C" MonoArray* ZorvaEngine_SkinnedMeshRenderer_get_bones(MonoObject* self)
{
    // Positions are kept: a bone that no longer exists still takes up its slot, since bone weights
    // refer to bones by index and a shorter list would shift the rest.
    const std::vector<PPtr<Transform> >& bones = SkinReceiver(self).GetBones();
    MonoArray* array = CreateScriptingArray(mono_class_from_name(GetMonoManager().GetEngineImage(), "ZorvaEngine", "Transform"),
                                            int(bones.size()));
    for (size_t i = 0; i < bones.size(); ++i)
        mono_array_setref(array, i, ObjectToScriptingWrapper(bones[i].Dereference()));
    return array;
}

extern "C" void ZorvaEngine_SkinnedMeshRenderer_set_bones(MonoObject* self, MonoArray* value)
{
    SkinnedMeshRenderer& renderer = SkinReceiver(self);
    const int count = GetScriptingArrayLengthOrZero(value);
    std::vector<PPtr<Transform> > bones(static_cast<size_t>(count));
    // Each bone is stored by instance ID without being resolved, and a null element becomes ID 0
    // in its place. A null array gives an empty list, which removes all bones.
    for (int i = 0; i < count; ++i)
        bones[i] = PPtr<Transform>::FromInstanceID(InstanceIDOrZero(mono_array_get(value, MonoObject*, i)));
    renderer.SetBones(bones);
}

extern "C" int ZorvaEngine_SkinnedMeshRenderer_get_quality(MonoObject* self)
{
    return SkinReceiver(self).GetQuality();
}

extern "C" void ZorvaEngine_SkinnedMeshRenderer_set_quality(MonoObject* self, int value)
{
    SkinReceiver(self).SetQuality(value);
}

extern "C" MonoObject* ZorvaEngine_SkinnedMeshRenderer_get_sharedMesh(MonoObject* self)
{
    return ObjectToScriptingWrapper(SkinReceiver(self).GetSharedMesh().Dereference());
}

extern "C" void ZorvaEngine_SkinnedMeshRenderer_set_sharedMesh(MonoObject* self, MonoObject* value)
{
    SkinReceiver(self).SetSharedMesh(ScriptingWrapperTo<Mesh>(value));
}

extern "C" MonoBoolean ZorvaEngine_SkinnedMeshRenderer_get_updateWhenOffscreen(MonoObject* self)
{
    return SkinReceiver(self).GetUpdateWhenOffscreen();
}

extern "C" void ZorvaEngine_SkinnedMeshRenderer_set_updateWhenOffscreen(MonoObject* self, MonoBoolean value)
{
    SkinReceiver(self).SetUpdateWhenOffscreen(value != 0);
}

extern "C" void ZorvaEngine_SkinnedMeshRenderer_INTERNAL_get_localBounds(MonoObject* self, AABB* value)
{
    // The box is filled in through the reference, straight into the caller's structure.
    SkinReceiver(self).GetLocalAABB(*value);
}

extern "C" void ZorvaEngine_SkinnedMeshRenderer_INTERNAL_set_localBounds(MonoObject* self, AABB* value)
{
    SkinReceiver(self).SetLocalAABB(*value);
}

// ================================================================ Renderer

extern "C" MonoBoolean ZorvaEngine_Renderer_get_enabled(MonoObject* self)
{
    return RendererReceiver(self).GetEnabled();
}

extern "C" void ZorvaEngine_Renderer_set_enabled(MonoObject* self, MonoBoolean value)
{
    RendererReceiver(self).SetEnabled(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_Renderer_get_castShadows(MonoObject* self)
{
    return RendererReceiver(self).GetCastShadows();
}

extern "C" void ZorvaEngine_Renderer_set_castShadows(MonoObject* self, MonoBoolean value)
{
    RendererReceiver(self).SetCastShadows(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_Renderer_get_receiveShadows(MonoObject* self)
{
    return RendererReceiver(self).GetReceiveShadows();
}

extern "C" void ZorvaEngine_Renderer_set_receiveShadows(MonoObject* self, MonoBoolean value)
{
    RendererReceiver(self).SetReceiveShadows(value != 0);
}

extern "C" MonoObject* ZorvaEngine_Renderer_get_material(MonoObject* self)
{
    // Asks for an instance of the material in slot 0, while sharedMaterial returns the one the
    // slot refers to. A script that only wants to look uses the shared one to avoid a copy.
    return ObjectToScriptingWrapper(RendererReceiver(self).GetInstantiatedMaterial(0, false));
}

extern "C" void ZorvaEngine_Renderer_set_material(MonoObject* self, MonoObject* value)
{
    SetFirstMaterial(self, value);
}

extern "C" MonoObject* ZorvaEngine_Renderer_get_sharedMaterial(MonoObject* self)
{
    Renderer& renderer = RendererReceiver(self);
    // The count is tested first, so a renderer without slots gives null and slot 0 is not read.
    return renderer.GetMaterialCount() > 0 ? ObjectToScriptingWrapper(renderer.GetMaterial(0).Dereference()) : nullptr;
}

extern "C" void ZorvaEngine_Renderer_set_sharedMaterial(MonoObject* self, MonoObject* value)
{
    SetFirstMaterial(self, value);
}

extern "C" MonoArray* ZorvaEngine_Renderer_get_materials(MonoObject* self)
{
    return MaterialsToArray(RendererReceiver(self), true);
}

extern "C" void ZorvaEngine_Renderer_set_materials(MonoObject* self, MonoArray* value)
{
    SetMaterialsFromArray(self, value);
}

extern "C" MonoArray* ZorvaEngine_Renderer_get_sharedMaterials(MonoObject* self)
{
    return MaterialsToArray(RendererReceiver(self), false);
}

extern "C" void ZorvaEngine_Renderer_set_sharedMaterials(MonoObject* self, MonoArray* value)
{
    SetMaterialsFromArray(self, value);
}

extern "C" AABB ZorvaEngine_Renderer_get_bounds(MonoObject* self)
{
    Renderer& renderer = RendererReceiver(self);
    AABB bounds;
    // The bounds are found through the game object and not asked of the renderer directly; the
    // helper fills in the local box.
    GetRendererBounds(renderer.GetGameObjectPtr(), bounds);
    return bounds;
}

extern "C" int ZorvaEngine_Renderer_get_lightmapIndex(MonoObject* self)
{
    return RendererReceiver(self).GetLightmapIndex();
}

// -1 is the only negative index: any other is refused like one past 255.
extern "C" void ZorvaEngine_Renderer_set_lightmapIndex(MonoObject* self, int value)
{
    Renderer& renderer = RendererReceiver(self);
    // A refused index still changes the renderer: -5 logs the error and then -1 is stored, so the
    // earlier index is lost.
    if (value < -1)
    {
        ErrorString("Lightmap index must be less than 256");
        value = -1;
    }
    renderer.SetLightmapIndex(value);
}

extern "C" void ZorvaEngine_Renderer_INTERNAL_get_lightmapTilingOffset(MonoObject* self, Vector4f* value)
{
    *value = RendererReceiver(self).GetLightmapTilingOffset();
}

extern "C" void ZorvaEngine_Renderer_INTERNAL_set_lightmapTilingOffset(MonoObject* self, Vector4f* value)
{
    // The qualified name fixes the call to Renderer's own version, so an override in a derived
    // renderer would not run here.
    RendererReceiver(self).Renderer::SetLightmapTilingOffset(*value);
}

extern "C" MonoBoolean ZorvaEngine_Renderer_get_isVisible(MonoObject* self)
{
    return RendererReceiver(self).IsVisible();
}

extern "C" void ZorvaEngine_Renderer_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = RendererReceiver(self).GetWorldToLocalMatrix();
}

extern "C" void ZorvaEngine_Renderer_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = RendererReceiver(self).GetLocalToWorldMatrix();
}

extern "C" MonoObject* ZorvaEngine_Renderer_get_staticBatchRootTransform(MonoObject* self)
{
    return ObjectToScriptingWrapper(RendererReceiver(self).GetStaticBatchRoot().Dereference());
}

extern "C" void ZorvaEngine_Renderer_set_staticBatchRootTransform(MonoObject* self, MonoObject* value)
{
    // The root is kept as an instance ID and resolved on each read by the getter above.
    RendererReceiver(self).SetStaticBatchRoot(PPtr<Transform>::FromInstanceID(InstanceIDOrZero(value)));
}

extern "C" int ZorvaEngine_Renderer_get_staticBatchIndex(MonoObject* self)
{
    return RendererReceiver(self).GetStaticBatchIndex();
}

extern "C" MonoBoolean ZorvaEngine_Renderer_get_isPartOfStaticBatch(MonoObject* self)
{
    // Index 0 stands for not being in a batch, so batch indices that mean something start at 1.
    return RendererReceiver(self).GetStaticBatchIndex() != 0;
}

// The slot count grows to index + 1: a negative index, or one whose count
// overflows, is refused before anything changes.
extern "C" void ZorvaEngine_Renderer_SetSubsetIndex(MonoObject* self, int index, int subset)
{
    Renderer& renderer = RendererReceiver(self);
    if (index < 0 || index == INT_MAX)
    {
        ErrorStringObject(FormatString("Renderer.SetSubsetIndex: material index %d is out of range.", index), &renderer);
        return;
    }
    // The count only grows: index 4 on a renderer with 2 slots makes 5, while index 1 on one with
    // 5 slots leaves 5. The range test above has already ruled out the overflow of index + 1.
    renderer.SetMaterialCount(std::max(renderer.GetMaterialCount(), index + 1));
    renderer.SetSubsetIndex(index, subset);
}

extern "C" void ZorvaEngine_Renderer_Render(MonoObject* self, int material)
{
    Renderer& renderer = RendererReceiver(self);
    // Needs a pass set earlier through Material.SetPass, since this draws at once with whatever
    // pass is active. Without one the call logs an error and draws nothing.
    if (!IsScriptPassSet())
    {
        LogMessage("Render requires material.SetPass before!", 0, ZORVA_SOURCE_FILE, kRenderWithoutPassLine,
                   kLogModeError, 0, 0);
        return;
    }
    // The transform is passed separately, so the renderer is drawn where its object stands;
    // material picks which part to draw.
    RenderRendererForScript(renderer, renderer.GetTransform(), material);
}

// ================================================================ LensFlare

extern "C" MonoObject* ZorvaEngine_LensFlare_get_flare(MonoObject* self)
{
    return ObjectToScriptingWrapper(LensFlareReceiver(self).GetFlare());
}

extern "C" void ZorvaEngine_LensFlare_set_flare(MonoObject* self, MonoObject* value)
{
    LensFlare& flare = LensFlareReceiver(self);
    // The pointer conversion lets a script assign null to take the flare away.
    flare.SetFlare(ScriptingWrapperTo<Flare>(value));
}

extern "C" float ZorvaEngine_LensFlare_get_brightness(MonoObject* self)
{
    return LensFlareReceiver(self).GetBrightness();
}

extern "C" void ZorvaEngine_LensFlare_set_brightness(MonoObject* self, float value)
{
    LensFlareReceiver(self).SetBrightness(value);
}

extern "C" void ZorvaEngine_LensFlare_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = LensFlareReceiver(self).GetColor();
}

extern "C" void ZorvaEngine_LensFlare_INTERNAL_set_color(MonoObject* self, ColorRGBAf* value)
{
    LensFlareReceiver(self).SetColor(*value);
}

// ================================================================ Projector

extern "C" float ZorvaEngine_Projector_get_nearClipPlane(MonoObject* self)
{
    return ProjectorReceiver(self).GetNearClipPlane();
}

extern "C" void ZorvaEngine_Projector_set_nearClipPlane(MonoObject* self, float value)
{
    ProjectorReceiver(self).SetNearClipPlane(value);
}

extern "C" float ZorvaEngine_Projector_get_farClipPlane(MonoObject* self)
{
    return ProjectorReceiver(self).GetFarClipPlane();
}

extern "C" void ZorvaEngine_Projector_set_farClipPlane(MonoObject* self, float value)
{
    ProjectorReceiver(self).SetFarClipPlane(value);
}

extern "C" float ZorvaEngine_Projector_get_fieldOfView(MonoObject* self)
{
    return ProjectorReceiver(self).GetFieldOfView();
}

extern "C" void ZorvaEngine_Projector_set_fieldOfView(MonoObject* self, float value)
{
    ProjectorReceiver(self).SetFieldOfView(value);
}

extern "C" float ZorvaEngine_Projector_get_aspectRatio(MonoObject* self)
{
    return ProjectorReceiver(self).GetAspectRatio();
}

extern "C" void ZorvaEngine_Projector_set_aspectRatio(MonoObject* self, float value)
{
    ProjectorReceiver(self).SetAspectRatio(value);
}

extern "C" MonoBoolean ZorvaEngine_Projector_get_orthographic(MonoObject* self)
{
    return ProjectorReceiver(self).GetOrthographic();
}

extern "C" void ZorvaEngine_Projector_set_orthographic(MonoObject* self, MonoBoolean value)
{
    ProjectorReceiver(self).SetOrthographic(value != 0);
}

extern "C" float ZorvaEngine_Projector_get_orthographicSize(MonoObject* self)
{
    return ProjectorReceiver(self).GetOrthographicSize();
}

extern "C" void ZorvaEngine_Projector_set_orthographicSize(MonoObject* self, float value)
{
    ProjectorReceiver(self).SetOrthographicSize(value);
}

extern "C" int ZorvaEngine_Projector_get_ignoreLayers(MonoObject* self)
{
    // The layers are a bit mask, unsigned in the engine and signed in scripts. The bits survive
    // both conversions, so a script's -1 means all 32 layers and reads back as -1.
    return int(ProjectorReceiver(self).GetIgnoreLayers());
}

extern "C" void ZorvaEngine_Projector_set_ignoreLayers(MonoObject* self, int value)
{
    ProjectorReceiver(self).SetIgnoreLayers(uint32_t(value));
}

extern "C" MonoObject* ZorvaEngine_Projector_get_material(MonoObject* self)
{
    return ObjectToScriptingWrapper(ProjectorReceiver(self).GetMaterial());
}

extern "C" void ZorvaEngine_Projector_set_material(MonoObject* self, MonoObject* value)
{
    Projector& projector = ProjectorReceiver(self);
    // The projector is given the resolved material, so a null or destroyed one reaches it as null.
    projector.SetMaterial(ScriptingWrapperTo<Material>(value));
}

// ================================================================ Skybox

extern "C" MonoObject* ZorvaEngine_Skybox_get_material(MonoObject* self)
{
    return ObjectToScriptingWrapper(ScriptingWrapperToReceiver<Skybox>(self).GetMaterial());
}

extern "C" void ZorvaEngine_Skybox_set_material(MonoObject* self, MonoObject* value)
{
    Skybox& skybox = ScriptingWrapperToReceiver<Skybox>(self);
    skybox.SetMaterial(ScriptingWrapperTo<Material>(value));
}

// ================================================================ OcclusionArea

extern "C" void ZorvaEngine_OcclusionArea_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = OcclusionAreaReceiver(self).GetCenter();
}

extern "C" void ZorvaEngine_OcclusionArea_INTERNAL_set_center(MonoObject* self, Vector3f* value)
{
    OcclusionAreaReceiver(self).SetCenter(*value);
}

extern "C" void ZorvaEngine_OcclusionArea_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    *value = OcclusionAreaReceiver(self).GetSize();
}

extern "C" void ZorvaEngine_OcclusionArea_INTERNAL_set_size(MonoObject* self, Vector3f* value)
{
    OcclusionAreaReceiver(self).SetSize(*value);
}

// ---------------------------------------------------------------- particle emitters, animators and renderers

namespace
{
ParticleEmitter& EmitterReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<ParticleEmitter>(self);
}

ParticleAnimator& AnimatorReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<ParticleAnimator>(self);
}

ParticleRenderer& ParticleRendererReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<ParticleRenderer>(self);
}
} // namespace

// ================================================================ ParticleEmitter

extern "C" MonoBoolean ZorvaEngine_ParticleEmitter_get_emit(MonoObject* self)
{
    // Emitting is a separate switch from the enabled property further down: one controls the
    // creation of new particles, the other the component itself.
    return EmitterReceiver(self).IsEmitting();
}

extern "C" void ZorvaEngine_ParticleEmitter_set_emit(MonoObject* self, MonoBoolean value)
{
    EmitterReceiver(self).SetEmit(value != 0);
}

extern "C" float ZorvaEngine_ParticleEmitter_get_minSize(MonoObject* self)
{
    return EmitterReceiver(self).GetMinSize();
}

extern "C" void ZorvaEngine_ParticleEmitter_set_minSize(MonoObject* self, float value)
{
    // Not compared with the maximum here, so a script may set the two limits in either order, even
    // if they are the wrong way round for a moment. The energy and emission pairs behave alike.
    EmitterReceiver(self).SetMinSize(value);
}

extern "C" float ZorvaEngine_ParticleEmitter_get_maxSize(MonoObject* self)
{
    return EmitterReceiver(self).GetMaxSize();
}

extern "C" void ZorvaEngine_ParticleEmitter_set_maxSize(MonoObject* self, float value)
{
    EmitterReceiver(self).SetMaxSize(value);
}

extern "C" float ZorvaEngine_ParticleEmitter_get_minEnergy(MonoObject* self)
{
    return EmitterReceiver(self).GetMinEnergy();
}

extern "C" void ZorvaEngine_ParticleEmitter_set_minEnergy(MonoObject* self, float value)
{
    EmitterReceiver(self).SetMinEnergy(value);
}

extern "C" float ZorvaEngine_ParticleEmitter_get_maxEnergy(MonoObject* self)
{
    return EmitterReceiver(self).GetMaxEnergy();
}

extern "C" void ZorvaEngine_ParticleEmitter_set_maxEnergy(MonoObject* self, float value)
{
    EmitterReceiver(self).SetMaxEnergy(value);
}

extern "C" float ZorvaEngine_ParticleEmitter_get_minEmission(MonoObject* self)
{
    return EmitterReceiver(self).GetMinEmission();
}

extern "C" void ZorvaEngine_ParticleEmitter_set_minEmission(MonoObject* self, float value)
{
    EmitterReceiver(self).SetMinEmission(value);
}

extern "C" float ZorvaEngine_ParticleEmitter_get_maxEmission(MonoObject* self)
{
    return EmitterReceiver(self).GetMaxEmission();
}

extern "C" void ZorvaEngine_ParticleEmitter_set_maxEmission(MonoObject* self, float value)
{
    EmitterReceiver(self).SetMaxEmission(value);
}

extern "C" float ZorvaEngine_ParticleEmitter_get_emitterVelocityScale(MonoObject* self)
{
    return EmitterReceiver(self).GetEmitterVelocityScale();
}

extern "C" void ZorvaEngine_ParticleEmitter_set_emitterVelocityScale(MonoObject* self, float value)
{
    EmitterReceiver(self).SetEmitterVelocityScale(value);
}

extern "C" void ZorvaEngine_ParticleEmitter_INTERNAL_get_worldVelocity(MonoObject* self, Vector3f* value)
{
    *value = EmitterReceiver(self).GetWorldVelocity();
}

extern "C" void ZorvaEngine_ParticleEmitter_INTERNAL_set_worldVelocity(MonoObject* self, Vector3f* value)
{
    EmitterReceiver(self).SetWorldVelocity(*value);
}

extern "C" void ZorvaEngine_ParticleEmitter_INTERNAL_get_localVelocity(MonoObject* self, Vector3f* value)
{
    *value = EmitterReceiver(self).GetLocalVelocity();
}

extern "C" void ZorvaEngine_ParticleEmitter_INTERNAL_set_localVelocity(MonoObject* self, Vector3f* value)
{
    EmitterReceiver(self).SetLocalVelocity(*value);
}

extern "C" void ZorvaEngine_ParticleEmitter_INTERNAL_get_rndVelocity(MonoObject* self, Vector3f* value)
{
    *value = EmitterReceiver(self).GetRndVelocity();
}

extern "C" void ZorvaEngine_ParticleEmitter_INTERNAL_set_rndVelocity(MonoObject* self, Vector3f* value)
{
    EmitterReceiver(self).SetRndVelocity(*value);
}

extern "C" MonoBoolean ZorvaEngine_ParticleEmitter_get_useWorldSpace(MonoObject* self)
{
    return EmitterReceiver(self).GetUseWorldSpace();
}

extern "C" void ZorvaEngine_ParticleEmitter_set_useWorldSpace(MonoObject* self, MonoBoolean value)
{
    EmitterReceiver(self).SetUseWorldSpace(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_ParticleEmitter_get_rndRotation(MonoObject* self)
{
    return EmitterReceiver(self).GetRndRotation();
}

extern "C" void ZorvaEngine_ParticleEmitter_set_rndRotation(MonoObject* self, MonoBoolean value)
{
    EmitterReceiver(self).SetRndRotation(value != 0);
}

// The number itself, as the emitter keeps and saves it.
extern "C" float ZorvaEngine_ParticleEmitter_get_angularVelocity(MonoObject* self)
{
    return EmitterReceiver(self).GetAngularVelocity();
}

extern "C" void ZorvaEngine_ParticleEmitter_set_angularVelocity(MonoObject* self, float value)
{
    EmitterReceiver(self).SetAngularVelocity(value);
}

extern "C" float ZorvaEngine_ParticleEmitter_get_rndAngularVelocity(MonoObject* self)
{
    return EmitterReceiver(self).GetRndAngularVelocity();
}

extern "C" void ZorvaEngine_ParticleEmitter_set_rndAngularVelocity(MonoObject* self, float value)
{
    EmitterReceiver(self).SetRndAngularVelocity(value);
}

// Filled in place: one pass from the emitter's list into the new array.
extern "C" MonoArray* ZorvaEngine_ParticleEmitter_get_particles(MonoObject* self)
{
    const ParticleEmitter& emitter = EmitterReceiver(self);
    // The count is read once and used for both the array length and the copy, so the two cannot
    // disagree.
    const int count = emitter.GetParticleCount();
    MonoArray* array = CreateScriptingArrayToFill(GetMonoManager().GetCommonClasses().particle, count);
    if (count > 0)
        emitter.GetParticles(&GetScriptingArrayElement<ScriptParticle>(array, 0), 0, count);
    return array;
}

extern "C" void ZorvaEngine_ParticleEmitter_set_particles(MonoObject* self, MonoArray* value)
{
    ParticleEmitter& emitter = EmitterReceiver(self);
    const int count = GetScriptingArrayLengthOrZero(value);
    // Particles are passed as the script laid them out, so ScriptParticle has to match the managed
    // particle field for field. A null array is treated as an empty one.
    emitter.SetParticles(count > 0 ? &GetScriptingArrayElement<ScriptParticle>(value, 0) : nullptr, count);
}

extern "C" int ZorvaEngine_ParticleEmitter_get_particleCount(MonoObject* self)
{
    return EmitterReceiver(self).GetParticleCount();
}

extern "C" void ZorvaEngine_ParticleEmitter_INTERNAL_CALL_ClearParticles(MonoObject* emitter)
{
    EmitterReceiver(emitter).ClearParticles();
}

// A count of 0 leaves even the emitter's remembered positions alone.
extern "C" void ZorvaEngine_ParticleEmitter_Emit2(MonoObject* self, int count)
{
    ParticleEmitter& emitter = EmitterReceiver(self);
    if (count != 0)
        emitter.EmitFromScript(count);
}

extern "C" void ZorvaEngine_ParticleEmitter_Emit3(MonoObject* self, InternalEmitParticleArguments* args)
{
    // The record is used directly by its C++ layout. The argument records of Graphics cannot be
    // read that way, because they hold managed references and so go through RecordLayout.
    EmitterReceiver(self).EmitFromScript(*args);
}

extern "C" void ZorvaEngine_ParticleEmitter_Simulate(MonoObject* self, float deltaTime)
{
    EmitterReceiver(self).UpdateParticleSystem(deltaTime);
}

extern "C" MonoBoolean ZorvaEngine_ParticleEmitter_get_enabled(MonoObject* self)
{
    return EmitterReceiver(self).GetEnabled();
}

extern "C" void ZorvaEngine_ParticleEmitter_set_enabled(MonoObject* self, MonoBoolean value)
{
    ParticleEmitter& emitter = EmitterReceiver(self);
    // Passed on only when the state really changes, so assigning the same value twice does not
    // repeat what SetEnabled does. The comparison with 0 is needed because a mono boolean may hold
    // a non-zero value other than 1.
    if (emitter.GetEnabled() != (value != 0))
        emitter.SetEnabled(value != 0);
}

// ================================================================ ParticleAnimator

extern "C" MonoBoolean ZorvaEngine_ParticleAnimator_get_doesAnimateColor(MonoObject* self)
{
    return AnimatorReceiver(self).GetDoesAnimateColor();
}

extern "C" void ZorvaEngine_ParticleAnimator_set_doesAnimateColor(MonoObject* self, MonoBoolean value)
{
    AnimatorReceiver(self).SetDoesAnimateColor(value != 0);
}

extern "C" void ZorvaEngine_ParticleAnimator_INTERNAL_get_worldRotationAxis(MonoObject* self, Vector3f* value)
{
    *value = AnimatorReceiver(self).GetWorldRotationAxis();
}

extern "C" void ZorvaEngine_ParticleAnimator_INTERNAL_set_worldRotationAxis(MonoObject* self, Vector3f* value)
{
    AnimatorReceiver(self).SetWorldRotationAxis(*value);
}

extern "C" void ZorvaEngine_ParticleAnimator_INTERNAL_get_localRotationAxis(MonoObject* self, Vector3f* value)
{
    *value = AnimatorReceiver(self).GetLocalRotationAxis();
}

extern "C" void ZorvaEngine_ParticleAnimator_INTERNAL_set_localRotationAxis(MonoObject* self, Vector3f* value)
{
    AnimatorReceiver(self).SetLocalRotationAxis(*value);
}

extern "C" float ZorvaEngine_ParticleAnimator_get_sizeGrow(MonoObject* self)
{
    return AnimatorReceiver(self).GetSizeGrow();
}

extern "C" void ZorvaEngine_ParticleAnimator_set_sizeGrow(MonoObject* self, float value)
{
    AnimatorReceiver(self).SetSizeGrow(value);
}

extern "C" void ZorvaEngine_ParticleAnimator_INTERNAL_get_rndForce(MonoObject* self, Vector3f* value)
{
    *value = AnimatorReceiver(self).GetRndForce();
}

extern "C" void ZorvaEngine_ParticleAnimator_INTERNAL_set_rndForce(MonoObject* self, Vector3f* value)
{
    AnimatorReceiver(self).SetRndForce(*value);
}

extern "C" void ZorvaEngine_ParticleAnimator_INTERNAL_get_force(MonoObject* self, Vector3f* value)
{
    *value = AnimatorReceiver(self).GetForce();
}

extern "C" void ZorvaEngine_ParticleAnimator_INTERNAL_set_force(MonoObject* self, Vector3f* value)
{
    AnimatorReceiver(self).SetForce(*value);
}

extern "C" float ZorvaEngine_ParticleAnimator_get_damping(MonoObject* self)
{
    return AnimatorReceiver(self).GetDamping();
}

extern "C" void ZorvaEngine_ParticleAnimator_set_damping(MonoObject* self, float value)
{
    AnimatorReceiver(self).SetDamping(value);
}

extern "C" MonoBoolean ZorvaEngine_ParticleAnimator_get_autodestruct(MonoObject* self)
{
    return AnimatorReceiver(self).GetAutodestruct();
}

extern "C" void ZorvaEngine_ParticleAnimator_set_autodestruct(MonoObject* self, MonoBoolean value)
{
    AnimatorReceiver(self).SetAutodestruct(value != 0);
}

extern "C" MonoArray* ZorvaEngine_ParticleAnimator_get_colorAnimation(MonoObject* self)
{
    // The number of colour keys is fixed, so a local array is enough and the script receives an
    // array of the same length each time.
    ColorRGBAf colors[ParticleAnimator::kColorKeyCount];
    AnimatorReceiver(self).GetColorAnimation(colors);
    return CreateScriptingArrayFromData(colors, ParticleAnimator::kColorKeyCount, GetMonoManager().GetCommonClasses().color);
}

// The array is checked before the receiver; the script's message begins with a blank.
extern "C" void ZorvaEngine_ParticleAnimator_set_colorAnimation(MonoObject* self, MonoArray* value)
{
    if (value == nullptr)
        RaiseNullReferenceException();
    // The length must match exactly; a longer array is refused like a shorter one. This also
    // guarantees that element 0 exists when its address is taken below.
    if (GetScriptingArrayLength(value) != ParticleAnimator::kColorKeyCount)
        RaiseZorvaException(" %s", kColorAnimationCountError);
    AnimatorReceiver(self).SetColorAnimation(&GetScriptingArrayElement<ColorRGBAf>(value, 0),
                                             ParticleAnimator::kColorKeyCount);
}

// ================================================================ ParticleRenderer

// Shapes outside the renderer's six are drawn as billboards.
extern "C" int ZorvaEngine_ParticleRenderer_get_particleRenderMode(MonoObject* self)
{
    return ParticleRendererReceiver(self).GetRenderMode();
}

extern "C" void ZorvaEngine_ParticleRenderer_set_particleRenderMode(MonoObject* self, int value)
{
    // The number is stored without a test, so the getter returns it unchanged even when it names
    // no known shape.
    ParticleRendererReceiver(self).SetRenderMode(value);
}

extern "C" float ZorvaEngine_ParticleRenderer_get_lengthScale(MonoObject* self)
{
    return ParticleRendererReceiver(self).GetLengthScale();
}

extern "C" void ZorvaEngine_ParticleRenderer_set_lengthScale(MonoObject* self, float value)
{
    ParticleRendererReceiver(self).SetLengthScale(value);
}

extern "C" float ZorvaEngine_ParticleRenderer_get_velocityScale(MonoObject* self)
{
    return ParticleRendererReceiver(self).GetVelocityScale();
}

extern "C" void ZorvaEngine_ParticleRenderer_set_velocityScale(MonoObject* self, float value)
{
    ParticleRendererReceiver(self).SetVelocityScale(value);
}

extern "C" float ZorvaEngine_ParticleRenderer_get_cameraVelocityScale(MonoObject* self)
{
    return ParticleRendererReceiver(self).GetCameraVelocityScale();
}

extern "C" void ZorvaEngine_ParticleRenderer_set_cameraVelocityScale(MonoObject* self, float value)
{
    ParticleRendererReceiver(self).SetCameraVelocityScale(value);
}

extern "C" float ZorvaEngine_ParticleRenderer_get_maxParticleSize(MonoObject* self)
{
    return ParticleRendererReceiver(self).GetMaxParticleSize();
}

extern "C" void ZorvaEngine_ParticleRenderer_set_maxParticleSize(MonoObject* self, float value)
{
    ParticleRendererReceiver(self).SetMaxParticleSize(value);
}

extern "C" int ZorvaEngine_ParticleRenderer_get_uvAnimationXTile(MonoObject* self)
{
    return ParticleRendererReceiver(self).GetUVAnimationXTile();
}

extern "C" void ZorvaEngine_ParticleRenderer_set_uvAnimationXTile(MonoObject* self, int value)
{
    ParticleRendererReceiver(self).SetUVAnimationXTile(value);
}

extern "C" int ZorvaEngine_ParticleRenderer_get_uvAnimationYTile(MonoObject* self)
{
    return ParticleRendererReceiver(self).GetUVAnimationYTile();
}

extern "C" void ZorvaEngine_ParticleRenderer_set_uvAnimationYTile(MonoObject* self, int value)
{
    ParticleRendererReceiver(self).SetUVAnimationYTile(value);
}

extern "C" float ZorvaEngine_ParticleRenderer_get_uvAnimationCycles(MonoObject* self)
{
    return ParticleRendererReceiver(self).GetUVAnimationCycles();
}

extern "C" void ZorvaEngine_ParticleRenderer_set_uvAnimationCycles(MonoObject* self, float value)
{
    ParticleRenderer& renderer = ParticleRendererReceiver(self);
    // An unchanged value is not written again, which avoids whatever work SetUVAnimationCycles
    // does on a change.
    if (renderer.GetUVAnimationCycles() != value)
        renderer.SetUVAnimationCycles(value);
}

extern "C" MonoArray* ZorvaEngine_ParticleRenderer_get_uvTiles(MonoObject* self)
{
    const std::vector<Rectf>& frames = ParticleRendererReceiver(self).GetUVFrames();
    return CreateScriptingArrayFromData(frames.data(), int(frames.size()), GetMonoManager().GetCommonClasses().rect);
}

extern "C" void ZorvaEngine_ParticleRenderer_set_uvTiles(MonoObject* self, MonoArray* value)
{
    ParticleRenderer& renderer = ParticleRendererReceiver(self);
    // Null raises, but an empty array is accepted and passed on as no tiles.
    if (value == nullptr)
        RaiseNullReferenceException();
    const int count = GetScriptingArrayLength(value);
    renderer.SetUVTiles(count > 0 ? &GetScriptingArrayElement<Rectf>(value, 0) : nullptr, count);
}

// The size and rotation curves are not supported: they read null and ignore what is set.
extern "C" MonoObject* ZorvaEngine_ParticleRenderer_get_widthCurve(MonoObject*)
{
    return nullptr;
}

// The parameters have no names because neither is used. The receiver is not resolved either, so
// these calls do not raise for a renderer that has been destroyed.
extern "C" void ZorvaEngine_ParticleRenderer_set_widthCurve(MonoObject*, MonoObject*)
{
}

extern "C" MonoObject* ZorvaEngine_ParticleRenderer_get_heightCurve(MonoObject*)
{
    return nullptr;
}

extern "C" void ZorvaEngine_ParticleRenderer_set_heightCurve(MonoObject*, MonoObject*)
{
}

extern "C" MonoObject* ZorvaEngine_ParticleRenderer_get_rotationCurve(MonoObject*)
{
    return nullptr;
}

extern "C" void ZorvaEngine_ParticleRenderer_set_rotationCurve(MonoObject*, MonoObject*)
{
}

// ---------------------------------------------------------------- screen, settings, Graphics, GeometryUtility, GL

namespace
{
// ------------------------------------------------ argument records

// Where a record's fields sit in the data the runtime passes: looked up by
// name once, since records that hold references have the runtime's layout.
class RecordLayout
{
public:
    // Only stores the names. The layouts are global objects built before the scripting runtime is
    // up, so looking up the class has to wait for the first call of Offsets. The name strings are
    // kept by pointer and must outlive the object, as literals do.
    RecordLayout(const char* className, std::initializer_list<const char*> fields)
        : m_ClassName(className), m_Names(fields), m_Known(false)
    {
    }

    // Null when the class or one of its fields is missing.
    const int* Offsets()
    {
        // After one successful lookup the stored table is returned directly, and the pointer stays
        // valid because the vector is not changed again.
        if (m_Known)
            return m_Offsets.data();
        // A failed lookup is not remembered: m_Known stays false, so the next call tries again and
        // can succeed once the class can be found.
        MonoClass* klass = GetMonoManager().FindClassInAssemblies("ZorvaEngine", m_ClassName);
        if (klass == nullptr)
            return nullptr;
        // Offsets are collected in a local list first. If a name is missing half-way, the member
        // table is still empty and no caller can see a partial one.
        std::vector<int> offsets;
        for (const char* name : m_Names)
        {
            MonoClassField* field = mono_class_get_field_from_name(klass, name);
            if (field == nullptr)
                return nullptr;
            // A value type's field offsets count the object header of its boxed form.
            offsets.push_back(int(mono_field_get_offset(field)) - int(sizeof(MonoObject)));
        }
        // The table is put in place before the flag is set, so m_Known being true implies a
        // complete table.
        m_Offsets.swap(offsets);
        m_Known = true;
        return m_Offsets.data();
    }

private:
    const char* m_ClassName;
    // The order matters: entry i of this list gives entry i of the offsets, and the callers index
    // those with the field enums below.
    std::vector<const char*> m_Names;
    std::vector<int> m_Offsets;
    bool m_Known;
};

// Reads a field where it lies, with no conversion. Nothing verifies the type, so T has to be
// exactly what the managed record declares at that offset, and data must stay valid as long as the
// reference is used.
template<class T> const T& RecordField(const void* data, int offset)
{
    return *reinterpret_cast<const T*>(static_cast<const char*>(data) + offset);
}

// Positions in the offsets of gDrawTextureLayout. The order must follow its list of names:
// kTextureColor is 7, and "color" is the eighth name. Adding a field to one without the other
// would make the later fields read each other's data.
enum DrawTextureField
{
    kTextureScreenRect,
    kTextureTexture,
    kTextureSourceRect,
    kTextureLeftBorder,
    kTextureRightBorder,
    kTextureTopBorder,
    kTextureBottomBorder,
    kTextureColor,
    kTextureMaterial,
};

// The class and field names are those of the managed record. If one is renamed there, Offsets
// returns null and Graphics.DrawTexture draws nothing.
RecordLayout gDrawTextureLayout("InternalDrawTextureArguments",
                                { "screenRect", "texture", "sourceRect", "leftBorder", "rightBorder", "topBorder",
                                  "bottomBorder", "color", "mat" });

// The first six fields of both mesh records, then the placement.
enum DrawMeshField
{
    kMeshProperties,
    kMeshMaterial,
    kMeshMesh,
    kMeshCamera,
    kMeshLayer,
    kMeshSubmeshIndex,
    // Entry 6 has two meanings: the rotation in the record with a position, the finished matrix in
    // the other one.
    kMeshRotationOrMatrix,
    // Exists only in the record with rotation and position. The matrix layout has seven entries, 0
    // to 6, so using this index with it would read past the table.
    kMeshPosition,
};

// Has eight names, ending in rotation and position. The first six match the matrix layout below,
// which lets QueueIntermediateRenderer read either record with the same indices.
RecordLayout gDrawMeshTRLayout("Internal_DrawMeshTRArguments", { "properties", "material", "mesh", "camera", "layer",
                                                                 "submeshIndex", "rotation", "position" });
RecordLayout gDrawMeshMatrixLayout("Internal_DrawMeshMatrixArguments",
                                   { "properties", "material", "mesh", "camera", "layer", "submeshIndex", "matrix" });

// A material by instance ID, unresolved (0 for null).
PPtr<Material> MaterialReference(MonoObject* material)
{
    PPtr<Material> reference;
    reference.SetInstanceID(material != nullptr ? GetScriptingWrapperInstanceID(material) : 0);
    return reference;
}

// Queues a one-frame renderer from a mesh record with its object matrix.
void QueueIntermediateRenderer(const void* arguments, const int* offsets, const Matrix4x4f& matrix, bool castShadows,
                               bool receiveShadows)
{
    MonoObject* properties = RecordField<MonoObject*>(arguments, offsets[kMeshProperties]);
    MonoObject* material = RecordField<MonoObject*>(arguments, offsets[kMeshMaterial]);
    // The camera and the mesh are resolved to native objects at once, while the material is passed
    // on as an unresolved reference. A camera that is null is handed on as null.
    Camera* camera = ScriptingWrapperTo<Camera>(RecordField<MonoObject*>(arguments, offsets[kMeshCamera]));
    Mesh* mesh = ScriptingWrapperTo<Mesh>(RecordField<MonoObject*>(arguments, offsets[kMeshMesh]));
    // The native block sits in the first field of the managed object, where InitBlock stored it. A
    // script may pass no properties, and a block that has already been destroyed leaves null in
    // that field; both cases draw without a block.
    const MaterialPropertyBlock* block =
        properties != nullptr ? static_cast<MaterialPropertyBlock*>(ScriptingObjectFirstField(properties)) : nullptr;
    IntermediateRenderer* renderer = IntermediateRenderer::Initialize(
        AllocateIntermediateRenderer(), matrix, mesh,
        MaterialReference(material),
        RecordField<int>(arguments, offsets[kMeshLayer]), castShadows, receiveShadows,
        RecordField<int>(arguments, offsets[kMeshSubmeshIndex]));
    // The block is attached before the renderer is queued, so it is complete by the time it can be
    // drawn.
    if (block != nullptr)
        renderer->SetPropertyBlock(*block);
    AddIntermediateRenderer(renderer, camera);
}

// The pass a script set last; null, after logging, when there is none.
const ChannelAssigns* ScriptPassForDrawMesh()
{
    // The result describes the vertex channels of the pass that is currently set. Both DrawMeshNow
    // calls stop on null, so this is the one place that reports the missing pass.
    const ChannelAssigns* channels = GetScriptPassChannels();
    if (channels == nullptr)
        ErrorString("DrawMesh requires material.SetPass before!");
    return channels;
}

// ------------------------------------------------ quality and lightmaps

QualitySettings& Quality()
{
    return GetQualitySettings();
}

// Accepts a null class and answers null, so a caller can look up both fields and make a single
// test that covers a missing class as well as a missing field.
MonoClassField* LightmapDataField(MonoClass* klass, const char* name)
{
    return klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
}

// ------------------------------------------------ GL

bool ImmediateModeFor(int mode, ImmediateMode& out)
{
    // The numbers are those OpenGL uses for the same primitives: 1 for lines, 4 for triangles, 5
    // for a triangle strip and 7 for quads. For any other number out is left unset, so the result
    // has to be tested before out is used.
    switch (mode)
    {
    case 4:
        out = kImmediateTriangles;
        return true;
    case 5:
        out = kImmediateTriangleStrip;
        return true;
    case 7:
        out = kImmediateQuads;
        return true;
    case 1:
        out = kImmediateLines;
        return true;
    default:
        return false;
    }
}
} // namespace

// ================================================================ Screen

extern "C" int ZorvaEngine_Screen_get_width()
{
    return GetScreenManager().GetWidth();
}

extern "C" int ZorvaEngine_Screen_get_height()
{
    return GetScreenManager().GetHeight();
}

extern "C" ScriptingResolution ZorvaEngine_Screen_get_currentResolution()
{
    const Resolution current = GetScreenManager().GetCurrentResolution();
    // The fourth member of the managed structure has no counterpart in Resolution and is filled
    // with 0.
    const ScriptingResolution result = { current.width, current.height, current.refreshRate, 0 };
    return result;
}

extern "C" MonoArray* ZorvaEngine_Screen_get_resolutions()
{
    // The list is copied, so it cannot change while the array is being filled. The length comes
    // from GetResolutionCount and not from the list's own size.
    const std::vector<Resolution> modes = GetScreenManager().GetResolutions();
    const int count = GetResolutionCount(modes);
    MonoArray* array = CreateScriptingArray(GetMonoManager().GetCommonClasses().resolution, count);
    for (int i = 0; i < count; ++i)
    {
        const ScriptingResolution mode = { modes[i].width, modes[i].height, modes[i].refreshRate, 0 };
        GetScriptingArrayElement<ScriptingResolution>(array, i) = mode;
    }
    return array;
}

extern "C" void ZorvaEngine_Screen_SetResolution(int width, int height, MonoBoolean fullscreen, int preferredRefreshRate)
{
    GetScreenManager().RequestResolution(width, height, fullscreen != 0, preferredRefreshRate);
}

extern "C" MonoBoolean ZorvaEngine_Screen_get_fullScreen()
{
    return GetScreenManager().IsFullScreen();
}

extern "C" void ZorvaEngine_Screen_set_fullScreen(MonoBoolean value)
{
    GetScreenManager().RequestFullScreen(value != 0);
}

extern "C" int ZorvaEngine_Screen_get_orientation()
{
    return GetScreenManager().GetScreenOrientation();
}

extern "C" void ZorvaEngine_Screen_set_orientation(int value)
{
    // Sets the requested orientation, while the getter reports the screen's orientation; the two
    // are separate values, so a request need not be what is read back.
    GetScreenManager().SetRequestedOrientation(value);
}

extern "C" MonoBoolean ZorvaEngine_Screen_get_autorotateToPortrait()
{
    // The four autorotation properties share one pair of functions and differ only in the constant
    // that names the direction.
    return GetScreenManager().GetAutorotationAllowed(kAutorotateToPortrait);
}

extern "C" void ZorvaEngine_Screen_set_autorotateToPortrait(MonoBoolean value)
{
    GetScreenManager().SetAutorotationAllowed(kAutorotateToPortrait, value != 0);
}

extern "C" MonoBoolean ZorvaEngine_Screen_get_autorotateToPortraitUpsideDown()
{
    return GetScreenManager().GetAutorotationAllowed(kAutorotateToPortraitUpsideDown);
}

extern "C" void ZorvaEngine_Screen_set_autorotateToPortraitUpsideDown(MonoBoolean value)
{
    GetScreenManager().SetAutorotationAllowed(kAutorotateToPortraitUpsideDown, value != 0);
}

extern "C" MonoBoolean ZorvaEngine_Screen_get_autorotateToLandscapeLeft()
{
    return GetScreenManager().GetAutorotationAllowed(kAutorotateToLandscapeLeft);
}

extern "C" void ZorvaEngine_Screen_set_autorotateToLandscapeLeft(MonoBoolean value)
{
    GetScreenManager().SetAutorotationAllowed(kAutorotateToLandscapeLeft, value != 0);
}

extern "C" MonoBoolean ZorvaEngine_Screen_get_autorotateToLandscapeRight()
{
    return GetScreenManager().GetAutorotationAllowed(kAutorotateToLandscapeRight);
}

extern "C" void ZorvaEngine_Screen_set_autorotateToLandscapeRight(MonoBoolean value)
{
    GetScreenManager().SetAutorotationAllowed(kAutorotateToLandscapeRight, value != 0);
}

extern "C" float ZorvaEngine_Screen_get_sleepTimeout()
{
    return GetScreenManager().GetSleepTimeout();
}

extern "C" void ZorvaEngine_Screen_set_sleepTimeout(float value)
{
    GetScreenManager().SetSleepTimeout(value);
}

extern "C" MonoBoolean ZorvaEngine_Screen_get_showCursor()
{
    return GetScreenManager().GetShowCursor();
}

extern "C" void ZorvaEngine_Screen_set_showCursor(MonoBoolean value)
{
    GetScreenManager().SetShowCursor(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_Screen_get_lockCursor()
{
    return GetScreenManager().GetLockCursor();
}

extern "C" void ZorvaEngine_Screen_set_lockCursor(MonoBoolean value)
{
    GetScreenManager().SetLockCursor(value != 0);
}

// ================================================================ RenderSettings

extern "C" MonoBoolean ZorvaEngine_RenderSettings_get_fog()
{
    return GetRenderSettings().GetUseFog();
}

extern "C" void ZorvaEngine_RenderSettings_set_fog(MonoBoolean value)
{
    GetRenderSettings().SetUseFog(value != 0);
}

extern "C" int ZorvaEngine_RenderSettings_get_fogMode()
{
    return GetRenderSettings().GetFogMode();
}

extern "C" void ZorvaEngine_RenderSettings_set_fogMode(int value)
{
    GetRenderSettings().SetFogMode(value);
}

extern "C" void ZorvaEngine_RenderSettings_INTERNAL_get_fogColor(ColorRGBAf* value)
{
    *value = GetRenderSettings().GetFogColor();
}

extern "C" void ZorvaEngine_RenderSettings_INTERNAL_set_fogColor(ColorRGBAf* value)
{
    GetRenderSettings().SetFogColor(*value);
}

extern "C" float ZorvaEngine_RenderSettings_get_fogDensity()
{
    return GetRenderSettings().GetFogDensity();
}

extern "C" void ZorvaEngine_RenderSettings_set_fogDensity(float value)
{
    GetRenderSettings().SetFogDensity(value);
}

extern "C" float ZorvaEngine_RenderSettings_get_fogStartDistance()
{
    // The start and end distances are those of linear fog and are kept apart from the density, so
    // changing one does not touch the other.
    return GetRenderSettings().GetLinearFogStart();
}

extern "C" void ZorvaEngine_RenderSettings_set_fogStartDistance(float value)
{
    GetRenderSettings().SetLinearFogStart(value);
}

extern "C" float ZorvaEngine_RenderSettings_get_fogEndDistance()
{
    return GetRenderSettings().GetLinearFogEnd();
}

extern "C" void ZorvaEngine_RenderSettings_set_fogEndDistance(float value)
{
    GetRenderSettings().SetLinearFogEnd(value);
}

extern "C" void ZorvaEngine_RenderSettings_INTERNAL_get_ambientLight(ColorRGBAf* value)
{
    *value = GetRenderSettings().GetAmbientLight();
}

extern "C" void ZorvaEngine_RenderSettings_INTERNAL_set_ambientLight(ColorRGBAf* value)
{
    GetRenderSettings().SetAmbientLight(*value);
}

extern "C" float ZorvaEngine_RenderSettings_get_haloStrength()
{
    return GetRenderSettings().GetHaloStrength();
}

extern "C" void ZorvaEngine_RenderSettings_set_haloStrength(float value)
{
    GetRenderSettings().SetHaloStrength(value);
}

extern "C" float ZorvaEngine_RenderSettings_get_flareStrength()
{
    return GetRenderSettings().GetFlareStrength();
}

extern "C" void ZorvaEngine_RenderSettings_set_flareStrength(float value)
{
    GetRenderSettings().SetFlareStrength(value);
}

extern "C" MonoObject* ZorvaEngine_RenderSettings_get_skybox()
{
    return ObjectToScriptingWrapper(GetRenderSettings().GetSkyboxMaterial());
}

extern "C" void ZorvaEngine_RenderSettings_set_skybox(MonoObject* value)
{
    // The skybox is stored as a reference by instance ID, without loading or checking the
    // material; null becomes ID 0. The getter resolves it when asked.
    GetRenderSettings().SetSkyboxMaterial(MaterialReference(value));
}

// ================================================================ QualitySettings

extern "C" int ZorvaEngine_QualitySettings_get_currentLevel()
{
    return Quality().GetCurrentIndex();
}

extern "C" void ZorvaEngine_QualitySettings_set_currentLevel(int value)
{
    // Choosing a level outright passes true as the second argument, while stepping up or down
    // passes false.
    Quality().SetCurrentLevel(value, true);
}

extern "C" void ZorvaEngine_QualitySettings_IncreaseLevel()
{
    // Steps from the current index without testing the ends here, so a step past the last or
    // before the first level is left to SetCurrentLevel.
    Quality().SetCurrentLevel(Quality().GetCurrentIndex() + 1, false);
}

extern "C" void ZorvaEngine_QualitySettings_DecreaseLevel()
{
    Quality().SetCurrentLevel(Quality().GetCurrentIndex() - 1, false);
}

extern "C" int ZorvaEngine_QualitySettings_get_pixelLightCount()
{
    // Read from the record of the current level, so the same property can give another value after
    // a level change. The setters go through QualitySettings methods and do not write to the
    // record directly.
    return Quality().GetCurrent().pixelLightCount;
}

extern "C" void ZorvaEngine_QualitySettings_set_pixelLightCount(int value)
{
    Quality().SetPixelLightCount(value);
}

extern "C" int ZorvaEngine_QualitySettings_get_shadowProjection()
{
    return Quality().GetCurrent().shadowProjection;
}

extern "C" void ZorvaEngine_QualitySettings_set_shadowProjection(int value)
{
    Quality().SetShadowProjection(value);
}

extern "C" int ZorvaEngine_QualitySettings_get_shadowCascades()
{
    return Quality().GetCurrent().shadowCascades;
}

extern "C" void ZorvaEngine_QualitySettings_set_shadowCascades(int value)
{
    Quality().SetShadowCascades(value);
}

extern "C" float ZorvaEngine_QualitySettings_get_shadowDistance()
{
    return Quality().GetCurrent().shadowDistance;
}

extern "C" void ZorvaEngine_QualitySettings_set_shadowDistance(float value)
{
    Quality().SetShadowDistance(value);
}

extern "C" int ZorvaEngine_QualitySettings_get_antiAliasing()
{
    return Quality().GetCurrent().antiAliasing;
}

extern "C" void ZorvaEngine_QualitySettings_set_antiAliasing(int value)
{
    Quality().SetAntiAliasing(value);
}

extern "C" int ZorvaEngine_QualitySettings_get_vSyncCount()
{
    return Quality().GetCurrent().vSyncCount;
}

extern "C" void ZorvaEngine_QualitySettings_set_vSyncCount(int value)
{
    Quality().SetVSyncCount(value);
}

extern "C" MonoBoolean ZorvaEngine_QualitySettings_get_softVegetation()
{
    return Quality().GetCurrent().softVegetation;
}

extern "C" void ZorvaEngine_QualitySettings_set_softVegetation(MonoBoolean value)
{
    Quality().SetSoftVegetation(value != 0);
}

extern "C" int ZorvaEngine_QualitySettings_get_anisotropicFiltering()
{
    return GetAnisotropicFilteringMode();
}

extern "C" void ZorvaEngine_QualitySettings_set_anisotropicFiltering(int value)
{
    SetAnisotropicFilteringMode(value);
}

extern "C" int ZorvaEngine_QualitySettings_get_masterTextureLimit()
{
    return GetMasterTextureLimit();
}

extern "C" void ZorvaEngine_QualitySettings_set_masterTextureLimit(int value)
{
    SetMasterTextureLimit(value, true);
}

extern "C" int ZorvaEngine_QualitySettings_get_maxQueuedFrames()
{
    // Kept on the graphics device and not in the quality level, so switching levels does not
    // select another value by itself.
    return GetGfxDevice().maxBufferedFrames;
}

extern "C" void ZorvaEngine_QualitySettings_set_maxQueuedFrames(int value)
{
    // Any negative number becomes -1 and large ones stop at 10: -5 is stored as -1, 0 stays 0 and
    // 25 becomes 10.
    GetGfxDevice().maxBufferedFrames = value < 0 ? -1 : std::min(value, 10);
}

// ================================================================ LightmapSettings

extern "C" MonoArray* ZorvaEngine_LightmapSettings_get_lightmaps()
{
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("ZorvaEngine", "LightmapData");
    MonoClassField* lightmapField = LightmapDataField(klass, "m_Lightmap");
    MonoClassField* indirectField = LightmapDataField(klass, "m_IndirectLightmap");
    // LightmapDataField answers null for a missing class, so this one test covers the class and
    // both fields. The script then receives null, not an empty array.
    if (lightmapField == nullptr || indirectField == nullptr)
        return nullptr;
    const std::vector<LightmapData>& lightmaps = GetLightmapSettings().GetLightmaps();
    const int count = int(lightmaps.size());
    MonoArray* array = CreateScriptingArray(klass, count);
    for (int i = 0; i < count; ++i)
    {
        // mono_object_new only allocates the object; mono_runtime_object_init then runs its
        // managed constructor. Without that second call any field initialisers of the class would
        // be skipped.
        MonoObject* data = mono_object_new(mono_domain_get(), klass);
        mono_runtime_object_init(data);
        // A reference field takes the object itself, not its address.
        mono_field_set_value(data, lightmapField, ObjectToScriptingWrapper(lightmaps[i].m_Lightmap));
        mono_field_set_value(data, indirectField, ObjectToScriptingWrapper(lightmaps[i].m_IndirectLightmap));
        // The new object is stored through the reference-aware macro, as the collector must know
        // that the array now holds it.
        mono_array_setref(array, i, data);
    }
    return array;
}

extern "C" void ZorvaEngine_LightmapSettings_set_lightmaps(MonoArray* value)
{
    // Every check raises before the list below owns memory.
    if (value == nullptr)
        RaiseNullReferenceException();
    const int count = GetScriptingArrayLength(value);
    // The whole array is checked for null entries first, so one bad entry leaves the current
    // lightmaps untouched.
    for (int i = 0; i < count; ++i)
        if (GetScriptingArrayElement<MonoObject*>(value, i) == nullptr)
            RaiseNullReferenceException();
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("ZorvaEngine", "LightmapData");
    MonoClassField* lightmapField = LightmapDataField(klass, "m_Lightmap");
    MonoClassField* indirectField = LightmapDataField(klass, "m_IndirectLightmap");
    if (lightmapField == nullptr || indirectField == nullptr)
        return;
    std::vector<LightmapData> lightmaps(count);
    for (int i = 0; i < count; ++i)
    {
        MonoObject* data = GetScriptingArrayElement<MonoObject*>(value, i);
        MonoObject* lightmap = nullptr;
        MonoObject* indirect = nullptr;
        // For a reference field the runtime writes the object reference into the local variable,
        // which is why the address of a pointer is passed. The getter above passes the object
        // itself when writing.
        mono_field_get_value(data, lightmapField, &lightmap);
        mono_field_get_value(data, indirectField, &indirect);
        // A missing texture becomes a null pointer in its place, so the indices that renderers use
        // for their lightmaps do not shift.
        lightmaps[i].m_Lightmap = ScriptingWrapperTo<Texture2D>(lightmap);
        lightmaps[i].m_IndirectLightmap = ScriptingWrapperTo<Texture2D>(indirect);
    }
    // The new list replaces the old one as a whole, and an empty array leaves no lightmaps.
    GetLightmapSettings().SetLightmaps(lightmaps);
}

extern "C" int ZorvaEngine_LightmapSettings_get_lightmapsMode()
{
    return GetLightmapSettings().GetLightmapsMode();
}

extern "C" void ZorvaEngine_LightmapSettings_set_lightmapsMode(int value)
{
    GetLightmapSettings().SetLightmapsMode(value);
}

// ================================================================ Graphics

extern "C" void ZorvaEngine_Graphics_Blit(MonoObject* source, MonoObject* dest)
{
    // Both ends go through the pointer conversion, so either may be null when it reaches BlitCopy.
    ImageFilters::BlitCopy(ScriptingWrapperTo<Texture>(source), ScriptingWrapperTo<RenderTexture>(dest));
}

extern "C" void ZorvaEngine_Graphics_Internal_BlitMaterial(MonoObject* source, MonoObject* dest, MonoObject* mat, int pass)
{
    Material* material = ScriptingWrapperTo<Material>(mat);
    // Only the material is required. It is tested before the textures are looked at, and a null
    // one ends the call with an error and no drawing.
    if (material == nullptr)
    {
        ErrorString("Graphics.Blit: material is null");
        return;
    }
    ImageFilters::Blit(ScriptingWrapperTo<Texture>(source), ScriptingWrapperTo<RenderTexture>(dest), material, pass);
}

extern "C" void ZorvaEngine_Graphics_Internal_BlitMultiTap(MonoObject* source, MonoObject* dest, MonoObject* mat,
                                                           MonoArray* offsets)
{
    Material* material = ScriptingWrapperTo<Material>(mat);
    if (material == nullptr)
    {
        ErrorString("Graphics.BlitMultiTap: material is null");
        return;
    }
    const int count = GetScriptingArrayLengthOrZero(offsets);
    // The offsets are copied out of the managed array into a native list, with one tap for each
    // element. A null array gives no taps.
    std::vector<Vector2f> taps(count);
    for (int i = 0; i < count; ++i)
        taps[i] = GetScriptingArrayElement<Vector2f>(offsets, i);
    ImageFilters::BlitMultiTap(ScriptingWrapperTo<Texture>(source), ScriptingWrapperTo<RenderTexture>(dest), material,
                               taps);
}

extern "C" void ZorvaEngine_Graphics_DrawTexture(void* arguments)
{
    // If the managed record does not have the expected fields, the call is dropped quietly, since
    // reading at guessed offsets would produce nonsense.
    const int* offsets = gDrawTextureLayout.Offsets();
    if (offsets == nullptr)
        return;
    DrawGUITexture(RecordField<Rectf>(arguments, offsets[kTextureScreenRect]),
                   ScriptingWrapperTo<Texture>(RecordField<MonoObject*>(arguments, offsets[kTextureTexture])),
                   RecordField<Rectf>(arguments, offsets[kTextureSourceRect]),
                   RecordField<int>(arguments, offsets[kTextureLeftBorder]),
                   RecordField<int>(arguments, offsets[kTextureRightBorder]),
                   RecordField<int>(arguments, offsets[kTextureTopBorder]),
                   RecordField<int>(arguments, offsets[kTextureBottomBorder]),
                   RecordField<ColorRGBA32>(arguments, offsets[kTextureColor]),
                   ScriptingWrapperTo<Material>(RecordField<MonoObject*>(arguments, offsets[kTextureMaterial])));
}

extern "C" void ZorvaEngine_Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(MonoObject* mesh, Vector3f* position,
                                                                         Quaternionf* rotation, int materialIndex)
{
    // The pass is tested before the mesh is resolved, so a call without SetPass logs its error
    // whatever the mesh is. The mesh itself is required and is drawn at once with that pass.
    if (const ChannelAssigns* channels = ScriptPassForDrawMesh())
        DrawMeshNow(*channels, ScriptingWrapperToReceiver<Mesh>(mesh), *position, *rotation, materialIndex);
}

extern "C" void ZorvaEngine_Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(MonoObject* mesh, Matrix4x4f* matrix,
                                                                         int materialIndex)
{
    if (const ChannelAssigns* channels = ScriptPassForDrawMesh())
        DrawMeshNowWithMatrix(*channels, ScriptingWrapperToReceiver<Mesh>(mesh), *matrix, materialIndex);
}

extern "C" void ZorvaEngine_Graphics_Internal_DrawMeshTR(void* arguments, MonoBoolean castShadows,
                                                         MonoBoolean receiveShadows)
{
    const int* offsets = gDrawMeshTRLayout.Offsets();
    if (offsets == nullptr)
        return;
    Matrix4x4f matrix;
    // The matrix is built from position and rotation alone. A script that wants scaling uses the
    // matrix version below.
    matrix.SetTR(RecordField<Vector3f>(arguments, offsets[kMeshPosition]),
                 RecordField<Quaternionf>(arguments, offsets[kMeshRotationOrMatrix]));
    QueueIntermediateRenderer(arguments, offsets, matrix, castShadows != 0, receiveShadows != 0);
}

extern "C" void ZorvaEngine_Graphics_Internal_DrawMeshMatrix(void* arguments, MonoBoolean castShadows,
                                                             MonoBoolean receiveShadows)
{
    const int* offsets = gDrawMeshMatrixLayout.Offsets();
    if (offsets == nullptr)
        return;
    // The matrix is read from the record in place and needs no building, since entry 6 of this
    // layout is the matrix itself.
    QueueIntermediateRenderer(arguments, offsets, RecordField<Matrix4x4f>(arguments, offsets[kMeshRotationOrMatrix]),
                              castShadows != 0, receiveShadows != 0);
}

extern "C" void ZorvaEngine_Graphics_SetupVertexLights(MonoArray* lights)
{
    const int count = GetScriptingArrayLengthOrZero(lights);
    std::vector<Light*> resolved(count);
    for (int i = 0; i < count; ++i)
        resolved[i] = ScriptingWrapperTo<Light>(GetScriptingArrayElement<MonoObject*>(lights, i));
    SetupVertexLightsFromList(resolved);
}

// ================================================================ GeometryUtility

extern "C" void ZorvaEngine_GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(MonoArray* planes,
                                                                                 Matrix4x4f* worldToProjectionMatrix)
{
    // The six planes are written in place: refuse an array that cannot hold them.
    if (planes == nullptr)
        RaiseNullReferenceException();
    // A longer array is allowed; only its first six elements are written. The check also ensures
    // that writing from element 0 stays inside the array.
    if (GetScriptingArrayLength(planes) < 6)
        RaiseZorvaException("The planes array must hold at least 6 planes; it holds %d.",
                            GetScriptingArrayLength(planes));
    ExtractFrustumPlanesFromMatrix(*worldToProjectionMatrix, &GetScriptingArrayElement<Plane>(planes, 0));
}

extern "C" MonoBoolean ZorvaEngine_GeometryUtility_INTERNAL_CALL_TestPlanesAABB(MonoArray* planes, AABB* bounds)
{
    const int count = GetScriptingArrayLengthOrZero(planes);
    // With no planes nothing can exclude the box, so it counts as inside. Returning here also
    // avoids taking the address of element 0 of an empty array.
    if (count == 0)
        return true;
    // Sets one bit for each plane: 6 planes give binary 111111, or 0x3F. From 32 on all bits are
    // set directly, because shifting a 32-bit value by 32 is undefined.
    const unsigned mask = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
    return IntersectAABBPlanesMasked(*bounds, &GetScriptingArrayElement<Plane>(planes, 0), mask);
}

// ================================================================ GL

extern "C" void ZorvaEngine_GL_Begin(int mode)
{
    ImmediateMode primitive;
    // The raise comes before the device is touched, so an unknown mode does not open a batch. On
    // the normal path primitive has been set by the helper.
    if (!ImmediateModeFor(mode, primitive))
        RaiseZorvaException("Invalid mode for GL.Begin");
    GetGfxDevice().ImmediateBegin(primitive);
}

extern "C" void ZorvaEngine_GL_End()
{
    GetGfxDevice().ImmediateEnd();
}

extern "C" void ZorvaEngine_GL_Vertex3(float x, float y, float z)
{
    GetGfxDevice().ImmediateVertex(x, y, z);
}

extern "C" void ZorvaEngine_GL_INTERNAL_CALL_Vertex(Vector3f* v)
{
    GetGfxDevice().ImmediateVertex(v->x, v->y, v->z);
}

extern "C" void ZorvaEngine_GL_INTERNAL_CALL_Color(ColorRGBAf* c)
{
    GetGfxDevice().ImmediateColor(c->r, c->g, c->b, c->a);
}

extern "C" void ZorvaEngine_GL_TexCoord2(float x, float y)
{
    // Sets all texture units to the same coordinate, with 0 for the missing third part. The
    // MultiTexCoord calls below set a single unit.
    GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f);
}

extern "C" void ZorvaEngine_GL_TexCoord3(float x, float y, float z)
{
    GetGfxDevice().ImmediateTexCoordAll(x, y, z);
}

extern "C" void ZorvaEngine_GL_INTERNAL_CALL_TexCoord(Vector3f* v)
{
    GetGfxDevice().ImmediateTexCoordAll(v->x, v->y, v->z);
}

extern "C" void ZorvaEngine_GL_MultiTexCoord2(int unit, float x, float y)
{
    GetGfxDevice().ImmediateTexCoord(unit, x, y, 0.0f);
}

extern "C" void ZorvaEngine_GL_MultiTexCoord3(int unit, float x, float y, float z)
{
    GetGfxDevice().ImmediateTexCoord(unit, x, y, z);
}

extern "C" void ZorvaEngine_GL_INTERNAL_CALL_MultiTexCoord(int unit, Vector3f* v)
{
    GetGfxDevice().ImmediateTexCoord(unit, v->x, v->y, v->z);
}

extern "C" void ZorvaEngine_GL_INTERNAL_CALL_Clear(MonoBoolean clearDepth, MonoBoolean clearColor,
                                                   ColorRGBAf* backgroundColor)
{
    // Clearing depth also clears the stencil, and there is no way to ask for one alone. With both
    // arguments false the flags stay 0.
    uint32_t flags = 0;
    if (clearColor)
        flags |= kGfxClearColor;
    if (clearDepth)
        flags |= kGfxClearDepth | kGfxClearStencil;
    // The colour is passed even when it is not to be cleared, so backgroundColor must be valid in
    // each case; the flags decide whether it is used. Depth is cleared to 1 and the stencil to 0.
    GetGfxDevice().Clear(flags, backgroundColor->GetPtr(), 1.0f, 0);
}

extern "C" void ZorvaEngine_GL_ClearWithSkybox(MonoBoolean clearDepth, MonoObject* camera)
{
    ClearWithSkybox(clearDepth != 0, ScriptingWrapperTo<Camera>(camera));
}

extern "C" void ZorvaEngine_GL_INTERNAL_CALL_Viewport(Rectf* pixelRect)
{
    SetViewportFromRect(*pixelRect);
}

extern "C" void ZorvaEngine_GL_LoadIdentity()
{
    // Replaces the view matrix only. The world matrix that MultMatrix sets is a separate one and
    // is not reset by this line.
    GetGfxDevice().SetViewMatrix(IdentityMatrix4x4.GetPtr());
}

extern "C" void ZorvaEngine_GL_INTERNAL_set_modelview(Matrix4x4f* value)
{
    GetGfxDevice().SetViewMatrix(value->GetPtr());
}

extern "C" void ZorvaEngine_GL_INTERNAL_get_modelview(Matrix4x4f* value)
{
    // Reads the combined world and view matrix, while the setter writes only the view. A world
    // matrix set through MultMatrix therefore shows up in what is read here.
    GetGfxDevice().GetWorldViewMatrix(value->GetPtr());
}

extern "C" void ZorvaEngine_GL_INTERNAL_CALL_MultMatrix(Matrix4x4f* mat)
{
    GetGfxDevice().SetWorldMatrix(mat->GetPtr());
}

extern "C" void ZorvaEngine_GL_INTERNAL_CALL_LoadProjectionMatrix(Matrix4x4f* mat)
{
    GetGfxDevice().SetProjectionMatrix(mat->GetPtr());
}

extern "C" void ZorvaEngine_GL_LoadOrtho()
{
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f);
}

extern "C" void ZorvaEngine_GL_LoadPixelMatrix()
{
    // Needs a current camera for its pixel rectangle; outside of camera rendering the projection
    // is left as it is.
    if (Camera* camera = GetRenderManager().GetCurrentCamera())
        LoadPixelOrthoMatrix(camera->GetScreenViewportRect(), true, false);
}

extern "C" void ZorvaEngine_GL_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    // Turns four edges into a corner and a size: left 0, right 480, bottom 0 and top 320 give a
    // rectangle at 0, 0 that is 480 wide and 320 high. If bottom is greater than top the height is
    // negative.
    LoadPixelOrthoMatrix(Rectf(left, bottom, right - left, top - bottom), true, false);
}

extern "C" Matrix4x4f ZorvaEngine_GL_INTERNAL_CALL_GetGPUProjectionMatrix(Matrix4x4f* proj, MonoBoolean renderIntoTexture)
{
    // Works on a copy, so the script's matrix is not changed. On a device with OpenGL conventions
    // the copy is already right and is returned unaltered.
    Matrix4x4f result = *proj;
    if (GetGfxDevice().usesOpenGLConventions)
        return result;
    // Negating row 1 turns the picture upside down in clip space, and is done only when the target
    // is a texture.
    if (renderIntoTexture)
        for (int column = 0; column < 4; ++column)
            result.Get(1, column) = -result.Get(1, column);
    // Moves clip depth from the range -w to w into 0 to w by z' = (z + w) / 2. With w = 1, a z of
    // -1 becomes 0, 0 becomes 0.5 and 1 stays 1. Row 3, which produces w, is only read, so the
    // columns can be done in any order.
    for (int column = 0; column < 4; ++column)
        result.Get(2, column) = 0.5f * result.Get(2, column) + 0.5f * result.Get(3, column);
    return result;
}

extern "C" void ZorvaEngine_GL_PushMatrix()
{
    // Saves the device's matrices until the matching PopMatrix. The two have to be called in
    // pairs.
    PushDeviceMatrices();
}

extern "C" void ZorvaEngine_GL_PopMatrix()
{
    PopDeviceMatrices();
}

extern "C" void ZorvaEngine_GL_SetRevertBackfacing(MonoBoolean revertBackFaces)
{
    GetGfxDevice().SetUserFrontFaceFlip(revertBackFaces != 0);
}

extern "C" void ZorvaEngine_GL_InvalidateState()
{
    // The matrices are saved and restored around the call so that a script's transforms survive
    // it; InvalidateState on its own is not relied on to keep them.
    PushDeviceMatrices();
    GetGfxDevice().InvalidateState();
    PopDeviceMatrices();
}

// ---------------------------------------------------------------- line and trail renderers

extern "C" void ZorvaEngine_LineRenderer_INTERNAL_CALL_SetWidth(MonoObject* self, float start, float end)
{
    ScriptingWrapperToReceiver<LineRenderer>(self).SetWidth(start, end);
}

extern "C" void ZorvaEngine_LineRenderer_INTERNAL_CALL_SetColors(MonoObject* self, ColorRGBAf* start, ColorRGBAf* end)
{
    // Both colours arrive by address and are dereferenced here, while the widths above are plain
    // floats passed by value.
    ScriptingWrapperToReceiver<LineRenderer>(self).SetColors(*start, *end);
}

extern "C" void ZorvaEngine_LineRenderer_INTERNAL_CALL_SetVertexCount(MonoObject* self, int count)
{
    ScriptingWrapperToReceiver<LineRenderer>(self).SetVertexCount(count);
}

extern "C" void ZorvaEngine_LineRenderer_INTERNAL_CALL_SetPosition(MonoObject* self, int index, Vector3f* position)
{
    // The index is passed on unchecked at this level, so the line renderer itself decides what
    // happens when it does not fit the vertex count.
    ScriptingWrapperToReceiver<LineRenderer>(self).SetPosition(index, *position);
}

extern "C" MonoBoolean ZorvaEngine_LineRenderer_get_useWorldSpace(MonoObject* self)
{
    return ScriptingWrapperToReceiver<LineRenderer>(self).GetUseWorldSpace();
}

extern "C" void ZorvaEngine_LineRenderer_set_useWorldSpace(MonoObject* self, MonoBoolean value)
{
    // Says whether positions are meant in world space or relative to the object. Only the flag is
    // set here; positions already given are not converted by this call.
    ScriptingWrapperToReceiver<LineRenderer>(self).SetUseWorldSpace(value != 0);
}

extern "C" float ZorvaEngine_TrailRenderer_get_time(MonoObject* self)
{
    return ScriptingWrapperToReceiver<TrailRenderer>(self).GetTime();
}

extern "C" void ZorvaEngine_TrailRenderer_set_time(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<TrailRenderer>(self).SetTime(value);
}

extern "C" float ZorvaEngine_TrailRenderer_get_startWidth(MonoObject* self)
{
    return ScriptingWrapperToReceiver<TrailRenderer>(self).GetStartWidth();
}

extern "C" void ZorvaEngine_TrailRenderer_set_startWidth(MonoObject* self, float value)
{
    // A trail's two widths are set one at a time, in contrast to SetWidth of the line renderer,
    // which takes both together.
    ScriptingWrapperToReceiver<TrailRenderer>(self).SetStartWidth(value);
}

extern "C" float ZorvaEngine_TrailRenderer_get_endWidth(MonoObject* self)
{
    return ScriptingWrapperToReceiver<TrailRenderer>(self).GetEndWidth();
}

extern "C" void ZorvaEngine_TrailRenderer_set_endWidth(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<TrailRenderer>(self).SetEndWidth(value);
}

extern "C" MonoBoolean ZorvaEngine_TrailRenderer_get_autodestruct(MonoObject* self)
{
    return ScriptingWrapperToReceiver<TrailRenderer>(self).GetAutodestruct();
}

extern "C" void ZorvaEngine_TrailRenderer_set_autodestruct(MonoObject* self, MonoBoolean value)
{
    // This flag belongs to the trail alone; ParticleAnimator has its own property of the same
    // name, and setting one does not affect the other.
    ScriptingWrapperToReceiver<TrailRenderer>(self).SetAutodestruct(value != 0);
}
