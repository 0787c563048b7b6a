// Sanitizer settings built into every test executable, so a case run by hand behaves as it does under CTest.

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
