// The error reporter: an error ends up in the debugger when one is attached, else in the error form.
#pragma once

// Records, logs and shows an error; with abort the run ends after the current frame.
void Error_Report(const char* text, bool abort);
// True when the program is to stop.
bool Error_ShowDialog(const char* text, bool ignoreAllowed);
// The dialog's form of `text`: a ruler line, CR LF line breaks, tabs as seven spaces. The caller frees it.
char* Error_FormatDialogText(const char* text);
