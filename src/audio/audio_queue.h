// Play queues: chains of buffer sounds on one source, and the hand-back of their played pieces.
#pragma once
#include <cstdint>

struct SSoundInstance;

// 200000 + slot (printing "create queue %d"), or -1 after a script error for bad channels or format.
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels);
// Queues a buffer sound made from the buffer's piece on the queue's instance; its id, or -1.
int32_t Audio_QueueSound(int32_t queueId, int32_t buffer, int32_t offset, int32_t length);
// Hands the pieces left back (event 74, queue_shutdown 1) and frees the queue; 1, or 0 for no queue.
int32_t Audio_FreePlayQueue(int32_t queueId);
// Unqueues the instance's processed buffers, handing each piece back to its queue's script.
void Audio_DrainQueue(SSoundInstance* instance, int32_t queueId, bool shutdown);
