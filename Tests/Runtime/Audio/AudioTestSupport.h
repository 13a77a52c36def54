#pragma once
// A started audio manager in the manager context over the real kit (OpenAL
// Soft and libsndfile) with its seams reset, scene objects with audio
// components, clips made from hand-laid WAV bytes, and the rendered mix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Audio/AudioKit.h"
#include "Platform/Audio/AudioKitSeams.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"

class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A manager reset and put in its slot; started (PostLoad) unless asked not to.
    AudioManager& MakeManager(bool start = true);
    // Every kit call of the manager's system recorded from now on.
    void Record() { AudioKitRecordCalls(true); AudioKitTakeCalls(); }
    std::vector<std::string> Calls() { return AudioKitTakeCalls(); }

    GameObject& MakeObject(const char* name, float x = 0, float y = 0, float z = 0);
    template<class T> T& Add(GameObject& go)
    {
        T* component = Object::Produce<T>();
        component->Reset();
        go.AddComponentInternal(component);
        m_Components.push_back(component);
        return *component;
    }
    // A decoded, compressed (m_Stream 1) or streamed clip of the samples, as WAV (type 20) or raw bytes.
    AudioClip& MakeClip(const std::vector<float>& samples, int stream = 0, bool is3D = false, int type = 20);
    AudioSource& MakeSource(GameObject& go, AudioClip* clip);

    // One frame of the audio manager, then one tick of the device (800 samples); the stereo block.
    std::vector<float> Frame();
    // Renders this many samples and gives them.
    std::vector<float> Render(unsigned int frames);

    AudioManager* manager = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<Object*> m_Components;
    std::vector<AudioClip*> m_Clips;
};
