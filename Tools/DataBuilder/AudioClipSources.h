#pragma once
// The sound a described AudioClip is made from, generated at build time and
// encoded with libsndfile (here only, as the font is rendered here only):
//     source = (kind, frequency, seconds, rate, channels, level, format [, end frequency [, fade seconds]])
//     source = ("tune", (note frequency, ...), note seconds, rate, channels, level, format)
// kind "sine" or "chirp" (both sweep from the frequency to the end
// frequency), "square", "saw", "click" (frequency clicks a second) or
// "noise" (a fixed seed); the fade takes the level down to nothing over the
// clip's last seconds. A tune plays a sine note per frequency (0 rests),
// each dying away. Format "wav", "aiff", "ogg" or "mp3", which also sets
// m_Type. The encoded bytes are the clip's m_AudioData.
#include <string>

#include "Tools/DataBuilder/BundleDescription.h"

class AudioClip;

bool IsAudioClipSourceField(const FieldAssignment& field);
// Nothing when the description names no source; false with the reason otherwise.
bool FillAudioClipFromSource(AudioClip& clip, const ObjectDescription& description, std::string& reason, int& line);
