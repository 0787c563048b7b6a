// The script call stack: the stack-trace list that running compiled functions push onto, innermost
// first, and the call stack as scripts and error texts see it.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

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

// What every compiled game function holds for its whole run: pushes its frame and makes its self
// the current array owner on entry, and puts both back on every exit, exceptions included.
class ScriptFrameGuard {
public:
    ScriptFrameGuard(StackTraceFrame** head, const char* name, const void* self)
        : m_head(head), m_savedOwner(g_CurrentArrayOwner)
    {
        m_frame.next = *head;
        m_frame.name = name;
        m_frame.line = 0;
        // The destructor takes the frame off again on every exit; GCC 12 cannot always see that.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
        *head = &m_frame;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        g_CurrentArrayOwner = reinterpret_cast<int64_t>(self);
    }
    ~ScriptFrameGuard()
    {
        *m_head = m_frame.next;
        g_CurrentArrayOwner = m_savedOwner;
    }
    ScriptFrameGuard(const ScriptFrameGuard&) = delete;
    ScriptFrameGuard& operator=(const ScriptFrameGuard&) = delete;

    void SetLine(int32_t line) { m_frame.line = line; }

private:
    StackTraceFrame m_frame;
    StackTraceFrame** m_head;
    int64_t m_savedOwner;
};

// The script call stack as scripts and error texts see it.
struct RValue;
class CInstance;

// debug_get_callstack ([maximum]): the innermost frames (100 by default, a negative maximum as 0)
// as "name:line" texts with the 1-based line, then the real 0.
void F_DebugGetCallstack(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The text form of the call stack for error reports: always "".
const char* VM_GetCallStackText();
