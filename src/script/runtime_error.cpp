// Runtime errors: the error state and RaiseError, which hands the message to the error struct's maker.
#include "script/runtime_error.h"

#include <cstdarg>
#include <cstdio>

bool g_ErrorCatching;
bool g_ErrorFlag;
bool g_ErrorAborting;
RefString* g_ErrorLast;
bool g_ErrorOccurred;
int32_t g_ExitCode;

void RaiseError(const char* format, ...)
{
    if (g_ErrorCatching) {
        g_ErrorFlag = true;
        return;
    }
    char message[ERROR_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    Error_ThrowFatal(message);
}

void RaiseErrorText(const char* text)
{
    RaiseError("%s", text);
}
