#pragma once
// Game objects with transforms and a component that records the
// "OnTransformChanged" messages it receives.
#include <map>
#include <string>
#include <vector>

#include "Runtime/Graphics/Transform.h"

// (receiving game object's name, mask), in arrival order.
struct TransformMessage
{
    std::string receiver;
    int mask;
    bool operator==(const TransformMessage& o) const { return receiver == o.receiver && mask == o.mask; }
};
std::vector<TransformMessage>& TransformMessages();

class TransformListener : public Component
{
public:
    // A class ID the class table leaves free.
    enum { kClassID = 196 };
    TransformListener(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
};

// An active game object with a transform and, when listening, a listener.
Transform* NewTransform(const char* name, Transform* father = nullptr, bool listening = true);
// Destroys every game object made by NewTransform since the last call.
void DestroyTestTransforms();

// Visits a Transform template like a file transfer: records the fields and,
// when reading, takes the references from `references`.
class TransformFieldTransfer
{
public:
    explicit TransformFieldTransfer(bool reading) : m_Reading(reading) {}
    bool IsReading() const { return m_Reading; }

    struct Field
    {
        std::string name;
        int metaFlags;
    };
    std::vector<Field> fields;
    // Reading: field name -> instance IDs (one for a single reference, none for null).
    std::map<std::string, std::vector<int> > references;
    Vector3f scaleToRead = Vector3f::one;

    template<class T> void Transfer(T& value, const char* name, int metaFlags = 0)
    {
        fields.push_back({ name, metaFlags });
        Read(value, name);
    }

private:
    template<class T> void Read(T&, const char*) {}
    void Read(Vector3f& value, const char* name)
    {
        if (m_Reading && std::string(name) == "m_LocalScale")
            value = scaleToRead;
    }
    // References without an entry keep the value they have.
    template<class T> void Read(PPtr<T>& value, const char* name)
    {
        if (m_Reading && references.count(name))
            value.SetInstanceID(references[name].empty() ? 0 : references[name][0]);
    }
    template<class T> void Read(std::vector<PPtr<T> >& value, const char* name)
    {
        if (!m_Reading || !references.count(name))
            return;
        value.clear();
        for (int id : references[name])
            value.push_back(PPtr<T>::FromInstanceID(id));
    }

    bool m_Reading;
};
