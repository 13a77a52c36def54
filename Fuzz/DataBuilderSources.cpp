// Feeds arbitrary bytes to the data builder's readers of the files a bundle
// description names beside it: the meshes' text form and the textures'
// picture files. Checks what they promise:
// - mesh text: a refusal says "<source>:<line>: <reason>" with a line the
//   text has; filling a mesh from an accepted text either works, with as
//   many normals, uvs, colours and weights as vertices (or none) and every
//   index naming a vertex, or is refused with a reason;
// - picture: a refusal says why; an accepted picture fills a texture of the
//   picture's size in the format asked for (or the loader's), with a full
//   mip chain when asked.
//
// Input: byte 0 picks the reader (bit 0 clear: mesh text; set: picture) and,
// for a picture, the format asked for (bits 1-3: none, or one of the
// builder's formats and some it refuses) and the mip chain (bit 4); the
// rest is the file's bytes. Seed families in Fuzz/corpus/DataBuilderSources:
// mesh-* (text forms) and picture-* (PNG and JPEG files).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/ClassRegistryStartup.h"
#include "Tools/DataBuilder/BundleDescription.h"
#include "Tools/DataBuilder/MeshSources.h"
#include "Tools/DataBuilder/TextureSources.h"

namespace
{
const char* const kMeshSourceName = "Meshes/fuzzed.mesh";
std::string gFolder;
std::string gPicturePath;

size_t CountLines(const std::string& text)
{
    size_t lines = 1;
    for (char c : text)
        if (c == '\n')
            ++lines;
    return lines;
}

void CheckRefusal(const std::string& text, const std::string& error)
{
    const std::string prefix = std::string(kMeshSourceName) + ":";
    FuzzCheck(error.compare(0, prefix.size(), prefix) == 0);
    const size_t colon = error.find(':', prefix.size());
    FuzzCheck(colon != std::string::npos && colon > prefix.size());
    const long line = std::strtol(error.c_str() + prefix.size(), nullptr, 10);
    FuzzCheck(line >= 1 && (size_t)line <= CountLines(text));
    FuzzCheck(error.size() > colon + 2);
}

template<class Channel>
bool FitsVertices(const Channel& channel, size_t vertices)
{
    return channel.empty() || channel.size() == vertices;
}

void ReadMeshText(const std::string& text)
{
    MeshSource source;
    std::string error;
    if (!ParseMeshSource(text, kMeshSourceName, source, &error))
    {
        CheckRefusal(text, error);
        return;
    }
    const size_t n = source.vertices.size();
    const bool fits = FitsVertices(source.normals, n) && FitsVertices(source.uv, n) && FitsVertices(source.uv2, n) &&
                      FitsVertices(source.colors, n) && FitsVertices(source.weights, n);

    Mesh* mesh = Object::Produce<Mesh>();
    std::string reason;
    if (FillMeshFromSource(source, *mesh, &reason))
    {
        FuzzCheck(fits);
        FuzzCheck(mesh->GetVertexCount() == n);
        FuzzCheck(mesh->IndicesInRange(n, nullptr, 0, false));
    }
    else
    {
        FuzzCheck(!reason.empty());
    }
    DestroySingleObject(mesh);
}

// The formats byte 0 can ask for: none, the builder's six and two it refuses.
const int kFormats[] = { -1, 1, 2, 3, 4, 5, 7, 10, 0 };

void ReadPicture(std::uint8_t choice, const std::uint8_t* data, size_t size)
{
    FILE* file = std::fopen(gPicturePath.c_str(), "wb");
    FuzzCheck(file != nullptr);
    FuzzCheck(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);

    ObjectDescription description;
    description.className = "Texture2D";
    description.sourceName = gFolder + "/fuzzed.bundle.txt";
    description.line = 1;
    FieldAssignment source;
    source.pathText = "source";
    source.value.kind = DescribedValue::kString;
    source.value.text = "picture.bin";
    source.line = 2;
    description.fields.push_back(source);
    const int format = kFormats[((choice >> 1) & 7) % (sizeof(kFormats) / sizeof(kFormats[0]))];
    if (format >= 0)
    {
        FieldAssignment field;
        field.pathText = "m_TextureFormat";
        field.value.kind = DescribedValue::kNumber;
        field.value.text = std::to_string(format);
        field.line = 3;
        description.fields.push_back(field);
    }
    const bool mipMaps = (choice & 0x10) != 0;
    FieldAssignment mip;
    mip.pathText = "m_MipMap";
    mip.value.kind = DescribedValue::kBool;
    mip.value.boolean = mipMaps;
    mip.line = 4;
    description.fields.push_back(mip);

    Texture2D* texture = Object::Produce<Texture2D>();
    std::string reason;
    int line = 0;
    if (FillTextureFromSource(*texture, description, reason, line))
    {
        FuzzCheck(texture->GetDataWidth() >= 1 && texture->GetDataHeight() >= 1);
        if (format >= 0)
            FuzzCheck(texture->GetTextureFormat() == format);
        FuzzCheck(!mipMaps || texture->CountMipmaps() > 1 || (texture->GetDataWidth() == 1 && texture->GetDataHeight() == 1));
        FuzzCheck(mipMaps || texture->CountMipmaps() == 1);
    }
    else
    {
        FuzzCheck(!reason.empty());
        FuzzCheck(line >= 2 && line <= 4);
    }
    DestroySingleObject(texture);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused inputs log; the console is not what is being tested.
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    StartClassRegistryForTests();
    char folder[] = "/tmp/zorva-fuzz-builder-XXXXXX";
    FuzzCheck(mkdtemp(folder) != nullptr);
    gFolder = folder;
    gPicturePath = gFolder + "/picture.bin";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if ((data[0] & 1) == 0)
        ReadMeshText(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    else
        ReadPicture(data[0], data + 1, size - 1);
    return 0;
}
