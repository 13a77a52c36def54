#pragma once
// What the kit's tests reach and the player never uses: faults for any kit
// call, the drivers and caps the kit reports, the output rate, a trace of
// the calls made (with their arguments, the extra driver data among them)
// and the rendered blocks captured in process.
#include "Platform/Audio/AudioKit.h"

#include <string>
#include <vector>

// Every later call of that name ("System::init", "Channel::setVolume", ...)
// answers the result without doing anything, until cleared.
void AudioKitSetFault(const std::string& call, FMOD_RESULT result);
void AudioKitClearFaults();

// What getNumDrivers and getDriverCaps report (default: one driver, no
// caps, stereo).
void AudioKitSetDrivers(int count, FMOD_CAPS caps, FMOD_SPEAKERMODE controlPanelMode);
// The output rate of systems initialised from now on (default 48,000 Hz).
void AudioKitSetOutputRate(int rate);
// Back to the defaults above and off the wall clock; faults cleared, the
// trace emptied and off.
void AudioKitResetSeams();

// The trace: one line per kit call while recording, "Class::call args".
void AudioKitRecordCalls(bool record);
std::vector<std::string> AudioKitTakeCalls();

// Rendered output kept as it is rendered (interleaved floats), while on.
void AudioKitCaptureBlocks(bool capture);
std::vector<float> AudioKitTakeCapturedSamples();

// Renders `frames` samples of the system's mix into `out` (interleaved, in
// the system's channel count) and advances its DSP clock, as the device does
// on each tick.
FMOD_RESULT AudioKitRender(FMOD::System* system, float* out, unsigned int frames);
// The output channel count of an initialised system (0 when not initialised).
int AudioKitOutputChannels(FMOD::System* system);
