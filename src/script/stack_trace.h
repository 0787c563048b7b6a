// The script stack-trace list that running compiled functions push onto, innermost first.
#pragma once
#include <cstdint>

struct StackTraceFrame {
    StackTraceFrame* next; // the caller's frame, null at the outermost
    const char* name;      // may be null
    int32_t line;          // the 0-based line being run; negative when none is known
};

// The address of the list head that the compiled code's link record gives; null before load.
extern StackTraceFrame** g_pStackTraceHead;

// The innermost frame, or null with no head or an empty list.
inline StackTraceFrame* StackTrace_Innermost()
{
    return g_pStackTraceHead ? *g_pStackTraceHead : nullptr;
}
