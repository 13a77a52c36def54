/*
 * Registers a component class that needs no class set-up callback.
 */
#include "Runtime/Filters/Mesh/Pipeline.h"

IMPLEMENT_CLASS(Pipeline, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Pipeline)
