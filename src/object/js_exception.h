// Script exceptions: the process-wide exception state, try records, the handler search and the
// runtime entries that throw, hook and unhook; and the error struct that a runtime error throws.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

class CInstance;
struct VMExec;
class tagIConsole;

// One per try statement being executed, on the frame that executes it; newest first.
struct TryRecord {
    TryRecord* next;
    CInstance* self;
    CInstance* other;
    int32_t stackOffset;     // values from the context's stack base to just past the hook's arguments
    int32_t catchOffset;     // byte offset of the catch code, -1 for none
    int32_t finallyOffset;   // byte offset of the finally code, -1 for none
    int32_t argCount;
    int32_t argumentsOffset; // values from the stack base to the argument array
};

// The value being thrown (the real 0 at start).
extern RValue JS_ExceptionValue;
// Set by every throw; cleared by "@@finish_catch@@".
extern bool JS_ExceptionActive;
// Set when the last search found a target; the interpreter consumes it when it resumes.
extern bool JS_HandlerFound;
extern VMExec* JS_HandlerContext;
extern RValue* JS_ResumeStack;
extern RValue* JS_ResumeArguments;
extern int32_t JS_ResumeArgCount;
// What the top-level handling of uncaught errors calls (undefined at start); a held object is a
// collector root.
extern RValue JS_UnhandledExceptionHandler;

void JS_FreeTryRecords(TryRecord* head);
// The search for the innermost try target, from the running context outwards along the frames'
// caller links. Only the context that owns the target has its frames popped, down to the target's
// frame. With no target anywhere the uncaught-exception runtime error is raised.
void JS_FindExceptionHandler();
// "@@throw@@" for a value native code holds.
void JS_HandleException(const RValue* value);
void JS_Throw(const RValue* value);
// Error objects of the kind, thrown.
void JS_ThrowSyntaxError(const char* message);
void JS_ThrowRangeError(const char* message);

// Runtime entries.
void F_JS_TryHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_TryUnhook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Throw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_FinishCatch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_FinishFinally(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// exception_unhandled_handler (function, script index or undefined): installs it and returns the old one.
void F_ExceptionUnhandledHandler(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The error struct that a runtime error throws: class "ZyQSLException" and its members.

struct ErrorDetails {
    const char* message;
    const char* longMessage;
    const char* script;
    int32_t line;
    char** stackTexts; // innermost first
    int32_t stackCount;
};

// value (holding nothing) becomes the error struct.
void ErrorValue_MakeExceptionValue(RValue* value, const ErrorDetails* details);
// True for a struct whose class name is "ZyQSLException".
bool ErrorValue_IsExceptionStruct(const RValue* value);
// For the error struct: a ruler, its long message, the ruler again and each stack text on a line.
// False, writing nothing, for any other value.
bool ErrorValue_WriteReport(tagIConsole* console, const RValue* value);
