/*
 * Decides whether a parse failed, by looking for non-warnings.
 */
#include "External/vorlex/Library/ShaderErrors.h"

bool ShaderErrors::HasErrors() const
{
    for (const ShaderErrorEntry& entry : m_Entries)
        if (!entry.isWarning)
            return true;
    return false;
}
