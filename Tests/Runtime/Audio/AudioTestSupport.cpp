/*
 * Builds and tears down what the audio tests share: a manager in the context slot, scene objects,
 * clips and rendered blocks. The Make methods record what they create in the fixture's lists, and
 * TearDown destroys it from there. Rendering needs a manager whose start gave it a system.
 */
#include "Tests/Runtime/Audio/AudioTestSupport.h"

#include "Runtime/Graphics/Transform.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/AudioAnalysis.h"

namespace
{
// Initialised at namespace scope, so the environment is registered before the tests run.
const bool gEnvironment = AddSceneTestEnvironment(nullptr);
}

void AudioTest::SetUp()
{
    AudioKitResetSeams();
    SetWorldPlaying(true);
}

// Objects go first, so no source outlives its clip, and the manager goes last. Components die with
// their objects, so their list is only cleared.
void AudioTest::TearDown()
{
    for (GameObject* go : m_Objects)
        DestroyGameObjectAndComponents(go);
    m_Objects.clear();
    m_Components.clear();
    for (AudioClip* clip : m_Clips)
        DestroySingleObject(clip);
    m_Clips.clear();
    if (manager != nullptr)
    {
        SetManagerInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(manager);
        manager = nullptr;
    }
    AudioKitResetSeams();
}

// Replaces the pointer without destroying an earlier manager; a test making several has to destroy
// each itself.
AudioManager& AudioTest::MakeManager(bool start)
{
    manager = Object::Produce<AudioManager>();
    manager->Reset();
    SetManagerInContext(ManagerContext::kAudioManager, manager);
    if (start)
        manager->PostLoad(0);
    return *manager;
}

GameObject& AudioTest::MakeObject(const char* name, float x, float y, float z)
{
    GameObject* go = NewGameObject(name);
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AddComponentInternal(transform);
    transform->SetPosition(Vector3f(x, y, z));
    go->Activate();
    m_Objects.push_back(go);
    return *go;
}

AudioClip& AudioTest::MakeClip(const std::vector<float>& samples, int stream, bool is3D, int type)
{
    AudioClip* clip = Object::Produce<AudioClip>();
    clip->Reset();
    const std::vector<uint8_t> bytes = audiotest::MakeWav(samples, 1, 48000);
    clip->InitFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), is3D, false, stream, false, type, 0);
    m_Clips.push_back(clip);
    return *clip;
}

AudioSource& AudioTest::MakeSource(GameObject& go, AudioClip* clip)
{
    AudioSource& source = Add<AudioSource>(go);
    source.SetPlayOnAwake(false);
    source.SetClip(clip);
    return source;
}

std::vector<float> AudioTest::Render(unsigned int frames)
{
    // Two floats a frame: this expects stereo output.
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    AudioKitRender(manager->GetFMODSystem(), out.data(), frames);
    return out;
}

std::vector<float> AudioTest::Frame()
{
    manager->Update();
    return Render(800);
}
