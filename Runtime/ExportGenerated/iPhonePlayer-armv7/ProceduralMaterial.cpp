// Internal calls of procedural materials: there is no generator to stop.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ProceduralMaterial.generated.h"

extern "C" void ZorvaEngine_ProceduralMaterial_StopRebuilds()
{
}
