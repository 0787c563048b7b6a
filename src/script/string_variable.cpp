// Builtin variables held as a shared string record.
#include "script/string_variable.h"

#include "core/rvalue.h"
#include "core/string_record.h"

void StringVariable_Get(RefString* stored, RValue* out)
{
    out->flags = 0;
    if (stored) {
        out->kind = VALUE_UNDEFINED;
        RValue_SetStringRecord(out, stored);
    } else {
        RValue_InitString(out, "");
    }
}

void StringVariable_Set(RefString** stored, const RValue* value)
{
    RefString* next = RValue_Kind(value) == VALUE_STRING ? value->str : nullptr;
    if (next)
        RefString_AddRef(next);
    if (*stored)
        RefString_Release(*stored);
    *stored = next;
}
