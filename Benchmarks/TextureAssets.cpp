// Texture loading and uploading side by side with the libraries doing the
// same work alone:
// - a 1024 x 1024 PNG and JPEG loaded into a texture, against libpng and
//   libjpeg-turbo decoding the same file into a buffer (counter
//   vs_library: load time / decode time; goal below 1.15);
// - a 1024 x 1024 RGBA32 mip chain uploaded through the ES 2.0 device,
//   against the bare glTexImage2D calls of the same levels (counter
//   vs_direct_gl; goal below 1.3), on the software renderer.
#include <benchmark/benchmark.h>

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <jpeglib.h>

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "Benchmarks/DeviceFrame.h"
#include "Benchmarks/SideBySide.h"
#include "Platform/GL/GLFunctions.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/EngineClasses.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kSize = 1024;

// A picture such as a game's art: smooth shading, hard-edged panels and a
// little noise, RGBA, top row first.
std::vector<uint8_t> Artwork()
{
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
    uint32_t noise = 12345;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            noise = noise * 1664525u + 1013904223u;
            uint8_t* p = &pixels[(size_t(y) * kSize + x) * 4];
            const bool panel = (x / 128 + y / 96) % 3 == 0;
            const float shade = 0.5f + 0.5f * std::sin(x * 0.02f) * std::cos(y * 0.015f);
            const int grain = int(noise >> 29) - 4;
            p[0] = uint8_t(std::max(0, std::min(255, (panel ? 60 : int(220 * shade)) + grain)));
            p[1] = uint8_t(std::max(0, std::min(255, (panel ? 110 : int(90 + 120 * shade)) + grain)));
            p[2] = uint8_t(std::max(0, std::min(255, (panel ? 170 : int(255 * (1 - shade))) + grain)));
            p[3] = panel ? 200 : 255;
        }
    return pixels;
}

std::vector<uint8_t> EncodeArtworkAsPNG()
{
    std::vector<uint8_t> pixels = Artwork();
    std::vector<uint8_t> file;
    // The default filter choice and zlib's default level, as image tools write them.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        std::abort();
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + length);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kSize; ++y)
        png_write_row(png, &pixels[size_t(y) * kSize * 4]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

std::vector<uint8_t> EncodeArtworkAsJPEG()
{
    const std::vector<uint8_t> pixels = Artwork();
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kSize;
    info.image_height = kSize;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(kSize) * 3);
    while (info.next_scanline < info.image_height)
    {
        const uint8_t* in = &pixels[size_t(info.next_scanline) * kSize * 4];
        for (int x = 0; x < kSize; ++x)
            std::memcpy(&row[size_t(x) * 3], in + size_t(x) * 4, 3);
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

// libpng alone: the file's rows into a buffer as they are.
void DecodePNGAlone(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels)
{
    struct Cursor
    {
        const uint8_t* data;
        size_t left;
    } cursor = { file.data(), file.size() };
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(kSize);
    if (setjmp(png_jmpbuf(png)))
        std::abort();
    png_set_read_fn(png, &cursor, [](png_structp p, png_bytep out, png_size_t length) {
        Cursor* c = static_cast<Cursor*>(png_get_io_ptr(p));
        if (length > c->left)
            png_error(p, "short");
        std::memcpy(out, c->data, length);
        c->data += length;
        c->left -= length;
    });
    png_read_info(png, info);
    png_read_update_info(png, info);
    for (int y = 0; y < kSize; ++y)
        rows[size_t(y)] = &pixels[size_t(y) * kSize * 4];
    png_read_image(png, rows.data());
    png_read_end(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
}

// libjpeg-turbo alone: the scanlines into a buffer as they come.
void DecodeJPEGAlone(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), (unsigned long)file.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = &pixels[size_t(info.output_scanline) * kSize * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

struct Engine
{
    Engine()
    {
        SetMainThreadID(GetCurrentThreadID());
        RegisterAllClasses();
        Object::InitializeAllClasses();
        // The JPEG decoder's refusal of a PNG file prints a line.
        SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    }
};

void StartEngine()
{
    static Engine engine;
}

typedef std::unique_ptr<Texture2D, void (*)(Object*)> TexturePtr;

TexturePtr NewTexture()
{
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->Reset();
    return TexturePtr(texture, &DestroySingleObject);
}

// One picture file of the format loaded into a texture, beside the
// library decoding it alone into a buffer of its own pixels.
void LoadIntoTexture(benchmark::State& state, const std::vector<uint8_t>& file, TextureFormat format,
                     void (*decodeAlone)(const std::vector<uint8_t>&, std::vector<uint8_t>&))
{
    StartEngine();
    TexturePtr texture = NewTexture();
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * GetBytesPerPixel(format));
    sidebyside::Compare(
        state, "vs_library", sidebyside::kMeasuredOverReference,
        [&] {
            LoadImageIntoTexture(*texture, file.data(), file.size(), false);
            benchmark::DoNotOptimize(texture->GetRawImageData());
        },
        [&] {
            decodeAlone(file, pixels);
            benchmark::DoNotOptimize(pixels.data());
        });
    if (texture->GetDataWidth() != kSize || texture->GetTextureFormat() != format)
        state.SkipWithError("the picture did not load");
    state.counters["file_bytes"] = double(file.size());
}

void BM_LoadPNGIntoTexture(benchmark::State& state)
{
    LoadIntoTexture(state, EncodeArtworkAsPNG(), kTexFormatARGB32, &DecodePNGAlone);
}
BENCHMARK(BM_LoadPNGIntoTexture)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadJPEGIntoTexture(benchmark::State& state)
{
    LoadIntoTexture(state, EncodeArtworkAsJPEG(), kTexFormatRGB24, &DecodeJPEGAlone);
}
BENCHMARK(BM_LoadJPEGIntoTexture)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UploadRGBA32MipChain(benchmark::State& state)
{
    // The device benchmarks' scene: its context, framebuffer and device (its
    // meshes are not drawn here). It lives as long as the process, like its
    // GL objects.
    static devicebench::Scene<GfxDeviceGLES20>* scene =
        new devicebench::Scene<GfxDeviceGLES20>(kGLContextAPIOpenGLES2, &CreateGfxDeviceGLES20);
    if (!scene->ready)
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    const int levels = GetMipMapCount(kSize, kSize);
    std::vector<uint8_t> chain(size_t(GetFullMipChainSize(kSize, kSize, kTexFormatRGBA32)));
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i] = uint8_t(i * 7 + (i >> 12));
    const TextureID engineTexture = scene->device->AllocateTextureID();
    GLuint directTexture = 0;
    gGL.glGenTextures(1, &directTexture);
    sidebyside::Compare(
        state, "vs_direct_gl", sidebyside::kMeasuredOverReference,
        [&] {
            scene->device->UploadTexture2D(engineTexture, kTexDim2D, chain.data(), kSize, kSize, kTexFormatRGBA32,
                                           levels, 1, 0, 0);
            gGL.glFinish();
        },
        [&] {
            gGL.glActiveTexture(GL_TEXTURE0);
            gGL.glBindTexture(GL_TEXTURE_2D, directTexture);
            gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            const uint8_t* level = chain.data();
            for (int i = 0; i < levels; ++i)
            {
                const int size = std::max(kSize >> i, 1);
                gGL.glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
                level += size_t(size) * size * 4;
            }
            gGL.glFinish();
            // The device keeps the engine's texture bound and does not bind
            // it again: put it back (one call beside the levels' copies).
            gGL.glBindTexture(GL_TEXTURE_2D, engineTexture);
        });
    scene->device->DeleteTexture(engineTexture);
    gGL.glDeleteTextures(1, &directTexture);
    state.counters["levels"] = levels;
}
BENCHMARK(BM_UploadRGBA32MipChain)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
