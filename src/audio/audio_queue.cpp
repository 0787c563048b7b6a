// Play queues and recorders in their least form.
#include "audio/audio_queue.h"

#include "audio/audio.h"

// least real: unqueues each processed buffer, frees its buffer sound and posts event 74 for a queue.
void Audio_DrainQueue(SSoundInstance* instance, int32_t queueId, bool shutdown)
{
    (void)instance;
    (void)queueId;
    (void)shutdown;
}

// least real: reads each recording recorder's capture device and posts its samples as event 73.
void Audio_PollRecorders() {}

// least real: visits the recorder table, stopping recorders that record and printing
// "audio_stop_recording : recorder %d is not currently recording\n" for the others; nothing opens one yet.
void Audio_StopAllRecorders() {}
