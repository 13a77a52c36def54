// Clips as they are read: the bytes inline, a range of the file's streamed
// resource image, and the ranges and sizes that run past what is there.
#include "Tests/Runtime/Audio/AudioTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/BinaryStreamReader.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/Support/LogCapture.h"

using namespace audiotest;

namespace
{
// Builds clip records byte by byte, reads them as a loader would, and checks which sound, if any,
// comes out. A record is a fixed head, then a size, then either an offset into the streamed
// resource image or the audio bytes themselves; which of the two is expected depends on whether
// the reader was given that image. The fixture writes the image file, and its Read helper runs the
// transfer and both load steps in order. The last test leaves clips aside and hands damaged bytes
// straight to the kit. Numbers are written low byte first.
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A clip's record up to and with m_Stream: the name "Clip", format 0, the
// type, 2D, software.
std::vector<uint8_t> ClipHead(int type, int stream)
{
    std::vector<uint8_t> out;
    // A string is its length followed by its characters, padded to four bytes. "Clip" fills four
    // exactly, so no padding follows; a name of another length would need some.
    Put32(out, 4);
    for (char c : std::string("Clip"))
        out.push_back(static_cast<uint8_t>(c));
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(type));
    // The 3D flag, the hardware flag and two bytes of padding, which bring the stream value that
    // follows back to a multiple of four.
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);
    Put32(out, static_cast<uint32_t>(stream));
    return out;
}

class AudioClipReadingTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        MakeManager();
        wav = MakeWav(Sine(440.0, 0.5, 1, 48000), 1, 48000);
        // One image per process: the fixture's tests run side by side, and
        // one's tear-down would remove another's image.
        imagePath = ::testing::TempDir() + "clip-reading-" + std::to_string(getpid()) + ".streamingResourceImage";
        std::ofstream image(imagePath, std::ios::binary);
        // These 13 bytes put the WAV at an offset that is neither zero nor aligned. The WAV then
        // runs to the very end of the file, so a range of its full size starting at 14 is one byte
        // too long.
        image << "thirteen byte";
        image.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    }
    void TearDown() override
    {
        std::remove(imagePath.c_str());
        AudioTest::TearDown();
    }
    // Reads the bytes into a new clip, with the streamed resource image when asked.
    AudioClip& Read(std::vector<uint8_t> bytes, bool withImage, bool* usedUp)
    {
        AudioClip* clip = Object::Produce<AudioClip>();
        clip->Reset();
        // Handed to the fixture before anything is read, so the clip is cleaned up however the
        // read turns out.
        m_Clips.push_back(clip);
        MemoryCacher cache(bytes);
        BinaryStreamReader reader(0);
        reader.Init(cache, 0, bytes.size());
        // Lives only until this helper returns. A clip that plays later has to rely on the path,
        // offset and size it took from the image.
        ResourceImage streamed(imagePath, true);
        // The streamed image belongs in the third slot; a null there makes the reader's clip
        // expect its bytes inline.
        ResourceImage* images[kResourceImageCount] = { nullptr, nullptr, withImage ? &streamed : nullptr };
        reader.SetResourceImages(images);
        clip->TransferRead(reader);
        *usedUp = reader.End() == bytes.size();
        // As the loading thread and then the main thread run it.
        clip->PostLoadOnLoadingThread();
        // Must follow the loading-thread step, and both must follow the transfer that fills in the
        // fields they work on.
        clip->PostLoad(3);
        return *clip;
    }
    std::vector<uint8_t> wav;
    std::string imagePath;
};

TEST_F(AudioClipReadingTest, AClipInTheStreamedResourceImagePlaysFromItsRange)
{
    std::vector<uint8_t> bytes = ClipHead(FMOD_SOUND_TYPE_WAV, 2);
    Put32(bytes, static_cast<uint32_t>(wav.size()));
    Put32(bytes, 13);
    // Read creates the sound itself, so the trace has to be running before it is called.
    Record();
    bool usedUp = false;
    AudioClip& clip = Read(bytes, true, &usedUp);
    EXPECT_TRUE(usedUp);
    // Nothing is copied into the clip: it holds a range, and the kit opens the file by name.
    EXPECT_TRUE(clip.GetAudioData().empty());
    EXPECT_EQ(13u, clip.GetStreamSource().offset);
    EXPECT_EQ(wav.size(), clip.GetStreamSource().size);
    std::string create;
    for (const std::string& call : Calls())
        if (call.compare(0, 19, "System::createSound") == 0)
            create = call;
    // The mode word is that of a stream from memory, 0x40088ca, less 0x800, since the kit now
    // reads a file. The offset passed on is the record's own 13.
    EXPECT_NE(std::string::npos, create.find("0x40080ca size 124 length " + std::to_string(wav.size()) + " offset 13"));
    EXPECT_NE(std::string::npos, create.find("name " + imagePath));
    EXPECT_FLOAT_EQ(0.5f, clip.GetLength());
    GameObject& go = MakeObject("Streamed");
    AudioSource& source = MakeSource(go, &clip);
    source.Play(0);
    manager->Update();
    // Listening for the 440 Hz tone shows that the kit really decodes from that range; a correct
    // create line alone would not.
    EXPECT_NEAR(DominantFrequency(Channel(Render(9600), 2, 0, 1000), 48000, 300, 600), 440.0, 1.0);
}

// Three records whose sizes or places don't fit the obvious case. The first two must leave a clip
// without a sound and a message in the log; the third is valid and must load.
TEST_F(AudioClipReadingTest, RangesAndSizesPastTheirBytesLeaveNoSound)
{
    {
        SCOPED_TRACE("a range past the end of the image");
        std::vector<uint8_t> bytes = ClipHead(FMOD_SOUND_TYPE_WAV, 2);
        Put32(bytes, static_cast<uint32_t>(wav.size()));
        // 14 plus the WAV's size is one more than the file holds, the smallest overrun there is.
        Put32(bytes, 14);
        LogCapture log;
        bool usedUp = false;
        AudioClip& clip = Read(bytes, true, &usedUp);
        EXPECT_EQ(nullptr, clip.GetMainSound());
        EXPECT_TRUE(clip.GetStreamSource().path.empty());
        EXPECT_TRUE(log.Contains("lies past the end of its resource image"));
    }
    {
        SCOPED_TRACE("bytes fewer than their size says");
        std::vector<uint8_t> bytes = ClipHead(FMOD_SOUND_TYPE_WAV, 0);
        // Claims 100000 bytes where 1000 follow. The clip must end up with no bytes at all, not
        // with the part that was there.
        Put32(bytes, 100000);
        bytes.insert(bytes.end(), wav.begin(), wav.begin() + 1000);
        LogCapture log;
        bool usedUp = true;
        AudioClip& clip = Read(bytes, false, &usedUp);
        EXPECT_EQ(nullptr, clip.GetMainSound());
        EXPECT_TRUE(clip.GetAudioData().empty());
        EXPECT_GT(log.Count(), 0u);
    }
    {
        SCOPED_TRACE("without a resource image the bytes are inline");
        std::vector<uint8_t> bytes = ClipHead(FMOD_SOUND_TYPE_WAV, 2);
        Put32(bytes, static_cast<uint32_t>(wav.size()));
        bytes.insert(bytes.end(), wav.begin(), wav.end());
        // Inline data is padded to four bytes, and the reader steps over the padding, so the end
        // matches the record's length only with it in place.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        bool usedUp = false;
        AudioClip& clip = Read(bytes, false, &usedUp);
        EXPECT_TRUE(usedUp);
        EXPECT_NE(nullptr, clip.GetMainSound());
    }
}
} // namespace

namespace
{
// Tries 9 inputs as 6 types in 3 forms, 162 combinations. Either answer from createSound will do,
// as long as a failure leaves the pointer null and a success can be played without producing a
// sample that isn't finite.
TEST_F(AudioClipReadingTest, DamagedBytesOfEveryTypeAndFormMakeNoSoundOrOneThatPlays)
{
    std::vector<std::vector<uint8_t>> inputs;
    // The cuts gather around byte 44, where the header of a plain PCM WAV ends and its samples
    // begin, and include no bytes at all.
    for (size_t cut : { size_t(0), size_t(1), size_t(12), size_t(43), size_t(44), size_t(45), wav.size() / 2 })
        inputs.emplace_back(wav.begin(), wav.begin() + static_cast<long>(cut));
    std::vector<uint8_t> lying = wav;
    // Writes 0x7fffffff, low byte first, where such a header keeps the size of its data, so the
    // file claims some two thousand million bytes.
    lying[40] = 0xff;
    lying[41] = 0xff;
    lying[42] = 0xff;
    lying[43] = 0x7f;
    inputs.push_back(lying);
    std::vector<uint8_t> noise(3000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    inputs.push_back(noise);
    const int types[] = { 0, FMOD_SOUND_TYPE_WAV, FMOD_SOUND_TYPE_AIFF, FMOD_SOUND_TYPE_OGGVORBIS, FMOD_SOUND_TYPE_MPEG,
                          FMOD_SOUND_TYPE_RAW };
    const FMOD_MODE forms[] = { FMOD_OPENMEMORY, FMOD_OPENMEMORY | FMOD_CREATECOMPRESSEDSAMPLE,
                                FMOD_OPENMEMORY | FMOD_CREATESTREAM };
    FMOD::System* system = manager->GetFMODSystem();
    for (const std::vector<uint8_t>& bytes : inputs)
        for (int type : types)
            for (FMOD_MODE mode : forms)
            {
                FMOD_CREATESOUNDEXINFO info = {};
                info.cbsize = FMOD_CREATESOUNDEXINFO_SIZE;
                info.length = static_cast<unsigned int>(bytes.size());
                info.suggestedsoundtype = type;
                // Raw data has no header to give these three, so they are filled in for every
                // type.
                info.format = FMOD_SOUND_FORMAT_PCM16;
                info.numchannels = 1;
                info.defaultfrequency = 8000;
                FMOD::Sound* sound = nullptr;
                const FMOD_RESULT result = system->createSound(reinterpret_cast<const char*>(bytes.data()), mode, &info, &sound);
                if (result != FMOD_OK)
                {
                    EXPECT_EQ(nullptr, sound);
                    continue;
                }
                FMOD::Channel* channel = nullptr;
                ASSERT_EQ(FMOD_OK, system->playSound(-1, sound, false, &channel));
                system->update();
                for (float sample : Render(2400))
                    ASSERT_TRUE(std::isfinite(sample));
                // Released in each round, so that sounds and their channels don't pile up over the
                // combinations.
                sound->release();
            }
}
} // namespace
