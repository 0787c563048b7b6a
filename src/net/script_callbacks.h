// The queued extension callbacks' pass, run by every asynchronous request pass after push notifications.
#pragma once

void ScriptCallbacks_Process();
