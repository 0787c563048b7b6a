// Preloaded into the executable by startup_frame: the first buffer swap writes the monotonic clock's
// time to the file named by VANTREL_FIRST_SWAP_FILE and ends the process, so the measured start-up
// ends with the first frame shown and no shutdown follows.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" void glXSwapBuffers(void* display, unsigned long drawable)
{
    typedef void (*SwapFunction)(void*, unsigned long);
    SwapFunction swap = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (swap)
        swap(display, drawable);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (const char* path = std::getenv("VANTREL_FIRST_SWAP_FILE")) {
        if (FILE* file = std::fopen(path, "w")) {
            std::fprintf(file, "%lld %ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
            std::fclose(file);
        }
    }
    _exit(0);
}
