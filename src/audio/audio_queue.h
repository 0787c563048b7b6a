// Play queues and recorders as the audio core meets them: returning played pieces, idle recorders.
#pragma once
#include <cstdint>

struct SSoundInstance;

// Unqueues the instance's processed buffers, handing each piece back to its queue's script.
void Audio_DrainQueue(SSoundInstance* instance, int32_t queueId, bool shutdown);
// Delivers captured audio to the scripts.
void Audio_PollRecorders();
// Stops every recording recorder; an idle slot says so.
void Audio_StopAllRecorders();
