// Script exceptions: the exception state, try records, the handler search and the runtime entries.
#include "object/js_exception.h"

#include <cstdio>
#include <cstring>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "object/js_call.h"
#include "object/js_convert.h"
#include "object/js_error.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"
#include "script/script.h"
#include "script/vm_state.h"

// Owns its own reference to the thrown value. The end of a catch does not clear it; the next throw
// replaces it.
RValue JS_ExceptionValue = {{0}, 0, VALUE_REAL};
// Set by a throw and cleared when a catch finishes. While it is set, the end of a finally block
// continues the search for a handler.
bool JS_ExceptionActive;
// The outcome of the latest search; code that may have thrown tests it to learn that control has
// to move to a handler.
bool JS_HandlerFound;
// The context to continue in, written by Exception_Resume together with the three resume values
// below, which belong to this context's stack.
VMExec* JS_HandlerContext;
RValue* JS_ResumeStack;
RValue* JS_ResumeArguments;
int32_t JS_ResumeArgCount;
// Owns a reference, and an object held here is also a collector root; F_ExceptionUnhandledHandler
// keeps both in step.
RValue JS_UnhandledExceptionHandler = {{0}, 0, VALUE_UNDEFINED};

// Set while the uncaught value is being converted to text, so that a throw from its toString does
// not start a second report; the throw is noted instead and the conversion counts as failed.
static bool s_ExceptionConverting;
static bool s_ExceptionThrownWhileConverting;

void JS_FreeTryRecords(TryRecord* head)
{
    while (head) {
        // The link has to be read before the record that holds it is freed.
        TryRecord* next = head->next;
        MemoryManager::Free(head);
        head = next;
    }
}

// The frame of the context that holds a try target, counting the frames above it; null when none.
static VMFrame* Exception_TargetFrame(const VMExec* context, int32_t* above)
{
    VMFrame* frame = context->pFrame;
    int32_t depth = context->frameDepth;
    *above = 0;
    // Looks at the current frame and then at up to frameDepth callers. If the try is two callers
    // up, above ends as 2, the number of frames Exception_Resume pops.
    while (frame && depth > 0 && !frame->pTryHead) {
        frame = frame->pCaller;
        depth--;
        ++*above;
    }
    if (!frame || !frame->pTryHead)
        return nullptr;
    // Only the newest record of the frame is looked at; if it has neither target, the whole
    // context is passed over, older records and outer frames included.
    const TryRecord* record = frame->pTryHead;
    if (record->catchOffset == -1 && record->finallyOffset == -1)
        return nullptr;
    return frame;
}

static void Exception_Resume(VMExec* context, int32_t framesAbove)
{
    for (int32_t i = 0; i < framesAbove; i++)
        VM_PopFrame(context);
    // After the pops the current frame is the one that holds the try. Its record stays hooked
    // here; F_JS_TryUnhook is what removes it.
    const TryRecord* record = context->pFrame->pTryHead;
    // The catch block wins when there are both; the finally block is the target only of a try
    // without a catch.
    int32_t target = record->catchOffset != -1 ? record->catchOffset : record->finallyOffset;
    context->position = target;
    // The map has one entry for every four bytes of code, so target 120 picks entry 30. A target
    // outside the map leaves the instruction unchanged.
    if (context->pPositionMap && target >= 0 && target / 4 < context->positionMapCount)
        context->instruction = context->pPositionMap[target / 4];
    JS_HandlerContext = context;
    // The record keeps offsets, which become pointers only here, against the stack base as it is
    // now.
    JS_ResumeStack = context->pStackBase + record->stackOffset;
    JS_ResumeArgCount = record->argCount;
    JS_ResumeArguments = context->pStackBase + record->argumentsOffset;
}

// The uncaught value's own "message" string, else "[[unknown]]": the text when converting failed.
static const char* Exception_FallbackText(const RValue* value)
{
    if (RValue_Kind(value) == VALUE_OBJECT && value->obj) {
        RValue message;
        PropertyHooks_GetOwnProperty(value->obj, &message, "message");
        // Only a ready string is accepted and nothing is converted. The returned text belongs to
        // the value, so it must be used before the value is released.
        if (RValue_Kind(&message) == VALUE_STRING && message.str && message.str->text)
            return message.str->text;
    }
    return "[[unknown]]";
}

// Writes the report text into message; never converts the value more than once.
static void Exception_UncaughtText(char* message, size_t size)
{
    RValue text = {{0}, 0, VALUE_UNDEFINED};
    s_ExceptionConverting = true;
    s_ExceptionThrownWhileConverting = false;
    int code;
    // An error raised inside the conversion arrives as a C++ exception; it is taken here so that
    // the report can still be written with the fallback text.
    try {
        code = F_JS_ToString(&text, &JS_ExceptionValue);
    } catch (ZyQSLException& inner) {
        RValue_Release(&inner.value);
        code = JS_FAILED;
    }
    s_ExceptionConverting = false;
    // The conversion can return normally although a throw inside it found no handler, so the noted
    // flag is checked as well as the code.
    bool converted = code == JS_DONE && !s_ExceptionThrownWhileConverting && RValue_Kind(&text) == VALUE_STRING;
    const char* shown = converted && text.str && text.str->text ? text.str->text
                                                                : Exception_FallbackText(&JS_ExceptionValue);
    char* callstack = nullptr;
    // Only objects can carry a call stack, so an uncaught number is reported with "NO CALLSTACK".
    if (JS_ExceptionValue.kind == VALUE_OBJECT && JS_ExceptionValue.obj) {
        RValue cell;
        PropertyHooks_GetOwnProperty(JS_ExceptionValue.obj, &cell, "callstack");
        if (RValue_Kind(&cell) != VALUE_UNSET)
            callstack = RValue_ToNewText(&cell);
    }
    // Text longer than the buffer is cut off. The shown text may point into the converted value,
    // which is therefore released only afterwards.
    std::snprintf(message, size, "Unable to find a handler for exception %s\n%s\n", shown,
                  callstack ? callstack : "NO CALLSTACK");
    MemoryManager::Free(callstack);
    RValue_Release(&text);
}

// Goes from the running context outwards through pPrev and takes the first with a target. Finding
// one only sets up the resume state and returns; the jump is left to whoever sees JS_HandlerFound.
void JS_FindExceptionHandler()
{
    JS_HandlerFound = false;
    for (VMExec* context = g_pCurrentExec; context; context = context->pPrev) {
        int32_t above;
        if (Exception_TargetFrame(context, &above)) {
            Exception_Resume(context, above);
            JS_HandlerFound = true;
            return;
        }
    }
    // Tested only after the search, so a toString that catches its own throw works normally, and
    // just a throw without a handler is noted.
    if (s_ExceptionConverting) {
        s_ExceptionThrownWhileConverting = true;
        return;
    }
    char message[ERROR_MESSAGE_SIZE];
    Exception_UncaughtText(message, sizeof message);
    RaiseErrorText(message);
}

void JS_HandleException(const RValue* value)
{
    RValue copy;
    // Copied before the old value is released, because the argument may be JS_ExceptionValue
    // itself or something only it keeps alive.
    RValue_InitCopy(&copy, value);
    RValue_Release(&JS_ExceptionValue);
    JS_ExceptionValue = copy;
    JS_ExceptionActive = true;
    JS_FindExceptionHandler();
}

void JS_Throw(const RValue* value)
{
    JS_HandleException(value);
}

static void Exception_ThrowKind(const char* kindName, ZyObjectBase* prototype, const char* message)
{
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, message);
    RValue error = {{0}, 0, VALUE_UNDEFINED};
    // The text goes in as the first constructor argument and so becomes the error's "message".
    JS_NewErrorObject(kindName, prototype, &error, 1, &text);
    RValue_Release(&text);
    GCContextScope keep(error.obj);
    JS_Throw(&error);
}

void JS_ThrowSyntaxError(const char* message)
{
    Exception_ThrowKind("SyntaxError", g_JSSyntaxErrorPrototype, message);
}

void JS_ThrowRangeError(const char* message)
{
    Exception_ThrowKind("RangeError", g_JSRangeErrorPrototype, message);
}

void F_JS_TryHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)result;
    VMExec* context = g_pCurrentExec;
    if (!context || !context->pFrame)
        return;
    auto* record = static_cast<TryRecord*>(MemoryManager::Alloc(sizeof(TryRecord), __FILE__, __LINE__, true));
    record->self = self;
    record->other = other;
    // The stack position just past the two arguments of this call, which is where the stack stands
    // again when a handler resumes.
    record->stackOffset = int32_t((args + 2) - context->pStackBase);
    record->argCount = context->argCount;
    record->argumentsOffset = int32_t(context->pArgs - context->pStackBase);
    // A missing argument becomes -1, the mark for a block that does not exist.
    record->catchOffset = argc > 0 ? RValue_ToInt32(&args[0]) : -1;
    record->finallyOffset = argc > 1 ? RValue_ToInt32(&args[1]) : -1;
    // Newest first, so with nested tries in one frame the innermost is the one a throw finds.
    record->next = context->pFrame->pTryHead;
    context->pFrame->pTryHead = record;
}

void F_JS_TryUnhook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    VMExec* context = g_pCurrentExec;
    if (!context || !context->pFrame || !context->pFrame->pTryHead)
        return;
    TryRecord* record = context->pFrame->pTryHead;
    context->pFrame->pTryHead = record->next;
    // Self and other go back to what they were when the try was entered, whatever changed them in
    // between.
    context->pSelf = record->self;
    context->pOther = record->other;
    MemoryManager::Free(record);
}

void F_JS_Throw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)result, (void)self, (void)other;
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    // A throw without an argument throws undefined.
    JS_HandleException(argc > 0 ? &args[0] : &undefined);
}

void F_JS_FinishCatch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    // From here the exception counts as handled, so a finally block that ends later does not send
    // it on.
    JS_ExceptionActive = false;
    JS_HandlerContext = nullptr;
}

void F_JS_FinishFinally(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other, (void)argc, (void)args;
    // After normal completion or a finished catch there is nothing to pass on, and result is left
    // alone.
    if (!JS_ExceptionActive)
        return;
    // The finally block ran with the exception still under way, so the search goes on for the next
    // handler and ends in the uncaught report if there is none.
    JS_FindExceptionHandler();
    RValue copy;
    RValue_InitCopy(&copy, &JS_ExceptionValue);
    RValue_Release(&result);
    result = copy;
}

// A script index as a method value; false, raising the error, for an index that names nothing.
static bool Exception_HandlerOfIndex(const RValue* argument, RValue* handler)
{
    int32_t n = RValue_ToInt32(argument);
    // Numbers from 0 below Code_Function_Count() are taken as they are; from FUNCTION_INDEX_SCRIPT
    // up, the rest is a script number, so the base plus 3 needs script 3 to exist. Anything
    // between or below is refused.
    bool valid = n >= 0
                 && (n < Code_Function_Count()
                     || (n >= FUNCTION_INDEX_SCRIPT && Script_Get(n - FUNCTION_INDEX_SCRIPT) != nullptr));
    if (!valid) {
        RaiseError("attempting to call invalid function with script index %d", n);
        return false;
    }
    JS_MethodOfFunctionIndex(handler, n);
    return true;
}

void F_ExceptionUnhandledHandler(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    const RValue* argument = argc > 0 ? &args[0] : &undefined;
    RValue handler;
    RValue_InitCopy(&handler, argument);
    uint32_t kind = RValue_Kind(argument);
    const char* refusal = nullptr;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: {
        RValue method = {{0}, 0, VALUE_UNDEFINED};
        if (Exception_HandlerOfIndex(argument, &method)) {
            RValue_Release(&handler);
            handler = method;
        }
        break;
    }
    case VALUE_OBJECT:
        if (!argument->obj || !JS_IsFunctionObject(argument->obj))
            refusal = "argument needs to be callable";
        break;
    // Undefined is accepted and takes the current handler away.
    case VALUE_UNDEFINED: break;
    case VALUE_UNSET:
    case VALUE_STRING:
    case VALUE_NULL: refusal = "argument needs to be callable"; break;
    default: refusal = "unhandled type for JS_IsCallable %d"; break;
    }
    if (refusal) {
        // Raised errors unwind unless they are being recorded; the copy must not stay behind.
        if (!g_ErrorCatching)
            RValue_Release(&handler);
        // The first letter tells the two messages apart; only the one starting with 'u' needs the
        // kind number.
        if (refusal[0] == 'u')
            RaiseError("unhandled type for JS_IsCallable %d", int(kind));
        RaiseError("argument needs to be callable");
    }
    // The old root is dropped before the new one is added, so installing the same function again
    // still leaves it rooted.
    RValue old = JS_UnhandledExceptionHandler;
    if (RValue_Kind(&old) == VALUE_OBJECT && old.obj)
        GC_RemoveRoot(old.obj);
    if (RValue_Kind(&handler) == VALUE_OBJECT && handler.obj)
        GC_AddRoot(handler.obj);
    RValue_Release(&result);
    result = old; // the old handler's reference moves to the result
    JS_UnhandledExceptionHandler = handler;
}
