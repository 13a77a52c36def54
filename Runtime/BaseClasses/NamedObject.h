/*
 * Stores the name of an asset and includes it in the object's serialized data.
 */
#pragma once
#include <string>
#include "Runtime/BaseClasses/EditorExtension.h"

// Base of all assets: an object with a name.
class NamedObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    NamedObject(BaseAllocator* allocator, int mode) : EditorExtension(allocator, mode) {}

    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Base fields go first; reading and writing share this template, so the order is the same
        // in both.
        Super::Transfer(transfer);
        transfer.Transfer(m_Name, "m_Name", 1);
    }

private:
    std::string m_Name;
};
