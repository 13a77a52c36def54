#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/LogAssert.h"

// Lines under which key failures have always been reported.
static const int kCreateFailureLine = 15;
static const int kDeleteFailureLine = 33;

ThreadSpecificValue::ThreadSpecificValue()
    : m_Key()
    , m_Valid(false)
{
    // No destructor: the values are plain words, nothing to free per thread.
    int rc = pthread_key_create(&m_Key, NULL);
    if (rc != 0)
        LogMessage("rc != 0", 0, ZORVA_SOURCE_FILE, kCreateFailureLine, kLogModeError, 0, 0);
    m_Valid = rc == 0;
}

ThreadSpecificValue::~ThreadSpecificValue()
{
    if (!m_Valid)
        return;
    int rc = pthread_key_delete(m_Key);
    if (rc != 0)
        LogMessage("rc != 0", 0, ZORVA_SOURCE_FILE, kDeleteFailureLine, kLogModeError, 0, 0);
}

void* ThreadSpecificValue::Get() const
{
    return m_Valid ? pthread_getspecific(m_Key) : nullptr;
}

void ThreadSpecificValue::Set(void* value)
{
    if (m_Valid)
        pthread_setspecific(m_Key, value);
}
