// Reads arbitrary bytes as the stored record of an asset, the way a file's
// object is read on the main thread, then does with it what loading and use
// do: repair, wake-up (textures upload to the recording device) and the
// look-ups the engine makes on it. Whatever the bytes, nothing reads past
// an array, and what the repaired asset writes reads back into an asset
// that writes the same bytes.
//
// Input: one byte picks the record (its value modulo the number of kinds),
// then the record's bytes. The seed families in Fuzz/corpus/StoredRecords
// are named after the kind they start with:
//   bundle-*      an asset bundle's table of contents (names, preload
//                 ranges, main asset, script classes)
//   texture-*     a stored texture (size, format, mip chain, image data)
//   cubemap-*     a stored cube texture (six faces of image data)
//   font-*        font data (character table, kerning, spacing, grid)
//   material-*    a stored material (shader, saved properties)
//   procedural-*  a stored procedural material and a procedural texture
//                 (its inputs, generated textures and their settings)
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Fuzz/RecordingDeviceStart.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Word.h"

namespace
{
RecordingGfxDevice* gDevice = nullptr;

void UseBundle(AssetBundle& bundle)
{
    // A name stored lower-cased, as the build stores names, is found.
    for (const AssetBundle::Container::value_type& entry : bundle.m_Container)
        if (entry.first == ToLowerString(entry.first))
            FuzzCheck(bundle.FindAsset(entry.first) != nullptr);
    bundle.FindAsset("");
}

void UseTexture(Texture2D& texture)
{
    const int levels = texture.CountMipmaps();
    FuzzCheck(levels >= 1);
    if (!texture.CheckReadable())
        return;
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    for (int y : { 0, height / 2, height - 1 })
        for (int x : { 0, width / 2, width - 1 })
            texture.GetPixel(0, x, y);
    for (float u : { -0.5f, 0.0f, 0.5f, 1.0f, 2.5f })
        texture.GetPixelBilinear(0, u, 1.0f - u);
    ImageReference image;
    for (int level = 0; level < levels; ++level)
        texture.GetImageReference(&image, 0, level);
}

void UseFont(Font& font)
{
    for (int character : { 0, 9, 32, 65, 97, 0x263A, 0xFFFF, -1 })
    {
        for (int size : { 0, 12, -3 })
        {
            Rectf vert, uv;
            bool flipped = false;
            const float width = font.GetCharacterWidth(character, size, 0);
            font.GetCharacterGlyph(character, size, 0, vert, uv, flipped);
            font.HasCharacter(character, size, 0);
            (void)width;
        }
    }
    font.GetTabUnitWidth();
    font.GetLineSpacing(0);
    font.GetLineSpacing(16);
    font.GetTexelScale();
}

void UseMaterial(Zorva::Material& material)
{
    // As drawing asks: its sheet, queue and passes, and each saved property.
    material.GetProperties();
    material.GetRenderQueue();
    material.GetPassCount();
    const ZorvaPropertySheet& saved = material.GetSavedProperties();
    for (const ZorvaPropertySheet::FloatMap::value_type& entry : saved.m_Floats)
        material.GetFloat(entry.first.index);
    for (const ZorvaPropertySheet::ColorMap::value_type& entry : saved.m_Colors)
        material.GetColor(entry.first.index);
    for (const ZorvaPropertySheet::TexEnvMap::value_type& entry : saved.m_TexEnvs)
    {
        material.GetTexture(entry.first.index);
        material.GetTextureScale(entry.first.index);
        material.GetTextureOffset(entry.first.index);
    }
}

struct Kind
{
    int classID;
    void (*use)(Object& object);
};

const Kind kKinds[] = {
    { ClassID(AssetBundle), [](Object& o) { UseBundle(static_cast<AssetBundle&>(o)); } },
    { ClassID(Texture2D), [](Object& o) { UseTexture(static_cast<Texture2D&>(o)); } },
    { ClassID(Cubemap), [](Object& o) { UseTexture(static_cast<Texture2D&>(o)); } },
    { ClassID(Font), [](Object& o) { UseFont(static_cast<Font&>(o)); } },
    { ClassID(Material), [](Object& o) { UseMaterial(static_cast<Zorva::Material&>(o)); } },
    { ClassID(ProceduralMaterial), [](Object& o) { UseMaterial(static_cast<Zorva::Material&>(o)); } },
    { ClassID(ProceduralTexture), nullptr },
};
const size_t kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);

// Read and repaired, as a load does before it wakes anything.
Object* ReadRecord(int classID, std::vector<std::uint8_t>& bytes)
{
    Object* object = Object::ProduceObject(classID, 0, nullptr, kCreateObjectDefault);
    FuzzCheck(object != nullptr);
    ReadObjectFromVector(*object, bytes);
    object->CheckConsistency();
    return object;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gDevice = StartClassesOnRecordingDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Kind& kind = kKinds[data[0] % kKindCount];
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    Object* object = ReadRecord(kind.classID, bytes);

    // What the reader kept writes a record that reads back to the same.
    std::vector<std::uint8_t> written;
    WriteObjectToVector(*object, written);
    Object* again = ReadRecord(kind.classID, written);
    std::vector<std::uint8_t> rewritten;
    WriteObjectToVector(*again, rewritten);
    FuzzCheck(rewritten == written);
    DestroySingleObject(again);

    // Woken as the main thread's read wakes it (textures upload), then used.
    object->PostLoad(1);
    if (kind.use != nullptr)
        kind.use(*object);
    DestroySingleObject(object);
    gDevice->ClearCalls();
    return 0;
}
