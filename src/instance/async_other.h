// Performing an asynchronous "other" event on every instance that has a handler for it.
#pragma once
#include <cstdint>

// Nothing unless 60 <= number <= 75 and number != 65; otherwise (7, number) on every live instance of
// each object of the event's list, instances made during the pass left out.
void Async_PerformOther(int32_t number);
