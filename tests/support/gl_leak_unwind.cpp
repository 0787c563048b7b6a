// Suites that open GL contexts: Mesa is built without frame pointers, so the leak checker's fast unwinder
// loses the library's frames and the suppressions cannot name them. These suites unwind allocations fully.

extern "C" const char* __lsan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
