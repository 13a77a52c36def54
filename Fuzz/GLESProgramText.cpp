// Feeds arbitrary program text (the text after the "!!GLES" tag) to the
// functions that take it apart before anything reaches the GL: the section
// extraction and the fog patch of every fog mode, as a program's build and
// its fog variants run them. Checks that a section and its rest always put
// the text back together, and that a patched pair has its declarations
// first, the fog computed once after the position is written, and the
// colour output written exactly once, at the end of its first statement.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GLES20/GpuProgramsGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Fuzz/FuzzCheck.h"

namespace
{
const std::string kVertexHeader = "uniform highp vec4 _zorva_FogParams;\nvarying lowp float _zorva_FogVar;\n";
const std::string kFragmentHeader = "uniform lowp vec4 _zorva_FogColor;\nvarying lowp float _zorva_FogVar;\n";
const std::string kDeclaration = "lowp vec4 _patchFragColor;\n";
const std::string kPatchedColor = "_patchFragColor";

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size()))
        ++count;
    return count;
}

std::string CheckedSection(const std::string& text, const char* name, std::string& rest)
{
    const std::string section = ExtractSection(text, name, rest);
    const std::string directive = std::string("#ifdef ") + name;
    const size_t start = text.find(directive);
    if (section.empty() && rest == text)
        return section;
    // Found: the rest is the text with the directive, the section and its "#endif" cut out.
    FuzzCheck(start != std::string::npos);
    FuzzCheck(rest.size() == text.size() - directive.size() - section.size() - 6);
    FuzzCheck(rest.compare(0, start, text, 0, start) == 0);
    FuzzCheck(text.compare(start + directive.size(), section.size(), section) == 0);
    FuzzCheck(text.compare(start + directive.size() + section.size(), 6, "#endif") == 0);
    FuzzCheck(rest.compare(start, std::string::npos, text, start + directive.size() + section.size() + 6) == 0);
    return section;
}

size_t FogLineLength(int fogMode)
{
    switch (fogMode)
    {
    case kFogExp2:
        return std::string("  float _patchFog = _zorva_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n"
                           "  _zorva_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n").size();
    case kFogExp:
        return std::string("  float _patchFog = _zorva_FogParams.y * gl_Position.z;\n"
                           "  _zorva_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n").size();
    case kFogLinear:
        return std::string("  _zorva_FogVar = clamp (_zorva_FogParams.z * gl_Position.z + _zorva_FogParams.w, 0.0, 1.0);\n").size();
    default:
        return 0;
    }
}

void CheckPatch(const std::string& vertexText, const std::string& fragmentText, int fogMode)
{
    std::string vertex = vertexText;
    std::string fragment = fragmentText;
    if (!PatchProgramForFog(vertex, fragment, fogMode))
        return;

    // The vertex text: the declarations, the text, and the fog lines once,
    // after the statement that writes the position.
    FuzzCheck(FuzzStartsWith(vertex, kVertexHeader));
    FuzzCheck(vertex.size() == kVertexHeader.size() + vertexText.size() + FogLineLength(fogMode));
    const size_t position = vertexText.find("gl_Position");
    FuzzCheck(position != std::string::npos);
    FuzzCheck(vertex.compare(kVertexHeader.size(), position, vertexText, 0, position) == 0);

    // The fragment text: every use of the output goes through the
    // temporary, declared once before its first use; the output is written
    // once, from the temporary.
    const std::string output =
        fragmentText.find("gl_FragData[0]") != std::string::npos ? "gl_FragData[0]" : "gl_FragColor";
    const size_t uses = Count(fragmentText, output);
    FuzzCheck(uses >= 1);
    FuzzCheck(FuzzStartsWith(fragment, kFragmentHeader));
    FuzzCheck(Count(fragment, output) == 1);
    FuzzCheck(Count(fragment, kDeclaration) == 1 + Count(fragmentText, kDeclaration));
    const size_t declaration = fragment.find(kDeclaration, kFragmentHeader.size());
    const size_t firstUse = fragment.find(kPatchedColor, declaration + kDeclaration.size());
    const std::string finalWrite = output + " = _patchFragColor;\n";
    const size_t write = fragment.find(finalWrite);
    FuzzCheck(declaration != std::string::npos && firstUse != std::string::npos && write != std::string::npos);
    FuzzCheck(declaration < firstUse && firstUse < write);
    const std::string mixLine =
        "  _patchFragColor.rgb = mix (_zorva_FogColor.rgb, _patchFragColor.rgb, _zorva_FogVar); " + finalWrite;
    FuzzCheck(fragment.size() == kFragmentHeader.size() + fragmentText.size() +
                                     uses * (kPatchedColor.size() - output.size()) + kDeclaration.size() +
                                     mixLine.size());
    FuzzCheck(fragment.find(mixLine) != std::string::npos);
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte is a fog mode, any value; the rest the program text.
    const int anyMode = static_cast<int8_t>(data[0]);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    // As a program's build splits it: code outside both sections is shared.
    std::string afterVertex;
    const std::string vertexBody = CheckedSection(text, "VERTEX", afterVertex);
    std::string shared;
    const std::string fragmentBody = CheckedSection(afterVertex, "FRAGMENT", shared);
    const std::string vertexText = shared + vertexBody;
    const std::string fragmentText = shared + fragmentBody;

    for (int fogMode : { static_cast<int>(kFogLinear), static_cast<int>(kFogExp), static_cast<int>(kFogExp2), anyMode })
        CheckPatch(vertexText, fragmentText, fogMode);
    // The whole text as both halves, as a text without sections gives them.
    CheckPatch(text, text, anyMode);
    return 0;
}
