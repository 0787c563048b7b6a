// DsValue_ToReal: the number a stored value stands for, with the conversion errors of values.
#include "data/ds_value_real.h"

#include <cstdlib>

#include "script/runtime_error.h"

// Switches on the value's kind, so the union member read is the one that kind uses: real, v32, v64
// or str. The kinds that cannot be a number raise first and then still return 0.0, which gives the
// caller a defined number if RaiseError comes back.
double DsValue_ToReal(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return value->real;
    case VALUE_INT32:
        return value->v32;
    case VALUE_INT64:
        // A double holds whole numbers exactly only up to 2^53, so 9007199254740993 comes back as
        // 9007199254740992.
        return static_cast<double>(value->v64);
    case VALUE_PTR:
        return static_cast<double>(value->v64);
    case VALUE_STRING: {
        const char* text = value->str && value->str->text ? value->str->text : "";
        char* end = nullptr;
        // strtod skips leading white space and stops at the first character it cannot use: "12abc"
        // gives 12, while "abc" leaves end at text and counts as a failure.
        double x = std::strtod(text, &end);
        if (end == text)
            RaiseError("unable to convert string \"%s\" to number", text);
        return end == text ? 0.0 : x;
    }
    case VALUE_ARRAY:
        RaiseError("REAL argument is array");
        return 0.0;
    case VALUE_UNDEFINED:
        RaiseError("REAL argument is undefined");
        return 0.0;
    case VALUE_UNSET:
        RaiseError("REAL argument is unset");
        return 0.0;
    default:
        RaiseError("REAL argument incorrect type %d", static_cast<int>(RValue_Kind(value)));
        return 0.0;
    }
}
