#pragma once
// A reference pass's functor that notes every instance ID it is shown, in
// order, and answers each unchanged.
#include <vector>

#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"

class RecordingIDFunctor : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int oldInstanceID, int) override
    {
        ids.push_back(oldInstanceID);
        return oldInstanceID;
    }
    std::vector<int> ids;
};
