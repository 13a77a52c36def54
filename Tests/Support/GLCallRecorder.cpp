/*
 * Installs a table of GL entry points that writes down the calls made through it. An entry point
 * builds a Dispatch, which picks the recorder, copies what known input pointers point at and looks
 * for a faked answer. Without one, the call goes on to the table installed before, if the mode
 * forwards, or gets a made-up answer. Recorders stack in one shared list, and a per-thread depth
 * tells which of them a call belongs to, so a newer recorder must end before an older one.
 */
#include "Tests/Support/GLCallRecorder.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <utility>

namespace
{
// Recorders alive, oldest first. A call entering a recorder's table at
// forwarding depth d belongs to the d-th recorder from the newest: a
// recorder that forwards into the table of the one below it raises the
// depth for the duration of the forwarded call.
std::vector<GLCallRecorder*> gRecorders;
// Kept per thread, so a forwarded call on one thread does not shift the recorder that another
// thread's calls reach.
thread_local size_t gForwardDepth = 0;

// Faked strings live as long as the process, so a caller may keep them.
std::list<std::string>& FakeStringStore()
{
    // The list is never deleted, so its strings outlast static destruction too. List nodes do not
    // move when more strings are added, which keeps earlier c_str pointers valid.
    static std::list<std::string>* store = new std::list<std::string>;
    return *store;
}

[[noreturn]] void Fail(const char* message)
{
    std::fprintf(stderr, "GLCallRecorder: %s\n", message);
    std::abort();
}

// Whether the declared type of a parameter is GLenum or GLbitfield (also
// behind a pointer), from the table's parameter list.
bool IsEnumParameter(int function, size_t index)
{
    // Skips one comma per preceding parameter, then tests the text up to the next comma or
    // bracket. For "(GLenum target, GLuint texture)" and index 1, that text is " GLuint texture",
    // so the answer is false.
    const char* p = GetGLFunctionParameters(function);
    if (*p == '(')
        ++p;
    for (size_t i = 0; i < index; ++i)
    {
        p = std::strchr(p, ',');
        if (p == nullptr)
            return false;
        ++p;
    }
    const char* end = std::strpbrk(p, ",)");
    std::string parameter(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
    return parameter.find("GLenum") != std::string::npos || parameter.find("GLbitfield") != std::string::npos;
}

std::string FormatNumber(double value)
{
    char buffer[64];
    // Six significant digits: 0.5 gives 0.5, but 1234567 gives 1.23457e+06. Two values that
    // compare as different can therefore print alike.
    std::snprintf(buffer, sizeof(buffer), "%g", value);
    return buffer;
}

std::string FormatInteger(int64_t value, bool asEnum)
{
    char buffer[64];
    if (asEnum)
        std::snprintf(buffer, sizeof(buffer), "0x%04" PRIX32, static_cast<uint32_t>(value));
    else
        std::snprintf(buffer, sizeof(buffer), "%" PRId64, value);
    return buffer;
}

// Escaping the line breaks keeps a call on one line of the transcript, even when its argument is a
// whole shader source.
std::string Quote(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text)
    {
        switch (c)
        {
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        default: quoted += c; break;
        }
    }
    return quoted + "\"";
}

std::string FormatArg(const GLCallArg& arg, bool asEnum)
{
    switch (arg.kind)
    {
    case GLCallArg::kInteger:
        return FormatInteger(arg.integer, asEnum);
    case GLCallArg::kFloat:
        return FormatNumber(arg.real);
    case GLCallArg::kString:
        return Quote(arg.text);
    case GLCallArg::kFloats:
    case GLCallArg::kIntegers:
    {
        std::string list = "[";
        for (size_t i = 0; i < arg.values.size(); ++i)
        {
            if (i != 0)
                list += ", ";
            if (arg.kind == GLCallArg::kFloats)
                list += FormatNumber(arg.values[i]);
            else
                list += FormatInteger(static_cast<int64_t>(arg.values[i]), asEnum);
        }
        return list + "]";
    }
    case GLCallArg::kPointer:
    default:
    {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(arg.pointer));
        return buffer;
    }
    }
}

bool IsNumber(const GLCallArg& arg)
{
    return arg.kind == GLCallArg::kInteger || arg.kind == GLCallArg::kFloat;
}

double NumberOf(const GLCallArg& arg)
{
    return arg.kind == GLCallArg::kInteger ? static_cast<double>(arg.integer) : arg.real;
}

// Reading what an input pointer points at. Counts come from the caller, so
// they are bounded: a wild count must not turn recording into a crash of
// its own.
const int64_t kMaxCapturedValues = 1 << 20;

template <typename T>
std::vector<double> ReadValues(const void* pointer, int64_t count)
{
    std::vector<double> values;
    // Null, an empty or negative count and a count above 1048576 give an empty list. The argument
    // then still becomes a list and prints as [].
    if (pointer == nullptr || count <= 0 || count > kMaxCapturedValues)
        return values;
    const T* items = static_cast<const T*>(pointer);
    values.assign(items, items + count);
    return values;
}

// Changes the kind but leaves arg.pointer in place. From here on, formatting and comparison go by
// the copied values and not by the address.
void CaptureFloats(GLCallArg& arg, int64_t count)
{
    arg.values = ReadValues<GLfloat>(arg.pointer, count);
    arg.kind = GLCallArg::kFloats;
}

void CaptureNames(GLCallArg& arg, int64_t count)
{
    arg.values = ReadValues<GLuint>(arg.pointer, count);
    arg.kind = GLCallArg::kIntegers;
}

// Components of a glLightfv / glMaterialfv / glLightModelfv / glFogfv /
// glTexEnvfv vector by its parameter name.
int64_t VectorComponents(GLenum pname)
{
    switch (pname)
    {
    case GL_SPOT_DIRECTION:
        return 3;
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_POSITION:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
    case GL_LIGHT_MODEL_AMBIENT:
    case GL_FOG_COLOR:
    case GL_TEXTURE_ENV_COLOR:
        return 4;
    default:
        // Parameter names outside the list are read as one value, as for GL_SHININESS or
        // GL_FOG_DENSITY, so a scalar is not read past its end.
        return 1;
    }
}

// Replaces the input pointers of a call by what they point at.
void CaptureInputs(GLCall& call)
{
    std::vector<GLCallArg>& a = call.args;
    switch (call.function)
    {
    case kGLFunction_glUniform1fv: CaptureFloats(a[2], a[1].integer * 1); break;
    case kGLFunction_glUniform2fv: CaptureFloats(a[2], a[1].integer * 2); break;
    case kGLFunction_glUniform3fv: CaptureFloats(a[2], a[1].integer * 3); break;
    case kGLFunction_glUniform4fv: CaptureFloats(a[2], a[1].integer * 4); break;
    // The count is in matrices, so two 3x3 matrices copy 2 * 9 = 18 floats.
    case kGLFunction_glUniformMatrix3fv: CaptureFloats(a[3], a[1].integer * 9); break;
    case kGLFunction_glUniformMatrix4fv: CaptureFloats(a[3], a[1].integer * 16); break;
    case kGLFunction_glLoadMatrixf: CaptureFloats(a[0], 16); break;
    case kGLFunction_glLightfv:
    case kGLFunction_glMaterialfv:
    case kGLFunction_glTexEnvfv:
        CaptureFloats(a[2], VectorComponents(static_cast<GLenum>(a[1].integer)));
        break;
    case kGLFunction_glLightModelfv:
    case kGLFunction_glFogfv:
        CaptureFloats(a[1], VectorComponents(static_cast<GLenum>(a[0].integer)));
        break;
    case kGLFunction_glDeleteBuffers:
    case kGLFunction_glDeleteFramebuffers:
    case kGLFunction_glDeleteRenderbuffers:
    case kGLFunction_glDeleteTextures:
    case kGLFunction_glDeleteVertexArraysOES:
    case kGLFunction_glDeleteFramebuffersOES:
    case kGLFunction_glDeleteRenderbuffersOES:
        CaptureNames(a[1], a[0].integer);
        break;
    case kGLFunction_glDiscardFramebufferEXT:
        // The names here are attachment enums; they share the integer-list form with object names.
        CaptureNames(a[2], a[1].integer);
        break;
    case kGLFunction_glShaderSource:
    {
        const GLchar* const* strings = static_cast<const GLchar* const*>(a[2].pointer);
        const GLint* lengths = static_cast<const GLint*>(a[3].pointer);
        std::string text;
        for (int64_t i = 0; strings != nullptr && i < a[1].integer && i < kMaxCapturedValues; ++i)
        {
            if (strings[i] == nullptr)
                continue;
            // As in GL, a null length array or a negative length means the piece ends at its null
            // character; otherwise exactly that many characters are taken. Pieces "ab" and "cd"
            // are recorded as the single text "abcd".
            if (lengths != nullptr && lengths[i] >= 0)
                text.append(strings[i], static_cast<size_t>(lengths[i]));
            else
                text.append(strings[i]);
        }
        a[2].kind = GLCallArg::kString;
        a[2].text = text;
        break;
    }
    default:
        break;
    }
}

template <typename T>
T* Output(const GLCallArg& arg)
{
    // Arguments are stored as const pointers, so const is dropped here to write results back. Use
    // this for output parameters only, and check the result, as a null argument stays null.
    return static_cast<T*>(const_cast<void*>(arg.pointer));
}

bool IsGenerateNames(int function)
{
    switch (function)
    {
    case kGLFunction_glGenBuffers:
    case kGLFunction_glGenFramebuffers:
    case kGLFunction_glGenRenderbuffers:
    case kGLFunction_glGenTextures:
    case kGLFunction_glGenVertexArraysOES:
    case kGLFunction_glGenFramebuffersOES:
    case kGLFunction_glGenRenderbuffersOES:
        return true;
    default:
        return false;
    }
}
} // namespace

// What a recording entry point does around the call it records.
struct GLCallRecorder::Dispatch
{
    GLCallRecorder& recorder;
    // An index and not a reference, since growth of m_Calls would leave a reference dangling.
    size_t callIndex;
    bool answered = false;
    int64_t answer = 0;

    Dispatch(int function, std::vector<GLCallArg> args)
        : recorder(Current())
    {
        GLCall call;
        call.function = function;
        call.name = GetGLFunctionName(function);
        call.args = std::move(args);
        CaptureInputs(call);
        recorder.m_Calls.push_back(std::move(call));
        callIndex = recorder.m_Calls.size() - 1;
        // Comes last because it reads the call back through callIndex. Fakes are looked up in both
        // modes and win over forwarding.
        answered = AnswerFake();
    }

    static GLCallRecorder& Current()
    {
        if (gForwardDepth >= gRecorders.size())
            Fail("a recording GL table was called with no recorder alive for it");
        // With three recorders alive, depth 0 picks index 2, the newest, and depth 1 picks index
        // 1. The check above keeps the subtraction from wrapping below zero.
        return *gRecorders[gRecorders.size() - 1 - gForwardDepth];
    }

    GLCall& Call() { return recorder.m_Calls[callIndex]; }

    // The previous table's entry when the call goes on to it, else null.
    GLGenericFunction ForwardTarget()
    {
        if (answered || recorder.m_Mode != kForward)
            return nullptr;
        int function = Call().function;
        if (recorder.m_NotForwarded.count(function) != 0)
            return nullptr;
        return GetGLFunctionEntry(recorder.m_Previous, function);
    }

    void Forwarded(int64_t result) { Call().result = result; }

    bool AnswerFake()
    {
        GLCall& call = Call();
        if (call.function == kGLFunction_glGetString)
        {
            auto fake = recorder.m_FakeStrings.find(static_cast<GLenum>(call.args[0].integer));
            if (fake == recorder.m_FakeStrings.end())
                return false;
            // A fake registered as null also counts as an answer: the caller gets a null string
            // and nothing is forwarded.
            answer = static_cast<int64_t>(reinterpret_cast<intptr_t>(fake->second));
            call.result = answer;
            return true;
        }
        if (call.function == kGLFunction_glGetIntegerv)
            return WriteFake(recorder.m_FakeIntegers, Output<GLint>(call.args[1]));
        if (call.function == kGLFunction_glGetFloatv)
            return WriteFake(recorder.m_FakeFloats, Output<GLfloat>(call.args[1]));
        return false;
    }

    template <typename T>
    bool WriteFake(const std::map<GLenum, std::vector<T>>& fakes, T* out)
    {
        auto fake = fakes.find(static_cast<GLenum>(Call().args[0].integer));
        if (fake == fakes.end())
            return false;
        // Writes as many values as were registered, so the caller's buffer must have room for them
        // all. An empty list still counts as answered and leaves the buffer unchanged.
        for (size_t i = 0; out != nullptr && i < fake->second.size(); ++i)
            out[i] = fake->second[i];
        return true;
    }

    // The answer of a call nothing else answered: what a driver that
    // accepts everything and draws nothing would say.
    int64_t AnswerStandalone()
    {
        if (answered)
            return answer;
        GLCall& call = Call();
        const std::vector<GLCallArg>& a = call.args;
        int64_t result = 0;
        if (IsGenerateNames(call.function))
        {
            GLuint* names = Output<GLuint>(a[1]);
            // Numbers count up separately for each generating function, so a buffer and a texture
            // may get the same number. They are not reused after a delete.
            for (int64_t i = 0; names != nullptr && i < a[0].integer; ++i)
                names[i] = ++recorder.m_NextNames[call.function];
        }
        switch (call.function)
        {
        case kGLFunction_glCreateProgram:
        case kGLFunction_glCreateShader:
            // Programs and shaders draw on one counter, as they share one name space in GL. The
            // first gets 1, since 0 means failure.
            result = ++recorder.m_NextObject;
            break;
        case kGLFunction_glGetShaderiv:
        case kGLFunction_glGetProgramiv:
            if (GLint* out = Output<GLint>(a[2]))
            {
                GLenum pname = static_cast<GLenum>(a[1].integer);
                *out = pname == GL_COMPILE_STATUS || pname == GL_LINK_STATUS || pname == GL_VALIDATE_STATUS ? GL_TRUE : 0;
            }
            break;
        case kGLFunction_glGetShaderInfoLog:
        case kGLFunction_glGetProgramInfoLog:
        case kGLFunction_glGetShaderSource:
            // Reports an empty text. The terminator is written only if the caller's buffer size is
            // above zero.
            if (GLsizei* length = Output<GLsizei>(a[2]))
                *length = 0;
            if (GLchar* text = Output<GLchar>(a[3]))
            {
                if (a[1].integer > 0)
                    text[0] = '\0';
            }
            break;
        case kGLFunction_glGetActiveAttrib:
        case kGLFunction_glGetActiveUniform:
            if (GLsizei* length = Output<GLsizei>(a[3]))
                *length = 0;
            if (GLint* size = Output<GLint>(a[4]))
                *size = 0;
            if (GLenum* type = Output<GLenum>(a[5]))
                *type = 0;
            if (GLchar* name = Output<GLchar>(a[6]))
            {
                if (a[2].integer > 0)
                    name[0] = '\0';
            }
            break;
        case kGLFunction_glGetUniformLocation:
        case kGLFunction_glGetAttribLocation:
            // GL's value for a name that was not found; uniform calls with location -1 are ignored
            // by GL.
            result = -1;
            break;
        case kGLFunction_glCheckFramebufferStatus:
        case kGLFunction_glCheckFramebufferStatusOES:
            result = GL_FRAMEBUFFER_COMPLETE;
            break;
        case kGLFunction_glUnmapBufferOES:
            result = GL_TRUE;
            break;
        case kGLFunction_glGetRenderbufferParameteriv:
        case kGLFunction_glGetRenderbufferParameterivOES:
            if (GLint* out = Output<GLint>(a[2]))
                *out = 0;
            break;
        case kGLFunction_glGetFramebufferAttachmentParameteriv:
        case kGLFunction_glGetFramebufferAttachmentParameterivOES:
            if (GLint* out = Output<GLint>(a[3]))
                *out = 0;
            break;
        default:
            // glGetString, glMapBufferOES: null; glIsTexture: false;
            // glGetError: no error; unknown queries leave their output alone.
            break;
        }
        call.result = result;
        return result;
    }
};

namespace
{
// Packs any return type into the one 64-bit field a recorded call has; ResultFrom turns it back.
// Pointers take a separate path because static_cast cannot convert them to integers.
template <typename Result>
int64_t ResultValue(Result result)
{
    if constexpr (std::is_pointer<Result>::value)
        return static_cast<int64_t>(reinterpret_cast<intptr_t>(result));
    else
        return static_cast<int64_t>(result);
}

template <typename Result>
Result ResultFrom(int64_t value)
{
    if constexpr (std::is_pointer<Result>::value)
        return reinterpret_cast<Result>(static_cast<intptr_t>(value));
    else
        return static_cast<Result>(value);
}

// Restores the depth on every way out of the forwarding block, early returns included.
struct ForwardDepthScope
{
    ForwardDepthScope() { ++gForwardDepth; }
    ~ForwardDepthScope() { --gForwardDepth; }
};

template <int Index, typename Function>
struct RecordingEntry;

// Splits the type of a table member into result and arguments, so that Call has exactly the
// signature the table expects. Index makes each entry a separate function that knows which GL
// function it stands for.
template <int Index, typename Result, typename... Args>
struct RecordingEntry<Index, Result(GL_APIENTRY*)(Args...)>
{
    static Result GL_APIENTRY Call(Args... args)
    {
        typedef Result(GL_APIENTRY * Function)(Args...);
        // Must come before ForwardDepthScope: with the depth already raised, the call would be
        // recorded by the next older recorder instead.
        GLCallRecorder::Dispatch dispatch(Index, {GLCallRecorder::MakeArg(args)...});
        if (Function target = reinterpret_cast<Function>(dispatch.ForwardTarget()))
        {
            ForwardDepthScope scope;
            if constexpr (std::is_void<Result>::value)
            {
                target(args...);
                return;
            }
            else
            {
                Result result = target(args...);
                // Uses the recorder that dispatch already holds, so the raised depth does not
                // matter here.
                dispatch.Forwarded(ResultValue(result));
                return result;
            }
        }
        int64_t answer = dispatch.AnswerStandalone();
        if constexpr (!std::is_void<Result>::value)
            return ResultFrom<Result>(answer);
        else
            (void)answer;
    }
};

// The initialisers are matched to members by position, so ZORVA_GL_FUNCTIONS must list the
// functions in the member order of GLFunctions.
const GLFunctions kRecordingFunctions = {
#define ZORVA_GL_RECORDING(ret, name, params) &RecordingEntry<kGLFunction_##name, decltype(GLFunctions::name)>::Call,
    ZORVA_GL_FUNCTIONS(ZORVA_GL_RECORDING)
#undef ZORVA_GL_RECORDING
};
} // namespace

GLCallArg GLCallArg::Integer(int64_t value)
{
    GLCallArg arg;
    arg.kind = kInteger;
    arg.integer = value;
    return arg;
}

GLCallArg GLCallArg::Float(double value)
{
    GLCallArg arg;
    arg.kind = kFloat;
    arg.real = value;
    return arg;
}

GLCallArg GLCallArg::Pointer(const void* value)
{
    GLCallArg arg;
    arg.kind = kPointer;
    arg.pointer = value;
    return arg;
}

GLCallArg GLCallArg::String(const char* value)
{
    // A null string becomes a null pointer argument, since std::string cannot be built from null.
    // It therefore equals Pointer(nullptr) and prints as 0x0.
    if (value == nullptr)
        return Pointer(nullptr);
    GLCallArg arg;
    arg.kind = kString;
    arg.pointer = value;
    arg.text = value;
    return arg;
}

GLCallArg GLCallArg::Floats(std::vector<double> values)
{
    GLCallArg arg;
    arg.kind = kFloats;
    arg.values = std::move(values);
    return arg;
}

GLCallArg GLCallArg::Integers(std::vector<double> values)
{
    GLCallArg arg;
    arg.kind = kIntegers;
    arg.values = std::move(values);
    return arg;
}

bool GLCallArg::operator==(const GLCallArg& other) const
{
    // Numbers compare by value across kinds, so Integer(1) equals Float(1.0). The comparison is
    // exact: a GLfloat 0.1f widened to double does not equal the literal 0.1.
    if (IsNumber(*this) && IsNumber(other))
        return NumberOf(*this) == NumberOf(other);
    // Lists are stricter than single numbers: Floats and Integers differ even when they hold the
    // same values.
    if (kind != other.kind)
        return false;
    switch (kind)
    {
    case kString:
        return text == other.text;
    case kFloats:
    case kIntegers:
        return values == other.values;
    default:
        return pointer == other.pointer;
    }
}

std::string GLCall::Text() const
{
    return GLCallRecorder::FormatCall(function, name, args);
}

// Joins the arguments with the enum parameters in hex, so binding texture 3 to GL_TEXTURE_2D reads
// glBindTexture(0x0DE1, 3).
std::string GLCallRecorder::FormatCall(int function, const std::string& name, const std::vector<GLCallArg>& args)
{
    std::string text = name + "(";
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (i != 0)
            text += ", ";
        text += FormatArg(args[i], IsEnumParameter(function, i));
    }
    return text + ")";
}

GLCallRecorder::GLCallRecorder(Mode mode)
    : m_Mode(mode)
    , m_NextObject(0)
{
    // Added to the list before the table is installed, so a call entering the new table finds its
    // recorder. With recorders stacked, the table kept in m_Previous holds the same entry points,
    // and only the forwarding depth tells the recorders apart.
    gRecorders.push_back(this);
    m_Previous = SetGLFunctions(kRecordingFunctions);
}

GLCallRecorder::~GLCallRecorder()
{
    // Ending out of order would put back the wrong table and leave the list out of step with it.
    if (gRecorders.empty() || gRecorders.back() != this)
        Fail("recorders must end in reverse order of creation");
    SetGLFunctions(m_Previous);
    gRecorders.pop_back();
}

std::vector<std::string> GLCallRecorder::CallTexts() const
{
    std::vector<std::string> texts;
    texts.reserve(m_Calls.size());
    for (const GLCall& call : m_Calls)
        texts.push_back(call.Text());
    return texts;
}

std::string GLCallRecorder::Transcript() const
{
    std::string transcript;
    for (const GLCall& call : m_Calls)
        transcript += call.Text() + "\n";
    return transcript;
}

size_t GLCallRecorder::Count(const char* name) const
{
    size_t count = 0;
    // Names must match exactly: glGenFramebuffers does not count glGenFramebuffersOES.
    for (const GLCall& call : m_Calls)
        count += call.name == name ? 1 : 0;
    return count;
}

// Returns copies in call order, which stay usable after Clear or the end of the recorder.
std::vector<GLCall> GLCallRecorder::CallsNamed(const char* name) const
{
    std::vector<GLCall> calls;
    for (const GLCall& call : m_Calls)
    {
        if (call.name == name)
            calls.push_back(call);
    }
    return calls;
}

void GLCallRecorder::Clear()
{
    // Drops the calls alone. Fakes, excluded functions and the name counters stay, so names
    // generated later go on from the earlier ones.
    m_Calls.clear();
}

void GLCallRecorder::FakeString(GLenum name, const char* value)
{
    const char* stored = nullptr;
    if (value != nullptr)
    {
        FakeStringStore().push_back(value);
        stored = FakeStringStore().back().c_str();
    }
    // A second fake for the same name replaces the first, whose text stays in the store for
    // callers still holding it.
    m_FakeStrings[name] = stored;
}

void GLCallRecorder::FakeInteger(GLenum pname, std::vector<GLint> values)
{
    // The number of values decides how many glGetIntegerv writes, so it should match what GL
    // returns for that name, such as four for GL_VIEWPORT.
    m_FakeIntegers[pname] = std::move(values);
}

void GLCallRecorder::FakeFloat(GLenum pname, std::vector<GLfloat> values)
{
    m_FakeFloats[pname] = std::move(values);
}

bool GLCallRecorder::DontForward(const char* name)
{
    // An unknown name is reported by false and changes nothing. An excluded call is still recorded
    // and gets the standalone answer.
    int function = FindGLFunction(name);
    if (function < 0)
        return false;
    m_NotForwarded.insert(function);
    return true;
}
