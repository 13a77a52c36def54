// Arbitrary bytes as encoded sound of each decodable type, created from
// memory as a sample, a compressed sample and a stream, each played for a
// block; and the same bytes read as a stored audio clip, which then makes
// its sound. Whatever the bytes, nothing reads past them and nothing is
// undefined.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Platform/Audio/AudioKit.h"
#include "Platform/Audio/AudioKitSeams.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/BinaryStreamReader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
const int kTypes[] = { FMOD_SOUND_TYPE_UNKNOWN, FMOD_SOUND_TYPE_WAV, FMOD_SOUND_TYPE_AIFF,
                       FMOD_SOUND_TYPE_OGGVORBIS, FMOD_SOUND_TYPE_MPEG, FMOD_SOUND_TYPE_RAW };
const FMOD_MODE kForms[] = { FMOD_OPENMEMORY | FMOD_2D, FMOD_OPENMEMORY | FMOD_CREATECOMPRESSEDSAMPLE | FMOD_3D,
                             FMOD_OPENMEMORY | FMOD_CREATESTREAM | FMOD_2D };

AudioManager* gManager = nullptr;

void Decode(const std::vector<uint8_t>& bytes, int type, FMOD_MODE mode)
{
    FMOD::System* system = gManager->GetFMODSystem();
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = FMOD_CREATESOUNDEXINFO_SIZE;
    info.length = static_cast<unsigned int>(bytes.size());
    info.suggestedsoundtype = type;
    // Raw bytes take their layout from the first bytes.
    info.format = bytes.size() > 0 ? 1 + bytes[0] % 5 : 2;
    info.numchannels = bytes.size() > 1 ? 1 + bytes[1] % 2 : 1;
    info.defaultfrequency = 8000 + (bytes.size() > 2 ? bytes[2] * 100 : 0);
    FMOD::Sound* sound = nullptr;
    if (bytes.empty() || system->createSound(reinterpret_cast<const char*>(bytes.data()), mode, &info, &sound) != FMOD_OK)
    {
        FuzzCheck(sound == nullptr);
        return;
    }
    unsigned int length = 0;
    sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    FMOD::Channel* channel = nullptr;
    if (system->playSound(-1, sound, false, &channel) == FMOD_OK)
    {
        system->update();
        std::vector<float> out(800 * 2);
        AudioKitRender(system, out.data(), 800);
        std::vector<float> wave(256);
        channel->getWaveData(wave.data(), 256, 0);
    }
    sound->release();
}

void ReadClip(std::vector<uint8_t> bytes)
{
    AudioClip* clip = Object::Produce<AudioClip>();
    MemoryCacher cache(bytes);
    BinaryStreamReader reader(0);
    reader.Init(cache, 0, bytes.size());
    clip->TransferRead(reader);
    reader.End();
    clip->PostLoad(1);
    clip->GetLength();
    if (FMOD::Channel* channel = clip->CreateChannel())
        channel->stop();
    DestroySingleObject(clip);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Damaged sounds and clips log; the console is not what is being tested.
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    StartClassRegistryForTests();
    gManager = Object::Produce<AudioManager>();
    gManager->Reset();
    SetManagerInContext(ManagerContext::kAudioManager, gManager);
    gManager->PostLoad(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    for (int type : kTypes)
        for (FMOD_MODE mode : kForms)
            Decode(bytes, type, mode);
    ReadClip(bytes);
    return 0;
}
