// Registration of the script-object runtime entries: typeof, new, delete, try and throw, literals,
// self, other, the global objects and for-in.
#pragma once

// Appends the 32 entries to the builtin function table in their fixed order, each with the flag
// set; the platform-service registration runs it first in the "Ombi.." group.
void JS_RegisterRuntimeEntries();
