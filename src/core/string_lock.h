// The string lock: a second "MemoryManagerMutex", taken around the final release of a string record.
#pragma once

void RefString_InitLock();
void RefString_Lock();
void RefString_Unlock();
