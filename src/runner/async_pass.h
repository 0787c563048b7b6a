// The asynchronous request pass of every step, and the performing of an asynchronous "other" event on
// the room's sequences and on every instance that has a handler for it.
#pragma once
#include <cstdint>

// The per-step pass: platform-service queues, Http_Tick, then every complete context's event under
// "HttpMutex" and "DsMutex", the walk starting again at the head after each completion.
void Async_ProcessRequests();
// Nothing unless 60 <= number <= 75 and number != 65; otherwise (7, number) on the room's sequences, then
// on every live instance of each object of the event's list, instances made during the pass left out.
void Async_PerformOther(int32_t number);
