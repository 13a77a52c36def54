// The audio kit on its own: OpenAL Soft renders and libsndfile decodes
// underneath, and the tests hear the rendered blocks.
#include "Platform/Audio/AudioKit.h"
#include "Platform/Audio/AudioKitSeams.h"
#include "Platform/Audio/AudioOutput.h"
#include "Tests/Support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace audiotest;

namespace
{
// Most tones are made at this rate, and a system's default output rate is the same. One source
// sample then becomes one output sample, and the sample counts in the tests rely on that.
const int kRate = 48000;

// Holds one system per test, created but not started, so that a test can set seams, the speaker
// mode or the channel count first. A test calls Init, then MakeSound, then Start, and pulls the
// output with Render. The tests measure time in rendered frames and do not wait on a real clock.
class AudioKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The seams belong to the whole process and not to one system. They are cleared before the
        // create call so that a fault set elsewhere cannot answer for it.
        AudioKitResetSeams();
        ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when an ASSERT in SetUp failed, so the pointer may still
        // be null here.
        if (system != nullptr)
            system->release();
        AudioKitResetSeams();
    }

    // The speaker mode has to come before init, because a started system refuses it. A failed
    // ASSERT in here leaves this helper but not the test that called it.
    void Init(FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_STEREO, int channels = 100)
    {
        ASSERT_EQ(system->setSpeakerMode(mode), FMOD_OK);
        ASSERT_EQ(system->init(channels, 0, nullptr), FMOD_OK);
    }

    // Encodes the samples as a WAV image in memory and opens that image, so each sound also passes
    // through the decoder. Without FMOD_CREATESTREAM in the mode the result is a sample and not a
    // stream.
    FMOD::Sound* MakeSound(const std::vector<float>& samples, int channels, FMOD_MODE mode = FMOD_2D | FMOD_OPENMEMORY,
                           int rate = kRate)
    {
        // The image is kept in the fixture because the kit is handed a bare pointer to it. When
        // the outer vector grows it moves the inner ones, whose buffers stay where they are, so
        // pointers given out earlier remain valid.
        bytes.push_back(MakeWav(samples, channels, rate));
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = FMOD_CREATESOUNDEXINFO_SIZE;
        info.length = static_cast<unsigned int>(bytes.back().size());
        FMOD::Sound* sound = nullptr;
        // With FMOD_OPENMEMORY the first argument is the address of the data and not a file name,
        // and info.length is what bounds it.
        EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(bytes.back().data()), mode, &info, &sound), FMOD_OK);
        return sound;
    }

    // Renders `frames` and gives the interleaved output.
    std::vector<float> Render(unsigned int frames)
    {
        const int channels = AudioKitOutputChannels(system);
        // One float per channel and frame: 100 frames in stereo need 200 floats.
        std::vector<float> out(static_cast<size_t>(frames) * static_cast<size_t>(channels));
        EXPECT_EQ(AudioKitRender(system, out.data(), frames), FMOD_OK);
        return out;
    }

    // OpenAL moves a changed gain or direction over the next block it
    // renders: the tests measure after that block.
    void UpdateAndSettle()
    {
        EXPECT_EQ(system->update(), FMOD_OK);
        // These 1024 frames are thrown away, but they still use up the sound, about 21 ms at
        // 48000. A test that settles often needs a tone long enough to outlast them.
        Render(1024);
    }

    // Plays the sound paused, then releases it and updates, so the next Render begins with the
    // first sample of the sound. Tests that must set a delay, group or priority before anything is
    // heard call playSound themselves.
    FMOD::Channel* Start(FMOD::Sound* sound)
    {
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(-1, sound, true, &channel), FMOD_OK);
        EXPECT_EQ(channel->setPaused(false), FMOD_OK);
        EXPECT_EQ(system->update(), FMOD_OK);
        return channel;
    }

    FMOD::System* system = nullptr;
    // WAV images of the sounds made so far, oldest first. They live as long as the test, and
    // front() is the first sound made.
    std::vector<std::vector<uint8_t>> bytes;
};

TEST(AudioKitErrors, KnownCodesHaveTextsAndOthersAreUnknown)
{
    for (int code : { 20, 22, 25, 36, 37, 56 })
        EXPECT_STRNE(FMOD_ErrorString(code), "Unknown error.") << code;
    // The unknown codes are a negative one, a small positive one and one far above the known ones,
    // so a lookup has to cope with gaps as well as with both ends.
    for (int code : { -1, 1, 1000 })
        EXPECT_STREQ(FMOD_ErrorString(code), "Unknown error.") << code;
}

TEST_F(AudioKit, SpeakerModesRenderTheirChannelCounts)
{
    // The modes are given as plain numbers to cover the whole range from 0 to 7. Modes 0 and 7
    // fall to stereo, and modes 4 and 5 both give six channels.
    const struct
    {
        FMOD_SPEAKERMODE mode;
        int channels;
    } cases[] = { { 0, 2 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 4, 6 }, { 5, 6 }, { 6, 8 }, { 7, 2 } };
    for (const auto& c : cases)
    {
        // Each mode needs its own system, since the mode is fixed once init has run. The fixture's
        // system is not started in this test.
        FMOD::System* other = nullptr;
        ASSERT_EQ(FMOD_System_Create(&other), FMOD_OK);
        ASSERT_EQ(other->setSpeakerMode(c.mode), FMOD_OK);
        ASSERT_EQ(other->init(4, 0, nullptr), FMOD_OK) << c.mode;
        EXPECT_EQ(AudioKitOutputChannels(other), c.channels) << c.mode;
        int rate = 0, outputs = 0;
        other->getSoftwareFormat(&rate, nullptr, &outputs, nullptr, nullptr, nullptr);
        EXPECT_EQ(rate, 48000);
        EXPECT_EQ(outputs, c.channels);
        other->release();
    }
}

TEST_F(AudioKit, StartupStateAndSeams)
{
    // Settings that only count before init are refused after it.
    Init();
    EXPECT_EQ(system->init(100, 0, nullptr), FMOD_ERR_INITIALIZED);
    EXPECT_EQ(system->setSpeakerMode(FMOD_SPEAKERMODE_QUAD), FMOD_ERR_INITIALIZED);
    EXPECT_EQ(system->setDSPBufferSize(512, 4), FMOD_ERR_INITIALIZED);
    // A fault answers for the call by name until cleared.
    AudioKitSetFault("System::getNumDrivers", 43);
    // Starts at a value that no driver count can have, so the 1 expected below must have been
    // written by the call.
    int drivers = -1;
    EXPECT_EQ(system->getNumDrivers(&drivers), 43);
    AudioKitClearFaults();
    EXPECT_EQ(system->getNumDrivers(&drivers), FMOD_OK);
    EXPECT_EQ(drivers, 1);
    // The driver count is read at the time of the call: the system is already started, and its
    // answer still goes from 1 to 0.
    AudioKitSetDrivers(0, FMOD_CAPS_NONE, FMOD_SPEAKERMODE_QUAD);
    EXPECT_EQ(system->getNumDrivers(&drivers), FMOD_OK);
    EXPECT_EQ(drivers, 0);
    // The trace names calls with their arguments, the extra driver data among them.
    FMOD::System* other = nullptr;
    ASSERT_EQ(FMOD_System_Create(&other), FMOD_OK);
    // Recording starts after the create call, which makes init the first entry in the trace. The
    // extra bytes appear there as two-digit hex in memory order.
    AudioKitRecordCalls(true);
    unsigned char extra[8] = { 2, 0, 0, 0, 0, 1, 0, 0 };
    ASSERT_EQ(other->init(100, 0, extra), FMOD_OK);
    other->release();
    const std::vector<std::string> calls = AudioKitTakeCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "System::init 100 0 extra 02 00 00 00 00 01 00 00");
    // Captured blocks are the rendered ones, in order.
    AudioKitCaptureBlocks(true);
    // The two renders give 200 and 100 floats, and the capture must hold the same 300 in that
    // order, equal to the bit.
    const std::vector<float> first = Render(100), second = Render(50);
    std::vector<float> rendered = first;
    rendered.insert(rendered.end(), second.begin(), second.end());
    EXPECT_EQ(rendered, AudioKitTakeCapturedSamples());
    // The output rate of systems started from now on.
    AudioKitSetOutputRate(44100);
    FMOD::System* slower = nullptr;
    ASSERT_EQ(FMOD_System_Create(&slower), FMOD_OK);
    ASSERT_EQ(slower->init(4, 0, nullptr), FMOD_OK);
    int rate = 0;
    slower->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(44100, rate);
    slower->release();
}

TEST_F(AudioKit, TheDeviceOutputRendersUpToTheClockAndWritesItsFile)
{
    // Has to come before Init, because the rate seam counts for systems started after it is set.
    AudioKitSetOutputRate(44100);
    Init();
    FMOD::Sound* sound = MakeSound(Sine(441.0, 2.0, 1, 44100, 0.5f), 1, FMOD_2D | FMOD_OPENMEMORY, 44100);
    Start(sound);
    const std::string path = ::testing::TempDir() + "kit-output.wav";
    std::string error;
    // The device output keeps state outside the fixture, and its calls take no system. It is reset
    // here and again at the end so that nothing passes from one test to another.
    AudioOutputReset();
    ASSERT_TRUE(AudioOutputOpenWav(path, &error)) << error;
    // The total is floor(clock x rate); an earlier time renders nothing more.
    AudioOutputRenderTo(0.25);
    // At 44100 the first call brings the total to 11025 frames and this one to 22050. The next
    // asks for 0.3 s, which is 13230 frames and already passed, so the clock stays at 22050.
    AudioOutputRenderTo(0.5);
    AudioOutputRenderTo(0.3);
    unsigned int hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    EXPECT_EQ(22050u, lo);
    AudioOutputFinish();
    // Finishing twice must do no harm: the file is read back after the second call and still has
    // its exact length.
    AudioOutputFinish();
    Wav wav;
    ASSERT_TRUE(ReadWav(path, &wav, &error)) << error;
    EXPECT_EQ(44100, wav.rate);
    EXPECT_EQ(2, wav.channels);
    EXPECT_EQ(22050u, wav.Frames());
    EXPECT_NEAR(DominantFrequency(Channel(wav.samples, 2, 0, 1000), 44100, 300, 600), 441.0, 0.5);
    std::remove(path.c_str());
    AudioOutputReset();
}

TEST_F(AudioKit, SoundsOfEachSourceAndTheirFormats)
{
    Init();
    const std::vector<float> tone = Sine(440.0, 1.5, 1, 44100);
    FMOD::Sound* sound = MakeSound(tone, 1, FMOD_2D | FMOD_OPENMEMORY, 44100);
    ASSERT_NE(sound, nullptr);
    unsigned int ms = 0, pcm = 0;
    sound->getLength(&ms, FMOD_TIMEUNIT_MS);
    sound->getLength(&pcm, FMOD_TIMEUNIT_PCM);
    // Length is counted at the sound's own rate and not at the output's: 1.5 s x 44100 is 66150
    // samples, where 48000 would give 72000.
    EXPECT_EQ(ms, 1500u);
    EXPECT_EQ(pcm, 66150u);
    int type = 0, channels = 0, bits = 0;
    float frequency = 0;
    sound->getFormat(&type, nullptr, &channels, &bits);
    sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, FMOD_SOUND_TYPE_WAV);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(frequency, 44100.0f);

    // Raw PCM takes its layout from the create-info.
    std::vector<int16_t> raw(4800, 1000);
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = FMOD_CREATESOUNDEXINFO_SIZE;
    // The length is in bytes: 4800 values of 2 bytes are 9600. Split over two channels they make
    // the 2400 frames expected below.
    info.length = static_cast<unsigned int>(raw.size() * 2);
    info.format = FMOD_SOUND_FORMAT_PCM16;
    info.numchannels = 2;
    info.defaultfrequency = 24000;
    info.suggestedsoundtype = FMOD_SOUND_TYPE_RAW;
    FMOD::Sound* rawSound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(raw.data()), FMOD_OPENMEMORY | FMOD_OPENRAW, &info,
                                  &rawSound),
              FMOD_OK);
    rawSound->getLength(&pcm, FMOD_TIMEUNIT_PCM);
    rawSound->getFormat(nullptr, nullptr, &channels, nullptr);
    EXPECT_EQ(pcm, 2400u);
    EXPECT_EQ(channels, 2);

    // A byte range of a file: the sound sits after 13 bytes of something else.
    const std::string path = ::testing::TempDir() + "kit-range.bin";
    {
        // The inner block closes the stream, which flushes the file before createSound opens it.
        std::ofstream file(path, std::ios::binary);
        file << "not a sound..";
        file.write(reinterpret_cast<const char*>(bytes.front().data()), static_cast<std::streamsize>(bytes.front().size()));
        file << "trailing bytes";
    }
    FMOD_CREATESOUNDEXINFO range = {};
    range.cbsize = FMOD_CREATESOUNDEXINFO_SIZE;
    range.fileoffset = 13;
    // The length ends the range just before the trailing bytes, while fileoffset skips the 13
    // characters written in front.
    range.length = static_cast<unsigned int>(bytes.front().size());
    FMOD::Sound* ranged = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), FMOD_CREATESTREAM | FMOD_2D, &range, &ranged), FMOD_OK);
    ranged->getLength(&ms, FMOD_TIMEUNIT_MS);
    EXPECT_EQ(ms, 1500u);
    std::remove(path.c_str());
}

TEST_F(AudioKit, SoundsThatCannotBeMade)
{
    Init();
    const std::vector<uint8_t> wav = MakeWav(Sine(440.0, 0.1, 1, kRate), 1, kRate);
    const std::vector<uint8_t> garbage(1000, 0x5a);
    // The first four rows hold a good WAV under a wrong suggested type, so the type is binding and
    // not a mere hint. The fifth is no sound at all. The last has the right type but a structure
    // size the kit does not accept, which is a parameter error and not a format error.
    const struct
    {
        const std::vector<uint8_t>* bytes;
        int cbsize;
        int type;
        FMOD_RESULT expected;
    } cases[] = {
        { &wav, FMOD_CREATESOUNDEXINFO_SIZE, FMOD_SOUND_TYPE_AUDIOQUEUE, FMOD_ERR_FORMAT },
        { &wav, FMOD_CREATESOUNDEXINFO_SIZE, FMOD_SOUND_TYPE_IT, FMOD_ERR_FORMAT },
        { &wav, FMOD_CREATESOUNDEXINFO_SIZE, FMOD_SOUND_TYPE_XMA, FMOD_ERR_FORMAT },
        { &wav, FMOD_CREATESOUNDEXINFO_SIZE, FMOD_SOUND_TYPE_OGGVORBIS, FMOD_ERR_FORMAT },
        { &garbage, FMOD_CREATESOUNDEXINFO_SIZE, 0, FMOD_ERR_FORMAT },
        { &wav, 120, FMOD_SOUND_TYPE_WAV, FMOD_ERR_INVALID_PARAM },
    };
    for (const auto& c : cases)
    {
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = c.cbsize;
        info.length = static_cast<unsigned int>(c.bytes->size());
        info.suggestedsoundtype = c.type;
        // Starts as a non-null dummy, so finding null afterwards proves that a failed createSound
        // clears the caller's pointer.
        FMOD::Sound* sound = reinterpret_cast<FMOD::Sound*>(1);
        EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(c.bytes->data()), FMOD_OPENMEMORY, &info, &sound),
                  c.expected)
            << c.type;
        EXPECT_EQ(sound, nullptr);
    }
    FMOD::Sound* missing = nullptr;
    EXPECT_EQ(system->createSound("/nonexistent/kit-sound.wav", FMOD_CREATESTREAM, nullptr, &missing),
              FMOD_ERR_FILE_NOTFOUND);
}

TEST_F(AudioKit, ToneRendersAtItsFrequencyAndLevel)
{
    Init();
    // Two seconds are 96000 frames. The renders and settling below use 50848 of them, so the tone
    // cannot run out and pass for a drop in level.
    FMOD::Sound* sound = MakeSound(Sine(440.0, 2.0, 1, kRate, 0.5f), 1);
    FMOD::Channel* channel = Start(sound);
    const std::vector<float> out = Render(24000);
    const std::vector<float> left = Channel(out, 2, 0), right = Channel(out, 2, 1);
    EXPECT_NEAR(DominantFrequency(left, kRate, 300, 600), 440.0, 0.5);
    // Centred: both sides alike.
    EXPECT_NEAR(Decibels(Rms(left) / Rms(right)), 0.0, 0.01);
    // Guards the ratios: two nearly silent sides would also compare as alike.
    EXPECT_GT(Rms(left), 0.1);

    // Half the volume is 6.02 dB less.
    channel->setVolume(0.5f);
    UpdateAndSettle();
    const std::vector<float> half = Render(24000);
    EXPECT_NEAR(Decibels(Rms(Channel(half, 2, 0)) / Rms(left)), -6.02, 0.05);
    // Groups multiply in.
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    master->setVolume(0.0f);
    UpdateAndSettle();
    // The channel still has half volume, but the factors multiply and 0.5 x 0 is 0. The test
    // therefore asks for exact silence and not just a low level.
    EXPECT_EQ(Rms(Render(800)), 0.0);
}

TEST_F(AudioKit, ChannelStatesAndHandles)
{
    // A pool of two channels, so that the third playSound further down has to take one from a
    // sound that holds it.
    Init(FMOD_SPEAKERMODE_STEREO, 2);
    FMOD::Sound* sound = MakeSound(Sine(440.0, 0.05, 1, kRate), 1);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(-1, sound, true, &channel), FMOD_OK);
    bool paused = false, playing = false;
    // Channels start paused and silent, yet count as playing.
    EXPECT_EQ(channel->getPaused(&paused), FMOD_OK);
    EXPECT_TRUE(paused);
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_OK);
    EXPECT_TRUE(playing);
    system->update();
    // Rendering does not advance a paused channel, so all 2400 samples are still to come when it
    // is released.
    EXPECT_EQ(Rms(Render(800)), 0.0);
    // Played to its end (2400 samples), the handle is dead.
    channel->setPaused(false);
    system->update();
    Render(4800);
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    // A dead handle gives an error and still writes the output: playing was true before this call.
    EXPECT_FALSE(playing);
    EXPECT_EQ(channel->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE);

    // Stopped: dead at once. Beyond the channels: the lowest priority is taken.
    FMOD::Channel* a = nullptr;
    FMOD::Channel* b = nullptr;
    FMOD::Channel* c = nullptr;
    system->playSound(-1, sound, true, &a);
    system->playSound(-1, sound, true, &b);
    a->setPriority(10);
    b->setPriority(200);
    // A larger number means a lower priority, so b with 200 gives way and a with 10 stays. Being
    // paused does not protect a channel.
    ASSERT_EQ(system->playSound(-1, sound, true, &c), FMOD_OK);
    EXPECT_EQ(a->getPaused(&paused), FMOD_OK);
    // The handle of b stays dead although its place is in use again, so an old handle cannot steer
    // the sound that took over.
    EXPECT_EQ(b->getPaused(&paused), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(c->stop(), FMOD_OK);
    EXPECT_EQ(c->getPaused(&paused), FMOD_ERR_INVALID_HANDLE);
}

TEST_F(AudioKit, DelayedStartLandsOnItsSample)
{
    Init();
    // A constant level crosses the threshold on its very first sample. A sine starts at zero and
    // would be found late.
    FMOD::Sound* sound = MakeSound(std::vector<float>(48000, 0.5f), 1);
    // Moves the clock off zero, which shows that the start time is counted on the system's clock
    // and not from the next render.
    Render(1000);
    unsigned int hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    EXPECT_EQ(lo, 1000u);
    FMOD::Channel* first = nullptr;
    FMOD::Channel* second = nullptr;
    system->playSound(-1, sound, true, &first);
    system->playSound(-1, sound, true, &second);
    // One starts 1234 samples on, the other 77 later: both land on their samples.
    first->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 1000 + 1234);
    // The times are absolute. The clock stands at 1000, so a start at 2234 falls on index 1234 of
    // the next render and this one on index 1311.
    second->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 1000 + 1234 + 77);
    // Silent, so that the first sample above the threshold can come from the first channel alone.
    second->setVolume(0.0f);
    first->setPaused(false);
    second->setPaused(false);
    system->update();
    const std::vector<float> out = Render(3000);
    EXPECT_EQ(FirstAbove(Channel(out, 2, 0), 0.01f), 1234);
    second->setVolume(1.0f);
    first->setVolume(0.0f);
    system->update();
    // The second is 77 samples behind the first in its own sound.
    unsigned int p1 = 0, p2 = 0;
    first->getPosition(&p1, FMOD_TIMEUNIT_PCM);
    second->getPosition(&p2, FMOD_TIMEUNIT_PCM);
    // After 3000 frames the first channel has played 3000 - 1234 = 1766 samples and the second
    // 1689.
    EXPECT_EQ(p1 - p2, 77u);
    // A frequency of 0 holds a channel at its position.
    first->setFrequency(0.0f);
    // These 800 frames would carry the channel on from 1766 if it still moved. No update comes
    // between, so the change does not wait for one.
    Render(800);
    unsigned int held = 0;
    first->getPosition(&held, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(held, p1);
}

TEST_F(AudioKit, StreamsDecodeAheadOnTheStreamThreadAndRenderTheSameEveryTime)
{
    Init();
    // A stream and a sample of the same bytes: the same samples, block for block.
    const std::vector<float> tone = Sine(440.0, 0.5, 1, kRate, 0.5f);
    FMOD::Sound* sample = MakeSound(tone, 1, FMOD_2D | FMOD_OPENMEMORY);
    FMOD::Sound* stream = MakeSound(tone, 1, FMOD_2D | FMOD_OPENMEMORY | FMOD_CREATESTREAM);
    FMOD::Channel* channel = Start(sample);
    // The tone is 24000 frames long, so this compares the whole sound, its last block included.
    const std::vector<float> fromSample = Render(24000);
    channel->stop();
    channel = Start(stream);
    const std::vector<float> fromStream = Render(24000);
    // Compared to the bit: a block that the decoding delivered late or twice would show here.
    EXPECT_EQ(fromSample, fromStream);
    // Played to its end, the stream's channel is gone; looping, it goes on.
    Render(4800);
    bool playing = true;
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->isPlaying(&playing));
    channel = Start(stream);
    channel->setMode(FMOD_LOOP_NORMAL);
    // Twice the length of the tone. Without the loop mode the channel would have ended, as it did
    // just above.
    Render(48000);
    EXPECT_EQ(FMOD_OK, channel->isPlaying(&playing));
    EXPECT_GT(Rms(Render(4800)), 0.1);
    // A new position is where the stream goes on from.
    channel->setPosition(12000, FMOD_TIMEUNIT_PCM);
    unsigned int position = 0;
    channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
    // Nothing is rendered between setting and reading, so the position must be exact.
    EXPECT_EQ(12000u, position);
}

TEST_F(AudioKit, NonFiniteParametersAreRefusedAndTheOldValueKept)
{
    Init();
    FMOD::Sound* sound = MakeSound(Sine(440.0, 0.5, 1, kRate), 1);
    FMOD::Channel* channel = Start(sound);
    const float nan = std::nanf("");
    const float inf = INFINITY;
    EXPECT_EQ(channel->setVolume(nan), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->setFrequency(inf), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->setPan(nan), FMOD_ERR_INVALID_PARAM);
    // One bad component is enough to refuse the whole vector.
    FMOD_VECTOR bad{ 0, nan, 0 };
    EXPECT_EQ(channel->set3DAttributes(&bad, nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(system->set3DListenerAttributes(0, &bad, nullptr, nullptr, nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(system->set3DSettings(inf, 1, 1), FMOD_ERR_INVALID_PARAM);
    float volume = 0, frequency = 0;
    channel->getVolume(&volume);
    channel->getFrequency(&frequency);
    EXPECT_EQ(volume, 1.0f);
    EXPECT_EQ(frequency, 48000.0f);
    // Starts at 9 so that the 0 below must have been written by the call. It is the old position,
    // as the refused vector left nothing behind.
    FMOD_VECTOR position{ 9, 9, 9 };
    channel->get3DAttributes(&position, nullptr);
    EXPECT_EQ(position.y, 0.0f);
    system->update();
    // A single NaN in a gain would spread to each sample it is multiplied with, so the rendered
    // block is checked as well as the stored values.
    const std::vector<float> out = Render(4800);
    for (float sample : out)
        ASSERT_TRUE(std::isfinite(sample));
    EXPECT_GT(Rms(out), 0.1);
}

// The callback is a plain function without user data, so the tests talk to it through globals.
// They keep their values from test to test, and a test has to set what it relies on.
float gFactor = 1.0f;
int gCalls = 0;
std::thread::id gCaller;
// Ignores the channel and the distance, so the level follows gFactor alone, wherever the sound is
// placed.
float FixedFactor(FMOD::Channel*, float)
{
    ++gCalls;
    gCaller = std::this_thread::get_id();
    return gFactor;
}

TEST_F(AudioKit, TheRolloffCallbackRunsInUpdateOnItsCallersThreadNeverInTheRender)
{
    Init();
    system->set3DRolloffCallback(&FixedFactor);
    FMOD::Sound* sound = MakeSound(Sine(440.0, 1.0, 1, kRate), 1, FMOD_3D | FMOD_OPENMEMORY);
    FMOD::Channel* a = Start(sound);
    FMOD::Channel* b = Start(sound);
    (void)a;
    (void)b;
    // Start has already called update, and the callback may have run there, so counting begins
    // afresh here.
    gCalls = 0;
    // Renders on a second thread, as a device would. The join ends that thread before gCalls is
    // read, so the plain int needs no lock.
    std::thread renderer([this] { Render(4800); });
    renderer.join();
    EXPECT_EQ(0, gCalls);
    system->update();
    // One call for each of the two 3D channels.
    EXPECT_EQ(2, gCalls);
    EXPECT_EQ(std::this_thread::get_id(), gCaller);
}

TEST_F(AudioKit, RolloffCallbackAndDirections)
{
    Init();
    system->set3DRolloffCallback(&FixedFactor);
    // One second is 48000 frames. The six measurements below take 1024 + 4800 each, 34944
    // together, so the tone lasts to the end.
    FMOD::Sound* sound = MakeSound(Sine(440.0, 1.0, 1, kRate, 0.25f), 1, FMOD_3D | FMOD_OPENMEMORY);
    FMOD::Channel* channel = Start(sound);
    FMOD_VECTOR ahead{ 0, 0, 2 };
    channel->set3DAttributes(&ahead, nullptr);
    gFactor = 1.0f;
    UpdateAndSettle();
    const double atOne = Rms(Render(4800));
    gFactor = 0.25f;
    UpdateAndSettle();
    // A factor of 0.25 is 20 x log10(0.25) = -12.04 dB.
    EXPECT_NEAR(Decibels(Rms(Render(4800)) / atOne), -12.04, 0.05);
    // A negative factor counts as silence. Used as it stands, it would play the tone inverted and
    // three times as loud.
    gFactor = -3.0f;
    UpdateAndSettle();
    EXPECT_EQ(Rms(Render(4800)), 0.0);

    // Right of the listener is louder on the right; the mirror image mirrors it.
    gFactor = 1.0f;
    FMOD_VECTOR right{ 3, 0, 0 };
    channel->set3DAttributes(&right, nullptr);
    UpdateAndSettle();
    const std::vector<float> r = Render(4800);
    FMOD_VECTOR left{ -3, 0, 0 };
    channel->set3DAttributes(&left, nullptr);
    UpdateAndSettle();
    const std::vector<float> l = Render(4800);
    EXPECT_GT(Rms(Channel(r, 2, 1)), 2.0 * Rms(Channel(r, 2, 0)));
    EXPECT_NEAR(Decibels(Rms(Channel(r, 2, 1)) / Rms(Channel(l, 2, 0))), 0.0, 0.1);
    // The quieter sides are compared by difference and not in decibels, since a ratio of two very
    // small levels would be unstable.
    EXPECT_NEAR(Rms(Channel(r, 2, 0)), Rms(Channel(l, 2, 1)), 1e-4);
    // Pan level 0: the 2D pan (centre) wins, both sides even.
    channel->set3DPanLevel(0.0f);
    UpdateAndSettle();
    const std::vector<float> even = Render(4800);
    EXPECT_NEAR(Decibels(Rms(Channel(even, 2, 0)) / Rms(Channel(even, 2, 1))), 0.0, 0.01);
}

// The master group's volume and units reach what hangs under it and not a
// group made beside it, whose own volume still counts.
TEST_F(AudioKit, TheMasterGroupReachesOnlyWhatHangsUnderIt)
{
    Init();
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    // Level of the tone on the master group with nothing altered. The cases below take their
    // expected levels and their tolerance of 2 percent from it.
    const double dry = [&] {
        FMOD::Channel* channel = Start(MakeSound(Sine(6000.0, 1.0, 1, kRate, 0.5f), 1));
        UpdateAndSettle();
        const double level = Rms(Channel(Render(4800), 2, 0));
        channel->stop();
        return level;
    }();
    ASSERT_GT(dry, 0.1);
    enum Where
    {
        kOnTheMaster,
        kInAGroupUnderTheMaster,
        kInAGroupBesideTheMaster,
        kInAGroupUnderOneBesideTheMaster,
        kMovedBackUnderTheMaster,
    };
    // masterReaches says whether the master's volume and filter should be heard. The row with half
    // volume shows that a group beside the master still applies its own.
    const struct
    {
        const char* what;
        Where where;
        float groupVolume;
        bool masterReaches;
    } cases[] = {
        { "on the master group", kOnTheMaster, 1.0f, true },
        { "in a group under the master group", kInAGroupUnderTheMaster, 1.0f, true },
        { "in a group beside the master group", kInAGroupBesideTheMaster, 1.0f, false },
        { "beside the master group, its own volume a half", kInAGroupBesideTheMaster, 0.5f, false },
        { "in a group under one beside the master group", kInAGroupUnderOneBesideTheMaster, 1.0f, false },
        { "added under the master group again", kMovedBackUnderTheMaster, 1.0f, true },
    };
    FMOD::DSP* lowPass = nullptr;
    ASSERT_EQ(system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &lowPass), FMOD_OK);
    // The cutoff lies at a thirtieth of the 6000 Hz tone, so a filter that reaches the sound
    // leaves hardly anything of it.
    lowPass->setParameter(0, 200.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FMOD::ChannelGroup* top = nullptr;
        FMOD::ChannelGroup* group = nullptr;
        if (c.where != kOnTheMaster)
        {
            ASSERT_EQ(system->createChannelGroup("Top", &top), FMOD_OK);
            group = top;
            // Starts as the master, so the null expected below must come from the call: a new
            // group hangs under nothing.
            FMOD::ChannelGroup* parent = master;
            top->getParentGroup(&parent);
            EXPECT_EQ(nullptr, parent);
        }
        if (c.where == kInAGroupUnderTheMaster)
        {
            ASSERT_EQ(master->addGroup(top), FMOD_OK);
        }
        if (c.where == kInAGroupUnderOneBesideTheMaster)
        {
            // From here group is the inner one, which the channel joins, and top is its parent. In
            // the other cases with a group both names mean the same one.
            ASSERT_EQ(system->createChannelGroup("Inner", &group), FMOD_OK);
            ASSERT_EQ(top->addGroup(group), FMOD_OK);
        }
        if (c.where == kMovedBackUnderTheMaster)
        {
            // Under a group beside the master group first, then under the master.
            FMOD::ChannelGroup* aside = nullptr;
            ASSERT_EQ(system->createChannelGroup("Aside", &aside), FMOD_OK);
            ASSERT_EQ(aside->addGroup(top), FMOD_OK);
            // A second addGroup moves the group instead of giving it two parents. Releasing the
            // old parent afterwards must leave it in place under the master.
            ASSERT_EQ(master->addGroup(top), FMOD_OK);
            aside->release();
        }
        if (group != nullptr)
            group->setVolume(c.groupVolume);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(-1, MakeSound(Sine(6000.0, 1.0, 1, kRate, 0.5f), 1), true, &channel), FMOD_OK);
        if (group != nullptr)
        {
            // Done while the channel is paused, so no sample passes through the master group
            // first.
            ASSERT_EQ(channel->setChannelGroup(group), FMOD_OK);
        }
        channel->setPaused(false);
        // Each call settles and then measures, using 5824 frames. Three calls per case stay well
        // within the 48000 of the tone.
        const auto level = [&] {
            UpdateAndSettle();
            return Rms(Channel(Render(4800), 2, 0));
        };
        const double own = c.groupVolume * dry;
        EXPECT_NEAR(own, level(), dry * 0.02);
        // A quarter volume on the master group.
        master->setVolume(0.25f);
        // On the master with dry at 1 this expects 0.25. Beside the master at half volume it stays
        // at 0.5.
        EXPECT_NEAR(c.masterReaches ? 0.25 * own : own, level(), dry * 0.02);
        // Put back before the filter is tried, so that the next level shows the filter alone and
        // the next case starts clean.
        master->setVolume(1.0f);
        // A low-pass far below the tone on the master group.
        master->addDSP(lowPass, nullptr);
        const double filtered = level();
        // The one unit serves all the cases, so it is taken off the master before the next one
        // starts.
        lowPass->remove();
        if (c.masterReaches)
            EXPECT_LT(filtered, 0.1 * own);
        else
            EXPECT_NEAR(own, filtered, dry * 0.02);
        channel->stop();
        // The inner group goes before its parent. Where both names mean the same group it is
        // skipped here and released once below.
        if (group != top && group != nullptr)
            group->release();
        if (top != nullptr)
            top->release();
    }
    lowPass->release();
}

TEST_F(AudioKit, LowPassUnitsShapeTheDirectPath)
{
    Init();
    // Plays a new sound from its start on each call, with the unit on the master group, and
    // returns the left samples and not a level. Because each run starts alike, two runs can be
    // compared to the bit.
    auto level = [this](double frequency, FMOD::DSP* unit, bool bypass) {
        FMOD::Sound* sound = MakeSound(Sine(frequency, 0.5, 1, kRate, 0.5f), 1);
        FMOD::ChannelGroup* master = nullptr;
        system->getMasterChannelGroup(&master);
        if (unit != nullptr)
        {
            master->addDSP(unit, nullptr);
            // The bypass setting stays with the unit between calls, so it is set each time.
            unit->setBypass(bypass);
        }
        FMOD::Channel* channel = Start(sound);
        std::vector<float> out = Render(12000);
        channel->stop();
        if (unit != nullptr)
            unit->remove();
        sound->release();
        return Channel(out, 2, 0, 4000);
    };
    FMOD::DSP* lowPass = nullptr;
    ASSERT_EQ(system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &lowPass), FMOD_OK);
    lowPass->setParameter(0, 500.0f);
    const double dryHigh = Rms(level(8000, nullptr, false));
    const double dryLow = Rms(level(200, nullptr, false));
    // 8000 Hz is four octaves above the 500 Hz cutoff and must lose at least 12 dB, while 200 Hz
    // below it may change by 1 dB at most.
    EXPECT_LE(Decibels(Rms(level(8000, lowPass, false)) / dryHigh), -12.0);
    EXPECT_NEAR(Decibels(Rms(level(200, lowPass, false)) / dryLow), 0.0, 1.0);
    // Bypassed: the dry output to the bit.
    EXPECT_EQ(level(8000, lowPass, true), level(8000, nullptr, false));
    EXPECT_EQ(lowPass->setParameter(7, 1.0f), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(lowPass->setParameter(0, NAN), FMOD_ERR_INVALID_PARAM);
    float cutoff = 0;
    lowPass->getParameter(0, &cutoff);
    // Both refused calls left the cutoff as it was set.
    EXPECT_EQ(cutoff, 500.0f);
    lowPass->release();
}

TEST_F(AudioKit, SpectrumAndWaveData)
{
    Init();
    FMOD::Sound* sound = MakeSound(Sine(1500.0, 1.0, 1, kRate, 0.5f), 1);
    FMOD::Channel* channel = Start(sound);
    // Fills the history that the spectrum and the wave data are taken from, well beyond the sizes
    // asked for below.
    Render(8192);
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    std::vector<float> spectrum(1024);
    EXPECT_EQ(master->getSpectrum(spectrum.data(), 100, 0, FMOD_DSP_FFT_WINDOW_HANNING), FMOD_ERR_INVALID_PARAM);
    // 100 is refused for not being a power of two. 32 is one, but too small.
    EXPECT_EQ(master->getSpectrum(spectrum.data(), 32, 0, FMOD_DSP_FFT_WINDOW_HANNING), FMOD_ERR_INVALID_PARAM);
    ASSERT_EQ(master->getSpectrum(spectrum.data(), 1024, 0, FMOD_DSP_FFT_WINDOW_HANNING), FMOD_OK);
    // Bins of 23.4 Hz: 1500 Hz is bin 64.
    const long peak = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
    // The 1024 bins span 0 to 24000 Hz, half the rate. The tone was chosen to fall exactly on a
    // bin, so the peak is not shared with a neighbour.
    EXPECT_EQ(peak, 64);
    std::vector<float> wave(512);
    ASSERT_EQ(channel->getWaveData(wave.data(), 512, 0), FMOD_OK);
    // 512 samples hold just 16 cycles of 1500 Hz, so the frequency is allowed more room here than
    // in the longer renders.
    EXPECT_NEAR(DominantFrequency(wave, kRate, 1000, 2000), 1500.0, 30.0);
    // A sine of amplitude 0.5 has an RMS of 0.354: the wave data carries the level of the sound
    // itself.
    EXPECT_NEAR(Rms(wave), 0.5 / std::sqrt(2.0), 0.02);
    // The sound is mono, so there is no second channel at index 1 to read.
    EXPECT_EQ(channel->getWaveData(wave.data(), 512, 1), FMOD_ERR_INVALID_PARAM);
}
} // namespace
