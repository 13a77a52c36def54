// DXT decoding against Mesa's: random blocks (three- and four-colour DXT1
// blocks, both DXT5 alpha modes) uploaded as a compressed texture on an
// OpenGL ES 2.0 context, drawn texel for pixel into a framebuffer object
// and read back.
#include "Runtime/Graphics/TextureDecompression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLFunctions.h"
#include "Tests/Support/GLTestPrograms.h"
#include "Tests/Support/RandomBytes.h"

namespace
{
// Clip coordinates from -1 to 1 become texture coordinates from 0 to 1, so with a viewport of the
// texture's size each pixel centre falls on a texel centre: at width 64, pixel 0 samples at
// 0.5/64.
const char* const kVertexShader =
    "attribute vec2 position;\n"
    "varying vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* const kFragmentShader =
    "precision highp float;\n"
    "uniform sampler2D image;\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = texture2D(image, uv); }\n";

// Decodes compressed textures by drawing them into an RGBA framebuffer.
class MesaDecoder
{
public:
    MesaDecoder() : m_Context(GLContext::Create(kGLContextAPIOpenGLES2))
    {
        // An early return leaves m_Program at 0, which is what Available() tests.
        if (!m_Context || !GLContext::SetCurrent(m_Context.get()))
            return;
        const char* extensions = reinterpret_cast<const char*>(gGL.glGetString(GL_EXTENSIONS));
        m_Extensions = extensions ? extensions : "";
        m_Program = LinkProgramForTest(kVertexShader, kFragmentShader);
        gGL.glGenFramebuffers(1, &m_Framebuffer);
    }
    ~MesaDecoder()
    {
        // The GL objects are deleted while their context is still current. The context itself goes
        // afterwards, when m_Context is destroyed after this body.
        if (!m_Context)
            return;
        gGL.glDeleteFramebuffers(1, &m_Framebuffer);
        gGL.glDeleteProgram(m_Program);
        GLContext::SetCurrent(nullptr);
    }

    // A plain substring search; while the list is empty, it finds no extension name.
    bool Supports(const char* extension) const { return m_Extensions.find(extension) != std::string::npos; }

    // RGBA pixels, bottom row (the texture's first) first.
    std::vector<uint8_t> Decode(GLenum format, int width, int height, const std::vector<uint8_t>& blocks)
    {
        // textures[0] is the uncompressed render target, textures[1] the compressed source. The
        // target is not sampled, so it needs no filter settings.
        GLuint textures[2];
        gGL.glGenTextures(2, textures);
        gGL.glBindTexture(GL_TEXTURE_2D, textures[0]);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        gGL.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[0], 0);
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

        gGL.glBindTexture(GL_TEXTURE_2D, textures[1]);
        gGL.glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, GLsizei(blocks.size()), blocks.data());
        EXPECT_EQ(gGL.glGetError(), GLenum(GL_NO_ERROR));
        // The default minifying filter wants mipmaps. With only level 0 uploaded the texture would
        // be incomplete and sample as black. GL_NEAREST also keeps neighbouring texels from being
        // blended into the result.
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // OpenGL ES 2.0 needs clamping for sizes that aren't powers of two, such as the 20x12 and
        // 12x36 cases.
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

        const float quad[] = { -1, -1, 1, -1, -1, 1, 1, 1 };
        gGL.glViewport(0, 0, width, height);
        gGL.glUseProgram(m_Program);
        gGL.glUniform1i(gGL.glGetUniformLocation(m_Program, "image"), 0);
        gGL.glEnableVertexAttribArray(0);
        // The pointer refers to client memory, so quad must live until the draw and no array
        // buffer may be bound. The shader's position has to sit at attribute location 0.
        gGL.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        // Rows are packed without padding, matching the width * height * 4 bytes allocated above.
        gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gGL.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gGL.glDeleteTextures(2, textures);
        return pixels;
    }

    bool Available() const { return m_Context != nullptr && m_Program != 0; }

private:
    std::unique_ptr<GLContext> m_Context;
    std::string m_Extensions;
    GLuint m_Program = 0;
    GLuint m_Framebuffer = 0;
};

std::vector<uint8_t> RandomBlocks(TextureFormat format, int blocks, unsigned seed)
{
    // DXT1 stores a 4x4 block in 8 bytes; DXT3 and DXT5 put 8 bytes of alpha in front of the 8
    // bytes of colour.
    const int bytes = format == kTexFormatDXT1 ? 8 : 16;
    std::vector<uint8_t> data = RandomBytes(size_t(blocks) * bytes, seed);
    // Half the blocks with equal end points, which select the special modes.
    for (int i = 0; i < blocks; i += 2)
    {
        uint8_t* block = &data[size_t(i) * bytes];
        uint8_t* colour = format == kTexFormatDXT1 ? block : block + 8;
        // Of blocks 0 to 7, blocks 0 and 4 get equal colour end points and, in DXT5 only, block 2
        // gets equal alpha end points; the others stay random.
        if (i % 4 == 0)
        {
            // The end points are two 16-bit values, in bytes 0-1 and 2-3. In DXT1 a first value
            // not above the second selects three colours plus black. DXT3 and DXT5 colour uses
            // four-colour mode whatever the order, so equal end points there must not turn index 3
            // black.
            colour[2] = colour[0];
            colour[3] = colour[1];
        }
        // Bytes 0 and 1 are the alpha end points. When the first is not greater, the block
        // interpolates six values and adds 0 and 255 instead of interpolating eight.
        if (format == kTexFormatDXT5 && i % 8 == 2)
            block[1] = block[0];
    }
    return data;
}

TEST(S3TCDecompression, MatchesMesa)
{
    MesaDecoder mesa;
    // Asked before Supports(), whose list is empty without a current context, so that the skip
    // message names the right reason.
    if (!mesa.Available())
        GTEST_SKIP() << "the system offers no OpenGL ES 2.0 context";
    if (!mesa.Supports("GL_EXT_texture_compression_s3tc"))
        GTEST_SKIP() << "the context decodes no S3TC textures";

    struct Case
    {
        TextureFormat format;
        GLenum glFormat;
        int width, height;
    };
    // DXT1 is uploaded as the RGB format, which samples with alpha 1, so the decoder under test
    // must write 255 for alpha even in three-colour blocks.
    const Case cases[] = {
        { kTexFormatDXT1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 64, 64 },
        { kTexFormatDXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 64, 64 },
        { kTexFormatDXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 64, 64 },
        { kTexFormatDXT1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 20, 12 },
        { kTexFormatDXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 12, 36 },
    };
    for (const Case& c : cases)
    {
        // Exact only because the sizes are multiples of 4: 20x12 gives 5 * 3 = 15 blocks, or 120
        // bytes of DXT1.
        const int blocks = (c.width / 4) * (c.height / 4);
        // The seed depends only on the case's format and width, not on the time of the run.
        const std::vector<uint8_t> data = RandomBlocks(c.format, blocks, 40 + c.format * 7 + c.width);
        ASSERT_EQ(int64_t(data.size()), GetTextureImageSize(c.width, c.height, c.format));
        const std::vector<uint8_t> expected = mesa.Decode(c.glFormat, c.width, c.height, data);
        std::vector<uint8_t> ours(size_t(c.width) * c.height * 4);
        ASSERT_TRUE(DecompressTextureBlocks(c.format, c.width, c.height, data.data(), c.width, ours.data()));
        // Both buffers start with the texture's first row, so they compare byte for byte with no
        // flip and no tolerance. At width 64, i = 330 is reported as pixel 18,1 channel 2.
        for (size_t i = 0; i < ours.size(); ++i)
        {
            const int pixel = int(i / 4);
            ASSERT_EQ(int(ours[i]), int(expected[i]))
                << "format " << c.format << " " << c.width << "x" << c.height << " pixel " << pixel % c.width << ","
                << pixel / c.width << " channel " << i % 4;
        }
    }
}
}
