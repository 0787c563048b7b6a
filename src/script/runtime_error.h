// Runtime errors: RaiseError and the thrown ZyQSLException.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

// The thrown script value; whoever catches it releases the value.
class ZyQSLException {
public:
    RValue value;
};

// While on, RaiseError only sets the error flag and returns; the caller returns its default.
extern bool g_ErrorCatching;
// Set by RaiseError while catching; cleared by the code-unit executor before it runs a unit.
extern bool g_ErrorFlag;
// Set once an error has decided to end the run; later reports are ignored.
extern bool g_ErrorAborting;
// The builtin variables error_last (a shared string record, null at start) and error_occurred.
extern RefString* g_ErrorLast;
extern bool g_ErrorOccurred;
extern int32_t g_ExitCode;

constexpr int ERROR_MESSAGE_SIZE = 1024;
constexpr int ERROR_HEADER_SIZE = 32768;

// printf-style; the message is cut at 1023 characters. Throws unless error catching is on.
void RaiseError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// RaiseError with a finished text, taken literally.
void RaiseErrorText(const char* text);
// The script-object TypeError of the message, thrown; a runtime error of it while script objects are off.
void Error_ThrowTypeError(const char* message);
// Builds the error struct around `message` and throws it.
[[noreturn]] void Error_ThrowFatal(const char* message);
