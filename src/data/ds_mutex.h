// DsMutex: the one recursive lock of the data-structure family, made on first use.
#pragma once

void DsMutex_Lock();
void DsMutex_Unlock();

// Holds the DsMutex for a scope, including exits by a thrown script error.
class DsMutexGuard {
public:
    DsMutexGuard() { DsMutex_Lock(); }
    ~DsMutexGuard() { DsMutex_Unlock(); }
    DsMutexGuard(const DsMutexGuard&) = delete;
    DsMutexGuard& operator=(const DsMutexGuard&) = delete;
};
