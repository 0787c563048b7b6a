// The error reporter: an error ends up in the debugger when one is attached, else in the error form.
#pragma once

// Error_Report, which records, logs and shows an error, is declared with the runtime errors.
#include "script/runtime_error.h"

// True when the program is to stop.
bool Error_ShowDialog(const char* text, bool ignoreAllowed);
// The dialog's form of `text`: a ruler line, CR LF line breaks, tabs as seven spaces. The caller frees it.
char* Error_FormatDialogText(const char* text);
