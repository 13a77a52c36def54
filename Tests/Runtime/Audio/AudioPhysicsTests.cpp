// Listeners and sources that move with physics: a component the test
// program gives class 54 stands for the physics body, so that these tests
// need no physics world; its velocity reaches the audio code through the
// hook the engine entry installs (the body's own look-up is tested with
// the physics world).
#include "Tests/Runtime/Audio/AudioTestSupport.h"

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
class TestRigidbody : public Component
{
public:
    enum { kClassID = 54 };
    TestRigidbody(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
    Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f);
};

bool BodyVelocity(GameObject& go, Vector3f* velocity)
{
    TestRigidbody* body = static_cast<TestRigidbody*>(go.QueryComponentByClassID(54));
    if (body == nullptr)
        return false;
    *velocity = body->velocity;
    return true;
}

std::vector<std::string> Matching(const std::vector<std::string>& calls, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            out.push_back(call);
    return out;
}

class AudioPhysicsTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        // The class table's body class, produced as the test's stand-in.
        ClassRecord* record = const_cast<ClassRecord*>(Object::FindClassRecord(54));
        ASSERT_NE(nullptr, record);
        previousFactory = record->factory;
        previousSize = record->size;
        record->factory = &ProduceClassInstance<TestRigidbody>;
        record->size = sizeof(TestRigidbody);
        previousHooks = GetAudioManagerHooks();
        AudioManagerHooks hooks = previousHooks;
        hooks.getRigidbodyVelocity = &BodyVelocity;
        SetAudioManagerHooks(hooks);
        MakeManager();
        clip = &MakeClip(std::vector<float>(48000, 0.1f), 0, true);
    }
    void TearDown() override
    {
        AudioTest::TearDown();
        ClassRecord* record = const_cast<ClassRecord*>(Object::FindClassRecord(54));
        record->factory = previousFactory;
        record->size = previousSize;
        SetAudioManagerHooks(previousHooks);
    }
    TestRigidbody& Body(GameObject& go)
    {
        TestRigidbody* body = static_cast<TestRigidbody*>(Object::ProduceObject(54, 0, nullptr, kCreateObjectDefault));
        go.AddComponentInternal(body);
        return *body;
    }
    AudioClip* clip = nullptr;
    ObjectFactory* previousFactory = nullptr;
    int previousSize = 0;
    AudioManagerHooks previousHooks = {};
};

TEST_F(AudioPhysicsTest, ASourceOnABodyUpdatesInTheFixedStepWithTheBodysVelocity)
{
    GameObject& go = MakeObject("Moving", 1, 2, 3);
    TestRigidbody& body = Body(go);
    body.velocity = Vector3f(4.0f, 0.0f, 0.0f);
    AudioSource& source = MakeSource(go, clip);
    source.Play(0);
    Record();
    manager->Update();
    EXPECT_TRUE(Matching(Calls(), "Channel::set3DAttributes").empty()) << "not in the frame's pass";
    EXPECT_EQ(1, source.GetVelocityUpdateMode());
    manager->FixedUpdate();
    const std::vector<std::string> attributes = Matching(Calls(), "Channel::set3DAttributes");
    ASSERT_EQ(1u, attributes.size());
    EXPECT_EQ("Channel::set3DAttributes (1,2,3) (4,0,0)", attributes[0]);
}

TEST_F(AudioPhysicsTest, UnderABodysObjectTheFixedStepButTheDerivedVelocity)
{
    GameObject& parent = MakeObject("Carrier", 0, 0, 0);
    Body(parent).velocity = Vector3f(9.0f, 9.0f, 9.0f);
    GameObject& child = MakeObject("Carried", 0, 0, 0);
    child.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
    AudioSource& source = MakeSource(child, clip);
    source.Play(0);
    // The frame's pass starts it (and resolves its mode); the fixed step then updates it.
    manager->Update();
    EXPECT_EQ(1, source.GetVelocityUpdateMode());
    Record();
    manager->FixedUpdate();
    // The body is not on the source's own object: the velocity comes from
    // the position's change (none here).
    const std::vector<std::string> attributes = Matching(Calls(), "Channel::set3DAttributes");
    ASSERT_EQ(1u, attributes.size());
    EXPECT_EQ("Channel::set3DAttributes (0,0,0) (0,0,0)", attributes[0]);
    // Without a body anywhere: the frame's pass.
    GameObject& plain = MakeObject("Plain");
    AudioSource& other = MakeSource(plain, clip);
    other.Play(0);
    manager->Update();
    EXPECT_EQ(2, other.GetVelocityUpdateMode());
}

TEST_F(AudioPhysicsTest, AListenerOnABodyUpdatesInTheFixedStepFromZeroVelocity)
{
    GameObject& ear = MakeObject("Ear", 5, 0, 0);
    Body(ear);
    AudioListener& listener = Add<AudioListener>(ear);
    Record();
    manager->Update();
    EXPECT_TRUE(Matching(Calls(), "System::set3DListenerAttributes").empty());
    EXPECT_EQ(1, listener.GetVelocityUpdateMode());
    manager->FixedUpdate();
    const std::vector<std::string> attributes = Matching(Calls(), "System::set3DListenerAttributes");
    ASSERT_EQ(1u, attributes.size());
    EXPECT_EQ("System::set3DListenerAttributes 0 (5,0,0) (0,0,0) (0,0,1) (0,1,0)", attributes[0]);
}
} // namespace
