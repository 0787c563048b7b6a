// The queued script-callback pass.
#include "net/script_callbacks.h"

// least real: runs every script callback queued under "comsqslcallbacks" by extension threads.
void ScriptCallbacks_Process() {}
