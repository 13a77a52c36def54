/*
 * Defines EditorExtension's class registration and serialization functions through the shared
 * macros.
 */
#include "Runtime/BaseClasses/EditorExtension.h"

IMPLEMENT_CLASS(EditorExtension, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(EditorExtension)
