// The error a runtime error throws: the header naming the running object, room or timeline and its
// event, the stack texts and the source line of running bytecode, built into the error struct.
#include "script/runtime_error.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "anim/timeline_table.h"
#include "core/memory_manager.h"
#include "instance/object_table.h"
#include "object/js_exception.h"
#include "room/room_table.h"
#include "script/code_unit.h"
#include "debugger/event_names.h"
#include "script/event.h"
#include "vm/source_lines.h"
#include "script/script.h"
#include "script/vm_state.h"

// A new memory-manager text, printf-style.
static char* Error_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Runs the format twice, first to measure and then to print. The arguments are started anew for
// the second pass because vsnprintf uses up the list. The caller frees the result.
static char* Error_Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(n) + 1, __FILE__, __LINE__, false));
    va_start(args, format);
    std::vsnprintf(text, static_cast<size_t>(n) + 1, format, args);
    va_end(args);
    return text;
}

namespace {
// What Error_ThrowFatal gathers before it throws; everything is freed on the way out.
struct ErrorParts {
    char* header = nullptr;
    char** stackTexts = nullptr;
    int32_t stackCount = 0;
    ~ErrorParts()
    {
        // With no frames the count is 0 and the array stays null, so the loop is skipped.
        for (int32_t i = 0; i < stackCount; i++)
            MemoryManager::Free(stackTexts[i]);
        MemoryManager::Free(stackTexts);
        MemoryManager::Free(header);
    }
};
}

// The innermost frame's name, and one text per frame, innermost first.
static const char* Error_CollectStack(ErrorParts* parts)
{
    // The first walk sizes the array and the second fills it. stackCount grows with each stored
    // text, so the destructor sees only filled entries.
    int32_t count = 0;
    for (StackTraceFrame* f = StackTrace_Innermost(); f; f = f->next)
        count++;
    if (count == 0)
        return nullptr;
    parts->stackTexts = static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * count, __FILE__, __LINE__, true));
    for (StackTraceFrame* f = StackTrace_Innermost(); f; f = f->next) {
        const char* name = f->name ? f->name : "<undefined>";
        parts->stackTexts[parts->stackCount++] =
            f->line >= 0 ? Error_Print("%s (line %d)", name, f->line) : Error_Print("%s", name);
    }
    return StackTrace_Innermost()->name;
}

// header must hold ERROR_HEADER_SIZE bytes; a longer text is cut there. The event type picks the
// wording, and with it what g_EventObject indexes: a timeline in the first case, an object in the
// last.
static void Error_FormatHeader(char* header, int action, const char* message)
{
    if (g_EventType == EVENT_TYPE_TIMELINE)
        std::snprintf(header, ERROR_HEADER_SIZE, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s",
                      "", action, g_EventNumber, TimeLine_Name(g_EventObject), message);
    else if (g_EventType == EVENT_TYPE_ROOM_CREATION)
        std::snprintf(header, ERROR_HEADER_SIZE, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "",
                      Room_GetName(g_RoomBeingCreated), message);
    else
        std::snprintf(header, ERROR_HEADER_SIZE, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", "",
                      action, Event_GetName(g_EventType, g_EventNumber), Object_GetName(g_EventObject), message);
}

// Where running bytecode stands: its line, the "#line" name and the source line text when its unit
// has debug lines.
struct BytecodeContext {
    VMExec* vm = nullptr;
    bool debug = false;
    int32_t line = 0;
    // Owned and freed by the destructor, unlike lineText, which is not freed here.
    char* name = nullptr;
    const char* lineText = nullptr;
    ~BytecodeContext() { MemoryManager::Free(name); }
};

// vm is set even when the unit has no debug lines, so the caller can still name the unit. action
// is left alone unless the source name supplies a number.
static void Error_BytecodeContext(BytecodeContext* c, int* action)
{
    c->vm = g_pCurrentExec;
    if (!c->vm || !c->vm->pCode || !c->vm->pCode->m_debugLines)
        return;
    CCode* code = c->vm->pCode;
    VMDebugLines lines = SourceLines_OfRecord(code->m_debugLines, code->m_debugLineBytes);
    if (lines.count < 1)
        return;
    c->debug = true;
    const VMDebugEntry* entry = VM_FindDebugEntry(&lines, c->vm->currentInstruction);
    const char* source = code->GetSourceText();
    int32_t line = VM_SourceLineNumber(entry, source, &c->name);
    // Line numbers below 1 are reported as 0.
    c->line = line > 0 ? line : 0;
    c->lineText = VM_SourceLineText(entry, source);
    // The digits at the end of such a name replace the action number: "qsl_Object_A_12" gives 12.
    // Without trailing digits, digits stays at end and the event's own number remains.
    if (c->name && std::strncmp(c->name, "qsl_Object", 10) == 0) {
        const char* end = c->name + std::strlen(c->name);
        const char* digits = end;
        // isdigit is undefined for negative values, which a plain char may hold, hence the cast.
        while (digits > c->name && std::isdigit(static_cast<unsigned char>(digits[-1])))
            digits--;
        if (digits < end)
            *action = std::atoi(digits);
    }
}

// Does not return: it ends in a throw, and unwinding runs the destructors that free the gathered
// texts. The bytecode context has to be read before the header is formatted, since it may change
// the action number.
void Error_ThrowFatal(const char* message)
{
    ErrorParts parts;
    // Shown counting from 1, so a g_EventAction of 0 reads as action number 1.
    int action = g_EventAction + 1;
    BytecodeContext bytecode;
    Error_BytecodeContext(&bytecode, &action);
    const char* script = Error_CollectStack(&parts);
    // The script name falls back in steps: innermost stack frame, name from the debug lines,
    // running unit, and last "unknown".
    if (!script)
        script = bytecode.name;
    parts.header = static_cast<char*>(MemoryManager::Alloc(ERROR_HEADER_SIZE, __FILE__, __LINE__, false));
    Error_FormatHeader(parts.header, action, message);
    char* longMessage = nullptr;
    if (bytecode.vm) {
        const char* unitName = bytecode.vm->pName ? bytecode.vm->pName : "<unknown>";
        // Without debug lines the text names the unit even when the stack gave a script name; that
        // name still goes into details.script.
        longMessage = bytecode.debug ? Error_Print("%s\n at %s (line %d) - %s\n", parts.header, script ? script : unitName,
                                                   bytecode.line, bytecode.lineText)
                                     : Error_Print("%s\nat %s\n", parts.header, unitName);
        if (!script)
            script = unitName;
    }

    // details only borrows its pointers, so the header, stack texts, long message and bytecode
    // name must stay alive until the exception value has been made.
    ErrorDetails details;
    details.message = message;
    // With no bytecode running there is no location to add, and the header serves as the long
    // message.
    details.longMessage = longMessage ? longMessage : parts.header;
    details.script = script ? script : "unknown";
    details.line = bytecode.line;
    details.stackTexts = parts.stackTexts;
    details.stackCount = parts.stackCount;
    ZyQSLException exception;
    ErrorValue_MakeExceptionValue(&exception.value, &details);
    MemoryManager::Free(longMessage);
    throw exception;
}
