// Runtime-error capture for tests.
#include "support/script_values.h"

#include "script/error_value.h"

std::string Raised_Message(const ZyQSLException& e)
{
    RValue value = e.value;
    std::string message;
    if (RValue_Kind(&value) == VALUE_STRING)
        message = V_Text(value);
    RValue_Release(&value);
    return message;
}
