// Feeds arbitrary bytes to the shader-text parser for every renderer kind it
// distinguishes and checks what it promises: a refused text always leaves
// an error in the list, an accepted one holds only well-formed records, and
// the same text gives the same answer twice. The scanner alone must end
// within a token per byte. Token strings and records are freed on every
// path (LeakSanitizer); deep nesting ends in "memory exhausted", not in a
// stack overflow. Fuzz/ShaderParse.dict holds the language's keywords.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderParser.h"
#include "External/vorlex/Library/ShaderScanner.h"
#include "Fuzz/FuzzCheck.h"

namespace
{
void CheckRecords(const Vorlex::ParsedShader& shader)
{
    for (const auto& subShader : shader.subShaders)
    {
        FuzzCheck(subShader != nullptr && !subShader->passes.empty());
        for (const auto& pass : subShader->passes)
        {
            FuzzCheck(pass != nullptr);
            FuzzCheck(pass->kind >= Vorlex::kParserPassNormal && pass->kind <= Vorlex::kParserPassGrab);
            if (pass->kind != Vorlex::kParserPassNormal)
                continue;
            const Vorlex::ParserPass& normal = static_cast<const Vorlex::ParserPass&>(*pass);
            FuzzCheck(normal.programs[0] == nullptr);
            for (const auto& slot : normal.programs)
                if (slot)
                    for (const auto& program : *slot)
                        FuzzCheck(program != nullptr);
            const Vorlex::ParserChannelAssigns& channels = normal.state.channels;
            for (int target = 0; target < Vorlex::kParserChannelTargetCount; ++target)
                if (!(channels.targetMask & (1u << target)))
                    FuzzCheck(channels.sources[target] == -1);
        }
    }
    for (const Vorlex::ParserProperty& property : shader.properties)
        FuzzCheck(property.kind >= Vorlex::kParserPropertyColor && property.kind <= Vorlex::kParserPropertyTexture);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);

    // Each token takes at least one byte.
    {
        Vorlex::ShaderScanner scanner(nullptr);
        scanner.ScanFromString(text, size);
        Vorlex::ShaderToken token;
        size_t tokens = 0;
        while (scanner.NextToken(token) != 0)
            FuzzCheck(++tokens <= size);
    }

    // 0 and 8 keep one API's sub-programs, 5 none, 7 all.
    for (int renderer : {0, 5, 7, 8})
    {
        ShaderErrors errors;
        std::unique_ptr<Vorlex::ParsedShader> shader = Vorlex::ParseShaderText(text, size, renderer, errors);
        if (shader == nullptr)
            FuzzCheck(HasShaderErrors(errors));
        else
            CheckRecords(*shader);

        ShaderErrors again;
        std::unique_ptr<Vorlex::ParsedShader> second = Vorlex::ParseShaderText(text, size, renderer, again);
        FuzzCheck((shader == nullptr) == (second == nullptr));
        FuzzCheck(errors.GetEntries().size() == again.GetEntries().size());
    }

    // The registries the parser fills would grow from run to run.
    CleanupShaderLibrary();
    return 0;
}
