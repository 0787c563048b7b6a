// The script call-stack builtin and its text form.
#include "script/stack_trace.h"

#include <cstdio>

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"

// Turns the linked stack trace frames, innermost first, into a script array of texts. It walks the
// chain twice: once to count the frames so that the array can be sized, then again to format each
// one through a single text buffer that grows as needed and is freed at the end.
static constexpr int32_t CALLSTACK_DEFAULT_MAXIMUM = 100;

void F_DebugGetCallstack(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self;
    (void)other;
    int32_t maximum = argc >= 1 ? ZyGetInt32(args, 0) : CALLSTACK_DEFAULT_MAXIMUM;
    if (maximum < 0)
        maximum = 0;
    int32_t frames = 0;
    for (const StackTraceFrame* frame = StackTrace_Innermost(); frame && frames < maximum; frame = frame->next)
        frames++;
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    RefDynamicArrayOfRValue::Grow(array, static_cast<int64_t>(frames) + 1);
    char* text = nullptr;
    size_t capacity = 0;
    const StackTraceFrame* frame = StackTrace_Innermost();
    for (int32_t i = 0; i < frames; i++, frame = frame->next) {
        const char* name = frame->name ? frame->name : "";
        // For the first frame snprintf gets a null buffer and capacity 0 and just returns the
        // length needed. For "main:12" that is 7, so 23 bytes are reserved and the second try
        // fits.
        for (;;) {
            // Lines are stored from 0, so 11 prints as 12; a negative line leaves the bare name.
            int length = frame->line < 0 ? std::snprintf(text, capacity, "%s", name)
                                         : std::snprintf(text, capacity, "%s:%d", name, frame->line + 1);
            if (length >= 0 && static_cast<size_t>(length) < capacity)
                break;
            capacity = static_cast<size_t>(length) + 16;
            text = static_cast<char*>(MemoryManager::ReAlloc(text, capacity, __FILE__, __LINE__));
        }
        RValue_InitString(RefDynamicArrayOfRValue::ElementAt(array, i), text);
    }
    MemoryManager::Free(text);
    result.arr = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
}

const char* VM_GetCallStackText()
{
    return "";
}
