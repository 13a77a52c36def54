#pragma once
// The script runtime's handle types, declared as the runtime's own headers
// declare them. Headers that only pass handles along include this one; the
// files that call the runtime include Runtime/Mono/MonoIncludes.h, which
// includes this first, so a declaration that strayed from the runtime's
// would not compile.
#include <cstdint>

extern "C" {
typedef struct _MonoDomain MonoDomain;
typedef struct _MonoAssembly MonoAssembly;
typedef struct _MonoImage MonoImage;
typedef struct _MonoClass MonoClass;
typedef struct _MonoClassField MonoClassField;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoType MonoType;
typedef struct MonoVTable MonoVTable;
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef struct _MonoArray MonoArray;
typedef struct _MonoException MonoException;
typedef struct _MonoReflectionType MonoReflectionType;
typedef uint8_t MonoBoolean;
typedef uint16_t mono_unichar2;
}
