#pragma once
// The sound asset: encoded bytes with a few settings, or a byte range of a
// resource image file. It makes its kit sound when it is loaded and hands
// paused kit channels to the sources that play it; streams keep one kit
// sound per simultaneous playback.
#include "Runtime/Audio/AudioTransfer.h"
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Audio/AudioKit.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/BinaryStreamReader.h"

class WWW;

class AudioClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioClip, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioClip(BaseAllocator* allocator, int mode);
    ~AudioClip() override;

    void Reset() override;
    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread() override;
    int GetRuntimeMemorySize() const override;

    struct StreamSource
    {
        uint32_t offset = 0;
        uint32_t size = 0;
        std::string path;
    };

    bool LoadSound();
    void ReleaseSounds();
    // A paused channel of the clip, or null.
    FMOD::Channel* CreateChannel();
    bool IsReady();
    void ReloadAfterKitRestart();
    // A clip of a web download (its type from the URL's extension); false
    // with an error logged for an extension without a decoder.
    bool InitWWW(WWW& request, bool streaming);
    bool IsWebStreaming() const { return m_Streaming; }
    WWW* GetWebRequest() const { return m_WebRequest; }
    bool InitFromMemory(const uint8_t* bytes, uint32_t length, bool is3D, bool useHardware, int stream, bool webBacked,
                        int type, int format);

    float GetLength() const;
    unsigned int GetSampleCount() const;
    int GetFrequency() const { return m_Frequency; }
    int GetChannelCount() const { return m_Channels; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    FMOD_MODE GetMode() const;
    FMOD_CREATESOUNDEXINFO FillCreateInfo() const;

    bool Is3D() const { return m_3D; }
    void Set3D(bool value) { m_3D = value; }
    int GetStream() const { return m_Stream; }
    int GetType() const { return m_Type; }
    bool GetUseHardware() const { return m_UseHardware; }
    const TypelessData& GetAudioData() const { return m_AudioData; }
    const StreamSource& GetStreamSource() const { return m_StreamSource; }
    FMOD::Sound* GetMainSound() const { return m_Sound; }
    size_t GetStreamInstanceCount() const { return m_StreamInstances.size(); }

    // The builder's way in: encoded bytes of a given kit type.
    void SetAudioData(const std::vector<uint8_t>& bytes, int type);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    FMOD::Sound* CreateSound();
    FMOD::Channel* CreateStreamChannel();
    FMOD::Channel* GetFreeStreamChannel();
    void UpdateFormatInfo();
    void ReadStreamRange(BinaryStreamReader& transfer);

    int m_Format;
    int m_Type;
    bool m_3D;
    bool m_UseHardware;
    int m_Stream;
    TypelessData m_AudioData;

    int m_Frequency;
    int m_Channels;
    int m_BitsPerSample;
    StreamSource m_StreamSource;
    FMOD::Sound* m_Sound;
    int m_ReadyState;
    WWW* m_WebRequest;
    bool m_WebBacked;
    bool m_Streaming;
    struct StreamInstance
    {
        FMOD::Sound* sound;
        FMOD::Channel* channel;
    };
    std::vector<StreamInstance> m_StreamInstances;
};

// The kit's sound type of a lower-case file extension; 0 when unsupported.
int SoundTypeFromExtension(const std::string& extension);

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    TransferAsType(transfer, m_Format, "m_Format", "SInt32", 16);
    TransferAsType(transfer, m_Type, "m_Type", "SInt32", 16);
    transfer.Transfer(m_3D, "m_3D", 16);
    transfer.Transfer(m_UseHardware, "m_UseHardware", 16);
    transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream", 16);
    if constexpr (TransferFunction::IsReading())
    {
        if (m_Stream == 2 && transfer.GetResourceImage(kResourceImageCount - 1) != nullptr)
        {
            ReadStreamRange(transfer);
            return;
        }
    }
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        // The bytes as a "vector" holding an "Array" of "data" bytes.
        transfer.BeginNode("m_AudioData", "vector", &m_AudioData, 0);
        transfer.BeginArray("Array", "Array", 0);
        uint8_t element = 0;
        transfer.BeginNode("data", "UInt8", nullptr, 0);
        transfer.TransferBasicData(element);
        transfer.EndNode();
        transfer.EndVariableSizeNode();
        transfer.EndVariableSizeNode();
    }
    else
        transfer.Transfer(m_AudioData, "m_AudioData");
    transfer.Align();
}
