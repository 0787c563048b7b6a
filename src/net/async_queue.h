// The request list's end: every posted result reaches scripts as an "other" event (60-75) performed with
// its ds_map in async_load by the runner's request pass; what is still listed at the end goes without one.
#pragma once

#include "data/async_post.h"

// Every context's clean-up and deletion, without events; the running transfer is released first.
void AsyncQueue_FreeAll();
