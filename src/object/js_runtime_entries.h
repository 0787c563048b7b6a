// Registration of the script-object runtime entries this folder provides.
#pragma once

// Exception entries, construction entries and "exception_unhandled_handler"; the start-up registers
// them with the platform-service builtins of the "Ombi.." group.
void JS_RegisterRuntimeEntries();
