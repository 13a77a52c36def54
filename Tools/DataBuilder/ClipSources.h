#pragma once
// Where the bundle's animation clips come from: a small text form in
// Content/ or a generated clip, filled into an AnimationClip through its
// own SetCurve and AddEvent.
//
// The text form, one statement a line (strings in double quotes, with the
// escapes \" \\ \n and \t):
//
//     # a comment runs to the end of the line
//     samplerate 30                 frames per second (60 when left out)
//     wrapmode 2                    the clip's WrapMode number (0)
//     bounds 0 1 0  1 1 1           local bounds: centre, then extent
//     compressed                    rotation curves are stored compressed
//     rotation "Arm"                a curve of the path, then its key rows:
//       0   0 0 0 1                 time, x y z w [in-slope x y z w, out-slope x y z w]
//     position ""                   time, x y z [in x y z, out x y z]
//     scale "Arm/Hand"              time, x y z [in x y z, out x y z]
//     float "Arm" 23 "m_Enabled"    path, class ID (a component class, or 21 for
//                                   the renderer's materials), attribute; time, value [in, out]
//     event 0.5 "OnStep" string="left" float=1 int=2 options=0
//     turn "" 0 1 0 2               generated: a full turn of the path about the
//                                   axis over the seconds
//     bob "" 0 0 0 0.5 1            generated: the path's position from the base
//                                   position up by the height and back, over the seconds
//     pulse "" 1 0.2 1              generated: the path's uniform scale from the base
//                                   scale up by the amount and back, over the seconds
//
// Keys go in increasing time. A key without slopes takes, per component,
// the slopes SmoothTangents gives it (weight 0) among its curve's keys;
// slopes may be inf (a step). Transform curves are merged component by
// component as a script's SetCurve merges them.
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"

struct ClipSourceKey
{
    float time = 0.0f;
    float value[4] = { 0, 0, 0, 0 };
    bool hasSlopes = false;
    float inSlope[4] = { 0, 0, 0, 0 };
    float outSlope[4] = { 0, 0, 0, 0 };
};

struct ClipSourceCurve
{
    enum Kind
    {
        kRotation,
        kPosition,
        kScale,
        kFloat,
    };
    Kind kind = kFloat;
    std::string path;
    // Float curves only.
    int classID = 0;
    std::string attribute;
    std::vector<ClipSourceKey> keys;
    int line = 0;
};

struct ClipSource
{
    float sampleRate = 60.0f;
    int wrapMode = 0;
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    bool compressed = false;
    std::vector<ClipSourceCurve> curves;
    std::vector<AnimationEvent> events;
};

// On failure *error is "<source>:<line>: <reason>".
bool ParseClipSource(const std::string& text, const std::string& sourceName, ClipSource& clip, std::string* error);
bool ReadClipSourceFile(const std::string& path, ClipSource& clip, std::string* error);

// The generated clips by name, with their default measures: "turn" (about
// the vertical axis every 2 s, looping), "bob" (0.5 up and back over 1 s,
// looping) and "pulse" (a fifth larger and back over 1 s, looping). False
// for any other name.
bool MakeGeneratedClip(const std::string& name, ClipSource& clip);

// The clip takes the source's settings, curves and events. False with the
// reason when a curve cannot go in (a class that is no component, a script
// curve, which needs a script asset, or rotation keys a compressed clip
// cannot hold).
bool FillClipFromSource(const ClipSource& source, AnimationClip& clip, std::string* error);

// Whether a clip read back from what the builder wrote holds the source's
// curves and events: exactly, or for the rotation curves of a compressed
// clip within the compressed form's bounds (key times truncated to 0.01 s
// from the earliest time below 0, values within 0.02, slopes within one
// quantisation step). False with the first difference.
bool ClipHoldsSource(const ClipSource& source, AnimationClip& clip, std::string* difference);
