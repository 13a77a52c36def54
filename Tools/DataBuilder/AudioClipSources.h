#pragma once
// The sound a described AudioClip is made from, generated at build time and
// encoded with libsndfile (here only, as the font is rendered here only):
//     source = (kind, frequency, seconds, rate, channels, level, format [, end frequency])
// kind "sine", "square", "saw", "chirp" (frequency to end frequency),
// "click" (frequency clicks a second) or "noise" (a fixed seed); format
// "wav", "aiff", "ogg" or "mp3", which also sets m_Type. The encoded bytes
// are the clip's m_AudioData.
#include <string>

#include "Tools/DataBuilder/BundleDescription.h"

class AudioClip;

bool IsAudioClipSourceField(const FieldAssignment& field);
// Nothing when the description names no source; false with the reason otherwise.
bool FillAudioClipFromSource(AudioClip& clip, const ObjectDescription& description, std::string& reason, int& line);
