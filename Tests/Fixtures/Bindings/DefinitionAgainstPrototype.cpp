// A binding file's definitions against the prototypes generated from the
// descriptions. As declared, it compiles. A definition with another signature
// (here the setter taking an int where the managed bool arrives as one byte)
// is refused by the compiler; one that no description declares has no
// previous declaration.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineBehaviour.generated.h"

extern "C" MonoBoolean ZorvaEngine_Behaviour_get_enabled(MonoObject*)
{
    return 0;
}

#ifdef ZORVA_DEFINITION_DIFFERS
extern "C" void ZorvaEngine_Behaviour_set_enabled(MonoObject*, int)
#else
extern "C" void ZorvaEngine_Behaviour_set_enabled(MonoObject*, MonoBoolean)
#endif
{
}

#ifdef ZORVA_DEFINITION_UNDECLARED
extern "C" MonoBoolean ZorvaEngine_Behaviour_get_isActiveAndEnabled(MonoObject*)
{
    return 0;
}
#endif
