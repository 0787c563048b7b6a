// The uncaught end of the process, for a script exception that no handler caught.
#pragma once

class ZyQSLException;

// Ends the process: the installed handler's exit code, or the report and exit code 1.
[[noreturn]] void HandleUncaughtException(const ZyQSLException& exception);
