#pragma once
// The audio kit as the engine calls it: the system, sounds, channels,
// channel groups, DSP units and 3D reverbs, with the kit's numbering of
// results, modes, sound types and formats. The mixing is OpenAL Soft's,
// rendered through its loopback device; decoding is libsndfile's. No
// library type crosses this header.
//
// Rules of this kit that callers see:
// - Output: float samples at 48,000 Hz in the layout of the speaker mode
//   init started with (mono 1 channel; raw, stereo and the matrix mode 2;
//   quad 4; the five-speaker and 5.1 modes 6; 7.1 8). The samples are
//   rendered when the simulated device asks (AudioOutput.h) or, with a
//   realtime mixer, ahead of the wall clock. The DSP clock is the count of
//   samples rendered.
// - Channels start paused. A start at a DSP-clock time (setDelay with
//   FMOD_DELAYTYPE_DSPCLOCK_START) lands on its sample. A handle carries a
//   generation: a channel that was stopped, ended or taken by a later
//   playSound answers FMOD_ERR_INVALID_HANDLE from then on. Each playSound
//   keeps a 16-byte handle record until the system is released.
// - Channel groups: a channel plays under the master group until it is
//   given another group. A group made by createChannelGroup mixes straight
//   into the output beside the master group until addGroup hangs it under
//   one; a group's volume and units reach only the channels and groups
//   under it, so the master group's volume does not reach a group beside it.
// - Streams and compressed samples decode on the kit's stream thread ahead
//   of the render; the render takes their blocks in order and waits for one
//   it needs, so a run renders the same samples however the threads run.
// - A frequency of 0 or below holds the channel silent at its position:
//   the kit plays no sound backwards.
// - 3D, computed in update: each 3D channel's distance to listener 0 goes
//   through the installed roll-off callback; the source's gain is that
//   factor times the channel's and its groups' volumes (negative factors
//   count as 0). The sound comes from the direction that blends the 2D pan
//   direction (pan -1 full left, 0 ahead, 1 full right) with the 3D
//   direction seen from listener 0, by the channel's 3D pan level (0 all
//   2D, 1 all 3D). The spread (0 ... 360 degrees) widens the source: 360
//   is heard from everywhere. Doppler: the pitch is multiplied by
//   (343 - s*vl) / (343 - s*vs), where vl and vs are the listener's and the
//   channel's velocities along the line from the channel to the listener
//   and s the system's Doppler scale times the channel's Doppler level; the
//   denominator is kept at 1 or more.
// - Low-pass (DSP type 3) and high-pass (5) units act on a channel's direct
//   path as one band-pass shelf: its high gain (at 5,000 Hz) and low gain
//   (at 250 Hz) are the products over the filter units on the channel's
//   path (its groups' chains, up to the group at the top of its tree) of a second-order
//   response with the unit's cutoff and resonance, clamped to 0 ... 1.
// - Echo (6), distortion (8), chorus (12) and SFX reverb (18) units run in
//   auxiliary effect slots side by side, not one after another: each channel
//   on a unit's path sends to its slot with the unit's wet level, through
//   the filter units before it in processing order, and its direct path
//   carries the product of the effect units' dry levels (distortion
//   replaces the sound: its dry level is 0). addDSP appends to the
//   processing order: the first unit added processes first. A bypassed unit
//   drops out. The echo's delay is held to 0.207 s; the chorus to delays of
//   16 ms, rates of 10 Hz and one voice, with the mean of its three wet
//   mixes. A path needing more sends than the device grants drops the last
//   units and answers FMOD_ERR_TOOMANYSENDS from addDSP.
// - A 3D reverb weighs each 3D channel's send by listener 0's distance to
//   it: 1 within the minimum distance, falling linearly to 0 at the maximum.
// - Parameters that are not finite (NaN, infinite) are refused with
//   FMOD_ERR_INVALID_PARAM and the previous value is kept.
// - Wave data: a channel group's is the last rendered output (every group
//   reports the mix); a channel's its decoded samples at its position
//   times its volume. Spectra: the kit's FFT over the wave data, lengths of
//   64 ... 8192 (powers of two), windows by FMOD_DSP_FFT_WINDOW.
#include <cstddef>
#include <cstdint>

typedef int FMOD_RESULT;
enum
{
    FMOD_OK = 0,
    FMOD_ERR_FILE_COULDNOTSEEK = 20,
    FMOD_ERR_FILE_EOF = 22,
    FMOD_ERR_FILE_NOTFOUND = 23,
    FMOD_ERR_FORMAT = 25,
    FMOD_ERR_INITIALIZATION = 32,
    FMOD_ERR_INITIALIZED = 33,
    FMOD_ERR_INVALID_HANDLE = 36,
    FMOD_ERR_INVALID_PARAM = 37,
    FMOD_ERR_MEMORY = 43,
    FMOD_ERR_NOTREADY = 56,
    FMOD_ERR_OUTPUT_INIT = 60,
    FMOD_ERR_UNSUPPORTED = 71,
    FMOD_ERR_TOOMANYSENDS = 99,
};
// The kit's text for a result code; "Unknown error." for a code it does not know.
const char* FMOD_ErrorString(FMOD_RESULT result);

typedef unsigned int FMOD_MODE;
enum : unsigned int
{
    FMOD_LOOP_OFF = 0x1,
    FMOD_LOOP_NORMAL = 0x2,
    FMOD_2D = 0x8,
    FMOD_3D = 0x10,
    FMOD_SOFTWARE = 0x40,
    FMOD_CREATESTREAM = 0x80,
    FMOD_CREATESAMPLE = 0x100,
    FMOD_CREATECOMPRESSEDSAMPLE = 0x200,
    FMOD_OPENUSER = 0x400,
    FMOD_OPENMEMORY = 0x800,
    FMOD_OPENRAW = 0x1000,
    FMOD_MPEGSEARCH = 0x8000,
    FMOD_IGNORETAGS = 0x2000000,
    FMOD_3D_CUSTOMROLLOFF = 0x4000000,
};

// Sound types (the numbers clips store).
enum
{
    FMOD_SOUND_TYPE_UNKNOWN = 0,
    FMOD_SOUND_TYPE_AIFF = 2,
    FMOD_SOUND_TYPE_GCADPCM = 9,
    FMOD_SOUND_TYPE_IT = 10,
    FMOD_SOUND_TYPE_MOD = 12,
    FMOD_SOUND_TYPE_MPEG = 13,
    FMOD_SOUND_TYPE_OGGVORBIS = 14,
    FMOD_SOUND_TYPE_RAW = 16,
    FMOD_SOUND_TYPE_S3M = 17,
    FMOD_SOUND_TYPE_WAV = 20,
    FMOD_SOUND_TYPE_XM = 21,
    FMOD_SOUND_TYPE_XMA = 22,
    FMOD_SOUND_TYPE_AUDIOQUEUE = 24,
};

enum
{
    FMOD_SOUND_FORMAT_NONE = 0,
    FMOD_SOUND_FORMAT_PCM8 = 1,
    FMOD_SOUND_FORMAT_PCM16 = 2,
    FMOD_SOUND_FORMAT_PCM24 = 3,
    FMOD_SOUND_FORMAT_PCM32 = 4,
    FMOD_SOUND_FORMAT_PCMFLOAT = 5,
};

typedef unsigned int FMOD_TIMEUNIT;
enum : unsigned int
{
    FMOD_TIMEUNIT_MS = 1,
    FMOD_TIMEUNIT_PCM = 2,
    FMOD_TIMEUNIT_PCMBYTES = 4,
    FMOD_TIMEUNIT_RAWBYTES = 8,
};

enum
{
    FMOD_OUTPUTTYPE_AUTODETECT = 0,
    FMOD_OUTPUTTYPE_UNKNOWN = 1,
    FMOD_OUTPUTTYPE_NOSOUND = 2,
};

typedef int FMOD_SPEAKERMODE;
enum
{
    FMOD_SPEAKERMODE_RAW = 0,
    FMOD_SPEAKERMODE_MONO = 1,
    FMOD_SPEAKERMODE_STEREO = 2,
    FMOD_SPEAKERMODE_QUAD = 3,
    FMOD_SPEAKERMODE_SURROUND = 4,
    FMOD_SPEAKERMODE_5POINT1 = 5,
    FMOD_SPEAKERMODE_7POINT1 = 6,
    FMOD_SPEAKERMODE_PROLOGIC = 7,
};
// Output channels of a speaker mode (2 for an unknown one).
int FMOD_SpeakerModeChannels(FMOD_SPEAKERMODE mode);

typedef unsigned int FMOD_CAPS;
enum : unsigned int
{
    FMOD_CAPS_NONE = 0,
    FMOD_CAPS_HARDWARE = 0x1,
    FMOD_CAPS_OUTPUT_MULTICHANNEL = 0x4,
};

enum
{
    FMOD_DELAYTYPE_END_MS = 0,
    FMOD_DELAYTYPE_DSPCLOCK_START = 1,
    FMOD_DELAYTYPE_DSPCLOCK_END = 2,
};

typedef int FMOD_DSP_TYPE;
enum
{
    FMOD_DSP_TYPE_UNKNOWN = 0,
    FMOD_DSP_TYPE_LOWPASS = 3,
    FMOD_DSP_TYPE_HIGHPASS = 5,
    FMOD_DSP_TYPE_ECHO = 6,
    FMOD_DSP_TYPE_DISTORTION = 8,
    FMOD_DSP_TYPE_CHORUS = 12,
    FMOD_DSP_TYPE_SFXREVERB = 18,
};

// Windows of getSpectrum; any other value is rectangular.
enum
{
    FMOD_DSP_FFT_WINDOW_RECT = 0,
    FMOD_DSP_FFT_WINDOW_TRIANGLE = 1,
    FMOD_DSP_FFT_WINDOW_HAMMING = 2,
    FMOD_DSP_FFT_WINDOW_HANNING = 3,
    FMOD_DSP_FFT_WINDOW_BLACKMAN = 4,
    FMOD_DSP_FFT_WINDOW_BLACKMANHARRIS = 5,
};

typedef int FMOD_SYSTEM_CALLBACKTYPE;
enum
{
    FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0,
};

typedef unsigned int FMOD_INITFLAGS;

struct FMOD_VECTOR
{
    float x, y, z;
};

namespace FMOD
{
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class Reverb;
} // namespace FMOD

typedef FMOD_RESULT (*FMOD_SYSTEM_CALLBACK)(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void* commandData1,
                                           void* commandData2);
// The volume factor of a 3D channel at a distance; called by update on its thread.
typedef float (*FMOD_3D_ROLLOFFCALLBACK)(FMOD::Channel* channel, float distance);

// User file callbacks: name as given to createSound, out size, out handle,
// out user data; the results are the kit's (FMOD_ERR_FILE_EOF at the end).
typedef FMOD_RESULT (*FMOD_FILE_OPENCALLBACK)(const char* name, int unicode, unsigned int* filesize, void** handle,
                                             void** userdata);
typedef FMOD_RESULT (*FMOD_FILE_CLOSECALLBACK)(void* handle, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_READCALLBACK)(void* handle, void* buffer, unsigned int sizebytes,
                                             unsigned int* bytesread, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_SEEKCALLBACK)(void* handle, unsigned int pos, void* userdata);

// The create-info record. cbsize holds the record's size in the kit's
// published layout, 124 bytes (its fields are wider here on a 64-bit
// machine); createSound refuses any other value with FMOD_ERR_INVALID_PARAM.
enum { FMOD_CREATESOUNDEXINFO_SIZE = 124 };
struct FMOD_CREATESOUNDEXINFO
{
    int cbsize;
    unsigned int length;           // bytes of memory, or of the file range
    unsigned int fileoffset;       // start of the file range
    int numchannels;               // raw sounds
    int defaultfrequency;          // raw sounds
    int format;                    // raw sounds: FMOD_SOUND_FORMAT
    unsigned int decodebuffersize; // samples a stream decodes at a time (0: the kit's)
    void* userdata;                // handed to the user file callbacks
    int suggestedsoundtype;        // 0: found from the bytes
    FMOD_FILE_OPENCALLBACK useropen;
    FMOD_FILE_CLOSECALLBACK userclose;
    FMOD_FILE_READCALLBACK userread;
    FMOD_FILE_SEEKCALLBACK userseek;
    // The audio-queue codec's policy (the last field of the record): read
    // only with FMOD_SOUND_TYPE_AUDIOQUEUE, which this kit does not decode.
    unsigned int* audioqueuepolicy;
};

// A 3D reverb's properties: 31 words in the kit's order. Levels in
// millibels, times in seconds, frequencies in Hz, diffusion and density in
// percent.
struct FMOD_REVERB_PROPERTIES
{
    int Instance;
    int Environment;
    float EnvSize;
    float EnvDiffusion;
    int Room;
    int RoomHF;
    int RoomLF;
    float DecayTime;
    float DecayHFRatio;
    float DecayLFRatio;
    int Reflections;
    float ReflectionsDelay;
    float ReflectionsPan[3];
    int Reverb;
    float ReverbDelay;
    float ReverbPan[3];
    float EchoTime;
    float EchoDepth;
    float ModulationTime;
    float ModulationDepth;
    float AirAbsorptionHF;
    float HFReference;
    float LFReference;
    float RoomRolloffFactor;
    float Diffusion;
    float Density;
    unsigned int Flags;
};
static_assert(sizeof(FMOD_REVERB_PROPERTIES) == 31 * 4, "31 words");

FMOD_RESULT FMOD_Debug_SetLevel(unsigned int level);
FMOD_RESULT FMOD_System_Create(FMOD::System** system);

namespace FMOD
{
struct SystemState;
struct ChannelRecord;

class System
{
public:
    FMOD_RESULT release();
    FMOD_RESULT setOutput(int output);
    FMOD_RESULT getOutput(int* output);
    FMOD_RESULT getNumDrivers(int* numdrivers);
    FMOD_RESULT getDriver(int* driver);
    FMOD_RESULT setDriver(int driver);
    FMOD_RESULT getDriverCaps(int id, FMOD_CAPS* caps, int* minfrequency, int* maxfrequency,
                              FMOD_SPEAKERMODE* controlpanelspeakermode);
    FMOD_RESULT setSpeakerMode(FMOD_SPEAKERMODE mode);
    FMOD_RESULT getSpeakerMode(FMOD_SPEAKERMODE* mode);
    FMOD_RESULT setDSPBufferSize(unsigned int bufferlength, int numbuffers);
    FMOD_RESULT setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT unit);
    // extradriverdata: the device's audio-session record (8 bytes), kept.
    FMOD_RESULT init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata);
    FMOD_RESULT close();
    FMOD_RESULT update();
    FMOD_RESULT setCallback(FMOD_SYSTEM_CALLBACK callback);
    FMOD_RESULT set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback);
    FMOD_RESULT set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    FMOD_RESULT get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale);
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                        const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
    FMOD_RESULT get3DListenerAttributes(int listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel, FMOD_VECTOR* forward,
                                        FMOD_VECTOR* up);
    // The DSP lock holds the renderer: no sample is rendered while it is held.
    FMOD_RESULT lockDSP();
    FMOD_RESULT unlockDSP();
    FMOD_RESULT getDSPClock(unsigned int* hi, unsigned int* lo);
    FMOD_RESULT getSoftwareFormat(int* samplerate, int* format, int* numoutputchannels, int* maxinputchannels,
                                  int* resamplemethod, int* bits);
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** group);
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** group);
    // name_or_data: a path, the encoded bytes (FMOD_OPENMEMORY) or the
    // name handed to the user open callback.
    FMOD_RESULT createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    // channelid -1: any free channel; beyond them the lowest-priority one is taken.
    FMOD_RESULT playSound(int channelid, Sound* sound, bool paused, Channel** channel);
    FMOD_RESULT createDSPByType(FMOD_DSP_TYPE type, DSP** dsp);
    FMOD_RESULT createReverb(Reverb** reverb);
    FMOD_RESULT getChannelsPlaying(int* channels);

    SystemState* state() const { return m_State; }

private:
    friend FMOD_RESULT(::FMOD_System_Create)(System** system);
    System();
    ~System();
    SystemState* m_State;
};

class Sound
{
public:
    FMOD_RESULT release();
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT getLength(unsigned int* length, FMOD_TIMEUNIT unit);
    // type: the sound type; bits: 16 for decoded sounds.
    FMOD_RESULT getFormat(int* type, int* format, int* channels, int* bits);
    FMOD_RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
};

class Channel
{
public:
    FMOD_RESULT stop();
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT isPlaying(bool* isplaying);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setFrequency(float frequency);
    FMOD_RESULT getFrequency(float* frequency);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT getPan(float* pan);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT getPriority(int* priority);
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT setChannelGroup(ChannelGroup* group);
    FMOD_RESULT getChannelGroup(ChannelGroup** group);
    FMOD_RESULT setDelay(int delaytype, unsigned int delayhi, unsigned int delaylo);
    FMOD_RESULT getDelay(int delaytype, unsigned int* delayhi, unsigned int* delaylo);
    FMOD_RESULT setPosition(unsigned int position, FMOD_TIMEUNIT unit);
    FMOD_RESULT getPosition(unsigned int* position, FMOD_TIMEUNIT unit);
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel);
    FMOD_RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
    FMOD_RESULT get3DMinMaxDistance(float* mindistance, float* maxdistance);
    FMOD_RESULT set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume);
    FMOD_RESULT get3DConeSettings(float* insideconeangle, float* outsideconeangle, float* outsidevolume);
    FMOD_RESULT set3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT get3DPanLevel(float* level);
    FMOD_RESULT set3DSpread(float angle);
    FMOD_RESULT get3DSpread(float* angle);
    FMOD_RESULT set3DDopplerLevel(float level);
    FMOD_RESULT get3DDopplerLevel(float* level);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
    FMOD_RESULT getCurrentSound(Sound** sound);
    FMOD_RESULT getWaveData(float* wavearray, int numvalues, int channeloffset);
    FMOD_RESULT getSpectrum(float* spectrumarray, int numvalues, int channeloffset, int windowtype);

private:
    friend struct SystemState;
    Channel(SystemState* system, int slot, uint32_t generation) : m_System(system), m_Slot(slot), m_Generation(generation) {}
    SystemState* m_System;
    int m_Slot;
    uint32_t m_Generation;
};

class ChannelGroup
{
public:
    FMOD_RESULT release();
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT addGroup(ChannelGroup* group);
    FMOD_RESULT getParentGroup(ChannelGroup** group);
    // Appends the unit to the group's processing order.
    FMOD_RESULT addDSP(DSP* dsp, void* connection);
    FMOD_RESULT getNumDSPs(int* count);
    FMOD_RESULT getWaveData(float* wavearray, int numvalues, int channeloffset);
    FMOD_RESULT getSpectrum(float* spectrumarray, int numvalues, int channeloffset, int windowtype);
};

class DSP
{
public:
    FMOD_RESULT release();
    // Disconnects the unit from the group that holds it.
    FMOD_RESULT remove();
    FMOD_RESULT setBypass(bool bypass);
    FMOD_RESULT getBypass(bool* bypass);
    FMOD_RESULT setParameter(int index, float value);
    FMOD_RESULT getParameter(int index, float* value);
    FMOD_RESULT getType(FMOD_DSP_TYPE* type);
};

class Reverb
{
public:
    FMOD_RESULT release();
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance);
    FMOD_RESULT setProperties(const FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT getProperties(FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT getActive(bool* active);
};
} // namespace FMOD
