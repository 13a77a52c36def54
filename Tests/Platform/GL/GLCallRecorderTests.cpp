/*
 * Checks the table of GL entry points held in gGL and the recorder that takes its place. The tests
 * call GL through gGL, so a live GLCallRecorder sees each such call, stores its arguments and
 * either answers it itself (kStandalone) or passes it to the table that was there before
 * (kForward). gGL is shared state: a recorder gives the earlier table back when its scope ends,
 * while a table installed by hand has to be put back with SetGLFunctions. The last test alone
 * creates a context and reads back real pixels; the standalone ones need no driver.
 */
#include "Tests/Support/GLCallRecorder.h"

#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLFunctions.h"
#include "Platform/GL/GLPresentedFrames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Building a std::string from a null pointer is undefined, so a null answer becomes "(null)". The
// query goes through gGL, so a live recorder records and counts it like any other call.
std::string GLString(GLenum name)
{
    const GLubyte* text = gGL.glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "(null)";
}

// An empty function whose address serves as a recognisable entry. Its signature and GL_APIENTRY
// must match glFinish, since one test assigns it there without a cast.
void GL_APIENTRY MarkerFinish()
{
}
} // namespace

TEST(GLFunctions, NamesAndEntriesRoundTrip)
{
    // Zeroed, so an entry that is never set reads back as null. Working on a local table leaves
    // gGL alone.
    GLFunctions table = {};
    for (int i = 0; i < kGLFunctionCount; ++i)
    {
        const char* name = GetGLFunctionName(i);
        EXPECT_EQ(std::strncmp(name, "gl", 2), 0) << name;
        // The name found for an index must lead back to that index, which two entries sharing a
        // name could not both do.
        EXPECT_EQ(FindGLFunction(name), i) << name;
        EXPECT_EQ(GetGLFunctionParameters(i)[0], '(') << name;
        SetGLFunctionEntry(table, i, reinterpret_cast<GLGenericFunction>(&MarkerFinish));
    }
    for (int i = 0; i < kGLFunctionCount; ++i)
        EXPECT_EQ(GetGLFunctionEntry(table, i), reinterpret_cast<GLGenericFunction>(&MarkerFinish));
    EXPECT_EQ(FindGLFunction("glNoSuchCall"), -1);
    EXPECT_EQ(FindGLFunction(nullptr), -1);
    EXPECT_STREQ(GetGLFunctionParameters(kGLFunction_glBindBuffer), "(GLenum target, GLuint buffer)");
}

TEST(GLFunctions, BindingTheSystemLibraryKeepsInstalledEntries)
{
    GLFunctions installed = gGL;
    installed.glFinish = &MarkerFinish;
    // SetGLFunctions returns the table it replaces, and that copy is the means of undoing the
    // change.
    GLFunctions previous = SetGLFunctions(installed);
    BindSystemGLFunctions();
    EXPECT_EQ(gGL.glFinish, &MarkerFinish);
    // Without this, later tests would inherit MarkerFinish as glFinish. The check after it also
    // shows that the returned table really was the earlier one.
    SetGLFunctions(previous);
    EXPECT_NE(gGL.glFinish, &MarkerFinish);
}

TEST(GLCallRecorder, RecordsCallsWithTheirArguments)
{
    GLCallRecorder recorder(GLCallRecorder::kStandalone);
    const GLfloat color[4] = {1.0f, 0.5f, 0.25f, 0.0f};
    const GLfloat normalMatrix[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const GLfloat spot[3] = {0.0f, 0.0f, -1.0f};
    const GLuint textures[2] = {7, 9};
    const GLenum attachments[2] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
    const GLchar* sources[2] = {"void main() {}  ignored", "\n// tail"};
    // A length counts the characters to take from its source, and a negative one means the source
    // ends at its null. Here 14 keeps "void main() {}" and drops "  ignored", while -1 takes the
    // whole second string.
    const GLint lengths[2] = {14, -1};

    gGL.glEnable(GL_BLEND);
    gGL.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gGL.glClearColor(0.25f, 0.5f, 1.0f, 1.0f);
    gGL.glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    // An array argument carries no size of its own, so the recorder must work it out from the
    // call: one vec4 gives 4 values, one 3x3 matrix 9, GL_SPOT_DIRECTION 3, and a count of 2 gives
    // two names.
    gGL.glUniform4fv(3, 1, color);
    gGL.glUniformMatrix3fv(5, 1, GL_FALSE, normalMatrix);
    gGL.glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, spot);
    gGL.glDeleteTextures(2, textures);
    gGL.glDiscardFramebufferEXT(GL_FRAMEBUFFER, 2, attachments);
    gGL.glBindAttribLocation(4, 0, "_glesVertex");
    gGL.glShaderSource(6, 2, sources, lengths);
    // The last argument is a byte offset in pointer form. It must be recorded as the value 0xc and
    // not read through.
    gGL.glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(12));
    gGL.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    gGL.glResolveMultisampleFramebufferAPPLE();

    // Enums and bit masks print as hex padded to four digits, so GL_ONE is 0x0001 and 0x4000 |
    // 0x0100 is 0x4100. Booleans, counts and object names print in decimal, pointers in unpadded
    // hex, and strings quoted with the newline escaped. The glShaderSource entry is just a prefix.
    const std::vector<std::string> expected = {
        "glEnable(0x0BE2)",
        "glBlendFuncSeparate(0x0302, 0x0303, 0x0001, 0x0000)",
        "glClear(0x4100)",
        "glClearColor(0.25, 0.5, 1, 1)",
        "glColorMask(1, 0, 1, 1)",
        "glUniform4fv(3, 1, [1, 0.5, 0.25, 0])",
        "glUniformMatrix3fv(5, 1, 0, [1, 2, 3, 4, 5, 6, 7, 8, 9])",
        "glLightfv(0x4000, 0x1204, [0, 0, -1])",
        "glDeleteTextures(2, [7, 9])",
        "glDiscardFramebufferEXT(0x8D40, 2, [0x8CE0, 0x8D00])",
        "glBindAttribLocation(4, 0, \"_glesVertex\")",
        "glShaderSource(6, 2, \"void main() {}\\n// tail\", 0x",
        "glVertexAttribPointer(2, 3, 0x1406, 0, 32, 0xc)",
        "glDrawElements(0x0004, 6, 0x1403, 0x0)",
        "glResolveMultisampleFramebufferAPPLE()",
    };
    std::vector<std::string> texts = recorder.CallTexts();
    // The loop below indexes texts by position, so a size mismatch has to stop the test here.
    ASSERT_EQ(texts.size(), expected.size()) << recorder.Transcript();
    // rfind with position 0 can match at the start and nowhere else, which makes it a prefix test.
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // The lengths pointer's address differs from run to run.
        if (i == 11)
            EXPECT_EQ(texts[i].rfind(expected[i], 0), 0u) << texts[i];
        else
            EXPECT_EQ(texts[i], expected[i]);
    }

    // Comparing doubles exactly is sound because these values are binary fractions that a float
    // holds without rounding.
    EXPECT_EQ(recorder.Calls()[5].args[2].values, (std::vector<double>{1.0, 0.5, 0.25, 0.0}));
    // The stored text keeps the real newline; the escaping belongs to the printed form.
    EXPECT_EQ(recorder.Calls()[11].args[2].text, "void main() {}\n// tail");
    EXPECT_EQ(recorder.Count("glEnable"), 1u);
    EXPECT_EQ(recorder.Count("glDisable"), 0u);
    recorder.Clear();
    EXPECT_TRUE(recorder.Calls().empty());
}

TEST(GLCallRecorder, CallTextMatchesRecordedCalls)
{
    GLCallRecorder recorder(GLCallRecorder::kStandalone);
    const GLfloat value[4] = {0.0f, 1.0f, 0.5f, 2.0f};
    gGL.glBlendFunc(GL_ONE, GL_ZERO);
    gGL.glUniform4fv(1, 1, value);
    gGL.glPolygonOffset(-1.0f, 0.0f);
    gGL.glGetUniformLocation(3, "_glesFogParams");
    ASSERT_EQ(recorder.Calls().size(), 4u);
    // CallText is given bare numbers here, yet must format them as the recorded GLenum arguments
    // are formatted.
    EXPECT_EQ(recorder.Calls()[0].Text(), GLCallRecorder::CallText("glBlendFunc", GL_ONE, GL_ZERO));
    EXPECT_EQ(recorder.Calls()[1].Text(), GLCallRecorder::CallText("glUniform4fv", 1, 1, std::vector<double>{0, 1, 0.5, 2}));
    // Integers and floats of the same value compare and print alike.
    EXPECT_EQ(recorder.Calls()[2].Text(), GLCallRecorder::CallText("glPolygonOffset", -1, 0));
    EXPECT_TRUE(recorder.Calls()[2].args[0] == GLCallArg::Integer(-1));
    EXPECT_EQ(recorder.Calls()[3].Text(), GLCallRecorder::CallText("glGetUniformLocation", 3, "_glesFogParams"));
    // The result is stored beside the arguments and is not part of Text(), which is why the
    // comparison above can match without it.
    EXPECT_EQ(recorder.Calls()[3].result, -1);
}

TEST(GLCallRecorder, StandaloneAnswersLikeADriverThatAcceptsEverything)
{
    GLCallRecorder recorder(GLCallRecorder::kStandalone);
    EXPECT_EQ(gGL.glGetString(GL_RENDERER), nullptr);

    GLuint buffers[3] = {};
    gGL.glGenBuffers(3, buffers);
    EXPECT_EQ(buffers[0], 1u);
    EXPECT_EQ(buffers[2], 3u);
    // Names count up from 1 for each kind of object: the buffers got 1, 2 and 3, and the first
    // texture gets 1 again.
    GLuint texture = 0;
    gGL.glGenTextures(1, &texture);
    EXPECT_EQ(texture, 1u);

    GLuint shader = gGL.glCreateShader(GL_VERTEX_SHADER);
    GLuint program = gGL.glCreateProgram();
    EXPECT_NE(shader, 0u);
    // Shaders and programs share one name space in GL, so their names must differ.
    EXPECT_NE(program, shader);
    GLint status = 0;
    gGL.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);
    // status still holds GL_TRUE from the query before, so reading 0 proves that this query wrote
    // to it.
    gGL.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &status);
    EXPECT_EQ(status, 0);
    // The buffer and length start with wrong values, so the checks fail if the recorder leaves
    // either unwritten.
    char log[8] = "garbage";
    GLsizei length = 5;
    gGL.glGetProgramInfoLog(program, sizeof(log), &length, log);
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(log, "");
    EXPECT_EQ(gGL.glGetAttribLocation(program, "_glesColor"), -1);
    EXPECT_EQ(gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(gGL.glMapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES), nullptr);
    EXPECT_EQ(gGL.glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // An unknown query leaves its output as it was, as a driver that does
    // not know the name would.
    GLint untouched = 1234;
    gGL.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &untouched);
    EXPECT_EQ(untouched, 1234);
}

TEST(GLCallRecorder, FakesStringsAndQueries)
{
    GLCallRecorder recorder(GLCallRecorder::kStandalone);
    recorder.FakeString(GL_RENDERER, "PowerVR SGX 535");
    recorder.FakeString(GL_VENDOR, "Imagination Technologies");
    recorder.FakeString(GL_VERSION, "OpenGL ES 2.0 IMGSGX535");
    recorder.FakeString(GL_EXTENSIONS, "GL_APPLE_framebuffer_multisample GL_IMG_texture_compression_pvrtc");
    recorder.FakeInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, {8});
    recorder.FakeInteger(GL_MAX_VIEWPORT_DIMS, {2048, 1024});
    recorder.FakeFloat(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, {4.0f});

    // Fetched before the string is replaced, so that the pointer's lifetime can be checked at the
    // end.
    const GLubyte* extensions = gGL.glGetString(GL_EXTENSIONS);
    EXPECT_EQ(GLString(GL_RENDERER), "PowerVR SGX 535");
    EXPECT_EQ(GLString(GL_VENDOR), "Imagination Technologies");
    EXPECT_EQ(GLString(GL_VERSION), "OpenGL ES 2.0 IMGSGX535");
    EXPECT_EQ(GLString(GL_EXTENSIONS), "GL_APPLE_framebuffer_multisample GL_IMG_texture_compression_pvrtc");
    GLint units = 0;
    gGL.glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    EXPECT_EQ(units, 8);
    // A query writes as many values as were faked for it, so the output needs room for both.
    GLint dims[2] = {};
    gGL.glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    EXPECT_EQ(dims[0], 2048);
    EXPECT_EQ(dims[1], 1024);
    GLfloat aniso = 0.0f;
    gGL.glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
    EXPECT_EQ(aniso, 4.0f);

    // A string faked as null answers null; a string kept from before stays valid.
    recorder.FakeString(GL_EXTENSIONS, nullptr);
    EXPECT_EQ(gGL.glGetString(GL_EXTENSIONS), nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(extensions),
                 "GL_APPLE_framebuffer_multisample GL_IMG_texture_compression_pvrtc");
    // One direct query, four through GLString and the one that answered null make six.
    EXPECT_EQ(recorder.Count("glGetString"), 6u);
}

TEST(GLCallRecorder, EndingRestoresTheTableBefore)
{
    // A copy is needed, since gGL itself changes while the recorder lives.
    GLFunctions before = gGL;
    {
        GLCallRecorder recorder(GLCallRecorder::kStandalone);
        EXPECT_NE(gGL.glClear, before.glClear);
    }
    for (int i = 0; i < kGLFunctionCount; ++i)
        EXPECT_EQ(GetGLFunctionEntry(gGL, i), GetGLFunctionEntry(before, i)) << GetGLFunctionName(i);
}

TEST(GLCallRecorder, NestedRecordersBothSeeForwardedCalls)
{
    GLCallRecorder outer(GLCallRecorder::kStandalone);
    outer.FakeString(GL_RENDERER, "outer");
    {
        // Created second, so the table it forwards to is the outer recorder's. It must also end
        // first, which the inner scope ensures.
        GLCallRecorder inner(GLCallRecorder::kForward);
        gGL.glDepthFunc(GL_LEQUAL);
        // The inner recorder has no fake for this name yet, so the question reaches the outer one.
        // Once it has its own fake it answers alone, leaving three calls recorded inside and two
        // outside.
        EXPECT_EQ(GLString(GL_RENDERER), "outer");
        inner.FakeString(GL_RENDERER, "inner");
        EXPECT_EQ(GLString(GL_RENDERER), "inner");
        EXPECT_EQ(inner.CallTexts(), (std::vector<std::string>{"glDepthFunc(0x0203)", "glGetString(0x1F01)", "glGetString(0x1F01)"}));
    }
    // The inner recorder answered the last call itself.
    EXPECT_EQ(outer.CallTexts(), (std::vector<std::string>{"glDepthFunc(0x0203)", "glGetString(0x1F01)"}));
    // With the inner recorder gone, the outer one is back in the table and sees calls directly.
    gGL.glFinish();
    EXPECT_EQ(outer.Count("glFinish"), 1u);
}

TEST(GLCallRecorder, ForwardsToTheDriverWithFakedStrings)
{
    std::unique_ptr<GLContext> context = GLContext::Create(kGLContextAPIOpenGLES2);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(GLContext::SetCurrent(context.get()));
    GLDrawableLayer layer(2.0f, 2.0f, 1.0f);
    layer.SetOpaque(true);

    GLCallRecorder recorder(GLCallRecorder::kForward);
    recorder.FakeString(GL_RENDERER, "PowerVR SGX 543");
    recorder.FakeString(GL_EXTENSIONS, "GL_APPLE_framebuffer_multisample GL_EXT_discard_framebuffer");
    // DontForward reports whether it knows the name, so a misspelt call shows up as false.
    ASSERT_TRUE(recorder.DontForward("glRenderbufferStorageMultisampleAPPLE"));
    EXPECT_FALSE(recorder.DontForward("glNoSuchCall"));

    EXPECT_EQ(GLString(GL_RENDERER), "PowerVR SGX 543");
    EXPECT_EQ(GLString(GL_VERSION).rfind("OpenGL ES", 0), 0u) << "the version comes from the driver";

    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;
    gGL.glGenRenderbuffers(1, &renderbuffer);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // Storage goes to the renderbuffer bound to the target, so the bind has to come first.
    ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
    gGL.glGenFramebuffers(1, &framebuffer);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    // The multisampled storage a driver here lacks is answered by the recorder.
    gGL.glRenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, 4, GL_RGBA8_OES, 2, 2);
    gGL.glViewport(0, 0, 2, 2);
    gGL.glClearColor(0.0f, 1.0f, 1.0f, 1.0f);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
    // This query is forwarded, so it gives the driver's own verdict on the calls above.
    EXPECT_EQ(gGL.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Must be on before the present for its frame to be kept. The frame can still be fetched after
    // keeping is switched off.
    SetPresentedFramesKept(true);
    ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));
    SetPresentedFramesKept(false);

    GLPresentedFrame frame;
    ASSERT_TRUE(GetLastPresentedFrame(frame));
    // 2 x 2 pixels of 4 bytes make 16. Stopping on a mismatch also protects the read of the first
    // four bytes below.
    ASSERT_EQ(frame.pixels.size(), 16u);
    // The clear colour 0, 1, 1, 1 becomes 0, 255, 255, 255. With red and blue swapped the first
    // byte would be 255, so this checks channel order too.
    EXPECT_EQ(std::vector<uint8_t>(frame.pixels.begin(), frame.pixels.begin() + 4), (std::vector<uint8_t>{0, 255, 255, 255}));
    // The context's own work for the present is not the engine's and is not recorded.
    EXPECT_EQ(recorder.Count("glReadPixels"), 0u);
    EXPECT_EQ(recorder.Count("glGenRenderbuffers"), 1u);
    EXPECT_EQ(recorder.CallsNamed("glClearColor").at(0).Text(), "glClearColor(0, 1, 1, 1)");
    // The names array is an output, so it is recorded as a pointer and not as values.
    EXPECT_NE(recorder.CallsNamed("glGenFramebuffers").at(0).args[1].pointer, nullptr);
    // Releases the context before it is destroyed; the recorder and layer, declared later, go
    // before it.
    GLContext::SetCurrent(nullptr);
}
