// The error struct that a runtime error throws.
#include "script/error_value.h"

#include "core/rvalue.h"

void Error_MakeExceptionValue(RValue* value, const ErrorDetails* details)
{
    value->flags = 0;
    RValue_InitString(value, details->message);
}

bool Error_IsExceptionStruct(const RValue* value)
{
    (void)value;
    return false;
}
