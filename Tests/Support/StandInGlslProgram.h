#pragma once
// A stand-in for "!!GLES" programs on devices without GL (the recording
// device): supported unless the text holds "#error"; its texture parameters
// are the "uniform sampler2D NAME;" lines, in order. Install it with
// SetGlslProgramFactory(&MakeStandInGlslProgram).
#include <string>

class GpuProgram;

GpuProgram* MakeStandInGlslProgram(const std::string& source);
