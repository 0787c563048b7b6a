// What running code holds outside the object graph, marked by every collection step so that a
// collection may run at any allocation.
#pragma once

// Queues as roots: every run's stack items, arguments, frames' locals, selves and saved prototypes; the
// living for-in iterators' objects; the pending script exception.
void VM_MarkRoots();
