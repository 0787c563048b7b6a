// Sanitizer settings built into every test executable, so a case run by hand behaves as it does under CTest.
#include <dlfcn.h>

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// Leaks of system libraries the tests cannot free (Mesa, Xlib, OpenAL); our own code gets no entries here.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libGLX_mesa\nleak:libX11\nleak:dri\nleak:libopenal\n";
}

// Mesa unloads its software driver (and the libraries it brought in) when the display closes, before the
// leak check at exit; the driver's blocks then come from an unknown module, which no suppression above
// can name. Held open from the start, the driver stays mapped and its frames keep their names.
__attribute__((constructor)) static void SanitizerDefaults_HoldGLDriver()
{
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_LOCAL);
}
