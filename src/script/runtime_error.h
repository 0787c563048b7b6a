// Runtime errors: RaiseError, the thrown ZyQSLException, the uncaught-exception end and the error reporter.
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
// Ends the process: the installed handler's exit code, or the report and exit code 1.
[[noreturn]] void HandleUncaughtException(const ZyQSLException& exception);
// Records, logs and shows an error; with abort the run ends after the current frame.
void Error_Report(const char* text, bool abort);
// True when the program is to stop.
bool Error_ShowDialog(const char* text, bool ignoreAllowed);
// The dialog's form of `text`: a ruler line, CR LF line breaks, tabs as seven spaces. The caller frees it.
char* Error_FormatDialogText(const char* text);
