#pragma once
// Records every GL call the engine makes through gGL (Platform/GL/GLFunctions.h)
// while it is alive, with its arguments, and can fake what the driver
// answers: the renderer, vendor, version and extension strings and
// glGetIntegerv/glGetFloatv queries. That lets tests reach paths a driver
// here does not have (other vendors, other extensions).
//
// kForward passes each call on to the table that was installed before (the
// real driver, or an enclosing recorder); kStandalone answers every call
// itself, without any GL: names from counters, compile and link statuses
// true, framebuffers complete, locations -1, unknown queries left unchanged,
// strings null unless faked. Recorders nest and must end in reverse order of
// creation. Calls are recorded from the GL thread only.
#include "Platform/GL/GLFunctions.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

struct GLCallArg
{
    enum Kind
    {
        kInteger,
        kFloat,
        kPointer,
        // A const GLchar* argument, or the joined text of glShaderSource.
        kString,
        // The floats or integers an input pointer points at (uniform values,
        // light and material vectors, matrices, deleted names, discarded
        // attachments); `pointer` keeps the address.
        kFloats,
        kIntegers,
    };
    Kind kind = kInteger;
    int64_t integer = 0;
    double real = 0.0;
    const void* pointer = nullptr;
    std::string text;
    std::vector<double> values;

    static GLCallArg Integer(int64_t value);
    static GLCallArg Float(double value);
    static GLCallArg Pointer(const void* value);
    static GLCallArg String(const char* value);
    static GLCallArg Floats(std::vector<double> values);
    static GLCallArg Integers(std::vector<double> values);

    // The same value as the call's argument (a pointer's address is not
    // compared for strings and value lists).
    bool operator==(const GLCallArg& other) const;
};

struct GLCall
{
    int function = -1;
    std::string name;
    std::vector<GLCallArg> args;
    // What the call answered: an integer, or a pointer's address.
    int64_t result = 0;

    // "glBlendFuncSeparate(0x0302, 0x0303, 1, 0)": GLenum and GLbitfield
    // arguments in hexadecimal, other integers in decimal, floats as %g,
    // strings quoted, pointed-at values in brackets, pointers as addresses.
    std::string Text() const;
};

class GLCallRecorder
{
public:
    enum Mode
    {
        kForward,
        kStandalone,
    };

    explicit GLCallRecorder(Mode mode);
    ~GLCallRecorder();
    GLCallRecorder(const GLCallRecorder&) = delete;
    GLCallRecorder& operator=(const GLCallRecorder&) = delete;

    const std::vector<GLCall>& Calls() const { return m_Calls; }
    std::vector<std::string> CallTexts() const;
    // CallTexts, one a line.
    std::string Transcript() const;
    size_t Count(const char* name) const;
    std::vector<GLCall> CallsNamed(const char* name) const;
    void Clear();

    // glGetString(name) answers the value (null: answers null). The text
    // stays valid for the rest of the process, as driver strings do.
    void FakeString(GLenum name, const char* value);
    // glGetIntegerv / glGetFloatv with pname write the values.
    void FakeInteger(GLenum pname, std::vector<GLint> values);
    void FakeFloat(GLenum pname, std::vector<GLfloat> values);
    // In kForward mode, answers calls of that entry point itself, as
    // kStandalone does. False for a name the table does not have.
    bool DontForward(const char* name);

    // The text a recorded call with these arguments has:
    // CallText("glEnable", GL_BLEND) == "glEnable(0x0BE2)".
    template <typename... Args>
    static std::string CallText(const char* name, Args... args)
    {
        return FormatCall(FindGLFunction(name), name, {MakeArg(args)...});
    }
    static std::string FormatCall(int function, const std::string& name, const std::vector<GLCallArg>& args);

    static GLCallArg MakeArg(const char* value) { return GLCallArg::String(value); }
    static GLCallArg MakeArg(char* value) { return GLCallArg::Pointer(value); }
    static GLCallArg MakeArg(std::nullptr_t) { return GLCallArg::Pointer(nullptr); }
    static GLCallArg MakeArg(const std::vector<double>& values) { return GLCallArg::Floats(values); }
    static GLCallArg MakeArg(const std::vector<float>& values) { return GLCallArg::Floats({values.begin(), values.end()}); }
    static GLCallArg MakeArg(const std::vector<int>& values) { return GLCallArg::Integers({values.begin(), values.end()}); }
    static GLCallArg MakeArg(const std::vector<unsigned>& values) { return GLCallArg::Integers({values.begin(), values.end()}); }
    template <typename T>
    static GLCallArg MakeArg(T value)
    {
        static_assert(std::is_arithmetic<T>::value || std::is_pointer<T>::value, "no GL argument of this type");
        if constexpr (std::is_pointer<T>::value)
            return GLCallArg::Pointer(reinterpret_cast<const void*>(value));
        else if constexpr (std::is_floating_point<T>::value)
            return GLCallArg::Float(value);
        else
            return GLCallArg::Integer(static_cast<int64_t>(value));
    }

    // Used by the recording entry points.
    struct Dispatch;

private:
    Mode m_Mode;
    GLFunctions m_Previous;
    std::vector<GLCall> m_Calls;
    std::map<GLenum, const char*> m_FakeStrings;
    std::map<GLenum, std::vector<GLint>> m_FakeIntegers;
    std::map<GLenum, std::vector<GLfloat>> m_FakeFloats;
    std::set<int> m_NotForwarded;
    std::map<int, GLuint> m_NextNames;
    GLuint m_NextObject;
};
