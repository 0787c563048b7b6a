// Registration of the script-object runtime entries this folder provides.
#pragma once

// Exception entries, construction entries and "exception_unhandled_handler".
void JS_RegisterRuntimeEntries();
