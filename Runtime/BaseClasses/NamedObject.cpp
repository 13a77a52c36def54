#include "Runtime/BaseClasses/NamedObject.h"

IMPLEMENT_CLASS(NamedObject, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(NamedObject)

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    // Assigning only on a change keeps the string's storage when nothing changes.
    if (m_Name != name)
        m_Name = name;
}
