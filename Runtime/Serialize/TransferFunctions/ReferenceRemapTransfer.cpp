/*
 * Keeps the meta flags in force around each visited reference, with the flag stack living in the
 * frame's scratch memory, so a transfer must not outlive its frame.
 */
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"

#include "Runtime/Utilities/BlockArena.h"

BaseAllocator* GetFrameScratchAllocator()
{
    static TemporaryAllocator allocator(&GetFrameArena());
    return &allocator;
}

ReferenceRemapTransfer::ReferenceRemapTransfer(GenerateIDFunctor* functor, int options, bool writeBack)
    : m_Functor(functor)
    , m_FlagStack(BaseAllocatorAdapter<int>(GetFrameScratchAllocator()))
    , m_CurrentFlags(0)
    , m_Options(options)
    , m_WriteBack(writeBack)
{
    m_FlagStack.reserve(4);
    // PopFlags reads the top after removing an entry, so this bottom 0 must stay.
    m_FlagStack.push_back(0);
}

void ReferenceRemapTransfer::PushFlags(int flags)
{
    // Each entry holds the accumulated union: pushing 2 then 64 stores 2 and 66, and one pop
    // restores 2.
    m_CurrentFlags |= flags;
    m_FlagStack.push_back(m_CurrentFlags);
}

void ReferenceRemapTransfer::PopFlags()
{
    m_FlagStack.pop_back();
    m_CurrentFlags = m_FlagStack.back();
}
