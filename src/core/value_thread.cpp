// The main-thread check of value reference counts.
#include "core/value_thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>

// Static initialisers run on the main thread before anything can make a value.
static const pthread_t s_mainThread = pthread_self();

void ValueThread_AssertMain()
{
    if (!pthread_equal(pthread_self(), s_mainThread)) {
        std::fprintf(stderr, "value reference count changed off the main thread\n");
        std::abort();
    }
}
