/*
 * Keeps one list of GL entry points and expands it with different macros into a struct of typed
 * pointers and an enum of indices; the source file expands it again for names, loading and lookup.
 * Adding an entry point therefore takes one new line in the list, and the rest follows at the next
 * build. Typed calls go through the struct's members, while code that treats entries alike walks
 * indices from 0 to kGLFunctionCount - 1 and uses the untyped get and set functions. Both views
 * reach the same pointers, so a change made by index shows in the next typed call.
 */
#pragma once
// The GL entry points the engine's devices call, as one table of function
// pointers. Engine code calls GL only through `gGL` (gGL.glClear(...)), so a
// test can put a recording table in its place and see every call, or fake
// what the driver answers.
//
// `gGL` starts out bound to lazy entries that reach the system library
// (through eglGetProcAddress) on use; creating a context binds the system
// entry points directly. A table installed with SetGLFunctions stays in
// place until it is replaced again.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

// X(return type, name, parameter list). Core OpenGL ES 2.0 first, then the
// extensions both devices may use, then OpenGL ES 1.1 and its
// framebuffer-object extension.
#define ZORVA_GL_FUNCTIONS(X) \
    X(void, glActiveTexture, (GLenum texture)) \
    X(void, glAttachShader, (GLuint program, GLuint shader)) \
    X(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name)) \
    X(void, glBindBuffer, (GLenum target, GLuint buffer)) \
    X(void, glBindFramebuffer, (GLenum target, GLuint framebuffer)) \
    X(void, glBindRenderbuffer, (GLenum target, GLuint renderbuffer)) \
    X(void, glBindTexture, (GLenum target, GLuint texture)) \
    X(void, glBlendFunc, (GLenum sfactor, GLenum dfactor)) \
    X(void, glBlendFuncSeparate, (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha)) \
    X(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage)) \
    X(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data)) \
    X(GLenum, glCheckFramebufferStatus, (GLenum target)) \
    X(void, glClear, (GLbitfield mask)) \
    X(void, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)) \
    X(void, glClearDepthf, (GLfloat d)) \
    X(void, glClearStencil, (GLint s)) \
    X(void, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha)) \
    X(void, glCompileShader, (GLuint shader)) \
    X(void, glCompressedTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const void* data)) \
    X(void, glCopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height)) \
    X(GLuint, glCreateProgram, ()) \
    X(GLuint, glCreateShader, (GLenum type)) \
    X(void, glCullFace, (GLenum mode)) \
    X(void, glDeleteBuffers, (GLsizei n, const GLuint* buffers)) \
    X(void, glDeleteFramebuffers, (GLsizei n, const GLuint* framebuffers)) \
    X(void, glDeleteProgram, (GLuint program)) \
    X(void, glDeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers)) \
    X(void, glDeleteShader, (GLuint shader)) \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* textures)) \
    X(void, glDepthFunc, (GLenum func)) \
    X(void, glDepthMask, (GLboolean flag)) \
    X(void, glDisable, (GLenum cap)) \
    X(void, glDisableVertexAttribArray, (GLuint index)) \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count)) \
    X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices)) \
    X(void, glEnable, (GLenum cap)) \
    X(void, glEnableVertexAttribArray, (GLuint index)) \
    X(void, glFinish, ()) \
    X(void, glFlush, ()) \
    X(void, glFramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer)) \
    X(void, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level)) \
    X(void, glFrontFace, (GLenum mode)) \
    X(void, glGenBuffers, (GLsizei n, GLuint* buffers)) \
    X(void, glGenFramebuffers, (GLsizei n, GLuint* framebuffers)) \
    X(void, glGenRenderbuffers, (GLsizei n, GLuint* renderbuffers)) \
    X(void, glGenTextures, (GLsizei n, GLuint* textures)) \
    X(void, glGenerateMipmap, (GLenum target)) \
    X(void, glGetActiveAttrib, (GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type, GLchar* name)) \
    X(void, glGetActiveUniform, (GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type, GLchar* name)) \
    X(GLint, glGetAttribLocation, (GLuint program, const GLchar* name)) \
    X(GLenum, glGetError, ()) \
    X(void, glGetFloatv, (GLenum pname, GLfloat* data)) \
    X(void, glGetFramebufferAttachmentParameteriv, (GLenum target, GLenum attachment, GLenum pname, GLint* params)) \
    X(void, glGetIntegerv, (GLenum pname, GLint* data)) \
    X(void, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog)) \
    X(void, glGetProgramiv, (GLuint program, GLenum pname, GLint* params)) \
    X(void, glGetRenderbufferParameteriv, (GLenum target, GLenum pname, GLint* params)) \
    X(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog)) \
    X(void, glGetShaderSource, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* source)) \
    X(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint* params)) \
    X(const GLubyte*, glGetString, (GLenum name)) \
    X(GLint, glGetUniformLocation, (GLuint program, const GLchar* name)) \
    X(void, glHint, (GLenum target, GLenum mode)) \
    X(GLboolean, glIsTexture, (GLuint texture)) \
    X(void, glLinkProgram, (GLuint program)) \
    X(void, glPixelStorei, (GLenum pname, GLint param)) \
    X(void, glPolygonOffset, (GLfloat factor, GLfloat units)) \
    X(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)) \
    X(void, glRenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height)) \
    X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height)) \
    X(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length)) \
    X(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask)) \
    X(void, glStencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask)) \
    X(void, glStencilMask, (GLuint mask)) \
    X(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass)) \
    X(void, glStencilOpSeparate, (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass)) \
    X(void, glTexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels)) \
    X(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param)) \
    X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param)) \
    X(void, glTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels)) \
    X(void, glUniform1fv, (GLint location, GLsizei count, const GLfloat* value)) \
    X(void, glUniform1i, (GLint location, GLint v0)) \
    X(void, glUniform2fv, (GLint location, GLsizei count, const GLfloat* value)) \
    X(void, glUniform3fv, (GLint location, GLsizei count, const GLfloat* value)) \
    X(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat* value)) \
    X(void, glUniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)) \
    X(void, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)) \
    X(void, glUseProgram, (GLuint program)) \
    X(void, glVertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer)) \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height)) \
    X(void*, glMapBufferOES, (GLenum target, GLenum access)) \
    X(GLboolean, glUnmapBufferOES, (GLenum target)) \
    X(void, glBindVertexArrayOES, (GLuint array)) \
    X(void, glDeleteVertexArraysOES, (GLsizei n, const GLuint* arrays)) \
    X(void, glGenVertexArraysOES, (GLsizei n, GLuint* arrays)) \
    X(void, glDiscardFramebufferEXT, (GLenum target, GLsizei numAttachments, const GLenum* attachments)) \
    X(void, glRenderbufferStorageMultisampleAPPLE, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height)) \
    X(void, glResolveMultisampleFramebufferAPPLE, ()) \
    X(void, glAlphaFunc, (GLenum func, GLfloat ref)) \
    X(void, glClientActiveTexture, (GLenum texture)) \
    X(void, glColor4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)) \
    X(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer)) \
    X(void, glDisableClientState, (GLenum array)) \
    X(void, glEnableClientState, (GLenum array)) \
    X(void, glFogf, (GLenum pname, GLfloat param)) \
    X(void, glFogfv, (GLenum pname, const GLfloat* params)) \
    X(void, glFogx, (GLenum pname, GLfixed param)) \
    X(void, glLightModelf, (GLenum pname, GLfloat param)) \
    X(void, glLightModelfv, (GLenum pname, const GLfloat* params)) \
    X(void, glLightf, (GLenum light, GLenum pname, GLfloat param)) \
    X(void, glLightfv, (GLenum light, GLenum pname, const GLfloat* params)) \
    X(void, glLoadIdentity, ()) \
    X(void, glLoadMatrixf, (const GLfloat* m)) \
    X(void, glMaterialf, (GLenum face, GLenum pname, GLfloat param)) \
    X(void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat* params)) \
    X(void, glMatrixMode, (GLenum mode)) \
    X(void, glNormalPointer, (GLenum type, GLsizei stride, const void* pointer)) \
    X(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer)) \
    X(void, glTexEnvf, (GLenum target, GLenum pname, GLfloat param)) \
    X(void, glTexEnvfv, (GLenum target, GLenum pname, const GLfloat* params)) \
    X(void, glTexEnvi, (GLenum target, GLenum pname, GLint param)) \
    X(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer)) \
    X(void, glBindFramebufferOES, (GLenum target, GLuint framebuffer)) \
    X(void, glBindRenderbufferOES, (GLenum target, GLuint renderbuffer)) \
    X(GLenum, glCheckFramebufferStatusOES, (GLenum target)) \
    X(void, glDeleteFramebuffersOES, (GLsizei n, const GLuint* framebuffers)) \
    X(void, glDeleteRenderbuffersOES, (GLsizei n, const GLuint* renderbuffers)) \
    X(void, glFramebufferRenderbufferOES, (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer)) \
    X(void, glFramebufferTexture2DOES, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level)) \
    X(void, glGenFramebuffersOES, (GLsizei n, GLuint* framebuffers)) \
    X(void, glGenRenderbuffersOES, (GLsizei n, GLuint* renderbuffers)) \
    X(void, glGenerateMipmapOES, (GLenum target)) \
    X(void, glGetFramebufferAttachmentParameterivOES, (GLenum target, GLenum attachment, GLenum pname, GLint* params)) \
    X(void, glGetRenderbufferParameterivOES, (GLenum target, GLenum pname, GLint* params)) \
    X(void, glRenderbufferStorageOES, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height))

// Holds nothing but pointers, so copying it copies the whole binding; SetGLFunctions relies on
// this to install one table and hand back another. The members have no default values: a local
// table declared without an initialiser holds indeterminate pointers, so start a fake from a copy
// of an existing table or from {}. An entry set to null must not be called. The system table can
// hold such nulls, whereas gGL begins with lazy entries that answer 0 or do nothing when the
// library lacks the function.
struct GLFunctions
{
// Turns X(void, glClear, (GLbitfield mask)) into the member void (GL_APIENTRY* glClear)
// (GLbitfield mask). The list's parameters carry their own parentheses for two reasons: they stop
// the preprocessor from splitting the list at its commas, and they complete the pointer's
// declaration here. GL_APIENTRY is the calling convention the GL headers give their functions, so
// a replacement function must be declared with it too.
#define ZORVA_GL_MEMBER(ret, name, params) ret (GL_APIENTRY* name) params;
    // Each signature has to agree with the real GL function. The loader casts the untyped result
    // of eglGetProcAddress to the member's type, so the compiler cannot notice a wrong parameter
    // or return type in the list; the mismatch would only show as undefined behaviour at the call.
    // The GL headers must come before this expansion, since they define types such as GLchar and
    // GLsizeiptr.
    ZORVA_GL_FUNCTIONS(ZORVA_GL_MEMBER)
#undef ZORVA_GL_MEMBER
};

// The table every engine GL call goes through.
extern GLFunctions gGL;

// One index per entry point, in table order.
enum GLFunctionIndex
{
// Uses only the name and drops the return type and parameters: the first line of the list gives
// kGLFunction_glActiveTexture, 0, the second kGLFunction_glAttachShader, 1, and the third
// kGLFunction_glBindAttribLocation, 2. The trailing comma in the macro lets the count follow the
// last entry directly.
#define ZORVA_GL_INDEX(ret, name, params) kGLFunction_##name,
    // No value is written out, so kGLFunctionCount equals the number of entries only while it
    // stays last. Inserting or moving a line in the list renumbers what follows it, so an index
    // means something only within one build. Anything kept longer should store the function's name
    // and turn it back into an index with FindGLFunction.
    ZORVA_GL_FUNCTIONS(ZORVA_GL_INDEX)
#undef ZORVA_GL_INDEX
    kGLFunctionCount
};

// An entry of the table without its type, for code that walks the table.
typedef void (*GLGenericFunction)();

// An index outside 0 to kGLFunctionCount - 1 gives an empty string, not null, so the result can be
// printed without a check. That includes the -1 FindGLFunction returns for a name it does not
// know. The text is a string literal that lives as long as the program, and the caller must not
// free it.
const char* GetGLFunctionName(int index);
// The parameter list as declared: "(GLenum target, GLuint buffer)".
const char* GetGLFunctionParameters(int index);
// The index of the entry point with that name, or -1.
int FindGLFunction(const char* name);
// Selects the member with a switch on the index and erases its type. Cast the result back to the
// entry's real signature before calling it; a call through GLGenericFunction itself is undefined.
// Null has two meanings: the index is out of range, or the table holds no function there. A caller
// that must tell them apart has to check the index first.
GLGenericFunction GetGLFunctionEntry(const GLFunctions& table, int index);
// Casts the entry to the member's type unchecked, so the caller must pass a function with the
// signature and calling convention of that index. An index out of range is ignored without a
// report, and a null entry is stored as it is. It takes no lock, because BindSystemGLFunctions
// calls it while holding the table's mutex, which cannot be locked twice by one thread. To fake a
// few functions, copy gGL, set those entries in the copy, install it with SetGLFunctions and pass
// the returned table back afterwards.
void SetGLFunctionEntry(GLFunctions& table, int index, GLGenericFunction entry);

// The system library's entry points, looked up on first use. An entry the
// library does not have is null.
const GLFunctions& GetSystemGLFunctions();
// Points every lazy entry of gGL at the system library; entries a caller
// installed are left alone.
void BindSystemGLFunctions();
// Installs a table in place of gGL (tests); returns the table it replaced.
GLFunctions SetGLFunctions(const GLFunctions& table);
