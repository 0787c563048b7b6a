// The error struct that a runtime error throws, and its report when nothing catches it.
#include "object/js_exception.h"

#include <cstring>

#include "core/console.h"
#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "object/js_call.h"

// Turns the details of a runtime error into a script struct that can be thrown, and prints such a
// struct to the console. This class name links the two sides: creation sets it on the struct, and
// the report accepts only values that carry it. The report finds the long message and the stack by
// the member names used at creation, so a renamed member must change in both places.
static const char EXCEPTION_CLASS[] = "ZyQSLException";

// The prototype made for each thrown error: its "toString" writes the struct's members.
static ZyObjectBase* ErrorValue_NewPrototype()
{
    ZyObjectBase* prototype = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    GCLocalRoot keepPrototype(&prototype);
    prototype->m_className = "[[ZyQSLException]]";
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->AddObject("toString", JS_NewBuiltinFunction(JS_StructToString, 0, false), 6);
    prototype->m_getHook = JS_GetOwnPropertyDefault;
    return prototype;
}

void ErrorValue_MakeExceptionValue(RValue* value, const ErrorDetails* details)
{
    ZyObjectBase* error = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    // The prototype, members and stack array are made while only this local holds the error, so it
    // is rooted first.
    GCLocalRoot keepError(&error);
    // The name given at creation does not fix the class name; the error's own name does.
    error->m_className = "Object";
    error->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    ZyObjectBase::SetClassName(error, EXCEPTION_CLASS);
    error->m_prototype = ErrorValue_NewPrototype();

    error->AddString("message", details->message, 0);
    error->AddString("longMessage", details->longMessage, 0);
    error->AddString("script", details->script, 0);
    error->AddReal("line", details->line, 0);

    RValue stack;
    stack.arr = RefDynamicArrayOfRValue::Create();
    stack.flags = 0;
    stack.kind = VALUE_ARRAY;
    // Growing first provides the items the loop writes. Order is kept, so element 0 is the
    // innermost call; with a count of 0 the loop is skipped and the member is still an array.
    RefDynamicArrayOfRValue::Grow(stack.arr, details->stackCount);
    for (int32_t i = 0; i < details->stackCount; i++) {
        RValue* element = &stack.arr->m_items[i];
        element->flags = 0;
        RValue_InitString(element, details->stackTexts[i]);
    }
    error->AddValue("stacktrace", &stack, 0);
    // Gives up the local reference that Create returned.
    RValue_Release(&stack);

    value->obj = error;
    value->flags = 0;
    value->kind = VALUE_OBJECT;
}

bool ErrorValue_IsExceptionStruct(const RValue* value)
{
    // The null tests come first because strcmp needs a valid string. The name is compared as text,
    // so its address does not matter.
    return RValue_Kind(value) == VALUE_OBJECT && value->obj && value->obj->m_className
           && std::strcmp(value->obj->m_className, EXCEPTION_CLASS) == 0;
}

// Accepts null, so a FindValue result can be passed unchecked. The text returned is borrowed from
// the member and must not outlive it.
static const char* ErrorValue_MemberText(const RValue* member)
{
    return member && RValue_Kind(member) == VALUE_STRING && member->str && member->str->text ? member->str->text : "";
}

// The console's line limit: a long message goes out in pieces below it.
static void ErrorValue_OutputLong(tagIConsole* console, const char* text)
{
    const size_t piece = 8192;
    for (size_t left = std::strlen(text); left > 0;) {
        // The precision argument of "%.*s" must be an int. A text of 20000 bytes goes out as 8192,
        // 8192 and 3616.
        int n = static_cast<int>(left < piece ? left : piece);
        console->Output("%.*s", n, text);
        text += n;
        left -= static_cast<size_t>(n);
    }
}

bool ErrorValue_WriteReport(tagIConsole* console, const RValue* value)
{
    if (!ErrorValue_IsExceptionStruct(value))
        return false;
    static const char RULER[] =
        "############################################################################################\n";
    // Checks the ruler at 92 signs plus the newline and the terminating zero.
    static_assert(sizeof(RULER) == 92 + 2);
    ZyObjectBase* error = value->obj;
    console->Output("%s", RULER);
    ErrorValue_OutputLong(console, ErrorValue_MemberText(error->FindValue("longMessage")));
    console->Output("%s", RULER);
    RValue* stack = error->FindValue("stacktrace");
    if (stack && RValue_Kind(stack) == VALUE_ARRAY && stack->arr)
        for (int32_t i = 0; i < stack->arr->m_length; i++)
            console->Output("%s\n", ErrorValue_MemberText(&stack->arr->m_items[i]));
    return true;
}
