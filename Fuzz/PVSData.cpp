// Feeds arbitrary bytes to the level's visibility decoder as "m_PVSData":
// it must refuse or accept without reading out of bounds or looping, and an
// accepted stream answers every query with indices inside its own arrays.
// The first byte is the length of the level's objects array.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Fuzz/FuzzCheck.h"
#include "Runtime/Camera/PVSData.h"
#include "Runtime/Utilities/LogAssert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Damaged streams are reported; the reports would drown the fuzzer's own output.
    static FILE* const quiet = SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    (void)quiet;
    const size_t objectArraySize = data[0];
    std::unique_ptr<PVSRuntime> pvs = PVSRuntime::Decode(data + 1, size - 1, objectArraySize);
    if (pvs == nullptr)
        return 0;
    FuzzCheck(pvs->GetDecodedSize() <= kMaxPVSDecodedBytes);
    const Vector3f points[] = { pvs->boundsMin, pvs->boundsMax, (pvs->boundsMin + pvs->boundsMax) * 0.5f, Vector3f(0, 0, 0) };
    for (const Vector3f& point : points)
    {
        const int cell = pvs->FindCell(point);
        FuzzCheck(cell >= -1 && cell < pvs->cellCount);
        pvs->IsBoxVisible(cell, point - Vector3f(1, 1, 1), point + Vector3f(1, 1, 1));
        pvs->IsBoxVisible(cell, pvs->boundsMin, pvs->boundsMax);
        pvs->ForEachVisibleObject(cell, [objectArraySize](int index) { FuzzCheck(index >= 0 && (size_t)index < objectArraySize); });
    }
    for (int cell = 0; cell < pvs->cellCount && cell < 64; ++cell)
        for (int group = 0; group < pvs->groupCount && group < 64; ++group)
            pvs->IsGroupVisible(group, cell);
    return 0;
}
