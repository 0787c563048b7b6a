// The profiler's binary report for the debugger.
#pragma once

class IBuffer;

// The debugger's binary report; then measuring starts over.
void Profiler_WriteReport(IBuffer* buffer);
