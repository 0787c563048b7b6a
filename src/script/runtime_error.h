// Runtime errors: the error state and flags, and the error struct RaiseError throws.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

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

// Builds the error struct around `message` and throws it. Defined beside the error reporter, in
// debugger/, since the header names the running object, room or timeline.
[[noreturn]] void Error_ThrowFatal(const char* message);
// Records, logs and shows an error: in the debugger when one is attached, else in the error form. With
// abort the run ends after the current frame. Defined in debugger/.
void Error_Report(const char* text, bool abort);
