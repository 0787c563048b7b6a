// The asynchronous request pass: every posted result reaches scripts as an "other" event (60-75)
// performed with its ds_map in async_load.
#pragma once

#include "data/async_post.h"

// The per-step pass: platform-service queues, Http_Tick, then every complete context's event under
// "HttpMutex" and "DsMutex", the walk starting again at the head after each completion.
void Async_ProcessRequests();
// Every context's clean-up and deletion, without events; the running transfer is released first.
void Async_FreeAll();
