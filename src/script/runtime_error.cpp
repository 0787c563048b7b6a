// RaiseError: formats the message and throws it as a ZyQSLException holding a string value.
#include "script/runtime_error.h"

#include <cstdarg>
#include <cstdio>

void RaiseError(const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    ZyQSLException exception;
    exception.value.v64 = 0;
    exception.value.flags = 0;
    RValue_InitString(&exception.value, message);
    throw exception;
}
