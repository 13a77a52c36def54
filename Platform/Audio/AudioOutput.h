#pragma once
// The device's audio output: on every display-link tick the device renders
// the samples of the kit's mix that bring the total to floor(clock x rate),
// whether the player runs its loop or is paused, and can write them to a
// 16-bit PCM WAV file. Before a system is initialised, and after it closes,
// the output renders silence so the file keeps the device's time.
#include <string>

namespace FMOD
{
class System;
}

// The system that renders (the last one initialised; cleared when it closes).
void AudioOutputSetSystem(FMOD::System* system);
FMOD::System* AudioOutputGetSystem();

// Starts writing the output to a WAV file (channel count fixed by the first
// samples written); false when the file cannot be created.
bool AudioOutputOpenWav(const std::string& path, std::string* error);
// Renders up to floor(seconds x the output rate) samples in total (48,000 Hz
// unless the kit's test seam asks for another).
void AudioOutputRenderTo(double seconds);
// Completes the WAV header and closes the file; safe to call twice.
void AudioOutputFinish();
// The first write to the WAV file that failed ("cannot write the audio file
// PATH (reason)"), "" while none did; from it on nothing more is written,
// and the header describes the whole frames the file holds, which last
// this long.
std::string AudioOutputError();
double AudioOutputWrittenSeconds();
// Forgets the count rendered (a new run starting at time 0), and with no
// file open the failure and length of the last one.
void AudioOutputReset();

// Realtime: a mixer thread renders ahead of the wall clock from now on (the
// refreshes then render nothing) and plays the mix through the default
// device when one opens; the WAV file gets what it renders. Stopped by
// AudioOutputFinish.
void AudioOutputStartRealtime();
// Whether the default output device opens (probed, then closed). A device
// that does not open is said once on the console and not probed again.
bool AudioOutputDefaultDeviceOpens();
