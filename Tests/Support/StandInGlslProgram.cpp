/*
 * Builds a program of GLSL type from its source text alone, by searching the text and without
 * compiling it.
 */
#include "Tests/Support/StandInGlslProgram.h"

#include <sstream>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"

namespace
{
class StandInGlslProgram : public GpuProgramGL
{
public:
    explicit StandInGlslProgram(const std::string& source) : GpuProgramGL(source)
    {
        m_ProgramType = kGpuProgramGLSL;
        // The whole text is searched, so an "#error" in a branch that is not active counts too.
        m_NotSupported = source.find("#error") != std::string::npos;
        std::istringstream lines(source);
        std::string line;
        int unit = 0;
        const std::string prefix = "uniform sampler2D ";
        // The prefix must start the line, so an indented declaration is passed over; the first
        // match gets unit 0, the next unit 1.
        while (std::getline(lines, line))
            if (line.compare(0, prefix.size(), prefix) == 0)
                m_Params.AddTextureParam(unit++, line.substr(prefix.size(), line.find(';') - prefix.size()).c_str(), kTexDim2D);
    }
    void ApplyDeviceHook() override {}
    const GpuProgramParameters* GetParams() const override { return &m_Params; }

private:
    GpuProgramParameters m_Params;
};
} // namespace

GpuProgram* MakeStandInGlslProgram(const std::string& source)
{
    return new StandInGlslProgram(source);
}
